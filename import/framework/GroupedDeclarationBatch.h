#pragma once
// The older-layout batch frame (DeclarationBatch) written in groups: each declaration is
// all-or-nothing under a savepoint of GroupedBatch, and its protocol row (1000 or 1001 when it
// was loaded, its own error or the group's failed commit when not) and its progress step come
// once its group is settled. The rows a declaration records while it loads (codes from 100)
// stay where they are, as in the frame of one transaction per declaration.

#include "import/framework/DeclarationPipeline.h"
#include "import/framework/GroupedBatch.h"
#include "import/framework/LoadErrors.h"

#include <QString>
#include <functional>

namespace orv::data {
class Dataset;
}

namespace orv::load {

class LoadSession;
class LoadProgress;

class GroupedDeclarationBatch {
public:
    GroupedDeclarationBatch(LoadSession& session, orv::data::Dataset& errors, LoadProgress* progress,
                            GroupedBatch::Limits limits);

    // Writes one declaration through `body` in the current group.
    void load(const QString& gtdNumber, const std::function<void()>& body, int successCode = GTDLoadedCode);
    // An organisation whose virtual-account balance the current declaration changes.
    void touch(int idOrganiz) { m_group.touch(idOrganiz); }
    // Commits the last group; its declarations are told.
    void finish() { m_group.finish(); }

    int loaded() const { return m_loaded; }
    int failed() const { return m_failed; }

private:
    struct Row {
        int code = UnexpectedErrorCode;
        QString number;
        QString text;
        int goods = 0;
    };
    // The protocol row of a declaration that failed with `error`, the phase it was in named.
    static Row rowOf(std::exception_ptr error, const QString& gtdNumber);

    GroupedBatch m_group;
    orv::data::Dataset& m_errors;
    LoadProgress* m_progress;
    int m_loaded = 0;
    int m_failed = 0;
};

// RunLoadBatch with the declarations written in groups of `limits`: the same caption, progress,
// summary and protocol; the last group is committed before the summary.
int RunGroupedLoadBatch(LoadSession& session, LoadBatchUi ui, const QString& caption, int total,
                        GroupedBatch::Limits limits, const std::function<void(GroupedDeclarationBatch& batch)>& run);

} // namespace orv::load
