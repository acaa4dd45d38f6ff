/*
 * Turns report pages into bytes and back with QDataStream at one fixed stream version. save writes
 * the magic number, the format version and the page count, then each page through writePage and
 * writeItem, and appends a SHA-256 of everything written. load checks the magic and the version,
 * verifies and strips that digest from version 2 on, then reads pages through readPage and
 * readItem and refuses short or trailing data. savePage and loadPage use the same page form with
 * no header and no digest. Reader and writer must list the fields in the same order.
 */
#include "platform/report/PageArchive.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>

#include <algorithm>

namespace orv::report {

namespace {
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;
// Upper bound on the page and item counts read back, so that a damaged count is refused instead of
// driving a huge loop.
constexpr quint32 kMaxCount = 10'000'000;
// From version 2 on an archive ends with the SHA-256 of all bytes before it: a copy damaged in
// storage is refused instead of read back as other text.
constexpr auto kDigest = QCryptographicHash::Sha256;
constexpr int kDigestSize = 32;

void writeItem(QDataStream& out, const PageItem& it) {
    out << quint8(it.kind) << it.rect << it.text << it.font.family << it.font.pointSize << it.font.bold
        << it.font.italic << it.font.underline << qint32(it.alignment) << quint8(it.wrap) << it.color
        << it.fill << it.penWidth;
    // The flag comes first so that a null image writes no image bytes; readItem reads an image
    // only when the flag is set.
    out << bool(!it.image.isNull());
    if (!it.image.isNull()) out << it.image;
}

PageItem readItem(QDataStream& in) {
    PageItem it;
    quint8 kind = 0, wrap = 0;
    qint32 align = 0;
    bool hasImage = false;
    in >> kind >> it.rect >> it.text >> it.font.family >> it.font.pointSize >> it.font.bold >>
        it.font.italic >> it.font.underline >> align >> wrap >> it.color >> it.fill >> it.penWidth >>
        hasImage;
    // Kind and wrap are checked against the last enumerators before the casts below, so an unknown
    // value is refused rather than becoming an out-of-range enum.
    if (kind > quint8(PageItem::Kind::Image) || wrap > quint8(PageItem::Wrap::Anywhere))
        throw PageArchiveError("damaged page archive: unknown item");
    it.kind = PageItem::Kind(kind);
    it.wrap = PageItem::Wrap(wrap);
    it.alignment = align;
    if (hasImage) in >> it.image;
    return it;
}

void writePage(QDataStream& out, const ReportPage& p) {
    out << p.size << quint32(p.items.size());
    for (const PageItem& it : p.items)
        writeItem(out, it);
}

ReportPage readPage(QDataStream& in) {
    ReportPage p;
    quint32 n = 0;
    in >> p.size >> n;
    if (n > kMaxCount) throw PageArchiveError("damaged page archive");
    // The reservation is capped at 100000, so a large but allowed count takes no memory before its
    // items are actually read.
    p.items.reserve(std::min<quint32>(n, 100000));
    // Stops as soon as the stream fails; the caller then sees the bad status.
    for (quint32 k = 0; k < n && in.status() == QDataStream::Ok; ++k)
        p.items.push_back(readItem(in));
    return p;
}
} // namespace

QByteArray PageArchive::save(const ReportPages& pages) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << Magic << Version << quint32(pages.size());
    for (const ReportPage& p : pages)
        writePage(out, p);
    // The digest covers the magic, version, count and pages, and is appended to the buffer outside
    // the stream.
    bytes += QCryptographicHash::hash(bytes, kDigest);
    return bytes;
}

ReportPages PageArchive::load(const QByteArray& stored) {
    QByteArray bytes = stored;
    QDataStream head(bytes);
    head.setVersion(kStreamVersion);
    quint32 magic = 0, count = 0;
    quint16 version = 0;
    head >> magic >> version;
    if (head.status() != QDataStream::Ok || magic != Magic) throw PageArchiveError("not a page archive");
    if (version == 0 || version > Version) throw PageArchiveError("page archive of an unknown version");
    // Version 1 archives (stored before the digest was kept) have nothing to check against.
    if (version >= 2) {
        // The 6 bytes are the 4-byte magic and the 2-byte version: a 37-byte input is refused.
        if (bytes.size() < kDigestSize + 6) throw PageArchiveError("damaged page archive");
        const QByteArray digest = bytes.right(kDigestSize);
        bytes.chop(kDigestSize);
        if (QCryptographicHash::hash(bytes, kDigest) != digest)
            throw PageArchiveError("damaged page archive: the check sum differs");
    }
    // A second stream over the chopped bytes reads the header again, so the digest is never parsed
    // as page data.
    QDataStream in(bytes);
    in.setVersion(kStreamVersion);
    in >> magic >> version;
    in >> count;
    if (count > kMaxCount) throw PageArchiveError("damaged page archive");
    ReportPages pages;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i)
        pages.push_back(readPage(in));
    // atEnd refuses bytes left over after the last page.
    if (in.status() != QDataStream::Ok || !in.atEnd()) throw PageArchiveError("damaged page archive");
    return pages;
}

QByteArray PageArchive::savePage(const ReportPage& page) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    writePage(out, page);
    return bytes;
}

ReportPage PageArchive::loadPage(const QByteArray& bytes) {
    QDataStream in(bytes);
    in.setVersion(kStreamVersion);
    ReportPage page = readPage(in);
    if (in.status() != QDataStream::Ok || !in.atEnd()) throw PageArchiveError("damaged page archive");
    return page;
}

} // namespace orv::report
