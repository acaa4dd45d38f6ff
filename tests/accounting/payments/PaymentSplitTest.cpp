// The split of a payment between broker and client: shares, totals and the distribution.
#include "accounting/payments/PaymentSplit.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(s.brokerSum() + S::round(s.K()), s.S());
    }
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
