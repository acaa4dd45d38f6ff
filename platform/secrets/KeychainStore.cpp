/*
 * Turns QtKeychain's asynchronous jobs into blocking calls. send builds one read, write or delete
 * job for the key, connects its finished signal to the given answer and starts it. ask sends a
 * request and runs a local event loop until that answer arrives or the timeout fires. read, write
 * and remove only choose the request they pass to ask. The outcome lives in a shared object
 * because a job can finish after ask has returned. After a timeout m_silent is set, and every
 * later ask returns Unavailable at once without sending anything.
 */
#include "platform/secrets/KeychainStore.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <memory>
#include <utility>

namespace orv::secrets {

KeychainStore::KeychainStore(QString service, int timeoutMs)
    : m_service(std::move(service)), m_timeoutMs(timeoutMs) {}

void KeychainStore::send(Request request, const QString& key, const QString& secret, Answer answer) {
    QKeychain::Job* job = nullptr;
    switch (request) {
    case Request::Read:
        job = new QKeychain::ReadPasswordJob(m_service);
        break;
    case Request::Write: {
        auto* write = new QKeychain::WritePasswordJob(m_service);
        write->setTextData(secret);
        job = write;
        break;
    }
    case Request::Remove:
        job = new QKeychain::DeletePasswordJob(m_service);
        break;
    }
    // The key and the refusal of the plain-text fallback apply to all three job kinds, so they are
    // set once after the switch.
    job->setKey(key);
    job->setInsecureFallback(false);
    // The job deletes itself once it ended, also when the store no longer waits for it.
    job->setAutoDelete(true);
    // The lambda uses the job as its context object and owns the moved answer. Only a read job
    // carries text, so a successful write or delete answers with an empty secret.
    QObject::connect(job, &QKeychain::Job::finished, job, [answer = std::move(answer)](QKeychain::Job* done) {
        const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done);
        switch (done->error()) {
        case QKeychain::NoError:
            answer(Result::Ok, read ? read->textData() : QString(), QString());
            return;
        // A missing entry is reported apart from a failing keyring, so a caller sees NotFound
        // rather than Unavailable.
        case QKeychain::EntryNotFound:
            answer(Result::NotFound, QString(), QString());
            return;
        default:
            answer(Result::Unavailable, QString(), done->errorString());
        }
    });
    job->start();
}

KeychainStore::Result KeychainStore::ask(Request request, const QString& key, const QString& secret,
                                         QString* read) {
    // After one call has timed out, no later call sends a request or waits. Each returns
    // Unavailable, and m_lastError keeps the timeout text.
    if (m_silent) return Result::Unavailable;
    struct Outcome {
        bool answered = false;
        Result result = Result::Unavailable;
        QString secret, error;
        QPointer<QEventLoop> waiting;
    };
    // Shared with the answer, which may come after this call gave up waiting.
    auto outcome = std::make_shared<Outcome>();
    QEventLoop loop;
    outcome->waiting = &loop;
    // The answered flag makes a second answer a no-op. quit is sent only while the QPointer still
    // points to a live loop, so an answer that comes after ask returned touches only the shared
    // outcome.
    send(request, key, secret, [outcome](Result r, const QString& s, const QString& e) {
        if (outcome->answered) return;
        outcome->answered = true;
        outcome->result = r;
        outcome->secret = s;
        outcome->error = e;
        if (outcome->waiting) outcome->waiting->quit();
    });
    // An answer given from within send makes waiting unnecessary, so the loop runs only when no
    // answer has come yet. The single-shot timer has the loop as its context and ends with it.
    if (!outcome->answered) {
        QTimer::singleShot(m_timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Cleared before the loop goes out of scope. A late answer then only fills the shared outcome,
    // which nothing reads any more.
    outcome->waiting = nullptr;
    if (!outcome->answered) {
        m_silent = true;
        m_lastError = QStringLiteral("the keyring did not answer within %1 ms").arg(m_timeoutMs);
        return Result::Unavailable;
    }
    m_lastError = outcome->error;
    // The secret is copied out only on Ok, so a read that fails leaves the caller's string
    // untouched.
    if (read && outcome->result == Result::Ok) *read = outcome->secret;
    return outcome->result;
}

SecretStore::Result KeychainStore::read(const QString& key, QString& secret) {
    return ask(Request::Read, key, QString(), &secret);
}

SecretStore::Result KeychainStore::write(const QString& key, const QString& secret) {
    return ask(Request::Write, key, secret, nullptr);
}

SecretStore::Result KeychainStore::remove(const QString& key) {
    return ask(Request::Remove, key, QString(), nullptr);
}

} // namespace orv::secrets
