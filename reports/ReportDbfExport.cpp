/*
 * Writes the rows a report session shows into dBASE files. run chooses the path. The
 * reconciliation layout "ppSverka" goes to exportSverka, which copies a template to a file named
 * by organisation 0's INN and appends qReport's rows field by field. Any other bound layout with
 * an open qReport goes to exportRows, which maps each field's type to a grid field kind and hands
 * pipeReport to GridDbfExport. Failures leave as exceptions rather than an empty result.
 */
#include "reports/ReportDbfExport.h"

#include "reports/ReportSession.h"

#include "app/print/GridDbfExport.h"
#include "platform/core/OwnFile.h"
#include "platform/dbf/DbfReader.h"
#include "platform/dbf/DbfWriter.h"
#include "platform/dbf/FileLookup.h"
#include "platform/dbf/OutsideTable.h"
#include "platform/fb/Attachment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orv::reports {

namespace {

// A blank or whitespace-only folder becomes "."; any other folder is passed on untrimmed.
QString folderOrCurrent(const QString& folder) {
    return folder.trimmed().isEmpty() ? QStringLiteral(".") : folder;
}

// Integer and BigInt share the Integer kind, Decimal is written as BCD, and every type not listed
// here is written as String.
orv::print::GridFieldKind kindOf(orv::data::FieldType t) {
    using orv::data::FieldType;
    using orv::print::GridFieldKind;
    switch (t) {
    case FieldType::Boolean:
        return GridFieldKind::Boolean;
    case FieldType::SmallInt:
        return GridFieldKind::SmallInt;
    case FieldType::Integer:
    case FieldType::BigInt:
        return GridFieldKind::Integer;
    case FieldType::Decimal:
        return GridFieldKind::BCD;
    case FieldType::Double:
        return GridFieldKind::Float;
    case FieldType::Memo:
        return GridFieldKind::Memo;
    case FieldType::Date:
        return GridFieldKind::Date;
    case FieldType::Time:
        return GridFieldKind::Time;
    case FieldType::Timestamp:
        return GridFieldKind::DateTime;
    default:
        return GridFieldKind::String;
    }
}

// Replaces `target` by a copy of `source`.
// The copy is a new file of the user's with the rights of his documents, whatever the template's;
// a link planted in its place is not followed, a colleague's export of that name is replaced. It
// stays open in `copy`, so that the rows go into the file made.
void copyReplacing(const QString& source, QFile& copy, const QString& target) {
    QString error;
    if (!copyIntoOwnFile(source, copy, target, &error, FileUse::Document)) throw OutsideTableError(error);
}

OutsideValue integerOf(const QVariant& v) {
    // A null value stays empty. A Decimal is cut with truncated(). Anything else goes through
    // toLongLong, which yields 0 for text that is not a number.
    if (v.isNull()) return {};
    if (v.metaType() == QMetaType::fromType<orv::Decimal>())
        return qint64(v.value<orv::Decimal>().truncated());
    return qint64(v.toLongLong());
}

} // namespace

QString ReportDbfExport::run(ReportSession& s, const QString& folder, const QString& templateFolder) {
    // Checked before the layout and open-query test, so the reconciliation file is made even when
    // qReport is closed.
    if (s.layoutName() == QStringLiteral("ppSverka")) return exportSverka(s, folder, templateFolder);
    if (!s.layout() || !s.qReport().isActive()) return {};
    return exportRows(s, folder);
}

QString ReportDbfExport::exportRows(ReportSession& s, const QString& folder) {
    orv::data::Query& q = s.qReport();
    // Kinds are collected in field order, matching the field order structureFor reads from
    // pipeReport.
    QList<orv::print::GridFieldKind> kinds;
    for (const orv::data::Field* f : q.fields())
        kinds << kindOf(f->type());
    // Controls stay disabled during the export and are enabled again on both the normal and the
    // exception path before the error is rethrown.
    q.disableControls();
    try {
        const QString path = orv::print::GridDbfExport::exportRows(
            s.pipeReport(), orv::print::GridDbfExport::structureFor(s.pipeReport(), kinds),
            folderOrCurrent(folder), tableNameFor(s.layoutName()), nullptr);
        q.enableControls();
        return path;
    } catch (...) {
        q.enableControls();
        throw;
    }
}

