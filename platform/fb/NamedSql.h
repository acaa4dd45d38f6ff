#pragma once
// Rewrites SQL with named parameters (":ID_GTD") to Firebird's positional "?" form.
// A name may occur several times; names are case-insensitive (kept upper case). Colons inside
// string literals, quoted identifiers and comments are left alone. Plain "?" markers stay
// positional and get no name. DDL (CREATE, ALTER, RECREATE, DROP, ...) is not rewritten, since its
// PSQL bodies use ":variable"; in EXECUTE BLOCK only the header before the body is rewritten.

#include <QList>
#include <QString>
#include <QStringList>

namespace orv::fb {

struct NamedSql {
    QString sql;               // the rewritten text
    QStringList markers;       // one entry per "?" in order: the parameter name, or empty for a plain "?"
    QStringList names() const; // distinct names in order of first occurrence
};

NamedSql parseNamedSql(const QString& sql);

// The statement's first word, upper case, comments skipped ("SELECT", "UPDATE", ...).
QString firstKeyword(const QString& sql);

} // namespace orv::fb
