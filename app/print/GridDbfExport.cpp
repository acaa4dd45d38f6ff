/*
 * Builds a dBASE table structure from a report data source and writes the rows into it.
 * structureFor types each source field by the grid's kind or, past the end of the kind list, by
 * its first non-null value, measures text widths and decimal scales over all rows, and gives each
 * field a short unique name. exportRows then asks for a folder when none is set, removes a stale
 * memo file, and converts every value to its field's type through outsideValue.
 */
#include "app/print/GridDbfExport.h"

#include "app/print/ExportFolderQuestion.h"
#include "platform/dbf/DbfReader.h"
#include "platform/dbf/DbfWriter.h"
#include "platform/dbf/OutsideTable.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace orv::print {

namespace {

// Unlike the grid's own reading, unsigned integers count as Integer here, and anything unlisted,
// strings included, as String.
GridFieldKind kindOf(const report::ReportValue& v) {
    if (v.isDecimal()) return GridFieldKind::BCD;
    switch (v.variant().typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
        return GridFieldKind::SmallInt;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return GridFieldKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return GridFieldKind::Float;
    case QMetaType::QDate:
        return GridFieldKind::Date;
    case QMetaType::QDateTime:
        return GridFieldKind::DateTime;
    case QMetaType::QTime:
        return GridFieldKind::Time;
    case QMetaType::Bool:
        return GridFieldKind::Boolean;
    default:
        return GridFieldKind::String;
    }
}

QString dateTimeText(const QDateTime& t) {
    return t.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

// dBASE field names: at most ten characters, no blanks, unique without regard to case.
QString fieldName(const QString& source, QSet<QString>& used) {
    QString base = source.trimmed();
    base.replace(QLatin1Char(' '), QLatin1Char('_'));
    if (base.isEmpty()) base = QStringLiteral("FIELD");
    // The name is cut to ten before numbering, and a number replaces trailing characters to stay
    // within ten: a second "QUANTITY_ORDERED" gives base "QUANTITY_O" and then "QUANTITY_1".
    base = base.left(10);
    QString name = base;
    // Names are compared upper-cased, so "Sum" and "SUM" clash; the counter grows until a free
    // name turns up.
    for (int i = 1; used.contains(name.toUpper()); ++i) {
        const QString suffix = QString::number(i);
        name = base.left(10 - int(suffix.size())) + suffix;
    }
    used.insert(name.toUpper());
    return name;
}

OutsideValue outsideValue(const report::ReportValue& v, const DbfFieldSpec& spec) {
    // Null values, numbers that do not convert to a decimal and invalid dates all become empty
    // values.
    if (v.isNull()) return std::monostate{};
    if (spec.type == 'N' || spec.type == 'F') {
        if (auto d = v.toDecimal()) return *d;
        return std::monostate{};
    }
    if (spec.type == 'D') {
        const QDateTime t = v.toDateTime();
        return t.isValid() ? OutsideValue(t.date()) : OutsideValue(std::monostate{});
    }
    if (spec.type == 'L') return v.variant().toBool();
    // A date-time in a character field is written as text of 19 characters, the width structureFor
    // gives that field.
    if (v.isDateTime()) return dateTimeText(v.toDateTime());
    QString text = v.isDecimal() ? v.toDecimal()->toString() : v.variant().toString();
    // Character values are cut to the field width; memo values keep their full text.
    if (spec.type == 'C') text = text.left(spec.width);
    return text;
}

} // namespace

QList<DbfExportField> GridDbfExport::structureFor(const report::ReportDataSource& rows,
                                                  const QList<GridFieldKind>& kinds) {
    QList<DbfExportField> out;
    QSet<QString> used;
    const QStringList fields = rows.fieldNames();
    for (int i = 0; i < fields.size(); ++i) {
        const QString& f = fields[i];
        GridFieldKind kind = GridFieldKind::String;
        bool known = i < kinds.size();
        if (known) kind = kinds[i];
        // textWidth starts at 1 so an all-null column still gets a one-character field.
        int textWidth = 1, scale = 0;
        for (int r = 0; r < rows.rowCount(); ++r) {
            const report::ReportValue v = rows.value(r, f);
            if (v.isNull()) continue;
            // A missing kind is taken from the first non-null value and then kept for the rest of
            // the column.
            if (!known) {
                kind = kindOf(v);
                known = true;
            }
            // Scale is tracked only for decimal-like kinds and capped at 8; values 1.5 and 2.125
            // give a scale of 3.
            if (auto d = v.toDecimal(); d && (kind == GridFieldKind::BCD || kind == GridFieldKind::Currency ||
                                              kind == GridFieldKind::Float))
                scale = std::max(scale, std::min(d->scale(), 8));
            textWidth = std::max(textWidth, int(v.plainText().size()));
        }
        DbfExportField e;
        e.source = f;
        e.spec.name = fieldName(f, used);
        switch (kind) {
        case GridFieldKind::SmallInt:
            e.spec = {e.spec.name, 'N', 6, 0};
            break;
        case GridFieldKind::Word:
            e.spec = {e.spec.name, 'N', 11, 0};
            break;
        case GridFieldKind::Integer:
            e.spec = {e.spec.name, 'N', 11, 0};
            break;
        case GridFieldKind::Float:
            e.spec = {e.spec.name, 'N', 20, std::max(scale, 4)};
            break;
        case GridFieldKind::Currency:
        case GridFieldKind::BCD:
            e.spec = {e.spec.name, 'N', 20, std::max(scale, 2)};
            break;
        case GridFieldKind::Date:
            e.spec = {e.spec.name, 'D', 8, 0};
            break;
        case GridFieldKind::DateTime:
            e.spec = {e.spec.name, 'C', 19, 0};
            break;
        case GridFieldKind::Time:
            e.spec = {e.spec.name, 'C', 8, 0};
            break;
        case GridFieldKind::Boolean:
            e.spec = {e.spec.name, 'L', 1, 0};
            break;
        case GridFieldKind::Memo:
            e.spec = {e.spec.name, 'M', 10, 0};
            break;
        default:
            // Text of more than 254 characters goes to a memo field; shorter text gets a character
            // field as wide as its longest value.
            if (textWidth > 254)
                e.spec = {e.spec.name, 'M', 10, 0};
            else
                e.spec = {e.spec.name, 'C', textWidth, 0};
            break;
        }
        out << e;
    }
    return out;
}

QString GridDbfExport::exportRows(const report::ReportDataSource& rows,
                                  const QList<DbfExportField>& structure, QString folder, const QString& name,
                                  ExportFolderQuestion* question) {
    // A blank folder, whitespace included, triggers the question; a declined question, or no
    // question object, ends the export with an empty path and nothing written.
    if (folder.trimmed().isEmpty()) {
        folder = question ? question->askFolder() : QString();
        if (folder.trimmed().isEmpty()) return {};
    }
    const QString path = QDir(folder).filePath(name + QStringLiteral(".dbf"));
    QList<DbfFieldSpec> specs;
    bool memo = false;
    for (const DbfExportField& f : structure) {
        specs << f.spec;
        memo = memo || f.spec.type == 'M';
    }
    // A memo file of an earlier export would outlive a table that has none now.
    if (!memo)
        if (const QString old = DbfReader::memoPath(path); !old.isEmpty()) QFile::remove(old);
    // Saved for the user: colleagues who share the folder open it, and replace it.
    DbfWriter writer(path, specs, 0x65, DbfVersion::DBase3, orv::FileUse::Document);
    for (int r = 0; r < rows.rowCount(); ++r) {
        DbfValues values;
        // Values are keyed by the table's field name but read by the source field, so a shortened
        // or numbered name still finds its value.
        for (const DbfExportField& f : structure)
            values.emplace_back(f.spec.name, outsideValue(rows.value(r, f.source), f.spec));
        writer.append(values);
    }
    return path;
}

} // namespace orv::print
