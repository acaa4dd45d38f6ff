// The split of a payment between broker and client: shares, totals and the distribution.
#include "accounting/payments/PaymentSplit.h"

#include <gtest/gtest.h>
#include <random>

namespace orv::accounting {
namespace {

using orv::Decimal;
using S = PaymentSplit;

Decimal d(const char* text) {
    return Decimal::parse(QString::fromLatin1(text));
}

PaymentSplit loaded(std::initializer_list<const char*> totals) {
    PaymentSplit::Amounts a{};
    int i = 0;
    for (const char* t : totals)
        a[size_t(i++)] = d(t);
    PaymentSplit split;
    split.load(a);
    return split;
}

void expectShares(const PaymentSplit& s, int kind, const char* broker, const char* client) {
    EXPECT_EQ(s.b(kind), d(broker)) << "broker share of kind " << kind << ": "
                                    << s.b(kind).toString().toStdString();
    EXPECT_EQ(s.k(kind), d(client)) << "client share of kind " << kind << ": "
                                    << s.k(kind).toString().toStdString();
}

TEST(PaymentSplit, RoundsHalvesToTheEvenKopeck) {
    const std::pair<const char*, const char*> cases[] = {
        {"0.125", "0.12"}, {"0.135", "0.14"}, {"0.1251", "0.13"}, {"-0.125", "-0.12"}, {"7.4436", "7.44"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(S::round(d(in)), d(out)) << in;
}

TEST(PaymentSplit, LoadGivesEverythingToTheClient) {
    const PaymentSplit s = loaded({"30", "70", "0", "0", "1.50", "0"});
    EXPECT_EQ(s.S(), d("101.50"));
    EXPECT_EQ(s.K(), d("101.50"));
    EXPECT_EQ(s.B(), d("0"));
    expectShares(s, S::Peni, "0", "1.50");
}

// The worked example: 30 + 70, the broker's total 25. r = 0.33, the client 22.56 and 52.63, the
// broker 7.44 and 17.37; the 0.19 left over goes to НДС.
TEST(PaymentSplit, BrokerTotalIsDistributedInProportionWithTheRoundingOnNds) {
    PaymentSplit s = loaded({"30.00", "70.00", "0", "0", "0", "0"});
    ASSERT_TRUE(s.setBrokerTotal(d("25")));
    EXPECT_EQ(s.K(), d("75"));
    expectShares(s, S::TamProc, "7.44", "22.56");
    expectShares(s, S::Nds, "17.56", "52.44");
    EXPECT_EQ(s.brokerSum(), d("25.00"));
}

TEST(PaymentSplit, DistributionEdgeCases) {
    struct Case {
        const char* name;
        std::initializer_list<const char*> totals;
        bool brokerTyped; // the broker's total typed (else the client's)
        const char* typed;
        std::array<const char*, 6> broker;
    };
    const Case cases[] = {
        // Every kind rounds to 0 for the broker: the whole total goes to Тамож. проц.
        {"TinyBrokerTotalGoesToTamProc",
         {"30", "70", "0", "0", "0", "0"},
         true,
         "0.01",
         {"0.01", "0", "0", "0", "0", "0"}},
        // ... or to the first kind, in the dialog's order, whose total is larger.
        {"TinyBrokerTotalSkipsEmptyKinds",
         {"0", "0", "5", "70", "0", "0"},
         true,
         "0.01",
         {"0", "0", "0.01", "0", "0", "0"}},
        {"ClientTotalZeroGivesTheBrokerAll",
         {"30", "70", "1", "2", "3", "4"},
         false,
         "0",
         {"30", "70", "1", "2", "3", "4"}},
        {"BrokerTotalZeroGivesTheClientAll",
         {"30", "70", "1", "2", "3", "4"},
         true,
         "0",
         {"0", "0", "0", "0", "0", "0"}},
        {"WholeTotalToTheBroker",
         {"12.34", "0", "0", "0", "0", "0"},
         true,
         "12.34",
         {"12.34", "0", "0", "0", "0", "0"}},
        // Where the ratio rounded to two places leaves more than one kind can take, the broker's
        // shares still make the total typed, to the kopeck, each within its kind.
        // r = 0,015 rounds to 0,02: the broker would get 19,61 + 0,29.
        {"NdsAndDutyOfAThousand",
         {"0", "1000", "0", "15", "0", "0"},
         true,
         "15",
         {"0", "14.78", "0", "0.22", "0", "0"}},
        // The kopeck left over would leave НДС's client share at 0, which the correction refuses.
        {"CorrectionThatWouldTakeAWholeKind",
         {"0", "0.02", "3", "0", "0", "0"},
         true,
         "2.24",
         {"0", "0.01", "2.23", "0", "0", "0"}},
        // The client's total typed: the broker's total is what is left of the whole.
        {"ClientTotalTyped",
         {"786.57", "2.76", "0", "0", "0", "0"},
         false,
         "739.28",
         {"49.87", "0.18", "0", "0", "0", "0"}},
        {"LargeAmounts",
         {"98765432109.87", "0", "0", "0.01", "0", "12345678901.23"},
         true,
         "100000000000.01",
         {"88888888978.89", "0", "0", "0.01", "0", "11111111021.11"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaymentSplit s = loaded(c.totals);
        ASSERT_TRUE(c.brokerTyped ? s.setBrokerTotal(d(c.typed)) : s.setClientTotal(d(c.typed)));
        for (int i = 0; i < S::Kinds; ++i) {
            EXPECT_EQ(s.b(i), d(c.broker[size_t(i)]))
                << "kind " << i << " got " << s.b(i).toString().toStdString();
            EXPECT_EQ(s.b(i) + s.k(i), s.s(i)) << "kind " << i;
        }
        EXPECT_EQ(s.brokerSum(), s.B());
        EXPECT_EQ(s.brokerSum() + S::round(s.K()), s.S());
    }
}

// Random payments and totals: whatever is typed, the broker's shares add up to it and the
// client's to the rest, and no share leaves its kind.
TEST(PaymentSplit, AnySplitAddsUpToTheKopeck) {
    std::mt19937_64 random(20041015);
    auto kopecks = [&](std::int64_t max) {
        return std::uniform_int_distribution<std::int64_t>(0, max)(random);
    };
    for (int n = 0; n < 20000; ++n) {
        PaymentSplit::Amounts totals{};
        // One to three kinds, small amounts (odd kopecks) or large ones.
        const int used = 1 + int(kopecks(2));
        for (int j = 0; j < used; ++j)
            totals[size_t(kopecks(S::Kinds - 1))] = Decimal(1 + kopecks(kopecks(1) ? 300 : 1'000'000'000), 2);
        PaymentSplit s;
        s.load(totals);
        const Decimal typed(kopecks(s.S().rescaled(2).units()), 2);
        const bool brokerTyped = kopecks(1) == 1;
        ASSERT_TRUE(brokerTyped ? s.setBrokerTotal(typed) : s.setClientTotal(typed));
        const Decimal broker = brokerTyped ? typed : s.S() - typed;
        Decimal clientSum(0, 2);
        for (int i = 0; i < S::Kinds; ++i) {
            ASSERT_FALSE(s.b(i).isNegative()) << n << " kind " << i;
            ASSERT_LE(s.b(i), s.s(i)) << n << " kind " << i;
            ASSERT_EQ(s.b(i) + s.k(i), s.s(i)) << n << " kind " << i;
            clientSum += s.k(i);
        }
        ASSERT_EQ(s.brokerSum(), broker) << "split " << n << ": " << typed.toString().toStdString()
                                         << (brokerTyped ? " for the broker" : " for the client");
        ASSERT_EQ(clientSum, s.S() - broker) << n;
    }
}

// Kinds below zero (refunds that loaders bring) beside the others: the broker's shares still
// make the total typed to the kopeck, the client's the rest, and each share lies between 0 and
// its kind's total. Two negative kinds once left the broker a kopeck short (30 230,54 of
// 30 230,55).
TEST(PaymentSplit, MixedSignsAddUpToTheKopeck) {
    std::mt19937_64 random(20041016);
    auto kopecks = [&](std::int64_t min, std::int64_t max) {
        return std::uniform_int_distribution<std::int64_t>(min, max)(random);
    };
    int checked = 0;
    for (int n = 0; n < 20000; ++n) {
        PaymentSplit::Amounts totals{};
        for (int i = 0; i < S::Kinds; ++i)
            totals[size_t(i)] = Decimal(kopecks(i < 2 + n % 3 ? -5'000'000 : 0, 10'000'000), 2);
        PaymentSplit s;
        s.load(totals);
        if (s.S().sign() <= 0) continue;
        // Any broker's total, or one that leaves the client a few roubles (the ratio rounded to
        // two places then misses most).
        const std::int64_t whole = s.S().rescaled(2).units();
        const Decimal typed(
            n % 2 ? kopecks(0, whole) : std::max<std::int64_t>(0, whole - kopecks(1, 100'000)), 2);
        ASSERT_TRUE(s.setBrokerTotal(typed)) << n;
        ++checked;
        Decimal clientSum(0, 2);
        for (int i = 0; i < S::Kinds; ++i) {
            ASSERT_EQ(s.b(i) + s.k(i), s.s(i)) << n << " kind " << i;
            const Decimal low = s.s(i).isNegative() ? s.s(i) : Decimal(0, 2);
            const Decimal high = s.s(i).isNegative() ? Decimal(0, 2) : s.s(i);
            ASSERT_TRUE(s.b(i) >= low && s.b(i) <= high)
                << n << " kind " << i << ": " << s.b(i).toString().toStdString() << " of "
                << s.s(i).toString().toStdString();
            clientSum += s.k(i);
        }
        ASSERT_EQ(s.brokerSum(), typed) << n << ": " << typed.toString().toStdString();
        ASSERT_EQ(clientSum, s.S() - typed) << n;
    }
    EXPECT_GT(checked, 10000);
}

TEST(PaymentSplit, SharesKeepEachKindWholeAndRefuseTooMuch) {
    PaymentSplit s = loaded({"30", "70", "0", "0", "0", "0"});
    ASSERT_TRUE(s.setBrokerShare(S::Nds, d("20")));
    expectShares(s, S::Nds, "20", "50");
    EXPECT_EQ(s.B(), d("20"));
    EXPECT_EQ(s.K(), d("80"));

    ASSERT_TRUE(s.setClientShare(S::TamProc, d("10")));
    expectShares(s, S::TamProc, "20", "10");
    EXPECT_EQ(s.K(), d("60"));
    EXPECT_EQ(s.B(), d("40"));

    // More than the kind's total, or below zero: refused, nothing changes.
    EXPECT_FALSE(s.setBrokerShare(S::TamProc, d("30.01")));
    EXPECT_FALSE(s.setClientShare(S::Nds, d("-1")));
    EXPECT_FALSE(s.setBrokerTotal(d("100.01")));
    expectShares(s, S::TamProc, "20", "10");
    expectShares(s, S::Nds, "20", "50");
    EXPECT_EQ(s.B(), d("40"));
}

TEST(PaymentSplit, TotalsThatDoNotMakeTheWholeAreNotDistributed) {
    PaymentSplit s = loaded({"30", "70", "0", "0", "0", "0"});
    s.storeBrokerTotal(d("10")); // the client's total still says 100
    EXPECT_EQ(s.distribute(), PaymentSplit::Distribution::Mismatch);
    expectShares(s, S::TamProc, "0", "30");
    s.storeClientTotal(d("90.004"));
    EXPECT_EQ(s.distribute(), PaymentSplit::Distribution::Done);
    EXPECT_EQ(s.brokerSum(), d("10"));
}

} // namespace
} // namespace orv::accounting
