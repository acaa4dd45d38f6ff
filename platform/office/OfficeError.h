#pragma once
// Errors of the office layer. Every failure of LibreOffice (a call it refuses, a file it cannot
// load or store, a lost connection) reaches callers as OfficeError with a readable text;
// an office that cannot be started at all is OfficeUnavailable.

#include <QString>
#include <stdexcept>

namespace orv::office {

class OfficeError : public std::runtime_error {
public:
    explicit OfficeError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

class OfficeUnavailable : public OfficeError {
public:
    using OfficeError::OfficeError;
};

} // namespace orv::office
