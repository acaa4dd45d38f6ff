#pragma once
// The older-layout batch frame in groups: the protocol rows, progress steps and summary of
// DeclarationBatch, with the declarations written as GroupedBatch writes them (each
// all-or-nothing under a savepoint, the group committed after a number of declarations or a
// second, the balances of the touched organisations recomputed once per group).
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
    // code, or the error's row as DeclarationBatch makes it) follows when the group is settled.
    void load(const QString& gtdNumber, const std::function<void()>& body, int successCode = GTDLoadedCode);
    // An organisation whose virtual-account balance the current declaration changes.
    void touch(int idOrganiz) { m_group.touch(idOrganiz); }
    // Settles the last group.
    void finish() { m_group.finish(); }

    int loaded() const { return m_loaded; }
    int failed() const { return m_failed; }
    // The phase of the declaration being loaded, cleared before and after each: an error of the
    // declaration's own carries it.
    LoadPhase& phase() { return m_phase; }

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

// RunLoadBatch with the declarations in groups: the same caption, progress, summary message
// and protocol; `run` loads through the GroupedDeclarationBatch it is given, whose last group
// is settled before the summary.
int RunGroupedLoadBatch(LoadSession& session, LoadBatchUi ui, const QString& caption, int total,
                        GroupedBatch::Limits limits,
                        const std::function<void(GroupedDeclarationBatch& batch)>& run);

} // namespace orv::load
