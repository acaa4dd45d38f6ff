#pragma once
// The data module's statements: one text file (TDM.sql, a resource of the program) with one
// section per dataset or routine, each opened by a line "-- @name <name>".

#include <QHash>
#include <QString>

namespace orv::dm {

class DmStatements {
public:
    // The statements of the program's TDM.sql, read from the resource once.
    static const DmStatements& instance();

    // Splits a text into its named sections (names compared without regard to case).
    static DmStatements fromText(const QString& text);

    // The statement of a section; throws std::logic_error for a name the file lacks.
    QString text(const QString& name) const;
    bool contains(const QString& name) const { return m_sections.contains(name.toUpper()); }
    int size() const { return int(m_sections.size()); }

private:
    QHash<QString, QString> m_sections; // by upper-case name
};

} // namespace orv::dm
