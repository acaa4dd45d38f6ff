#pragma once
// The main connection as a load uses it: one explicit transaction per declaration, in which
// the loader's own statements and the live payment and goods datasets it appends to all run.

#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <memory>
#include <optional>

namespace orv::data {
class Query;
}

namespace orv::load {

class LoadSession {
public:
    explicit LoadSession(orv::fb::Attachment& db) : m_db(&db) {}
    ~LoadSession();
    LoadSession(const LoadSession&) = delete;
    LoadSession& operator=(const LoadSession&) = delete;

    orv::fb::Attachment& db() const { return *m_db; }

    // Datasets that post in the load transaction while it is active (the payment and goods
    // datasets of the data module).
    void enlist(orv::data::Query* query);

    // The explicit transaction of the main connection. Starting one while another is active
    // rolls the old one back first.
    void StartLoadTransaction();
    void CommitLoadTransaction();
    void RollbackLoadTransaction(); // a no-op when none is active
    bool inTransaction() const;
    // The load transaction; throws LoadError when none is active.
    orv::fb::Transaction& transaction();

    // Statements in the load transaction when one is active, otherwise in one of their own.
    orv::fb::ResultSet query(const QString& sql, const orv::fb::Params& params = {});
    std::int64_t exec(const QString& sql, const orv::fb::Params& params = {});
    orv::fb::Value scalar(const QString& sql, const orv::fb::Params& params = {});

    // The next key of a key string from GENERATE_ID.
    int generateId(const QString& keyString);

    // ---- the frame of a batch ----
    // While on, every statement run in the load transaction is prepared once and kept for the
    // next run with the same text (a batch runs the same few statements for each declaration);
    // turning it off frees them.
    void setPrepareOnce(bool on);
    // Savepoints of the load transaction: all-or-nothing for one declaration inside a group.
    void Savepoint(const QString& name);
    void ReleaseSavepoint(const QString& name);
    void RollbackToSavepoint(const QString& name);
    // The payments written in the load transaction leave the virtual-account balances alone:
    // the payment triggers note their changes instead (DEFER_VB 'GROUP'). ApplyBalances then
    // adds the noted changes to the balances in the same transaction, once an organisation and
    // date (VB_GROUP_APPLY); notes still there at the commit are added as it commits.
    void DeferBalances();
    void ApplyBalances();

    // The rows of a select in the load transaction, read once and kept for the next call with
    // the same text until the transaction ends or is rolled back to a savepoint, or until the
    // caller forgets them after changing what they were read from. Outside a transaction the
    // rows are read each time.
    orv::fb::ResultSet keptQuery(const QString& sql);
    void forgetKept(const QString& sql);

private:
    void attachDatasets(orv::fb::Transaction* tx);
    orv::fb::ResultSet run(const QString& sql, const orv::fb::Params& params);

    orv::fb::Attachment* m_db;
    std::optional<orv::fb::Transaction> m_tx;
    QList<QPointer<orv::data::Query>> m_enlisted;
    bool m_prepareOnce = false;
    QHash<QString, std::shared_ptr<orv::fb::Statement>> m_prepared;
    QHash<QString, orv::fb::ResultSet> m_kept;
};

} // namespace orv::load