void ReportDbfExport::writeSverkaTemplate(const QString& path) {
    // As wide as the reconciliation procedure's columns: ND and NOTE its texts, KVAL the currency
    // code as a number, SUMMA the money with two places, INN the payer's number, PERIOD a flag.
    DbfWriter::create(path, {{QStringLiteral("ND"), 'C', 26, 0},
                             {QStringLiteral("KVAL"), 'N', 3, 0},
                             {QStringLiteral("SUMMA"), 'N', 15, 2},
                             {QStringLiteral("INN"), 'C', 25, 0},
                             {QStringLiteral("NOTE"), 'C', 10, 0},
                             {QStringLiteral("PERIOD"), 'N', 1, 0}});
}

QString ReportDbfExport::exportSverka(ReportSession& s, const QString& folder,
                                      const QString& templateFolder) {
    // Organisation 0's INN, trimmed, becomes the file name; an empty one stops the export.
    const QString inn = s.db()
                            .scalar(QStringLiteral("SELECT INN FROM V_ORGANIZ WHERE ID_ORGANIZ=0"))
                            .toVariant()
                            .toString()
                            .trimmed();
    if (inn.isEmpty())
        throw OutsideTableError(QStringLiteral("Не задано имя таблицы: у организации 0 нет ИНН"));
    // The INN names a file of the export folder: one that would name another folder is refused.
    if (inn.contains(QLatin1Char('/')) || inn.contains(QLatin1Char('\\')) || inn == QStringLiteral(".") ||
        inn == QStringLiteral(".."))
        throw OutsideTableError(QStringLiteral("Недопустимое имя таблицы: ") + inn);
    // When findFileNoCase finds nothing, the plain path is kept so the error below names the file
    // expected.
    QString source = findFileNoCase(templateFolder, QStringLiteral("ppSverka.dbf"));
    if (source.isEmpty()) source = QDir(templateFolder).filePath(QStringLiteral("ppSverka.dbf"));
    if (!QFileInfo::exists(source))
        throw OutsideTableError(QStringLiteral("Не найден шаблон %1").arg(QDir::toNativeSeparators(source)));
    const QDir dir(folderOrCurrent(folder));
    // For example, INN "1234567890" and folder "out" give "out/1234567890.dbf".
    const QString target = dir.filePath(inn + QStringLiteral(".dbf"));
    QFile table;
    QFile memoCopy;
    copyReplacing(source, table, target);
    // A memo file next to the template is copied under the same INN base with the memo's own
    // suffix. Without one, memoCopy stays unopened but is still passed to the writer.
    if (const QString memo = DbfReader::memoPath(source); !memo.isEmpty())
        copyReplacing(memo, memoCopy, dir.filePath(inn + QLatin1Char('.') + QFileInfo(memo).suffix()));

    DbfWriter out(target, table, &memoCopy);
    orv::data::Query& q = s.qReport();
    // With qReport closed, the file holds only what the template held.
    if (!q.isActive()) return target;
    // Null texts are written as empty values, not as empty strings.
    auto text = [](const QVariant& v) { return v.isNull() ? OutsideValue() : OutsideValue(v.toString()); };
    for (int r = 0; r < q.recordCount(); ++r) {
        const orv::data::Record row = q.record(r);
        const QVariant kval = row.value(QStringLiteral("KVAL"));
        const QVariant summa = row.value(QStringLiteral("SUMMA"));
        OutsideValue sum;
        // A Decimal sum is kept as Decimal so its cents do not pass through double. Other non-null
        // values become double, and null stays empty.
        if (summa.metaType() == QMetaType::fromType<orv::Decimal>())
            sum = summa.value<orv::Decimal>();
        else if (!summa.isNull())
            sum = summa.toDouble();
        // PERIOD is written as 0 on every row, whatever the query holds.
        out.append({{QStringLiteral("ND"), text(row.value(QStringLiteral("ND")))},
                    {QStringLiteral("KVAL"), integerOf(kval)},
                    {QStringLiteral("SUMMA"), sum},
                    {QStringLiteral("INN"), text(row.value(QStringLiteral("INN")))},
                    {QStringLiteral("NOTE"), text(row.value(QStringLiteral("NOTE")))},
                    {QStringLiteral("PERIOD"), OutsideValue(qint64(0))}});
    }
    return target;
}

} // namespace orv::reports
