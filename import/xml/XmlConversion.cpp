#include "import/xml/XmlConversion.h"

#include "app/helpers/StringHelpers.h"
#include "import/framework/LoadErrors.h"
#include "import/ulmex/UlmexTables.h"
#include "import/xml/RunHiddenAndWait.h"
#include "import/xml/XmlConfig.h"
#include "platform/dbf/DbfReader.h"
#include "platform/dbf/DbfWriter.h"
#include "platform/dbf/FileLookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

namespace orv::xmlimport {

using orv::load::LoadError;

namespace {

const QString GUID = QStringLiteral("GUID");
// The width of the GUID field of the converted tables.
constexpr int kGuidWidth = 36;
const QString G071 = QStringLiteral("G071");
const QString G072 = QStringLiteral("G072");
const QString G073 = QStringLiteral("G073");

// A date of the number list: a date cell, or a text in one of the usual spellings.
std::optional<QDate> listDate(const OutsideRow& row) {
    const OutsideValue& v = row.value(G072);
    if (const auto* d = std::get_if<QDate>(&v)) return d->isValid() ? std::optional<QDate>(*d) : std::nullopt;
    if (const auto* dt = std::get_if<QDateTime>(&v)) return dt->date();
    const QString text = row.text(G072).trimmed();
    for (const char* format : {"dd.MM.yyyy", "yyyyMMdd", "dd.MM.yy", "ddMMyy"}) {
        QDate d = QDate::fromString(text, QString::fromLatin1(format));
        if (d.isValid()) {
            if (d.year() < 1950) d = d.addYears(100);
            return d;
        }
    }
    return std::nullopt;
}

bool blankText(const OutsideRow& row, const QString& field) {
    return row.text(field).trimmed().isEmpty();
}

bool blankDate(const OutsideRow& row, const QString& field) {
    if (row.isNull(field)) return true;
    try {
        const auto d = row.date(field);
        return !d || !d->isValid();
    } catch (const OutsideTableError&) {
        return false; // a value that is there but not a date
    }
}

// Whether a table of the set has a row without its declaration's identifier.
bool hasBlankGuid(const OutsideTable& table) {
    if (!table.hasField(GUID)) return false;
    for (int r = 0; r < table.rowCount(); ++r)
        if (blankText(table.row(r), GUID)) return true;
    return false;
}

} // namespace

XmlConversion::XmlConversion(const QString& exePath, XmlConversionUi* ui)
    : ExePath(AddBackslash(exePath)), m_ui(ui), m_program(QStringLiteral("vlmrunner_console.exe")),
      m_script(QStringLiteral("plib/_getxml.py")) {}

void XmlConversion::setConverter(const QString& program, const QString& script) {
    m_program = program;
    m_script = script;
}

QString XmlConversion::resolved(const QString& path) const {
    if (path.isEmpty() || QDir::isAbsolutePath(path)) return path;
    return QDir::cleanPath(ExePath + path);
}

QString XmlConversion::converterProgram() const {
    return resolved(m_program);
}
QString XmlConversion::converterScript() const {
    return resolved(m_script);
}

void XmlConversion::setSchemaChoice(bool useSchema, int index) {
    m_useSchema = useSchema;
    m_schemaIndex = index;
}

QStringList XmlConversion::schemaNames() const {
    QStringList names;
    for (const QString& entry : SchemaList)
        names << entry.section(QLatin1Char('='), 0, 0);
    return names;
}

QString XmlConversion::schemaValue(const QString& name) const {
    for (const QString& entry : SchemaList) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        const QString n = eq < 0 ? entry : entry.left(eq);
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return eq < 0 ? QString(QLatin1String("")) : entry.mid(eq + 1);
    }
    return {};
}

QStringList XmlConversion::filesOf(const QString& folder, const QString& pattern) {
    if (folder.isEmpty()) return {};
    // Without QDir::CaseSensitive the name filter ignores case ("A.XML" is an XML file too).
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList XmlConversion::setFilesOf(const QString& folder) {
    if (folder.isEmpty()) return {};
    QSet<QString> names;
    for (const auto& spec : orv::ulmex::ulmexNTableSpecs()) {
        const QString base = QFileInfo(spec.fileName).completeBaseName().toUpper();
        names << base + QStringLiteral(".DBF") << base + QStringLiteral(".DBT")
              << base + QStringLiteral(".FPT");
    }
    QStringList files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (names.contains(name.toUpper())) files << name;
    return files;
}

int XmlConversion::setRowCount(const QString& folder) {
    int rows = 0;
    const QDir dir(folder);
    for (const QString& name : setFilesOf(folder))
        if (name.endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive))
            rows += DbfReader::read(dir.filePath(name)).rowCount();
    return rows;
}

