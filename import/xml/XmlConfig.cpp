#include "import/xml/XmlConfig.h"

#include "app/helpers/StringHelpers.h"
#include "import/framework/LoadErrors.h"
#include "import/xml/XmlErrorText.h"
#include "platform/dbf/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <limits>
#include <vector>

namespace orv::xmlimport {

namespace {

// The script package is a Python file of the converter's maker: UTF-8 in newer packages,
// Windows Cyrillic in older ones.
QString decodeLine(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return decodeText(CodePage::Cp1251, bytes);
}

} // namespace

QString schemaListFile(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("plib/gtd/xmlmap/__init__.py"));
}

bool ReadXmlSchemaList(const QString& folder, QStringList& list,
                       const std::function<void(const QString&)>& warn) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        if (warn) warn(QStringLiteral("Не найден каталог ") + folder);
        return false;
    }
    QFile file(schemaListFile(folder));
    if (!file.exists()) return false;
    if (!file.open(QIODevice::ReadOnly)) return !list.isEmpty();
    const QString marker = QStringLiteral("('Версия");
    while (!file.atEnd()) {
        const QByteArray raw = file.readLine();
        if (raw.isEmpty() && file.error() != QFileDevice::NoError) break;
        QByteArray bytes = raw;
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        const QString line = decodeLine(bytes).trimmed();
        if (line == QStringLiteral(")")) break;
        if (line.left(8) != marker) continue;
        QString name, value, entry;
        if (ParseSchemaLine(line, name, value, entry)) list << entry;
    }
    return !list.isEmpty();
}

bool ParseSchemaLine(const QString& line, QString& name, QString& value, QString& entry) {
    QStringList pieces;
    SplitStr(line, QStringLiteral(","), pieces);
    name = pieces.value(0);
    name.remove(QLatin1Char('(')).remove(QLatin1Char('\''));
    if (pieces.size() < 4) return false;
    value = pieces[3];
    value.remove(QLatin1Char(')'));
    entry = name + QLatin1Char('=') + value;
    return true;
}

namespace {

// The identifier's text as it arrives in pieces: blanks around it are no part of it, and past
// `limit` characters no more is kept.
class IdText {
public:
    explicit IdText(int limit) : limit_(limit) {}
    void append(QStringView piece) {
        for (const QChar c : piece) {
            if (tooLong()) return;
            if (c.isSpace()) {
                // Blanks count only once text follows them; a run longer than the room is not kept.
                if (text_.isEmpty()) continue;
                if (++pendingBlanks_ <= room()) pending_.append(c);
                continue;
            }
            if (pendingBlanks_ > 0) {
                if (pendingBlanks_ > pending_.size()) {
                    overflow_ = true;
                    return;
                }
                text_.append(pending_);
                pending_.clear();
                pendingBlanks_ = 0;
            }
            text_.append(c);
        }
    }
    // Known to be longer than the limit; only its first characters are kept.
    bool tooLong() const { return overflow_ || (limit_ >= 0 && text_.size() > limit_); }
    void setTooLong() { overflow_ = true; }
    // The identifier, or the first characters of one too long.
    XmlDocumentID result() const { return {tooLong() ? text_.left(limit_ + 1) : text_, tooLong()}; }

private:
    qsizetype room() const { return limit_ < 0 ? std::numeric_limits<qsizetype>::max() : limit_ + 1; }
    int limit_;
    QString text_, pending_;
    qsizetype pendingBlanks_ = 0;
    bool overflow_ = false;
};

// The reader gets the file in pieces of this size. It holds one token (a text) whole before it
// reports it; inside the identifier it is not waited for once the text is known too long.
constexpr qint64 kChunkBytes = 16 * 1024;
// The most bytes one character of a text may take (a character reference "&#x10FFFF;").
constexpr int kMaxCharBytes = 10;

// The bytes of `piece` that may be characters of a text and no blanks: up to its first markup.
qsizetype nonBlankTextBytes(const QByteArray& piece) {
    qsizetype count = 0;
    for (const char b : piece) {
        if (b == '<') break;
        if (b != ' ' && b != '\t' && b != '\n' && b != '\r') ++count;
    }
    return count;
}

} // namespace

QString GetXmlDocumentID(const QString& fileName) {
    return ReadXmlDocumentID(fileName, -1).id;
}

