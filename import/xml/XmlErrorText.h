#pragma once
// Why an XML file could not be read, in the clerk's language: the XML reader's own reasons are
// English ("Opening and ending tag mismatch."), the messages of the import are Russian.

#include <QString>

class QXmlStreamReader;

namespace orv::xmlimport {

// The reason of the reader's error in Russian; "" when the reader has no error.
QString xmlErrorText(const QXmlStreamReader& xml);

} // namespace orv::xmlimport