QStringList XmlConversion::converterArguments(const QString& xmlFile, const QString& outFolder) const {
    QStringList args{converterScript(), xmlFile, outFolder};
    if (m_useSchema) {
        const QStringList names = schemaNames();
        if (m_schemaIndex < 0 || m_schemaIndex >= names.size())
            throw LoadError(QStringLiteral("Не выбрана схема XML для загрузки"));
        // The value as the list gives it, passed as one argument; the blanks around it only
        // separated it on the converter's command line.
        args << schemaValue(names[m_schemaIndex]).trimmed();
    }
    return args;
}

ConversionResult XmlConversion::ConvertAll() {
    // 1. The output folder.
    if (DBFPath.isEmpty() || !QFileInfo(DBFPath).isDir()) {
        if (DBFPath.isEmpty() || (!QDir().mkpath(DBFPath) && !CreateFolderChain(DBFPath)) ||
            !QFileInfo(DBFPath).isDir())
            throw LoadError(QStringLiteral("Невозможно создать каталог: ") + DBFPath);
    }
    // Every DBF file of the output folder is deleted below: the input folder's number list
    // must not be among them.
    if (!XMLPath.isEmpty() && QFileInfo(XMLPath).isDir() &&
        QFileInfo(XMLPath).canonicalFilePath() == QFileInfo(DBFPath).canonicalFilePath())
        throw LoadError(
            QStringLiteral(
                "Каталог с результирующими файлами не должен совпадать с каталогом входных файлов: ") +
            DBFPath);
    // 2. No table of an earlier conversion; the folder's other files are the user's and stay.
    const QDir out(DBFPath);
    for (const QString& name : setFilesOf(DBFPath)) {
        if (!QFile::remove(out.filePath(name)))
            throw LoadError(QStringLiteral("Невозможно удалить файл ") + AddBackslash(DBFPath) + name);
    }
    // 3. The empty table set.
    orv::ulmex::CreateUlmexNTables(DBFPath);
    // 4. The files to convert.
    const QStringList xmlFiles = filesOf(XMLPath, QStringLiteral("*.xml"));
    if (m_ui) m_ui->progressRange(int(xmlFiles.size()));
    // 5. The number list.
    OpenNumberList(XMLPath);
    // 6. One converter run per file.
    ConversionResult result;
    const QDir in(XMLPath);
    for (const QString& name : xmlFiles) {
        if (m_ui) m_ui->progressStep();
        // A cancel taken while the bar was drawn.
        if (m_ui && m_ui->cancelRequested()) throw ConversionCancelled();
        ConvertFile(in.filePath(name), DBFPath);
        ++result.files;
    }
    // 7, 8.
    RemoveEmptyDuplicates();
    result.declarations = CountDeclarations(DBFPath);
    if (result.declarations != result.files && m_ui)
        m_ui->warning(QStringLiteral("Из %1 исходных файлов *.xml получено %2 деклараций.\n"
                                     "Возможно не все файлы содержат декларации, либо для загрузки\n"
                                     "отдельных деклараций необходимо задать соотв.схему загрузки.")
                          .arg(result.files)
                          .arg(result.declarations));
    return result;
}

void XmlConversion::ConvertFile(const QString& xmlFile, const QString& outFolder) {
    // Read no further than shows it too long for the field.
    const XmlDocumentID read = ReadXmlDocumentID(xmlFile, kGuidWidth);
    QString documentId = read.id;
    // Cut to the field, two identifiers alike in their first characters would make one declaration.
    if (read.tooLong)
        throw LoadError(
            QStringLiteral("Файл %1 не преобразован: идентификатор документа (DocumentID) длиннее "
                           "%2 знаков: %3")
                .arg(QDir::toNativeSeparators(xmlFile), QString::number(kGuidWidth), documentId));
    // Rows left without an identifier would be taken by the next file's stamp.
    if (documentId.isEmpty()) documentId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QStringList arguments =
        converterArguments(QFileInfo(xmlFile).absoluteFilePath(), QFileInfo(outFolder).absoluteFilePath());
    const int rowsBefore = setRowCount(outFolder);
    // The converter runs in the program folder: it gets the folders as this program resolves them.
    std::function<bool()> cancelRequested;
    if (m_ui) cancelRequested = [this] { return m_ui->cancelRequested(); };
    try {
        RunHiddenAndWait(converterProgram(), arguments, ExePath, m_timeoutSeconds, cancelRequested);
    } catch (const ConversionCancelled&) {
        throw;
    } catch (const LoadError& e) {
        throw LoadError(QStringLiteral("Файл %1 не преобразован: %2")
                            .arg(QDir::toNativeSeparators(xmlFile), QString::fromUtf8(e.what())));
    }
    if (setRowCount(outFolder) <= rowsBefore)
        throw LoadError(QStringLiteral("Файл %1 не преобразован: конвертер не записал ни одной строки")
                            .arg(QDir::toNativeSeparators(xmlFile)));
    StampDocumentID(outFolder, documentId);
}

