#include "import/framework/GroupedDeclarationBatch.h"

#include "import/framework/LoadInterfaces.h"
#include "platform/data/MemoryDataset.h"

#include <memory>
#include <optional>

namespace orv::load {

GroupedDeclarationBatch::GroupedDeclarationBatch(LoadSession& session, orv::data::Dataset& errors,
                                                 LoadProgress* progress, GroupedBatch::Limits limits)
    : m_group(session, limits), m_errors(errors), m_progress(progress) {}

GroupedDeclarationBatch::Row GroupedDeclarationBatch::rowOf(std::exception_ptr error, const QString& gtdNumber) {
    try {
        std::rethrow_exception(error);
    } catch (const EGTDexception& e) {
        return {e.GetErrorClass(), e.GetGTDNumber(), e.GetErrorText(), e.GetTovarNumber()};
    } catch (...) {
        const QString phase = Phase();
        const QString message = loadErrorMessage(error);
        return {UnexpectedErrorCode, gtdNumber, phase.isEmpty() ? message : phase + QLatin1Char(' ') + message, 0};
    }
}

void GroupedDeclarationBatch::load(const QString& gtdNumber, const std::function<void()>& body, int successCode) {
    // The row of a failure is made where it happens, while the phase still names its step.
    auto failure = std::make_shared<std::optional<Row>>();
    m_group.load(
        [&body, &gtdNumber, failure] {
            try {
                body();
            } catch (...) {
                *failure = rowOf(std::current_exception(), gtdNumber);
                ClearPhase();
                throw;
            }
            ClearPhase();
        },
        [this, gtdNumber, failure, successCode](std::exception_ptr error) {
            if (!error) {
                AddLoadErrorRow(m_errors, successCode, gtdNumber, LoadErrorText(successCode), 0);
                ++m_loaded;
                if (m_progress) m_progress->StepLoaded();
                return;
            }
            // Its own error, or the commit of its group that failed.
            const Row row = *failure ? **failure : rowOf(error, gtdNumber);
            AddLoadErrorRow(m_errors, row.code, row.number, row.text, row.goods);
            ++m_failed;
            if (m_progress) m_progress->StepError();
        });
}

int RunGroupedLoadBatch(LoadSession& session, LoadBatchUi ui, const QString& caption, int total,
                        GroupedBatch::Limits limits, const std::function<void(GroupedDeclarationBatch& batch)>& run) {
    struct TableGuard {
        ~TableGuard() { FreeLoadErrorTable(); }
    } guard;
    ui.progress.SetCaption(caption);
    ui.progress.Start(total);
    ui.progress.ShowProgress();
    orv::data::MemoryDataset* errors = CreateLoadErrorTable();
    ClearPhase();
    int loaded = 0;
    {
        GroupedDeclarationBatch batch(session, *errors, &ui.progress, limits);
        try {
            run(batch);
            batch.finish();
        } catch (...) {
            ui.progress.Stop();
            ui.progress.HideProgress();
            throw;
        }
        loaded = batch.loaded();
    }
    ui.progress.Stop();
    ui.questions.inform(DeclarationBatch::summary(loaded, total, ui.progress.GetElapsed()));
    ui.progress.HideProgress();
    ui.protocol.showProtocol(*errors);
    return loaded;
}

} // namespace orv::load
