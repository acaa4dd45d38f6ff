#pragma once
// The conversion of XML declarations into the ULMEX table set of the newer layout: an empty set
// is made in the output folder, the outside converter runs once per XML file of the input
// folder and adds that declaration's rows, the new rows are stamped with the file's document
// identifier (and, from the optional list "g07esad.dbf", its customs number), empty duplicate
// rows are removed and the declarations counted. Window-free: the dialog TXMLLoad gathers the
// folders and the schema and shows the progress and the warnings.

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
};

struct ConversionResult {
    int files = 0;        // XML files given to the converter
    int declarations = 0; // header rows in the output set
};

class XmlConversion {
public:
    // `exePath`: the program folder (the converter's working folder and the home of its scripts).
    explicit XmlConversion(const QString& exePath, XmlConversionUi* ui = nullptr);

    QString ExePath;      // with a trailing separator
    QString XMLPath;      // input folder of the *.xml files
    QString DBFPath;      // output folder of the converted set
    QString ClearDBFPath; // folder of empty templates; kept for the caller only
    QStringList SchemaList; // "name=value" entries offered by the converter
    bool HaveNumberList = false;

    // The converter program and its script: absolute, or relative to the program folder.
    void setConverter(const QString& program, const QString& script);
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
    // first failure; files converted before it stay in the output folder.
    ConversionResult ConvertAll();
    // One XML file into the set in `outFolder`.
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

private:
    QString resolved(const QString& path) const;

    XmlConversionUi* m_ui;
    QString m_program;
    QString m_script;
    bool m_useSchema = false;
    int m_schemaIndex = -1;
    OutsideTable m_numberList;
};

} // namespace orv::xmlimport
