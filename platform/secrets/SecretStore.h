#pragma once
// A store of secrets by key: the desktop keyring, or a stand-in in tests. Every call says
// whether the store answered at all, so that the caller can tell "no password kept" from
// "no store to keep it in".

#include <QString>

namespace orv::secrets {

class SecretStore {
public:
    enum class Result {
        Ok,          // done; for read, the secret was found
        NotFound,    // read or remove: the store answered and holds nothing under the key
        Unavailable, // no store answered (no keyring service, locked and not opened, refused)
    };

    virtual ~SecretStore();
    virtual Result read(const QString& key, QString& secret) = 0;
    virtual Result write(const QString& key, const QString& secret) = 0;
    virtual Result remove(const QString& key) = 0;
};

} // namespace orv::secrets
