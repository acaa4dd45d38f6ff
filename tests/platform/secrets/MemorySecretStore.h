#pragma once
// A secret store in memory for tests: it answers, or (unavailable) behaves as a desktop without
// a keyring service.

#include "platform/secrets/SecretStore.h"

#include <QHash>

namespace orv::secrets {

class MemorySecretStore : public SecretStore {
public:
    bool available = true;
    QHash<QString, QString> entries;
    int calls = 0;

    Result read(const QString& key, QString& secret) override {
        ++calls;
        if (!available) return Result::Unavailable;
        const auto it = entries.constFind(key);
        if (it == entries.cend()) return Result::NotFound;
        secret = *it;
        return Result::Ok;
    }
    Result write(const QString& key, const QString& secret) override {
        ++calls;
        if (!available) return Result::Unavailable;
        entries.insert(key, secret);
        return Result::Ok;
    }
    Result remove(const QString& key) override {
        ++calls;
        if (!available) return Result::Unavailable;
        return entries.remove(key) > 0 ? Result::Ok : Result::NotFound;
    }
};

} // namespace orv::secrets
