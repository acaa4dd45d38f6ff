#pragma once
// A dataset over a database statement.
//
// The statement has named parameters (":ID_GTD") and macro placeholders ("%ORDERFIELD").
// A macro takes only texts the program registered for it (filters, column sorts): setting any
// other text is refused, so nothing a user types can reach the statement text. Values always
// travel as bound parameters.
//
// Opening runs the statement in the attachment's reading transaction (read-only, read committed;
// see platform/fb/ReadTransaction.h: each open sees what any connection committed before it; a
// query set to snapshot reads opens in a short transaction of its own instead) and
// fetches its first rows (fetchStep); when more remain, the cursor stays open and the dataset
// fetches further rows as it needs them (see Dataset.h). The cursor closes when the last row has
// come, when a fetch fails, and when the query is closed or reopened. The statement is prepared
// at the first open and kept for the next ones, which run it with new values; it is prepared
// again when its text changes (setSql, a macro) or the attachment was made anew (a reconnect). A
// query working inside a transaction the caller gave it fetches every row at open. A detail
// query takes the parameters whose names are fields of its master from the master's current row.
//
// Live editing writes to one table or editable view (setUpdateTable):
// - INSERT names the updatable fields that hold a value (null ones are left to the table's
//   defaults and triggers);
// - UPDATE sets the fields that changed;
// - UPDATE and DELETE find their row optimistically: the key fields AND every updatable field
//   (text blobs and binary blobs excepted) equal to the value read, compared with
//   IS NOT DISTINCT FROM. When the statement touches no row, the row was changed or deleted by
//   someone else since it was read: when its key is still there the post fails with
//   DataError(RecordChanged) carrying "Запись изменена другим пользователем." / "Перечитайте
//   данные и повторите операцию."; when it is not, with DataError(RecordDeleted).
// Writes run in the caller's transaction when one is set, otherwise in a transaction of their
// own that is committed at once (and rolled back on any failure).

#include "platform/data/Dataset.h"
#include "platform/fb/ResultSet.h"

#include <QHash>
#include <QSet>
#include <cstdint>
#include <memory>

namespace orv::fb {
class Attachment;
class Transaction;
} // namespace orv::fb

namespace orv::data {

class Query : public Dataset {
    Q_OBJECT
public:
    explicit Query(QObject* parent = nullptr);
    Query(orv::fb::Attachment* attachment, const QString& sql, QObject* parent = nullptr);
    ~Query() override;

    void setAttachment(orv::fb::Attachment* attachment) { m_attachment = attachment; }
    orv::fb::Attachment* attachment() const { return m_attachment; }
    // Reads and writes run in this transaction while it is active; nullptr: transactions of
    // the query's own.
    void setTransaction(orv::fb::Transaction* tx) { m_transaction = tx; }
    orv::fb::Transaction* transaction() const { return m_transaction; }

    // Closes the query and replaces its statement text.
    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }

    // Each open without a caller's transaction reads in a read-only snapshot transaction of its
    // own, which ends once every row is fetched (at open): the rows are one committed state. A
    // statement in the shared read-committed transaction sees each row as it stands when the
    // statement reaches it, so a sum over rows that another transaction replaces and commits
    // meanwhile may count some before and some after that commit. For the few reads whose rows
    // must agree (a balance): the open pays a transaction's start and end.
    void setSnapshotReads(bool on) { m_snapshotReads = on; }
    bool snapshotReads() const { return m_snapshotReads; }

    // Rows fetched at open and (at least) at each later step of a select; 0: every row at open.
    void setFetchStep(int rows) { m_fetchStep = rows < 0 ? 0 : rows; }
    int fetchStep() const { return m_fetchStep; }

    // Has the server check the expanded statement without running it (an unknown table or
    // column, or missing rights, fail here with orv::fb::Error).
    void prepare();

    // Runs the statement as a command (UPDATE, INSERT, EXECUTE PROCEDURE ...) with the query's
    // parameters; no rows are kept. Returns the rows it touched.
    std::int64_t execSql();

