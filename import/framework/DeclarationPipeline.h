#pragma once
// The batch frame of the older-layout loaders: each declaration in its own transaction with
// its outcome recorded in the error table, the progress and the protocol; and the phase text
// their errors carry, which the batch keeps.

#include "import/framework/Declarants.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace orv::data {
class Dataset;
class Query;
} // namespace orv::data

namespace orv::load {

class LoadSession;
class LoadProgress;
class LoadQuestions;
class ProtocolViewer;

// ---- the phase text of the older-layout loaders ----
// The step a declaration's load is in ("Фаза: загрузка товаров."): the batch that loads it
// keeps it, the reader, the store's steps and the loader set it, and an error of the
// declaration's own carries it in front of its message.
class LoadPhase {
public:
    void set(const QString& text) { m_text = text; }
    void clear() { m_text.clear(); }
    const QString& text() const { return m_text; }
    // The reader's hook: an empty text clears the phase.
    std::function<void(const QString&)> setter() {
        return [this](const QString& text) { set(text); };
    }

private:
    QString m_text;
};

// ---- a batch of declarations with progress and the error table ----
// The frame of the older-layout batches: each declaration in its own load transaction; success
// adds a row 1000 (or 1001) and a loaded step; a failure rolls back and adds a row: an
// EGTDexception with its own fields, any other error code 1 with the phase text in front of
// its message (a database error translated first).
class DeclarationBatch {
public:
    DeclarationBatch(LoadSession& session, orv::data::Dataset& errors, LoadProgress* progress = nullptr)
        : m_session(session), m_errors(errors), m_progress(progress) {}
    // Returns whether the declaration was loaded.
    bool load(const QString& gtdNumber, const std::function<void()>& body, int successCode = 1000);
    int loaded() const { return m_loaded; }
    int failed() const { return m_failed; }
    // The phase of the declaration being loaded, cleared after each.
    LoadPhase& phase() { return m_phase; }
    // "Успешно загружено %d ГТД из %d.\n\rЗатрачено %d секунд."
    static QString summary(int loaded, int total, qint64 elapsedSeconds);

private:
    LoadSession& m_session;
    orv::data::Dataset& m_errors;
    LoadProgress* m_progress;
    LoadPhase m_phase;
    int m_loaded = 0;
    int m_failed = 0;
};

// A whole batch with progress, in the calling order of the older-layout loaders: caption,
// Start with the total, the progress shown, a new error table; `run` loads the declarations
// through the DeclarationBatch it is given; then Stop, the summary message, the progress
// hidden, the protocol over the error table, which is freed (also when `run` fails). Returns
// the number loaded.
struct LoadBatchUi {
    LoadProgress& progress;
    LoadQuestions& questions;
    ProtocolViewer& protocol;
};
int RunLoadBatch(LoadSession& session, LoadBatchUi ui, const QString& caption, int total,
                 const std::function<void(DeclarationBatch& batch)>& run);

// A batch whose tables could not be opened: its protocol shows one row of code 1 with `text`
// and no declaration, and nothing is loaded (0 is returned).
int ReportBatchRefusal(ProtocolViewer& protocol, const QString& text);

// The message of an error as a load records it: a database error translated into Russian.
QString loadErrorMessage(std::exception_ptr error);

} // namespace orv::load