XmlDocumentID ReadXmlDocumentID(const QString& fileName, int limit) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw orv::load::LoadError(
            QStringLiteral("Не удается открыть файл %1: %2").arg(fileName, file.errorString()));
    // The file is read once as a stream, whatever its size and depth; only the one element path
    // is followed. On each step the first child element of that name counts, the name compared
    // with its namespace prefix ("cat_ru:DocumentID"), and ESADout goes before ESADout_CU.
    enum class Step { Other, Root, Container, Body, Esad, EsadCu, Id, IdCu };
    std::vector<Step> open;
    bool container = false, body = false, esad = false, esadCu = false, id = false, idCu = false;
    IdText idText(limit), idCuText(limit);
    IdText* collecting = nullptr; // the identifier being read, down to its end
    std::size_t collectingDepth = 0;
    qsizetype waitingBytes = 0; // text bytes given while the reader waits for the end of a token

    QXmlStreamReader xml;
    xml.setNamespaceProcessing(false);
    const auto readError = [&] {
        return orv::load::LoadError(
            QStringLiteral("Не удается прочитать файл %1: %2").arg(fileName, file.errorString()));
    };
    for (;;) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid &&
            xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !file.atEnd()) {
            const QByteArray chunk = file.read(kChunkBytes);
            if (chunk.isEmpty()) throw readError();
            if (collecting && limit >= 0) {
                waitingBytes += nonBlankTextBytes(chunk);
                if (waitingBytes > qsizetype(kMaxCharBytes) * (limit + 1)) {
                    // The identifier's text goes on past any length it may have.
                    collecting->setTooLong();
                    return collecting->result();
                }
            }
            xml.addData(chunk);
            continue;
        }
        waitingBytes = 0;
        if (xml.atEnd()) break;
        switch (token) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = xml.qualifiedName();
            const Step parent = open.empty() ? Step::Other : open.back();
            Step step = Step::Other;
            const auto first = [&](bool& seen, const QString& wanted, Step next) {
                if (seen || name != wanted) return false;
                seen = true;
                step = next;
                return true;
            };
            if (open.empty()) {
                // The container is the root element itself, or a child of it when the file wraps it.
                if (!first(container, QStringLiteral("ContainerDoc"), Step::Container)) step = Step::Root;
            } else if (parent == Step::Root) {
                first(container, QStringLiteral("ContainerDoc"), Step::Container);
            } else if (parent == Step::Container) {
                first(body, QStringLiteral("DocBody"), Step::Body);
            } else if (parent == Step::Body) {
                if (!first(esad, QStringLiteral("ESADout"), Step::Esad))
                    first(esadCu, QStringLiteral("ESADout_CU"), Step::EsadCu);
            } else if (parent == Step::Esad) {
                first(id, QStringLiteral("cat_ru:DocumentID"), Step::Id);
            } else if (parent == Step::EsadCu) {
                first(idCu, QStringLiteral("cat_ru:DocumentID"), Step::IdCu);
            }
            open.push_back(step);
            if (step == Step::Id || step == Step::IdCu) {
                collecting = step == Step::Id ? &idText : &idCuText;
                collectingDepth = open.size();
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (collecting && open.size() == collectingDepth) collecting = nullptr;
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Text of blanks alone only lays the elements out.
            if (collecting && !xml.isWhitespace()) {
                collecting->append(xml.text());
                if (collecting->tooLong()) return collecting->result();
            }
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        throw orv::load::LoadError(QStringLiteral("Ошибка в XML-файле %1 (строка %2, позиция %3): %4")
                                       .arg(fileName)
                                       .arg(xml.lineNumber())
                                       .arg(xml.columnNumber())
                                       .arg(xmlErrorText(xml)));
    if (file.error() != QFileDevice::NoError) throw readError();
    if (esad) return idText.result();
    if (esadCu) return idCuText.result();
    return {};
}

QString LeftPad(const QString& s, const QString& fill, int len) {
    QString result = s.trimmed();
    if (fill.isEmpty()) return result;
    while (result.size() < len)
        result.prepend(fill);
    return result;
}

bool CreateFolderChain(const QString& path) {
    QString p = QDir::fromNativeSeparators(path);
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    if (p.isEmpty()) return false;
    QStringList chain;
    for (QString q = p; !q.isEmpty();) {
        chain.prepend(q);
        const qsizetype cut = q.lastIndexOf(QLatin1Char('/'));
        if (cut <= 0) break;
        q = q.left(cut);
    }
    for (const QString& folder : chain) {
        if (!QFileInfo(folder).isDir()) QDir().mkdir(folder);
    }
    return QFileInfo(p).isDir();
}

} // namespace orv::xmlimport
