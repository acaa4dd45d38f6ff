#pragma once
// Reading what the XML conversion needs from outside files: the schema versions the converter
// offers (its script package lists them) and the document identifier of an XML declaration;
// with two small path and text helpers of the conversion.

#include <QString>
#include <QStringList>
#include <functional>

namespace orv::xmlimport {

// The converter's list of schema versions under the program folder.
QString schemaListFile(const QString& folder);

// Fills `list` with "name=value" entries from the schema list file under `folder`
// ("plib/gtd/xmlmap/__init__.py"). A missing `folder` is reported through `warn`
// ("Не найден каталог " + folder); a missing file is not reported. True when the list holds
// at least one entry.
bool ReadXmlSchemaList(const QString& folder, QStringList& list,
                       const std::function<void(const QString&)>& warn = {});

// One schema line split at its commas: the name is the first piece without "(" and "'", the
// value the fourth piece without ")" (blanks and apostrophes stay). A line with fewer than
// four pieces gives no entry (false; the outputs are then left as the name alone).
bool ParseSchemaLine(const QString& line, QString& name, QString& value, QString& entry);

// The text of ContainerDoc / DocBody / ESADout (or ESADout_CU) / cat_ru:DocumentID, each step
// the first child element of that name, namespace prefix included, without the blanks around
// it; empty when the path is incomplete. The file is read as a stream, in time that grows with
// its size alone. Throws orv::load::LoadError when the file cannot be read or is not well-formed
// XML.
QString GetXmlDocumentID(const QString& fileName);

// The document identifier as GetXmlDocumentID() reads it, without the blanks that lay it out.
struct XmlDocumentID {
    QString id;
    // Longer than the limit: `id` holds its first characters only.
    bool tooLong = false;
};
// GetXmlDocumentID() that stops reading once the identifier is longer than `limit` characters
// (no limit when negative), so that a file with a huge one is not held in memory.
XmlDocumentID ReadXmlDocumentID(const QString& fileName, int limit);

// `s` trimmed, then `fill` put in front until it is at least `len` characters long.
QString LeftPad(const QString& s, const QString& fill, int len);

// Creates the missing parents of `path`, outermost first, then `path` itself; true when the
// folder exists at the end.
bool CreateFolderChain(const QString& path);

} // namespace orv::xmlimport
