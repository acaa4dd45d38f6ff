#pragma once
// The older-layout batch frame: a protocol row for each declaration (success 1000 or 1001; an
// EGTDexception with its own fields; any other error code 1 with the phase text in front of its
// message, a database error translated first), a progress step for each, and the summary; the
// declarations written as GroupedBatch writes them (each all-or-nothing under a savepoint, the
// group committed after a number of declarations or a second, the balances brought up to date
// once per group from its own payments).
//
// A declaration's outcome is told only once its group is settled. The rows it records while it
// loads (codes from 100) wait with it and go to the protocol just before its outcome row, so
// that the protocol still reads one declaration after another.

#include "import/framework/DeclarationPipeline.h"
#include "import/framework/GroupedBatch.h"
#include "import/framework/LoadErrors.h"

#include <QList>
#include <QString>
#include <functional>

namespace orv::data {
class Dataset;
}

namespace orv::load {

class GroupedDeclarationBatch {
public:
    GroupedDeclarationBatch(LoadSession& session, orv::data::Dataset& errors,
                            LoadProgress* progress = nullptr, GroupedBatch::Limits limits = {});

    // Writes one declaration through `body` in the current group. Its outcome row (the success
    // code, or the error's row) follows when the group is settled.
    void load(const QString& gtdNumber, const std::function<void()>& body, int successCode = GTDLoadedCode);
    // Settles the last group.
    void finish() { m_group.finish(); }

    int loaded() const { return m_loaded; }
    int failed() const { return m_failed; }
    // The phase of the declaration being loaded, cleared before and after each: an error of the
    // declaration's own carries it.
    LoadPhase& phase() { return m_phase; }
    // "Успешно загружено %d ГТД из %d.\n\rЗатрачено %d секунд."
    static QString summary(int loaded, int total, qint64 elapsedSeconds);

private:
    struct Recorded {
        int code;
        QString number;
        int goods;
        QString text;
    };
    // Takes the rows from `row` on out of the error table.
    QList<Recorded> takeRowsFrom(int row);

    orv::data::Dataset& m_errors;
    LoadProgress* m_progress;
    GroupedBatch m_group;
    LoadPhase m_phase;
    int m_loaded = 0;
    int m_failed = 0;
};

// A whole batch with progress, in the calling order of the older-layout loaders: caption, Start
// with the total, the progress shown, a new error table; `run` loads the declarations through
// the GroupedDeclarationBatch it is given, whose last group is settled before the summary; then
// Stop, the summary message, the progress hidden, the protocol over the error table, which is
// freed (also when `run` fails). Returns the number loaded.
int RunGroupedLoadBatch(LoadSession& session, LoadBatchUi ui, const QString& caption, int total,
                        GroupedBatch::Limits limits,
                        const std::function<void(GroupedDeclarationBatch& batch)>& run);

} // namespace orv::load
