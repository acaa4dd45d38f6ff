#include "accounting/payments/PaymentSplit.h"

#include <algorithm>

namespace orv::accounting {

namespace {

using orv::Decimal;

const Decimal kZero(0, 2);

// A kind's total times the broker's total, in kopecks squared, passes 64 bits.
__extension__ typedef __int128 Wide;
const Decimal kHalfKopeck(5, 3);

Decimal sum(const PaymentSplit::Amounts& a) {
    Decimal t = kZero;
    for (const Decimal& x : a)
        t += x;
    return t;
}

bool allZero(const PaymentSplit::Amounts& a) {
    for (const Decimal& x : a)
        if (!x.isZero()) return false;
    return true;
}

// The order in which a total that rounded away entirely is given to one kind.
constexpr std::array<int, PaymentSplit::Kinds> kWholeOrder{PaymentSplit::TamProc, PaymentSplit::Nds,
                                                           PaymentSplit::Akciz,   PaymentSplit::Poshl,
                                                           PaymentSplit::Peni,    PaymentSplit::Doplata};
// The order in which the rounding difference is put on the broker's share.
constexpr std::array<int, PaymentSplit::Kinds> kCorrectionOrder{PaymentSplit::Poshl,   PaymentSplit::Nds,
                                                                PaymentSplit::TamProc, PaymentSplit::Akciz,
                                                                PaymentSplit::Doplata, PaymentSplit::Peni};

} // namespace

Decimal PaymentSplit::round(const Decimal& x) {
    return x.rescaled(2, Decimal::Rounding::HalfEven);
}

void PaymentSplit::load(const Amounts& totals) {
    for (int i = 0; i < Kinds; ++i) {
        m_s[size_t(i)] = round(totals[size_t(i)]);
        m_k[size_t(i)] = m_s[size_t(i)];
        m_b[size_t(i)] = kZero;
    }
    m_B = kZero;
    m_S = sum(m_s);
    m_K = m_S;
}

Decimal PaymentSplit::brokerSum() const {
    return round(sum(m_b));
}

bool PaymentSplit::setBrokerShare(int kind, const Decimal& typed) {
    const Decimal a = round(typed);
    const Decimal other = round(s(kind) - a);
    if (other.isNegative() || a.isNegative()) return false;
    m_b[size_t(kind)] = a;
    m_k[size_t(kind)] = other;
    m_B = round(sum(m_b));
    m_K = round(m_S - m_B);
    return true;
}

bool PaymentSplit::setClientShare(int kind, const Decimal& typed) {
    const Decimal a = round(typed);
    const Decimal other = round(s(kind) - a);
    if (other.isNegative() || a.isNegative()) return false;
    m_k[size_t(kind)] = a;
    m_b[size_t(kind)] = other;
    m_K = round(sum(m_k));
    m_B = round(m_S - m_K);
    return true;
}

bool PaymentSplit::setBrokerTotal(const Decimal& typed) {
    const Decimal a = round(typed);
    const Decimal other = round(m_S - a);
    if (other.isNegative() || a.isNegative()) return false;
    m_B = a;
    m_K = other;
    distribute();
    return true;
}

bool PaymentSplit::setClientTotal(const Decimal& typed) {
    const Decimal a = round(typed);
    const Decimal other = round(m_S - a);
    if (other.isNegative() || a.isNegative()) return false;
    m_K = a;
    m_B = other;
    distribute();
    return true;
}

PaymentSplit::Distribution PaymentSplit::distribute() {
    // 1. The two totals must make the whole.
    if ((round(m_B + m_K) - m_S).abs() > kHalfKopeck) return Distribution::Mismatch;
    // A negative total cannot be distributed (it would give shares below zero).
    if (m_B.isNegative() || m_K.isNegative()) return Distribution::Negative;

    // 2, 3. Everything to one side, or in proportion B : K.
    if (m_B.isZero()) {
        for (int i = 0; i < Kinds; ++i) {
            m_b[size_t(i)] = kZero;
            m_k[size_t(i)] = m_s[size_t(i)];
        }
    } else if (m_K.isZero()) {
        for (int i = 0; i < Kinds; ++i) {
            m_k[size_t(i)] = kZero;
            m_b[size_t(i)] = m_s[size_t(i)];
        }
    } else {
        const Decimal r = m_B.divided(m_K, 2, Decimal::Rounding::HalfEven);
        const Decimal r1 = r + Decimal(1, 0);
        for (int i = 0; i < Kinds; ++i) {
            m_k[size_t(i)] = m_s[size_t(i)].divided(r1, 2, Decimal::Rounding::HalfEven);
            m_b[size_t(i)] = round(m_s[size_t(i)] - m_k[size_t(i)]);
        }
    }

    // 4. A side whose shares all rounded to nothing gets its total on one kind that can hold it.
    if (allZero(m_b)) {
        for (int i : kWholeOrder) {
            if (m_s[size_t(i)] > m_B) {
                m_b[size_t(i)] = m_B;
                break;
            }
        }
        for (int i = 0; i < Kinds; ++i)
            m_k[size_t(i)] = round(m_s[size_t(i)] - m_b[size_t(i)]);
    } else if (allZero(m_k)) {
        for (int i : kWholeOrder) {
            if (m_s[size_t(i)] > m_K) {
                m_k[size_t(i)] = m_K;
                break;
            }
        }
        for (int i = 0; i < Kinds; ++i)
            m_b[size_t(i)] = round(m_s[size_t(i)] - m_k[size_t(i)]);
    }

    // 5. The rounding difference goes to the first kind with a broker's share, when it fits.
    const Decimal d = round(m_B - round(sum(m_b)));
    if (!d.isZero()) {
        for (int i : kCorrectionOrder) {
            if (m_b[size_t(i)] > kZero) {
                const Decimal nb = m_b[size_t(i)] + d;
                if (nb > kZero && m_s[size_t(i)] - nb > kZero) {
                    m_b[size_t(i)] = nb;
                    m_k[size_t(i)] = round(m_s[size_t(i)] - nb);
                }
                break;
            }
        }
    }

    // The broker's shares are drawn on a payment order as the broker's total: when the ratio
    // rounded to two places left a difference that one kind could not take, the shares are
    // made again from the exact proportion.
    if (round(sum(m_b)) != round(m_B)) distributeExactly();
    return Distribution::Done;
}

void PaymentSplit::distributeExactly() {
    // In kopecks: each kind gets s(i) * B / S rounded down (toward minus infinity, also for a
    // kind below zero, such as a refund), and the kopecks that are left, fewer than the kinds,
    // go one each to the kinds with the largest remainders (equal ones in the correction order).
    // The shares then make B exactly, and each lies between 0 and its kind's total.
    const std::int64_t total = m_S.rescaled(2).units();
    const std::int64_t broker = round(m_B).rescaled(2).units();
    if (total <= 0) return;
    std::array<std::int64_t, Kinds> kop{};
    std::array<std::int64_t, Kinds> rest{};
    std::int64_t given = 0;
    for (int i = 0; i < Kinds; ++i) {
        const Wide share = Wide(m_s[size_t(i)].rescaled(2).units()) * broker;
        Wide q = share / total;
        Wide r = share % total;
        if (r < 0) {
            --q;
            r += total;
        }
        kop[size_t(i)] = std::int64_t(q);
        rest[size_t(i)] = std::int64_t(r);
        given += kop[size_t(i)];
    }
    std::array<int, Kinds> order = kCorrectionOrder;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return rest[size_t(a)] > rest[size_t(b)]; });
    for (std::int64_t left = broker - given, n = 0; left > 0; --left, ++n)
        ++kop[size_t(order[size_t(n % Kinds)])];
    for (int i = 0; i < Kinds; ++i) {
        m_b[size_t(i)] = Decimal(kop[size_t(i)], 2);
        m_k[size_t(i)] = round(m_s[size_t(i)] - m_b[size_t(i)]);
    }
}

} // namespace orv::accounting
