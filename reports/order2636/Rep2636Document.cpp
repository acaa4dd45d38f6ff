/*
 * Drives the Word or Writer export of the Order 2636 report through the abstract Rep2636Document.
 * documentLines turns the report table into tab-separated lines. openDocument must run first: it
 * creates the hidden document from the template and fills its bookmarks. fillDocument then fills
 * table 2 and either shows the document or saves and closes it.
 */
#include "reports/order2636/Rep2636Document.h"

#include "platform/data/Dataset.h"
#include "platform/office/OfficeInstance.h"
#include "platform/office/UnseenDocuments.h"
#include "reports/order2636/Rep2636Excel.h"

#include <QDir>

namespace orv::order2636 {

bool IsOfficeAppRegistered(const QString& name) {
    // LibreOffice plays the parts of Word, Excel and OpenOffice here.
    if (name == QLatin1String("MSWord") || name == QLatin1String("OpenOffice") ||
        name == QLatin1String("MSExcel"))
        return orv::office::OfficeInstance::isInstalled();
    return false;
}

QString documentTemplatePath(const QString& programDir) {
    return QDir(programDir).filePath(QStringLiteral("DOTS/TamPredst.dot"));
}

QStringList documentLines(const orv::data::Dataset& table, const std::function<bool()>& afterRow) {
    QList<int> fields;
    // Field positions are chosen once, skipping CustCode in any letter case, so every line has the
    // same columns in table order.
    for (int i = 0; i < table.fieldCount(); ++i)
        if (table.field(i)->name().compare(QLatin1String("CustCode"), Qt::CaseInsensitive) != 0) fields << i;
    QStringList lines;
    for (int r = 0; r < table.recordCount(); ++r) {
        const auto record = table.record(r);
        QStringList cells;
        for (int i : fields) {
            QString text = fieldText(record.value(i));
            text.replace(QLatin1Char('\t'), QLatin1Char(' '));
            // Turning empty values into a space and inner TABs into spaces keeps the cell count of
            // every line equal to the field count.
            cells << (text.isEmpty() ? QStringLiteral(" ") : text);
        }
        lines << cells.join(QLatin1Char('\t'));
        // The current record's line is already kept when afterRow asks to stop.
        if (afterRow && !afterRow()) break;
    }
    return lines;
}

void openDocument(Rep2636Document& doc, const QString& templatePath, const DocumentHeader& header) {
    const QString dateFormat = QStringLiteral("dd.MM.yyyy");
    doc.NewDocument(templatePath, true);
    doc.AttachDocument();
    doc.SetBookmark(QStringLiteral("TamPredstName"), header.brokerName);
    doc.SetBookmark(QStringLiteral("TamPredstLicNum"), header.licenceNumber);
    doc.SetBookmark(QStringLiteral("DateBeg"), header.begDate.toString(dateFormat));
    doc.SetBookmark(QStringLiteral("DateEnd"), header.endDate.toString(dateFormat));
}

QString fillDocument(Rep2636Document& doc, const QStringList& lines,
                     const std::function<void(int)>& progressStep,
                     const std::function<void(const QString&)>& saving) {
    doc.FillTable(2, lines, progressStep);
    // An office that can show windows keeps the document open for the user, and nothing is saved.
    if (doc.CanShow()) {
        doc.SetVisible(true);
        doc.Release();
        return {};
    }
    // The save path is taken before the save, so `saving` can report it while SaveAs runs.
    const QString path = orv::office::unseenSavePath(kUnseenReportName, QStringLiteral(".doc"));
    if (saving) saving(path);
    doc.SaveAs(path);
    doc.Discard();
    return path;
}

} // namespace orv::order2636
