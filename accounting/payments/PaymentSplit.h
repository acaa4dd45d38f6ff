#pragma once
// The arithmetic of dividing a client's payment into the broker's and the client's shares.
//
// For each of the six kinds i (Тамож. проц., НДС, Акциз, Пошлина, Пени, Доплата) the total s(i)
// is the broker's share b(i) plus the client's share k(i); B and K are the two totals and S the
// overall total. Every amount is rounded to kopecks with an exact half going to the even
// neighbour. Amounts are exact decimals.

#include "platform/core/Decimal.h"

#include <array>

namespace orv::accounting {

class PaymentSplit {
public:
    static constexpr int Kinds = 6;
    enum Kind { TamProc, Nds, Akciz, Poshl, Peni, Doplata };
    using Amounts = std::array<orv::Decimal, Kinds>;

    // Two decimals, halves to the even neighbour.
    static orv::Decimal round(const orv::Decimal& x);

    // The payment's amounts: everything is the client's.
    void load(const Amounts& totals);

    // A share typed for one kind. The other share becomes s(i) - a; a negative share on either
    // side is refused (false, nothing changes). Then the total of the typed side is the sum of
    // its shares and the other total is S minus it.
    bool setBrokerShare(int kind, const orv::Decimal& a);
    bool setClientShare(int kind, const orv::Decimal& a);
    // A total typed: the other total is S - a; when neither is negative both are set and the
    // distribution runs (false: refused, nothing changes).
    bool setBrokerTotal(const orv::Decimal& a);
    bool setClientTotal(const orv::Decimal& a);
    // The totals as typed, without anything else (the total boxes store their text at once).
    void storeBrokerTotal(const orv::Decimal& a) { m_B = a; }
    void storeClientTotal(const orv::Decimal& a) { m_K = a; }

    // Distributes B and K over the kinds in proportion to their totals. Nothing changes when
    // B + K does not match S (within half a kopeck) or a total is negative.
    enum class Distribution { Done, Mismatch, Negative };
    Distribution distribute();

    const orv::Decimal& s(int i) const { return m_s[size_t(i)]; }
    const orv::Decimal& b(int i) const { return m_b[size_t(i)]; }
    const orv::Decimal& k(int i) const { return m_k[size_t(i)]; }
    const orv::Decimal& B() const { return m_B; }
    const orv::Decimal& K() const { return m_K; }
    const orv::Decimal& S() const { return m_S; }
    orv::Decimal brokerSum() const;

private:
    // The broker's total over the kinds in exact proportion to their totals, to the kopeck.
    void distributeExactly();

    Amounts m_s{}, m_b{}, m_k{};
    orv::Decimal m_B, m_K, m_S;
};

} // namespace orv::accounting
