#pragma once
// A plain load failure with a message of its own (a bad date in box 7, an unknown payment
// code, a missing rate, the declarant directory, no load transaction): it ends the declaration
// being loaded.

#include <QString>
#include <stdexcept>

namespace orv::load {

class LoadError : public std::runtime_error {
public:
    explicit LoadError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace orv::load
