#pragma once
// While the office works for a command on the user-interface thread, the command's windows keep
// painting and the user can stop it: an OfficeWait set up on that thread is asked while a
// starting office is awaited, between the requests to the office, and while a long request
// (loading or saving a document, writing a block of cells) runs aside on a thread of its own.
// When it answers "stop", the request in hand ends with OfficeCancelled (a long request is let
// finish first: the office cannot be interrupted in the middle of one). It answers "stop" once;
// the requests that clean up afterwards run undisturbed.

#include "platform/office/OfficeError.h"

#include <functional>

namespace orv::office {

class OfficeCancelled : public OfficeError {
public:
    OfficeCancelled() : OfficeError(QStringLiteral("Операция прервана пользователем")) {}
};

class OfficeWait {
public:
    // `poll` lets pending window events run and tells whether the user asked to stop.
    explicit OfficeWait(std::function<bool()> poll);
    ~OfficeWait();
    OfficeWait(const OfficeWait&) = delete;
    OfficeWait& operator=(const OfficeWait&) = delete;

    // Whether this wait has answered "stop".
    bool stopped() const { return m_stopped; }

    // For the office layer, on the thread that set the wait up (elsewhere they do nothing but
    // run `work`). checkpoint asks the wait at most every few hundredths of a second and throws
    // OfficeCancelled on "stop"; runAside runs `work` on a thread of its own while asking the
    // wait, and throws OfficeCancelled after it when "stop" came meanwhile. A request that may
    // never end passes `abandon`: on "stop" it is called at once to make `work` end (it ends
    // the office), and OfficeCancelled follows as soon as `work` has, whatever it ended with.
    static void checkpoint();
    static void runAside(const std::function<void()>& work, const std::function<void()>& abandon = {});

private:
    bool ask();
    std::function<bool()> m_poll;
    OfficeWait* m_outer = nullptr;
    bool m_stopped = false;
    qint64 m_lastAsked = -1;
};

} // namespace orv::office
