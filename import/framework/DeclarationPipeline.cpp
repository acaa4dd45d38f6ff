#include "import/framework/DeclarationPipeline.h"

#include "app/DBErrors.h"
#include "app/dm/LoadSession.h"
#include "import/framework/DeclarationStore.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadInterfaces.h"
#include "platform/data/DataError.h"
#include "platform/data/Dataset.h"
#include "platform/data/MemoryDataset.h"
#include "platform/fb/Error.h"

namespace orv::load {

QString loadErrorMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const orv::fb::Error& e) {
        return orv::app::TranslateDBError(e);
    } catch (const orv::data::DataError& e) {
        orv::app::EDBEngineError engine = orv::app::EDBEngineError::fromDataError(e);
        orv::app::TranslateDBError(engine);
        return engine.Message();
    } catch (const LoadError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка");
    }
}

bool DeclarationBatch::load(const QString& gtdNumber, const std::function<void()>& body, int successCode) {
    try {
        m_session.StartLoadTransaction();
        body();
        m_session.CommitLoadTransaction();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        try {
            m_session.RollbackLoadTransaction();
        } catch (...) {
        }
        try {
            std::rethrow_exception(error);
        } catch (const EGTDexception& e) {
            AddLoadErrorRow(m_errors, e.GetErrorClass(), e.GetGTDNumber(), e.GetErrorText(),
                            e.GetTovarNumber());
        } catch (...) {
            AddLoadErrorRow(m_errors, UnexpectedErrorCode, gtdNumber,
                            m_phase.text() + QLatin1Char(' ') + loadErrorMessage(error), 0);
        }
        m_phase.clear();
        ++m_failed;
        if (m_progress) m_progress->StepError();
        return false;
    }
    m_phase.clear();
    AddLoadErrorRow(m_errors, successCode, gtdNumber, LoadErrorText(successCode), 0);
    ++m_loaded;
    if (m_progress) m_progress->StepLoaded();
    return true;
}

QString DeclarationBatch::summary(int loaded, int total, qint64 elapsedSeconds) {
    return QStringLiteral("Успешно загружено %1 ГТД из %2.").arg(loaded).arg(total) + QStringLiteral("\n\r") +
           QStringLiteral("Затрачено %1 секунд.").arg(elapsedSeconds);
}

} // namespace orv::load

namespace orv::load {

int ReportBatchRefusal(ProtocolViewer& protocol, const QString& text) {
    struct TableGuard {
        ~TableGuard() { FreeLoadErrorTable(); }
    } guard;
    orv::data::MemoryDataset* errors = CreateLoadErrorTable();
    AddLoadErrorRow(*errors, UnexpectedErrorCode, QString(), text, 0);
    protocol.showProtocol(*errors);
    return 0;
}

int RunLoadBatch(LoadSession& session, LoadBatchUi ui, const QString& caption, int total,
                 const std::function<void(DeclarationBatch& batch)>& run) {
    struct TableGuard {
        ~TableGuard() { FreeLoadErrorTable(); }
    } guard;
    ui.progress.SetCaption(caption);
    ui.progress.Start(total);
    ui.progress.ShowProgress();
    orv::data::MemoryDataset* errors = CreateLoadErrorTable();
    DeclarationBatch batch(session, *errors, &ui.progress);
    try {
        run(batch);
    } catch (...) {
        ui.progress.Stop();
        ui.progress.HideProgress();
        throw;
    }
    ui.progress.Stop();
    ui.questions.inform(DeclarationBatch::summary(batch.loaded(), total, ui.progress.GetElapsed()));
    ui.progress.HideProgress();
    ui.protocol.showProtocol(*errors);
    return batch.loaded();
}

} // namespace orv::load