    // ---- macros ----
    // Registers the macro with the texts it may take; `initial` must be one of them.
    void registerMacro(const QString& name, const QStringList& allowedTexts, const QString& initial);
    // Adds texts a registered macro may take.
    void allowMacroTexts(const QString& name, const QStringList& texts);
    // For a sort macro: every field F of the list and "F DESC" become allowed texts.
    void allowSortFields(const QString& macroName, const QStringList& fieldNames);
    bool hasMacro(const QString& name) const { return m_macros.contains(name.toUpper()); }
    QString macro(const QString& name) const;
    bool macroAllows(const QString& name, const QString& text) const;
    // Sets the macro's text (does not reopen). Throws DataError(MacroRefused) for an unknown
    // macro or a text outside its registered set.
    void setMacro(const QString& name, const QString& text);
    // The statement with every macro replaced by its text.
    QString expandedSql() const;

    // ---- parameters ----
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    // The parameter names of the expanded statement (upper case).
    QStringList paramNames() const;

    // ---- live editing ----
    // The table or editable view that posts go to, and its key fields ("ID_ORGANIZ");
    // without key fields the dataset's key fields are used.
    void setUpdateTable(const QString& table, const QString& keyFields = QString());
    QString updateTable() const { return m_updateTable; }
    // The fields that are columns of the update table ("A;B;C"), for a statement that joins
    // other tables; empty: every data field (less those marked setInUpdate(false)).
    void setUpdateFields(const QString& fieldNames) { m_updateFields = splitNames(fieldNames); }
    bool canModify() const override;
    // The fields a post writes to the update table, in field order.
    QList<Field*> writtenFields() const;

    // ---- after a lost connection ----
    // Every query of the process that reads through `attachment`, in the order they were made.
    static QList<Query*> queriesOn(const orv::fb::Attachment* attachment);

protected:
    void doOpen() override;
    void doClose() override;
    bool doFetchMore(qsizetype rows) override;
    void doInsert(const Record& row) override;
    void doUpdate(const Record& original, const Record& row, const QList<int>& changed) override;
    void doDelete(const Record& original) override;
    void applyMasterValues(const Dataset& master) override;
    bool isLostLink(std::exception_ptr error) const override;
    // Rereads the written row from the update table by its key (the key the INSERT returned,
    // when a trigger gave one), so that the next edit of it compares against stored values.
    void refreshPostedRow(QVector<QVariant>& values, bool inserted) override;
    bool alreadyWritten(const Record& row, bool inserted, const QList<int>& changed) override;

private:
    struct Macro {
        QString text;
        QStringList allowed;
    };
    // The prepared statement, and the rows still to come (Query.cpp).
    struct OpenCursor;
    // Closes the cursor of rows still to come; the statement stays prepared (the argument is
    // not used).
    void endCursor(bool commit);
    QStringList writeKeyFields() const;
    bool writes(const Field& f) const;
    QString whereOriginal(const Record& original, QList<QPair<QString, QVariant>>& params) const;
    // `mustFind`: the row an UPDATE or DELETE is to touch (none for an INSERT); when it touches
    // none, the error says whether the row was changed or deleted.
    orv::fb::ResultSet runWrite(const QString& sql, const QList<QPair<QString, QVariant>>& params,
                                const Record* mustFind = nullptr, bool deleting = false);
    // The key condition of the update table ("ID = :K_0 AND ...") for the row's key values;
    // empty when a key value is null or a key field is missing.
    QString keyCondition(const Record& row, QList<QPair<QString, QVariant>>& params) const;

    orv::fb::Attachment* m_attachment = nullptr;
    orv::fb::Transaction* m_transaction = nullptr;
    QString m_sql;
    QHash<QString, Macro> m_macros;    // by upper-case name
    QHash<QString, QVariant> m_params; // by upper-case name
    QString m_updateTable;
    QStringList m_updateKeys;
    QStringList m_updateFields;
    QVariantList m_insertedKeys; // the key values the last INSERT returned
    int m_fetchStep = 256;
    bool m_snapshotReads = false;
    std::unique_ptr<OpenCursor> m_cursor; // the statement, and the rows still to come
};

// The statement text with macro placeholders replaced (quoted texts and comments left alone).
// Throws DataError(MacroRefused) for a placeholder with no text in `macros` (upper-case names).
QString expandMacros(const QString& sql, const QHash<QString, QString>& macros);

} // namespace orv::data
