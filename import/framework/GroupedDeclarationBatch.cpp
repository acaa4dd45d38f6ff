/*
 * Adds protocol rows to GroupedBatch. Each declaration's body runs inside the group. The rows the
 * body appends to the error table are cut out right afterwards and held in a shared record. When
 * the group settles, the outcome callback appends those rows again, then the success or error row,
 * and updates the counters and the progress. RunGroupedLoadBatch creates the error table around
 * one such batch and shows the progress, the summary and the protocol.
 */
#include "import/framework/GroupedDeclarationBatch.h"

#include "import/framework/LoadInterfaces.h"
#include "platform/data/Dataset.h"
#include "platform/data/MemoryDataset.h"

#include <memory>

namespace orv::load {

GroupedDeclarationBatch::GroupedDeclarationBatch(LoadSession& session, orv::data::Dataset& errors,
                                                 LoadProgress* progress, GroupedBatch::Limits limits)
    : m_errors(errors), m_progress(progress), m_group(session, limits) {}

// Copies every row from `row` on, then keeps deleting the record at `row` while later rows shift
// down into it. For example, with 7 rows and row 5, rows 5 and 6 are copied and two deletions
// leave 5 rows.
QList<GroupedDeclarationBatch::Recorded> GroupedDeclarationBatch::takeRowsFrom(int row) {
    QList<Recorded> rows;
    const int code = m_errors.fieldByName(QStringLiteral("ErrorClass")).index();
    const int number = m_errors.fieldByName(QStringLiteral("GTDNumber")).index();
    const int goods = m_errors.fieldByName(QStringLiteral("TovarNumber")).index();
    const int text = m_errors.fieldByName(QStringLiteral("ErrorText")).index();
    for (int r = row; r < m_errors.recordCount(); ++r)
        rows.append({m_errors.value(r, code).toInt(), m_errors.value(r, number).toString(),
                     m_errors.value(r, goods).toInt(), m_errors.value(r, text).toString()});
    while (m_errors.recordCount() > row && m_errors.moveTo(row))
        m_errors.deleteRecord();
    return rows;
}

void GroupedDeclarationBatch::load(const QString& gtdNumber, const std::function<void()>& body,
                                   int successCode) {
    // What the declaration leaves for its outcome: the rows it recorded, and for an error of
    // its own the phase it failed in.
    struct Waiting {
        QList<Recorded> rows;
        QString phase;
        bool failed = false;
    };
    // Shared because the write lambda fills it while the outcome lambda reads it, and the outcome
    // may run only when a later load or finish commits the group.
    auto waiting = std::make_shared<Waiting>();
    const int firstRow = m_errors.recordCount();
    // Capturing `body` by reference holds only because GroupedBatch::load calls this lambda before
    // it returns; only the outcome lambda is kept beyond this call.
    const auto write = [this, &body, waiting, firstRow] {
        m_phase.clear();
        try {
            body();
        } catch (...) {
            // The phase is read before it is cleared and the rows are taken before rethrowing. The
            // rethrow lets GroupedBatch roll back to the savepoint and pass this error to the
            // outcome.
            waiting->failed = true;
            waiting->phase = m_phase.text();
            m_phase.clear();
            waiting->rows = takeRowsFrom(firstRow);
            throw;
        }
        m_phase.clear();
        waiting->rows = takeRowsFrom(firstRow);
    };
    m_group.load(write, [this, gtdNumber, successCode, waiting](std::exception_ptr error) {
        for (const Recorded& r : waiting->rows)
            AddLoadErrorRow(m_errors, r.code, r.number, r.text, r.goods);
        // A null error means the group was committed, so the declaration counts as loaded under
        // successCode.
        if (!error) {
            AddLoadErrorRow(m_errors, successCode, gtdNumber, LoadErrorText(successCode), 0);
            ++m_loaded;
            if (m_progress) m_progress->StepLoaded();
            return;
        }
        try {
            std::rethrow_exception(error);
        } catch (const EGTDexception& e) {
            AddLoadErrorRow(m_errors, e.GetErrorClass(), e.GetGTDNumber(), e.GetErrorText(),
                            e.GetTovarNumber());
        } catch (...) {
            // A declaration of a group that could not be committed failed in no phase of its own.
            const QString message = loadErrorMessage(error);
            // `failed` is false when the body succeeded but the group's commit broke, so the
            // commit's message stands alone. Otherwise the phase goes in front, for example
            // "<phase> <message>".
            const QString text = waiting->failed ? waiting->phase + QLatin1Char(' ') + message : message;
            AddLoadErrorRow(m_errors, UnexpectedErrorCode, gtdNumber, text, 0);
        }
        ++m_failed;
        if (m_progress) m_progress->StepError();
    });
}

QString GroupedDeclarationBatch::summary(int loaded, int total, qint64 elapsedSeconds) {
    return QStringLiteral("Успешно загружено %1 ГТД из %2.").arg(loaded).arg(total) + QStringLiteral("\n\r") +
           QStringLiteral("Затрачено %1 секунд.").arg(elapsedSeconds);
}

int RunGroupedLoadBatch(LoadSession& session, LoadBatchUi ui, const QString& caption, int total,
                        GroupedBatch::Limits limits,
                        const std::function<void(GroupedDeclarationBatch& batch)>& run) {
    // The destructor frees the error table on every exit, including when `run` or the batch
    // throws.
    struct TableGuard {
        ~TableGuard() { FreeLoadErrorTable(); }
    } guard;
    ui.progress.SetCaption(caption);
    ui.progress.Start(total);
    ui.progress.ShowProgress();
    orv::data::MemoryDataset* errors = CreateLoadErrorTable();
    int loaded = 0;
    try {
        GroupedDeclarationBatch batch(session, *errors, &ui.progress, limits);
        run(batch);
        batch.finish();
        loaded = batch.loaded();
    } catch (...) {
        ui.progress.Stop();
        ui.progress.HideProgress();
        throw;
    }
    ui.progress.Stop();
    ui.questions.inform(GroupedDeclarationBatch::summary(loaded, total, ui.progress.GetElapsed()));
    ui.progress.HideProgress();
    ui.protocol.showProtocol(*errors);
    return loaded;
}

} // namespace orv::load
