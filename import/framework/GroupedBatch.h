#pragma once
// The frame of a fast batch load: the declarations are written in groups, one transaction per
// group, each declaration under a savepoint of its own so that a failed one leaves nothing
// behind and the group goes on. A group is committed after `Limits::declarations`
// declarations or `Limits::milliseconds` of loading, whichever comes first, so that a killed
// program loses at most the last group and never part of a declaration. The payments of a
// group leave the virtual-account balances alone; just before its commit the balances take the
// change of the group's own payments, once an organisation and date
// (LoadSession::ApplyBalances). Statements are prepared once for the whole batch.
//
// The outcome of each declaration is told only once its group is settled: loaded when the
// group was committed; not loaded, with its own error, when it failed; not loaded, with the
// commit's error, when its group could not be committed.

#include <QElapsedTimer>
#include <QList>
#include <exception>
#include <functional>
#include <memory>

namespace orv::load {

class ClientMemo;
class LoadSession;

class GroupedBatch {
public:
    // A commit writes every page the group changed, each written through to the disk: on a
    // busy disk it takes a few hundred milliseconds, about as long as loading 200 declarations.
    // Groups of up to 500 keep the commits a small part of a batch; the second bounds what a
    // killed program loses whatever the count.
    struct Limits {
        int declarations = 500;
        qint64 milliseconds = 1000;
    };
    // Groups bounded by their loading time alone. A commit writes the pages the attachment's
    // cache still holds changed, a few hundred whatever the group's size (the earlier pages of a
    // longer group go out while it loads): each commit costs about as much, and a batch of
    // fewer groups writes fewer pages. The count is one no ordinary group reaches in a second.
    static constexpr Limits byTime() { return {100000, 1000}; }
    // `error` is null for a loaded declaration.
    using Outcome = std::function<void(std::exception_ptr error)>;

    explicit GroupedBatch(LoadSession& session) : GroupedBatch(session, Limits{}) {}
    GroupedBatch(LoadSession& session, Limits limits);
    // Rolls back a group that was not finished; its declarations are not told.
    ~GroupedBatch();
    GroupedBatch(const GroupedBatch&) = delete;
    GroupedBatch& operator=(const GroupedBatch&) = delete;

    // Writes one declaration through `body` in the current group (started when none is).
    void load(const std::function<void()>& body, Outcome outcome);
    // Commits the last group.
    void finish();
    // The clients and contracts the current group found (DeclarationStore::write).
    ClientMemo& clients() { return *m_clients; }

private:
    void begin();
    void commit();
    void abandon(std::exception_ptr error);

    struct Pending {
        Outcome outcome;
        std::exception_ptr error;
    };
    LoadSession& m_session;
    Limits m_limits;
    QElapsedTimer m_timer;
    QList<Pending> m_pending;
    std::unique_ptr<ClientMemo> m_clients;
};

} // namespace orv::load
