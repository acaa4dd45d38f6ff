#include "InvoiceFixture.h"

#include "accounting/invoices/InvoiceRates.h"

using namespace orv::accounting::invoices;
using orv::accounting::invoices::test::InvoiceDb;
using orv::accounting::invoices::test::kRateDate;

using InvoiceRatesTest = InvoiceDb;

namespace {

struct Recorder {
    QStringList refuse;
    QStringList asked;
    RateCheck check() {
        return [this](const QString& code, const QDate&) {
            asked << code;
            return !refuse.contains(code);
        };
    }
};

} // namespace

TEST_F(InvoiceRatesTest, ChecksTheUnbilledCurrenciesThenTheDollar) {
    // Only a euro item is unbilled: the euro, then the dollar.
    exec(QStringLiteral("UPDATE COMISSION SET ID = 3 WHERE ID_COMISSION = 1"));
    {
        Recorder r;
        EXPECT_TRUE(CheckInvoiceRates(att(), 10, kRateDate, r.check()));
        EXPECT_EQ(r.asked, (QStringList{"978", "840"}));
    }
    // A refusal for the euro skips the dollar.
    {
        Recorder r;
        r.refuse << "978";
        EXPECT_FALSE(CheckInvoiceRates(att(), 10, kRateDate, r.check()));
        EXPECT_EQ(r.asked, QStringList{"978"});
    }
}

TEST_F(InvoiceRatesTest, TheDollarAloneWhenNothingOrOnlyRoublesAreUnbilled) {
    // Item 2 is in roubles (no rate needed); item 1 is on an invoice already.
    exec(QStringLiteral("UPDATE COMISSION SET ID_STAT = 5 WHERE ID_COMISSION = 1"));
    Recorder r;
    EXPECT_TRUE(CheckInvoiceRates(att(), 10, kRateDate, r.check()));
    EXPECT_EQ(r.asked, QStringList{"840"});
    Recorder refused;
    refused.refuse << "840";
    EXPECT_FALSE(CheckInvoiceRates(att(), 10, kRateDate, refused.check()));
}

TEST_F(InvoiceRatesTest, TheDollarListedLastIsNotCheckedTwice) {
    Recorder r;
    EXPECT_TRUE(CheckInvoiceRates(att(), 10, kRateDate, r.check()));
    EXPECT_EQ(r.asked, QStringList{"840"});
}
