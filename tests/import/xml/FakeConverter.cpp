// A stand-in for the outside XML converter, for tests: started as the real one is (script,
// XML file, output folder, optional schema), it appends the rows the XML file describes to the
// table set in the output folder and leaves GUID and the customs number as the file gives them.
// An element named after a table of the set (DBRHEAD, DBRTOVAR, ...; any case, any nesting)
// becomes one row of it, its attributes the row's fields: numbers with a point, dates as
// yyyy-MM-dd. Every run appends one line to "converter.log" in the output folder: the working
// folder and the arguments, separated by "|". The root element's attribute fakeSleep makes it
// wait that many seconds first, fakeExit end with that exit code after writing its rows, and
// fakeChild start first a child process of its own that would outlive it: the child's id goes
// to "child.pid" in the output folder, and the child, that many seconds later, makes the file
// "child.done" there.

#include "platform/dbf/DbfReader.h"
#include "platform/dbf/DbfWriter.h"
#include "platform/dbf/FileLookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

orv::OutsideValue valueFor(const orv::OutsideField& field, const QString& text) {
    switch (field.kind) {
    case orv::OutsideFieldKind::Number:
    case orv::OutsideFieldKind::Integer:
    case orv::OutsideFieldKind::Float:
        return orv::Decimal::parse(text);
    case orv::OutsideFieldKind::Date:
        return QDate::fromString(text, Qt::ISODate);
    default:
        return text;
    }
}

void addRows(const QDomElement& element, const QString& outFolder) {
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString table = orv::findFileNoCase(outFolder, e.tagName().section(QLatin1Char(':'), -1) +
                                                                 QStringLiteral(".dbf"));
        if (!table.isEmpty()) {
            const orv::OutsideTable layout = orv::DbfReader::read(table);
            orv::DbfValues values;
            const QDomNamedNodeMap attrs = e.attributes();
            for (int i = 0; i < attrs.count(); ++i) {
                const QDomAttr a = attrs.item(i).toAttr();
                const int f = layout.fieldIndex(a.name());
                if (f >= 0) values.emplace_back(a.name(), valueFor(layout.fields()[f], a.value()));
            }
            orv::DbfWriter(table).append(values);
        }
        addRows(e, outFolder);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3) return 2;
    const QString outFolder = args[2];
    QFile log(QDir(outFolder).filePath(QStringLiteral("converter.log")));
    if (log.open(QIODevice::Append))
        log.write((QStringList{QDir::currentPath()} + args).join(QLatin1Char('|')).toUtf8() + '\n');
    QFile xml(args[1]);
    QDomDocument doc;
    if (!xml.open(QIODevice::ReadOnly) || !doc.setContent(&xml)) return 1;
    const QDomElement root = doc.documentElement();
    if (root.hasAttribute(QStringLiteral("fakeChild"))) {
        const unsigned seconds = root.attribute(QStringLiteral("fakeChild")).toUInt();
        const QByteArray done = QDir(outFolder).filePath(QStringLiteral("child.done")).toLocal8Bit();
        const pid_t child = ::fork();
        if (child == 0) {
            // Only what is safe after a fork in a program with threads.
            ::sleep(seconds);
            const int fd = ::open(done.constData(), O_WRONLY | O_CREAT, 0644);
            if (fd >= 0) ::close(fd);
            ::_exit(0);
        }
        QFile pid(QDir(outFolder).filePath(QStringLiteral("child.pid")));
        if (child < 0 || !pid.open(QIODevice::WriteOnly)) return 1;
        pid.write(QByteArray::number(child));
    }
    if (root.hasAttribute(QStringLiteral("fakeSleep")))
        QThread::sleep(root.attribute(QStringLiteral("fakeSleep")).toULong());
    try {
        addRows(root, outFolder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return root.attribute(QStringLiteral("fakeExit"), QStringLiteral("0")).toInt();
}
