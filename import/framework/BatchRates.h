#pragma once
// The cross rates a batch asks for, each looked up once: a batch writes no rates, so a rate
// asked for once holds for the rest of it.

#include "platform/core/Decimal.h"

#include <QDate>
#include <QHash>
#include <QString>

namespace orv::load {

class BatchRates {
public:
    // The rate from `from` to `to` at `date`: the one kept, else `lookUp(from, to, date)` kept
    // (a lookup that throws keeps nothing).
    template <typename LookUp>
    orv::Decimal get(const QString& from, const QString& to, const QDate& date, LookUp&& lookUp) {
        const Key key{from, to, date};
        if (const auto it = m_rates.constFind(key); it != m_rates.constEnd()) return *it;
        const orv::Decimal r = lookUp(from, to, date);
        m_rates.insert(key, r);
        return r;
    }
    void clear() { m_rates.clear(); }

private:
    struct Key {
        QString from, to;
        QDate date;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& k, size_t seed = 0) { return qHashMulti(seed, k.from, k.to, k.date); }
    };
    QHash<Key, orv::Decimal> m_rates;
};

} // namespace orv::load