void XmlConversion::OpenNumberList(const QString& inFolder) {
    m_numberList = OutsideTable();
    HaveNumberList = false;
    const QString path =
        inFolder.isEmpty() ? QString() : findFileNoCase(inFolder, QStringLiteral("g07esad.dbf"));
    if (path.isEmpty()) return;
    m_numberList = DbfReader::read(path);
    HaveNumberList = true;
}

void XmlConversion::StampDocumentID(const QString& outFolder, const QString& documentId) {
    // The list's row of this identifier, when there is one.
    std::optional<OutsideRow> listed;
    if (HaveNumberList && m_numberList.hasField(GUID)) {
        for (int r = 0; r < m_numberList.rowCount(); ++r) {
            if (m_numberList.row(r).text(GUID) == documentId) {
                listed = m_numberList.row(r);
                break;
            }
        }
    }
    const QDir dir(outFolder);
    for (const QString& name : setFilesOf(outFolder)) {
        if (!name.endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive)) continue;
        const QString path = dir.filePath(name);
        if (!hasBlankGuid(DbfReader::read(path))) continue;
        // The rows are judged again in the file opened for writing: another one put under its
        // name since it was read is never written into.
        DbfWriter writer(path);
        const OutsideTable table = writer.read();
        if (!table.hasField(GUID)) continue;
        for (int r = 0; r < table.rowCount(); ++r) {
            const OutsideRow row = table.row(r);
            if (!blankText(row, GUID)) continue;
            DbfValues values{{GUID, documentId}};
            if (listed) {
                if (table.hasField(G071) && blankText(row, G071) && m_numberList.hasField(G071))
                    values.emplace_back(G071, listed->text(G071).trimmed());
                if (table.hasField(G072) && blankDate(row, G072) && m_numberList.hasField(G072)) {
                    if (const auto d = listDate(*listed)) values.emplace_back(G072, *d);
                }
                if (table.hasField(G073) && blankText(row, G073) && m_numberList.hasField(G073))
                    values.emplace_back(G073, LeftPad(listed->text(G073), QStringLiteral("0"), 7));
            }
            writer.update(table.recordNumber(r), values);
        }
    }
}

void XmlConversion::RemoveEmptyDuplicates() {
    QSet<QString> seen;
    const QString head = findFileNoCase(DBFPath, QStringLiteral("dbrhead.dbf"));
    // The set's own tables, read through the files opened for writing: rows are marked in the
    // file they were read from.
    if (!head.isEmpty()) {
        DbfWriter writer(head);
        const OutsideTable table = writer.read();
        const bool canTell =
            table.hasField(QStringLiteral("G011")) && table.hasField(QStringLiteral("G0121"));
        for (int r = 0; r < table.rowCount(); ++r) {
            const OutsideRow row = table.row(r);
            const QString guid = row.text(GUID);
            if (seen.contains(guid) && canTell && blankText(row, QStringLiteral("G011")) &&
                blankText(row, QStringLiteral("G0121"))) {
                writer.markDeleted(table.recordNumber(r));
                continue;
            }
            seen.insert(guid);
        }
    }
    const QString goods = findFileNoCase(DBFPath, QStringLiteral("dbrtovar.dbf"));
    if (!goods.isEmpty()) {
        DbfWriter writer(goods);
        const OutsideTable table = writer.read();
        if (!table.hasField(QStringLiteral("G32")) || !table.hasField(QStringLiteral("G33"))) return;
        for (int r = 0; r < table.rowCount(); ++r) {
            const OutsideRow row = table.row(r);
            if (!seen.contains(row.text(GUID))) continue;
            if (!row.isNull(QStringLiteral("G32")) || !blankText(row, QStringLiteral("G33"))) continue;
            writer.markDeleted(table.recordNumber(r));
        }
    }
}

int XmlConversion::CountDeclarations(const QString& outFolder) {
    const QString head =
        outFolder.isEmpty() ? QString() : findFileNoCase(outFolder, QStringLiteral("dbrhead.dbf"));
    if (head.isEmpty()) return 0;
    return DbfReader::read(head).rowCount();
}

bool XmlConversion::HasMissingCustomsNumber(const QString& outFolder) {
    const QString head =
        outFolder.isEmpty() ? QString() : findFileNoCase(outFolder, QStringLiteral("dbrhead.dbf"));
    if (head.isEmpty()) return false;
    const OutsideTable table = DbfReader::read(head);
    for (int r = 0; r < table.rowCount(); ++r) {
        const OutsideRow row = table.row(r);
        if (blankText(row, G071) || blankDate(row, G072) || blankText(row, G073)) return true;
    }
    return false;
}

} // namespace orv::xmlimport
