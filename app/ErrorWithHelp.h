#pragma once
// An error that names a help topic, with no window: the error handler (app/HelpViewer.h) offers
// the help at its context.

namespace orv::app {

// An error whose message has a help topic: the error box offers the help at that context.
class ErrorWithHelp {
public:
    virtual ~ErrorWithHelp() = default;
    virtual int helpContext() const = 0;
};

} // namespace orv::app
