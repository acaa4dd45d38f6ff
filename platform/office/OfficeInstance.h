#pragma once
// A private LibreOffice process driven through UNO.
//
// The layer never talks to an office the user started: every instance it starts gets a user
// profile folder and a connection pipe of its own. The instance ends when the last holder lets
// go of it (also when a command ends with an error), unless a window of it was handed to the
// user (leaveOpenForUser), in which case the user closes it.
//
// acquire() shares a running instance of the same kind within the process: a test program keeps
// one instance for all its tests, a command that runs while another holds one reuses it.

#include <QString>
#include <memory>
#include <optional>

namespace orv::office {

class OfficeInstance {
public:
    enum class Mode {
        Hidden, // headless: exports, imports, tests
        ForUser // can show windows later (a document left open for the user); headless when
                // there is no display or the office has no windowing part
    };

    // The running instance of that mode, or a new one. Throws OfficeUnavailable when
    // LibreOffice is missing or does not come up within a minute (ORV_OFFICE_START_TIMEOUT
    // seconds when that is set), OfficeCancelled when the command's OfficeWait stops the start.
    static std::shared_ptr<OfficeInstance> acquire(Mode mode = Mode::Hidden);
    // The soffice program: $ORV_SOFFICE when set, else where Debian installs it.
    static QString sofficePath();
    // Whether the soffice program is there at all (without starting it).
    static bool isInstalled();

    ~OfficeInstance();
    OfficeInstance(const OfficeInstance&) = delete;
    OfficeInstance& operator=(const OfficeInstance&) = delete;

    // True while the office answers (its desktop can be reached).
    bool isConnected() const;
    // True when the instance can show windows (not headless).
    bool canShowWindows() const;
    // The documents open in the office (loaded and not yet closed), shown or hidden.
    int documentCount() const;
    // Keeps the office running after the last holder lets go: a window of it is the user's now.
    // Ignored for a headless instance, which nobody could close.
    void leaveOpenForUser();
    bool isLeftForUser() const;
    // Ends a headless office at once, whatever it is doing: a request it is busy with fails, and
    // the documents in it are gone. A request that may not end otherwise is stopped this way
    // (the office cannot be interrupted in the middle of one). An office that can show windows
    // is never ended so: they may be the user's. The instance answers no more; acquire()
    // starts a new one.
    void endNow();
    // The launcher process of the instance and its private profile folder.
    long processId() const;
    QString profileFolder() const;

    // Whether the office of this process that runs with the profile folder `profile` has the
    // file `path` open as a document; nothing when no office of this process runs with it.
    static std::optional<bool> holdsDocument(const QString& profile, const QString& path);

    struct Impl;
    Impl& impl() const { return *m_impl; }

private:
    explicit OfficeInstance(std::unique_ptr<Impl> impl);
    // Starts a new instance (acquire registers it for reuse).
    static std::shared_ptr<OfficeInstance> start(bool headless);
    std::unique_ptr<Impl> m_impl;
};

} // namespace orv::office
