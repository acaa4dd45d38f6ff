/*
 * Implements Query, a dataset fed by an SQL statement on an attachment. The statement's %NAME
 * macros are expanded from registered allowed texts, and its named parameters are bound from
 * m_params. The prepared statement is kept in an OpenCursor and reused while the text, the macro
 * texts and the attachment state stay the same. A select on the shared reading transaction is
 * fetched a step at a time into a RowBuffer that the dataset reads; doFetchMore continues it and
 * endCursor closes it. Edits go back to m_updateTable as generated INSERT, UPDATE and DELETE
 * statements keyed on the write key fields.
 */
#include "platform/data/Query.h"

#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/NamedSql.h"
#include "platform/fb/ReadTransaction.h"
#include "platform/fb/RowBuffer.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QMutex>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <optional>

namespace orv::data {
namespace {

// Macro names start with a letter or '_' and go on with letters, digits, '_' or '$'.
bool isIdentStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool isIdentChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// A column name in a written statement: plain when it is an ordinary upper-case identifier,
// otherwise double-quoted.
QString sqlIdent(const QString& name) {
    // The pattern is compiled once. A name with lower case, a leading digit or other characters is
    // double-quoted with inner quotes doubled, so Name becomes "Name".
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    if (plain.match(name).hasMatch()) return name;
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// isExactNumeric is tested before the switch, so such a column becomes Decimal whatever its
// storage type. A blob with subtype 1 becomes Memo, and any other blob Blob.
FieldType fieldTypeOf(const orv::fb::Column& c) {
    using orv::fb::SqlType;
    if (c.isExactNumeric()) return FieldType::Decimal;
    switch (c.type) {
    case SqlType::Char:
    case SqlType::VarChar:
        return FieldType::Text;
    case SqlType::SmallInt:
        return FieldType::SmallInt;
    case SqlType::Integer:
        return FieldType::Integer;
    case SqlType::BigInt:
        return FieldType::BigInt;
    case SqlType::Float:
    case SqlType::Double:
        return FieldType::Double;
    case SqlType::Date:
        return FieldType::Date;
    case SqlType::Time:
        return FieldType::Time;
    case SqlType::Timestamp:
        return FieldType::Timestamp;
    case SqlType::Blob:
        return c.subType == 1 ? FieldType::Memo : FieldType::Blob;
    case SqlType::Boolean:
        return FieldType::Boolean;
    default:
        return FieldType::Unknown;
    }
}

// The caller's transaction while it is active, else the attachment's reading transaction.
orv::fb::Transaction& readingTransaction(orv::fb::Attachment& attachment, orv::fb::Transaction* caller) {
    return caller && caller->isActive() ? *caller : orv::fb::readTransaction(attachment);
}

// Converts each (name, value) pair, in order, into the statement's parameter list.
orv::fb::Params toParams(const QList<QPair<QString, QVariant>>& ps) {
    orv::fb::Params out;
    for (const auto& p : ps)
        out.append({p.first, orv::fb::Value::fromVariant(p.second)});
    return out;
}

} // namespace

// Copies the SQL character by character. Quoted strings, quoted identifiers and comments pass
// through untouched, so a '%' inside them is never expanded. Any other '%' followed by an
// identifier is replaced by the text of its upper-cased macro name, and an unknown name throws
// MacroRefused. For example, "ORDER BY %sort" with SORT set to "NAME DESC" gives "ORDER BY NAME
// DESC".
QString expandMacros(const QString& sql, const QHash<QString, QString>& macros) {
    QString out;
    out.reserve(sql.size());
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // A doubled quote is an escaped quote, so the string goes on past it.
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unterminated quote runs to the end of the text: j is n, and mid copies the rest.
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            int j = int(sql.indexOf(QLatin1Char('\n'), i));
            if (j < 0) j = n;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int j = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            // An unclosed block comment runs to the end of the text.
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('%') && i + 1 < n && isIdentStart(sql[i + 1])) {
            int j = i + 1;
            while (j < n && isIdentChar(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1).toUpper();
            auto it = macros.constFind(name);
            if (it == macros.constEnd())
                throw DataError(DataError::Kind::MacroRefused,
                                QStringLiteral("Макрос %1 не задан").arg(name));
            out += it.value();
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// The query's statement, prepared at its first open and kept for the next ones (it is freed with
// its attachment; one made anew in the same object, a reconnect, needs it prepared again), and,
// while a select's rows are still coming, the buffer they go to (the dataset reads the same
// buffer): the statement's cursor stays open in the attachment's reading transaction.
// The statement keeps the text and the macro texts it was expanded from, with its parameter
// names: while neither changes, an open takes them from here instead of expanding and parsing
// the text again.
struct Query::OpenCursor {
    orv::fb::Statement st;
    QString sql;                                           // the expanded text it was prepared from
    QString source;                                        // the statement text it was expanded from
    QHash<QString, QString> macros;                        // the macro texts it was expanded with
    QStringList names;                                     // its parameter names
    // Held weakly, so a kept statement does not keep a dropped attachment state alive. lock() then
    // yields a null pointer and prepare() prepares the statement again.
    std::weak_ptr<orv::fb::detail::AttachmentState> owner; // the attachment it was prepared on
    std::shared_ptr<orv::fb::RowBuffer> rows;              // null: no rows pending
};

namespace {

// Whether `kept` holds every macro's text (by upper-case name) and no other.
template <typename Macros> bool sameMacroTexts(const QHash<QString, QString>& kept, const Macros& macros) {
    // Sizes are compared first, so when every macro's key is found with the same text, no extra
    // kept key can remain.
    if (kept.size() != macros.size()) return false;
    for (auto it = macros.constBegin(); it != macros.constEnd(); ++it) {
        const auto have = kept.constFind(it.key());
        if (have == kept.constEnd() || *have != it->text) return false;
    }
    return true;
}

} // namespace

namespace {

// The queries alive in the process, in the order they were made (made and destroyed on the
// UI thread; the lock keeps a query of another thread safe).
struct LiveQueries {
    QMutex lock;
    QList<Query*> all;
};
LiveQueries& liveQueries() {
    static LiveQueries live;
    return live;
}

void addLive(Query* q) {
    LiveQueries& live = liveQueries();
    const QMutexLocker hold(&live.lock);
    live.all << q;
}

} // namespace

Query::Query(QObject* parent) : Dataset(parent) {
    // Each query registers itself, and the destructor removes it, so queriesOn never returns a
    // destroyed query.
    addLive(this);
}

Query::Query(orv::fb::Attachment* attachment, const QString& sql, QObject* parent)
    : Dataset(parent), m_attachment(attachment), m_sql(sql) {
    addLive(this);
}

Query::~Query() {
    LiveQueries& live = liveQueries();
    const QMutexLocker hold(&live.lock);
    live.all.removeOne(this);
}

// Returns a copy taken under the lock, so the caller can walk it without holding the lock.
QList<Query*> Query::queriesOn(const orv::fb::Attachment* attachment) {
    LiveQueries& live = liveQueries();
    const QMutexLocker hold(&live.lock);
    QList<Query*> on;
    for (Query* q : live.all)
        if (q->m_attachment == attachment) on << q;
    return on;
}

// Rethrows the stored exception to test its type. Only an orv::fb::Error in the ConnectionLost
// category counts; any other error or exception type gives false.
bool Query::isLostLink(std::exception_ptr error) const {
    try {
        std::rethrow_exception(error);
    } catch (const orv::fb::Error& e) {
        return e.category() == orv::fb::ErrorCategory::ConnectionLost;
    } catch (...) {
        return false;
    }
}

void Query::setSql(const QString& sql) {
    // Closes first. The kept statement is dropped only when the text changes, so setting the same
    // text again keeps it prepared.
    close();
    if (sql != m_sql) m_cursor.reset();
    m_sql = sql;
}

// ---------------------------------------------------------------- macros

void Query::registerMacro(const QString& name, const QStringList& allowedTexts, const QString& initial) {
    // Texts are trimmed, and the initial text joins the allowed list when it is missing, so a
    // macro always starts on an allowed text. Registering the same name again replaces the earlier
    // entry.
    Macro m;
    for (const QString& t : allowedTexts)
        m.allowed << t.trimmed();
    if (!m.allowed.contains(initial.trimmed())) m.allowed << initial.trimmed();
    m.text = initial.trimmed();
    m_macros.insert(name.toUpper(), m);
}

void Query::allowMacroTexts(const QString& name, const QStringList& texts) {
    auto it = m_macros.find(name.toUpper());
    if (it == m_macros.end())
        throw DataError(DataError::Kind::MacroRefused, QStringLiteral("Макрос %1 не задан").arg(name));
    for (const QString& t : texts)
        if (!it->allowed.contains(t.trimmed())) it->allowed << t.trimmed();
}

void Query::allowSortFields(const QString& macroName, const QStringList& fieldNames) {
    QStringList texts;
    // Each field gives two allowed texts, for example NAME and NAME DESC.
    for (const QString& f : fieldNames)
        texts << f.trimmed() << f.trimmed() + QStringLiteral(" DESC");
    allowMacroTexts(macroName, texts);
}

QString Query::macro(const QString& name) const {
    auto it = m_macros.constFind(name.toUpper());
    // An unknown name gives an empty string, not an exception.
    return it == m_macros.constEnd() ? QString() : it->text;
}

bool Query::macroAllows(const QString& name, const QString& text) const {
    auto it = m_macros.constFind(name.toUpper());
    if (it == m_macros.constEnd()) return false;
    for (const QString& a : it->allowed)
        if (a.compare(text.trimmed(), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// An unknown name, or a text outside the allowed list, throws MacroRefused and leaves the current
// text unchanged. Because only registered spellings are stored, only those reach the expanded SQL.
void Query::setMacro(const QString& name, const QString& text) {
    auto it = m_macros.find(name.toUpper());
    if (it == m_macros.end())
        throw DataError(DataError::Kind::MacroRefused, QStringLiteral("Макрос %1 не задан").arg(name));
    for (const QString& a : it->allowed) {
        if (a.compare(text.trimmed(), Qt::CaseInsensitive) == 0) {
            it->text = a; // the registered form, never the caller's text
            return;
        }
    }
    throw DataError(DataError::Kind::MacroRefused,
                    QStringLiteral("Недопустимое значение макроса %1: %2").arg(name.toUpper(), text));
}

QString Query::expandedSql() const {
    // Reuses the kept expansion while the statement text and every macro text match what it was
    // prepared from. Otherwise it expands afresh without touching the kept statement.
    if (m_cursor && m_cursor->source == m_sql && sameMacroTexts(m_cursor->macros, m_macros))
        return m_cursor->sql;
    QHash<QString, QString> texts;
    for (auto it = m_macros.constBegin(); it != m_macros.constEnd(); ++it)
        texts.insert(it.key(), it->text);
    return expandMacros(m_sql, texts);
}

// ---------------------------------------------------------------- parameters

void Query::setParam(const QString& name, const QVariant& value) {
    // A leading ':' is dropped and the name upper-cased, so ":id", "id" and "ID" all set the same
    // parameter.
    QString n = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    m_params.insert(n.toUpper(), value);
}

QVariant Query::param(const QString& name) const {
    QString n = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    return m_params.value(n.toUpper());
}

QStringList Query::paramNames() const {
    if (m_cursor && m_cursor->source == m_sql && sameMacroTexts(m_cursor->macros, m_macros))
        return m_cursor->names;
    // Parses the expanded text, so parameters brought in by macro texts are included.
    return orv::fb::parseNamedSql(expandedSql()).names();
}

// Copies the master's current values into the parameters named like a master field. Parameters
// with no such field keep their values.
void Query::applyMasterValues(const Dataset& master) {
    const Record rec = master.currentRecord();
    for (const QString& name : paramNames()) {
        if (master.findField(name)) m_params.insert(name.toUpper(), rec.value(name));
    }
}

// ---------------------------------------------------------------- open

std::int64_t Query::execSql() {
    // Runs the expanded statement with its parameters; one never set binds an empty QVariant. In
    // the caller's active transaction nothing is committed here. Otherwise a guard transaction
    // commits the statement, and an exception leaves that guard uncommitted.
    if (!m_attachment)
        throw DataError(DataError::Kind::State, QStringLiteral("Нет соединения с базой данных"));
    close();
    const QString sql = expandedSql();
    QList<QPair<QString, QVariant>> ps;
    for (const QString& name : orv::fb::parseNamedSql(sql).names())
        ps.append({name, m_params.value(name.toUpper())});
    if (m_transaction && m_transaction->isActive())
        return m_attachment->exec(*m_transaction, sql, toParams(ps));
    orv::fb::TransactionGuard guard(*m_attachment);
    const std::int64_t n = m_attachment->exec(guard, sql, toParams(ps));
    guard.commit();
    return n;
}

// Returns at once while the kept statement is still usable. That needs it prepared, the text and
// macro texts unchanged, and the attachment attached under the same state it was prepared on.
// Otherwise it expands the text, ends any pending rows and prepares anew.
void Query::prepare() {
    if (!m_attachment)
        throw DataError(DataError::Kind::State, QStringLiteral("Нет соединения с базой данных"));
    if (m_cursor && m_cursor->st.isPrepared() && m_cursor->source == m_sql &&
        sameMacroTexts(m_cursor->macros, m_macros) && m_attachment->isAttached() &&
        m_cursor->owner.lock() == m_attachment->state())
        return;
    QHash<QString, QString> texts;
    for (auto it = m_macros.constBegin(); it != m_macros.constEnd(); ++it)
        texts.insert(it.key(), it->text);
    const QString sql = expandMacros(m_sql, texts);
    // Pending rows are ended before the old OpenCursor is replaced, so its statement's cursor is
    // closed first.
    endCursor(false);
    auto prepared = std::make_unique<OpenCursor>();
    prepared->st = m_attachment->prepare(readingTransaction(*m_attachment, m_transaction), sql);
    prepared->sql = sql;
    prepared->source = m_sql;
    prepared->macros = std::move(texts);
    prepared->names = orv::fb::parseNamedSql(sql).names();
    prepared->owner = m_attachment->state();
    // Assigned only after a successful prepare; if prepare throws, the old OpenCursor stays in
    // place.
    m_cursor = std::move(prepared);
}

void Query::doOpen() {
    if (!m_attachment)
        throw DataError(DataError::Kind::State, QStringLiteral("Нет соединения с базой данных"));
    // A cursor still open from the previous run is closed before the statement is bound again.
    endCursor(false);
    prepare();
    QList<QPair<QString, QVariant>> ps;
    for (const QString& name : m_cursor->names)
        ps.append({name, m_params.value(name.toUpper())});
    // A select's rows are kept as fetched (one compact copy); any other statement (a procedure
    // call with an output row) comes as values.
    const bool callers = m_transaction && m_transaction->isActive();
    std::optional<orv::fb::Transaction> snapshot;
    // With snapshot reads and no active caller transaction, the read runs in its own read-only
    // snapshot transaction, committed right after fetching.
    if (m_snapshotReads && !callers)
        snapshot.emplace(*m_attachment, orv::fb::TransactionOptions::readOnlySnapshot());
    orv::fb::Transaction& tx = snapshot ? *snapshot : readingTransaction(*m_attachment, m_transaction);
    // Only on the shared reading transaction is the cursor left open. A snapshot is committed
    // below, and on the caller's transaction every row is fetched at once.
    const bool reading = !snapshot && &tx != m_transaction;
    orv::fb::Statement& st = m_cursor->st;
    st.bind(toParams(ps));
    std::shared_ptr<orv::fb::RowBuffer> fetched;
    orv::fb::ResultSet rs;
    bool more = false;
    // Three paths. A statement other than a select executes and returns values in rs. A select on
    // a snapshot or on the caller's transaction fetches every row into a buffer. A select on the
    // reading transaction opens the cursor and fetches one step, or every row when the step is 0
    // or less.
    if (!st.isSelect()) {
        rs = st.execute(tx);
    } else if (!reading) {
        fetched = std::make_shared<orv::fb::RowBuffer>(st.fetchInto(tx));
    } else {
        st.openCursor(tx);
        fetched = std::make_shared<orv::fb::RowBuffer>(st.columns());
        st.fetchMore(tx, *fetched,
                     m_fetchStep > 0 ? qsizetype(m_fetchStep) : std::numeric_limits<qsizetype>::max());
        // more is true while the cursor still has rows. Only then does m_cursor keep the buffer
        // for doFetchMore.
        more = st.cursorOpen();
        if (more) m_cursor->rows = fetched;
    }
    if (snapshot) snapshot->commit();
    try {
        beginColumns();
        for (const orv::fb::Column& c : fetched ? fetched->columns() : rs.columns())
            addColumn(c.name, fieldTypeOf(c), c.charLength, c.scale < 0 ? -c.scale : 0, c.nullable);
        endColumns();
        if (fetched) {
            // Moved into the dataset, while m_cursor->rows keeps its own reference as long as rows
            // are pending.
            setFetchedRows(std::move(fetched), more);
            return;
        }
    } catch (...) {
        // A failure while building the columns closes the cursor, so no pending rows stay behind
        // without a dataset reading them.
        endCursor(false);
        throw;
    }
    // Results of a statement other than a select are copied into plain rows of QVariants.
    QVector<QVector<QVariant>> rows;
    rows.reserve(rs.rowCount());
    for (const orv::fb::Row& r : rs.rows()) {
        QVector<QVariant> vals;
        vals.reserve(r.size());
        for (const orv::fb::Value& v : r)
            vals << v.toVariant();
        rows << vals;
    }
    setRows(rows);
}

void Query::doClose() {
    endCursor(true);
}

bool Query::doFetchMore(qsizetype rows) {
    // With no pending rows there is nothing to fetch; false reports that the end is reached.
    if (!m_cursor || !m_cursor->rows) return false;
    try {
        // At least a step at a time, however few rows the dataset asks for.
        m_cursor->st.fetchMore(orv::fb::readTransaction(*m_attachment), *m_cursor->rows,
                               std::max<qsizetype>(rows, m_fetchStep));
    } catch (...) {
        // On a failed fetch the cursor is closed and the error is passed on.
        endCursor(false);
        throw;
    }
    if (m_cursor->st.cursorOpen()) return true;
    // The cursor is exhausted: the buffer reference and the cursor are released, and the statement
    // stays prepared.
    endCursor(true);
    return false;
}

// The reading transaction stays; only the cursor closes, the statement stays prepared.
void Query::endCursor(bool) {
    // Has no effect when no rows are pending, so calling it again, or before any open, changes
    // nothing.
    if (!m_cursor || !m_cursor->rows) return;
    m_cursor->rows.reset();
    m_cursor->st.closeCursor();
}

// ---------------------------------------------------------------- live editing

void Query::setUpdateTable(const QString& table, const QString& keyFields) {
    // The table name is pasted into the statements unquoted, so only plain identifiers are
    // accepted. An empty name leaves the query read-only, since canModify then gives false.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    if (!table.isEmpty() && !ident.match(table).hasMatch())
        throw DataError(DataError::Kind::NotEditable,
                        QStringLiteral("Недопустимое имя таблицы: %1").arg(table));
    m_updateTable = table;
    m_updateKeys = splitNames(keyFields);
}

bool Query::canModify() const {
    return Dataset::canModify() && !m_updateTable.isEmpty();
}

QStringList Query::writeKeyFields() const {
    // Keys set by setUpdateTable win; otherwise the dataset's own key fields are used.
    return m_updateKeys.isEmpty() ? keyFields() : m_updateKeys;
}

QList<Field*> Query::writtenFields() const {
    QList<Field*> out;
    for (Field* f : fields())
        if (writes(*f)) out << f;
    return out;
}

bool Query::writes(const Field& f) const {
    if (!f.inUpdate()) return false;
    // A field is written when it is marked for update and, if a list of update fields is set, is
    // named in it (case-insensitively). An empty list means every marked field.
    return m_updateFields.isEmpty() || m_updateFields.contains(f.name(), Qt::CaseInsensitive);
}

// Runs an INSERT, UPDATE or DELETE. With mustFind, zero affected rows is a conflict: the lambda
// counts rows by the key alone to tell a deleted row from one changed since it was read, and the
// matching DataError is thrown.
orv::fb::ResultSet Query::runWrite(const QString& sql, const QList<QPair<QString, QVariant>>& params,
                                   const Record* mustFind, bool deleting) {
    if (!m_attachment)
        throw DataError(DataError::Kind::State, QStringLiteral("Нет соединения с базой данных"));
    // No row touched: the key still there means the row was changed, else it was deleted.
    auto untouched = [&](orv::fb::Transaction& tx) {
        QList<QPair<QString, QVariant>> keyParams;
        const QString where = keyCondition(*mustFind, keyParams);
        // When the key gives no condition, the row cannot be looked up, and the conflict is
        // reported as a change.
        if (!where.isEmpty() &&
            m_attachment
                    ->scalar(tx, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(m_updateTable, where),
                             toParams(keyParams))
                    .toInt64() == 0)
            return DataError(DataError::Kind::RecordDeleted, DataError::recordDeletedText(deleting));
        return DataError(DataError::Kind::RecordChanged, DataError::recordChangedText());
    };
    orv::fb::ResultSet rs;
    if (m_transaction && m_transaction->isActive()) {
        rs = m_attachment->query(*m_transaction, sql, toParams(params));
        if (mustFind && rs.rowsAffected() == 0) throw untouched(*m_transaction);
    } else {
        orv::fb::TransactionGuard guard(*m_attachment);
        rs = m_attachment->query(guard, sql, toParams(params));
        // Thrown before the commit, so nothing run in this guard is committed.
        if (mustFind && rs.rowsAffected() == 0) throw untouched(guard);
        guard.commit();
    }
    return rs;
}

// Builds "KEY = :K_0 AND ..." from the row's key values. An unknown or non-data key field, or a
// null key value, gives an empty condition: the row cannot be found by its key.
QString Query::keyCondition(const Record& row, QList<QPair<QString, QVariant>>& params) const {
    QStringList conds;
    const QStringList keys = writeKeyFields();
    for (int i = 0; i < keys.size(); ++i) {
        const Field* f = findField(keys.at(i));
        if (!f || f->kind() != FieldKind::Data) return {};
        const QVariant v = row.value(f->index());
        if (v.isNull()) return {};
        const QString p = QStringLiteral("K_%1").arg(i);
        conds << QStringLiteral("%1 = :%2").arg(sqlIdent(f->name()), p);
        params.append({p, v});
    }
    return conds.join(QStringLiteral(" AND "));
}

// Checks whether the table row found by key already holds what this row would write. For an insert
// it compares the non-null written fields; for an update, the changed written fields. Blobs are
// never compared. The result is true only when exactly one row is found and every compared value
// matches, null matching null.
bool Query::alreadyWritten(const Record& row, bool inserted, const QList<int>& changed) {
    if (!m_attachment || m_updateTable.isEmpty()) return false;
    QList<QPair<QString, QVariant>> params;
    const QString where = keyCondition(row, params);
    if (where.isEmpty()) return false;
    // A new row's key still -1 is given by a trigger: the row cannot be told by it.
    if (inserted)
        for (const QString& k : writeKeyFields())
            if (row.value(fieldByName(k).index()).toString() == QLatin1String("-1")) return false;
    QList<Field*> cols;
    QStringList names;
    if (inserted) {
        for (Field* f : writtenFields())
            if (f->type() != FieldType::Blob && f->type() != FieldType::Unknown &&
                !row.value(f->index()).isNull())
                cols << f;
    } else {
        for (int idx : changed)
            if (writes(*field(idx)) && field(idx)->type() != FieldType::Blob) cols << field(idx);
    }
    for (const Field* f : cols)
        names << sqlIdent(f->name());
    // With no column to compare, SELECT 1 still tests that exactly one row has the key.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                            .arg(names.isEmpty() ? QStringLiteral("1") : names.join(QStringLiteral(", ")),
                                 m_updateTable, where);
    const orv::fb::ResultSet rs =
        m_attachment->query(readingTransaction(*m_attachment, m_transaction), sql, toParams(params));
    if (rs.rowCount() != 1) return false;
    for (int c = 0; c < cols.size(); ++c) {
        const Field* f = cols.at(c);
        // The stored value is converted to the field's type before sameValue compares it with the
        // typed one.
        const QVariant stored = f->convert(rs.value(0, c).toVariant());
        const QVariant typed = row.value(f->index());
        if (stored.isNull() != typed.isNull()) return false;
        if (!stored.isNull() && !f->sameValue(stored, typed)) return false;
    }
    return true;
}

// Matches the row as it was read. Key fields come first, then every written field except memo,
// blob and unknown ones. Each uses IS NOT DISTINCT FROM, so a null original matches a null column.
// Parameters are named O_ plus the field index, and used keeps a written key field from being
// added twice. Throws NotEditable when nothing can be compared.
QString Query::whereOriginal(const Record& original, QList<QPair<QString, QVariant>>& params) const {
    QStringList conds;
    QStringList keys = writeKeyFields();
    QSet<int> used;
    auto add = [&](const Field& f) {
        if (used.contains(f.index())) return;
        used.insert(f.index());
        const QString p = QStringLiteral("O_%1").arg(f.index());
        conds << QStringLiteral("%1 IS NOT DISTINCT FROM :%2").arg(sqlIdent(f.name()), p);
        params.append({p, original.value(f.index())});
    };
    for (const QString& k : keys)
        add(fieldByName(k));
    for (Field* f : fields()) {
        if (!writes(*f) || f->type() == FieldType::Memo || f->type() == FieldType::Blob ||
            f->type() == FieldType::Unknown)
            continue;
        add(*f);
    }
    if (conds.isEmpty())
        throw DataError(DataError::Kind::NotEditable,
                        QStringLiteral("Не заданы ключевые поля для %1").arg(m_updateTable));
    return conds.join(QStringLiteral(" AND "));
}

// Inserts only written fields that have non-null values, so omitted columns take what the table
// gives them; with none at all it uses DEFAULT VALUES.
void Query::doInsert(const Record& row) {
    if (m_updateTable.isEmpty())
        throw DataError(DataError::Kind::NotEditable, QStringLiteral("Набор данных только для чтения"));
    QStringList cols, vals;
    QList<QPair<QString, QVariant>> params;
    for (Field* f : fields()) {
        if (!writes(*f)) continue;
        const QVariant v = row.value(f->index());
        if (v.isNull()) continue;
        // Parameter names carry the field index (N_3 for field 3), so they stay unique within the
        // statement.
        const QString p = QStringLiteral("N_%1").arg(f->index());
        cols << sqlIdent(f->name());
        vals << QLatin1Char(':') + p;
        params.append({p, v});
    }
    QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_updateTable)
                                 : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(m_updateTable, cols.join(QStringLiteral(", ")),
                                            vals.join(QStringLiteral(", ")));
    // The key as stored: a trigger may give one in place of a null or -1.
    QStringList keyCols;
    for (const QString& k : writeKeyFields()) {
        const Field* f = findField(k);
        if (!f || f->kind() != FieldKind::Data) {
            // If any key field cannot be read back, no RETURNING clause is added at all.
            keyCols.clear();
            break;
        }
        keyCols << sqlIdent(f->name());
    }
    if (!keyCols.isEmpty()) sql += QStringLiteral(" RETURNING ") + keyCols.join(QStringLiteral(", "));
    // Cleared before writing, so a failed insert leaves no keys from an earlier one.
    m_insertedKeys.clear();
    const orv::fb::ResultSet rs = runWrite(sql, params);
    // Keys are kept only when one row comes back with one value per key column; refreshPostedRow
    // then uses them.
    if (!keyCols.isEmpty() && rs.rowCount() == 1 && rs.columnCount() == keyCols.size())
        for (const orv::fb::Value& v : rs.row(0))
            m_insertedKeys << v.toVariant();
}

// After a post, rereads the row's written fields from the table by key and puts them into values.
// For an insert, the keys returned by RETURNING replace the typed ones when there is one per key
// field. A null key stops the reread; no written field, or anything but exactly one row found,
// leaves the remaining values as they were.
void Query::refreshPostedRow(QVector<QVariant>& values, bool inserted) {
    const QVariantList returned = inserted ? m_insertedKeys : QVariantList();
    // Taken and cleared at once, so returned keys serve only the post they came from.
    m_insertedKeys.clear();
    if (!m_attachment || m_updateTable.isEmpty()) return;
    const QStringList keys = writeKeyFields();
    if (keys.isEmpty()) return;
    try {
        QStringList conds;
        QList<QPair<QString, QVariant>> params;
        for (int i = 0; i < keys.size(); ++i) {
            const Field& f = fieldByName(keys.at(i));
            QVariant v = returned.size() == keys.size() ? f.convert(returned.at(i)) : values.value(f.index());
            if (v.isNull()) return;
            values[f.index()] = v;
            const QString p = QStringLiteral("K_%1").arg(i);
            conds << QStringLiteral("%1 = :%2").arg(sqlIdent(f.name()), p);
            params.append({p, v});
        }
        QList<Field*> cols;
        QStringList names;
        for (Field* f : fields()) {
            if (!writes(*f) || f->type() == FieldType::Unknown) continue;
            cols << f;
            names << sqlIdent(f->name());
        }
        if (cols.isEmpty()) return;
        const QString sql =
            QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                .arg(names.join(QStringLiteral(", ")), m_updateTable, conds.join(QStringLiteral(" AND ")));
        const orv::fb::ResultSet rs =
            m_attachment->query(readingTransaction(*m_attachment, m_transaction), sql, toParams(params));
        if (rs.rowCount() != 1) return;
        for (int c = 0; c < cols.size(); ++c)
            values[cols.at(c)->index()] = cols.at(c)->convert(rs.value(0, c).toVariant());
    } catch (const std::exception& e) {
        // The row is written; only the copy in memory may differ from it until a reread.
        qWarning("Rereading the posted row of %s failed: %s", qPrintable(m_updateTable), e.what());
    }
}

// Sets only the changed written fields, and sends nothing when there are none. The WHERE clause
// matches the original values, so zero affected rows means the row was changed or deleted after it
// was read; runWrite reports which.
void Query::doUpdate(const Record& original, const Record& row, const QList<int>& changed) {
    if (m_updateTable.isEmpty())
        throw DataError(DataError::Kind::NotEditable, QStringLiteral("Набор данных только для чтения"));
    QStringList sets;
    QList<QPair<QString, QVariant>> params;
    for (int idx : changed) {
        Field* f = field(idx);
        if (!writes(*f)) continue;
        // N_ plus the index cannot clash with the O_ names of the WHERE clause built after it.
        const QString p = QStringLiteral("N_%1").arg(idx);
        sets << QStringLiteral("%1 = :%2").arg(sqlIdent(f->name()), p);
        params.append({p, row.value(idx)});
    }
    if (sets.isEmpty()) return;
    const QString where = whereOriginal(original, params);
    runWrite(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                 .arg(m_updateTable, sets.join(QStringLiteral(", ")), where),
             params, &original);
}

void Query::doDelete(const Record& original) {
    if (m_updateTable.isEmpty())
        throw DataError(DataError::Kind::NotEditable, QStringLiteral("Набор данных только для чтения"));
    QList<QPair<QString, QVariant>> params;
    const QString where = whereOriginal(original, params);
    // Passes deleting as true, which runWrite hands to the text of the deleted-record error.
    runWrite(QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_updateTable, where), params, &original, true);
}

} // namespace orv::data
