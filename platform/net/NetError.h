#pragma once
// A transfer that failed without a server's answer to go by: no connection, a time-out, a
// refused login, a file the server would not give, a local file that could not be written, a
// file over the size limit, a transfer the user cancelled.

#include <QString>
#include <stdexcept>

namespace orv::net {

class NetError : public std::runtime_error {
public:
    enum class Kind {
        Connect,   // the server could not be reached, or the connection broke
        Timeout,   // the server did not answer in time
        Login,     // the server refused the account
        Access,    // the server refused a folder or a file
        NotFound,  // the server has no such file
        LocalFile, // the local file could not be written
        TooLarge,  // the file was longer than the transfer's limit
        Cancelled, // the user cancelled the transfer
        Other,
    };

    NetError(Kind kind, int curlCode, const QString& message);

    Kind kind() const { return m_kind; }
    // The libcurl result code (0 when the failure is not libcurl's).
    int curlCode() const { return m_curlCode; }
    QString message() const { return m_message; }
    // True when the failure leaves no usable connection to the server behind.
    bool connectionLost() const;

private:
    Kind m_kind;
    int m_curlCode;
    QString m_message;
};

} // namespace orv::net
