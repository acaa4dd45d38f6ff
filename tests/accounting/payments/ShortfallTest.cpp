// The virtual-account rule of a broker's payment: when the question is asked and what it says.
#include "accounting/payments/VirtualAccountCheck.h"

#include <gtest/gtest.h>

namespace orv::accounting {
namespace {

using orv::Decimal;

Decimal d(const char* text) {
    return Decimal::parse(QString::fromLatin1(text));
}

TEST(Shortfall, HalfAKopeckIsTolerated) {
    struct Case {
        const char* balance;
        const char* debt;
        bool asks;
        const char* shownDebt;
    };
    const Case cases[] = {
        {"100.00", "100.004", false, "0,00"}, {"100.00", "100.006", true, "0,01"},
        {"100.00", "100.005", false, "0,01"}, {"100.00", "99.00", false, "0,00"},
        {"-5.00", "10.00", true, "15,00"},    {"0", "1234.5", true, "1234,50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.balance) + " - " + c.debt);
        const Decimal shortfall = Shortfall(d(c.balance), d(c.debt));
        EXPECT_EQ(ShortfallNeedsQuestion(shortfall), c.asks);
        if (c.asks) {
            EXPECT_TRUE(ShortfallQuestion(QStringLiteral("X"), shortfall)
                            .contains(QStringLiteral("долг составит ") + QString::fromLatin1(c.shownDebt) +
                                      QStringLiteral(" рублей")));
        }
    }
}

TEST(Shortfall, QuestionText) {
    EXPECT_EQ(ShortfallQuestion(QStringLiteral("ООО Ромашка"), d("-0.006")),
              QStringLiteral("На виртуальном счете организации \n\"ООО Ромашка\" недостаточно денег.\n"
                             "Если все-таки деньги будут списаны\nдолг составит 0,01 рублей. Списать?"));
}

} // namespace
} // namespace orv::accounting
