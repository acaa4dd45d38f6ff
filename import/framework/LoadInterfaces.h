#pragma once
// What a load reports to while it runs, so that it runs with windows or headless: progress,
// the message list and questions. The load windows implement them; tests give their own.

#include <QString>
#include <QStringList>

namespace orv::data {
class Dataset;
}

namespace orv::load {

// Where the error table of a batch is shown at its end (the protocol window in the program).
class ProtocolViewer {
public:
    virtual ~ProtocolViewer() = default;
    virtual void showProtocol(orv::data::Dataset& errors) = 0;
};

class LoadProgress {
public:
    virtual ~LoadProgress() = default;
    virtual void SetCaption(const QString& caption) = 0;
    virtual void Start(int total) = 0;
    virtual void StepLoaded() = 0;
    virtual void StepError() = 0;
    virtual void Stop() = 0;
    virtual int GetLoaded() const = 0;
    virtual int GetTotal() const = 0;
    virtual int GetErrors() const = 0;
    virtual qint64 GetElapsed() const = 0; // whole seconds
    // The window of a progress shown while a batch runs; nothing for a headless one.
    virtual void ShowProgress() {}
    virtual void HideProgress() {}
};

// Where a command's message lines go at its end.
class MessageListSink {
public:
    virtual ~MessageListSink() = default;
    virtual void showMessages(const QStringList& lines) = 0;
};

// Questions a load asks the user.
class LoadQuestions {
public:
    virtual ~LoadQuestions() = default;
    enum class Answer { Yes, No, NoToAll, YesToAll };
    // "Декларация <number> уже существует, заменить?"
    virtual Answer askReplace(const QString& question) = 0;
    // A plain message ("Успешно загружено ...").
    virtual void inform(const QString& message) = 0;
};

} // namespace orv::load
