#pragma once
// Fixtures of the XML import tests: XML declarations as the customs program writes them, the
// converter stand-in built beside the tests, and reading the converted tables back.

#include "platform/dbf/DbfReader.h"
#include "platform/dbf/FileLookup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QThread>

namespace xmltest {

inline QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The converter stand-in (tests/import/xml/FakeConverter.cpp).
inline QString fakeConverter() {
    return QString::fromUtf8(ORV_FAKE_CONVERTER);
}

// An XML declaration: the identifier under ContainerDoc/DocBody/<esad>/cat_ru:DocumentID (none
// when empty) and the rows the converter stand-in turns into table rows.
inline QString declarationXml(const QString& documentId, const QString& rows,
                              const QString& esad = QStringLiteral("ESADout_CU")) {
    QString id;
    if (!documentId.isEmpty()) id = S("<cat_ru:DocumentID>") + documentId + S("</cat_ru:DocumentID>");
    return S("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<ContainerDoc xmlns:cat_ru=\"urn:customs.ru:CommonAggregateTypes:5.10.0\">"
             "<DocBody><") +
           esad + S(">") + id + rows + S("</") + esad + S("></DocBody></ContainerDoc>\n");
}

inline void writeText(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    f.write(bytes);
}

inline void writeText(const QString& path, const QString& text) {
    writeText(path, text.toUtf8());
}

// A table of the folder by name (any case).
inline orv::OutsideTable table(const QString& folder, const QString& name) {
    const QString path = orv::findFileNoCase(folder, name);
    if (path.isEmpty()) throw std::runtime_error("no table " + name.toStdString());
    return orv::DbfReader::read(path);
}

// One column of a table as texts, row by row.
inline QStringList column(const orv::OutsideTable& t, const QString& field) {
    QStringList values;
    for (int r = 0; r < t.rowCount(); ++r)
        values << t.row(r).text(field);
    return values;
}

// The child the converter stand-in started (its attribute fakeChild) has ended: it is gone or
// left only as an exit status for its new parent to collect. Waits for it at most 5 s.
inline bool converterChildEnded(const QString& outFolder) {
    QFile pidFile(QDir(outFolder).filePath(S("child.pid")));
    if (!pidFile.open(QIODevice::ReadOnly)) throw std::runtime_error("the converter started no child");
    const qint64 pid = pidFile.readAll().toLongLong();
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QFile stat(S("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) return true;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        const char state = close >= 0 && close + 2 < text.size() ? text[close + 2] : '?';
        if (state == 'Z' || state == 'X') return true;
        if (clock.elapsed() > 5000) return false;
        QThread::msleep(20);
    }
}

} // namespace xmltest
