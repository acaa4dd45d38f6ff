#pragma once
// The conversion of XML declarations into the ULMEX table set of the newer layout: an empty set
// is made in the output folder, the outside converter runs once per XML file of the input
// folder and adds that declaration's rows, the new rows are stamped with the file's document
// identifier (and, from the optional list "g07esad.dbf", its customs number), or with an
// identity of their own when the file has none, empty duplicate rows are removed and the
// declarations counted. Window-free: the dialog TXMLLoad gathers the folders and the schema and
// shows the progress and the warnings.

#include "platform/dbf/OutsideTable.h"

#include <QString>
#include <QStringList>

namespace orv::xmlimport {

// What the conversion shows while it runs.
class XmlConversionUi {
public:
    virtual ~XmlConversionUi() = default;
    virtual void warning(const QString& text) = 0;
    virtual void progressRange(int maximum) = 0;
    virtual void progressStep() = 0;
    // Whether the user asked to stop: asked before each file and while the converter runs.
    virtual bool cancelRequested() { return false; }
};

struct ConversionResult {
    int files = 0;        // XML files given to the converter
    int declarations = 0; // header rows in the output set
};

class XmlConversion {
public:
    // `exePath`: the program folder (the converter's working folder and the home of its scripts).
    explicit XmlConversion(const QString& exePath, XmlConversionUi* ui = nullptr);

    QString ExePath;        // with a trailing separator
    QString XMLPath;        // input folder of the *.xml files
    QString DBFPath;        // output folder of the converted set
    QString ClearDBFPath;   // folder of empty templates; kept for the caller only
    QStringList SchemaList; // "name=value" entries offered by the converter
    bool HaveNumberList = false;

    // The converter program and its script: absolute, or relative to the program folder.
    void setConverter(const QString& program, const QString& script);
    // The longest a converter run may take, in seconds (0: no limit); a run past it is ended.
    void setConverterTimeout(int seconds) { m_timeoutSeconds = seconds; }
    int converterTimeout() const { return m_timeoutSeconds; }
    QString converterProgram() const;
    QString converterScript() const;
    // Whether a schema is passed to the converter, and the position of the chosen name in the
    // list of names offered (SchemaList's order); -1 when none is chosen.
    void setSchemaChoice(bool useSchema, int index);

    // The names of SchemaList, in order.
    QStringList schemaNames() const;
    // The value of the first entry named `name` (any case); null when there is none.
    QString schemaValue(const QString& name) const;

    // The whole conversion. Throws orv::load::LoadError (or OutsideTableError) and stops at the
    // first failure, ConversionCancelled when the user stops it; files converted before stay in
    // the output folder. Of the output folder's files only the table set's own are replaced;
    // other files there stay.
    ConversionResult ConvertAll();
    // One XML file into the set in `outFolder`. Its new rows take the file's document identifier;
    // a file without one gives them an identity of their own (a new UUID), so that they never
    // join another file's declaration. A converter run that fails (past its time, an exit code
    // other than 0) or adds no row to the set throws orv::load::LoadError.
    void ConvertFile(const QString& xmlFile, const QString& outFolder);
    // The arguments the converter gets for one file.
    QStringList converterArguments(const QString& xmlFile, const QString& outFolder) const;

    void OpenNumberList(const QString& inFolder);
    // Rows without an identifier in every table of `outFolder` take `documentId`, and from the
    // number list the customs number where theirs is missing.
    void StampDocumentID(const QString& outFolder, const QString& documentId);
    // Header rows repeating an identifier with empty G011 and G0121, and goods rows of those
    // identifiers with empty G32 and G33, are deleted (in DBFPath).
    void RemoveEmptyDuplicates();
    static int CountDeclarations(const QString& outFolder);
    static bool HasMissingCustomsNumber(const QString& outFolder);

    // The "*.dbf" / "*.xml" files of a folder (any case), sorted by name.
    static QStringList filesOf(const QString& folder, const QString& pattern);
    // The files of the table set present in a folder (the nine tables and their memo files,
    // names in any case), sorted by name.
    static QStringList setFilesOf(const QString& folder);
    // The rows of all tables of the set in a folder.
    static int setRowCount(const QString& folder);

private:
    QString resolved(const QString& path) const;

    XmlConversionUi* m_ui;
    QString m_program;
    QString m_script;
    bool m_useSchema = false;
    int m_schemaIndex = -1;
    int m_timeoutSeconds = 300;
    OutsideTable m_numberList;
};

} // namespace orv::xmlimport
