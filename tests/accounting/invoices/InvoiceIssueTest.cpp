#include "InvoiceFixture.h"

#include "accounting/invoices/InvoiceIssue.h"
#include "app/helpers/LzArchive.h"
#include "app/helpers/NumberParsing.h"
#include "platform/data/Query.h"
#include "platform/fb/Attachment.h"

#include <QtEndian>

using namespace orv::accounting::invoices;
using orv::accounting::invoices::test::InvoiceDb;
using orv::accounting::invoices::test::kRateDate;

namespace {

class InvoiceIssueTest : public InvoiceDb {
protected:
    void SetUp() override {
        InvoiceDb::SetUp();
        addInvoice(QStringLiteral("A1"), kRateDate);
        // One commission line of 300.00 roubles on the invoice.
        exec(QStringLiteral(
                 "INSERT INTO BF_SOSTAV (NUM_BF, DATE_BF, STATIA, SUM_RUB, STATUS, ID_STAT, ID_COMISSION)"
                 " VALUES ('A1', :D, 'Склад, УК № K10-2', 300, 3, 7001, 2)"),
             {{"D", kRateDate}});
        exec(QStringLiteral("UPDATE COMISSION SET ID_STAT = 7001 WHERE ID_COMISSION = 2"));
    }
    orv::report::ReportPages samplePages() {
        orv::report::ReportPage page;
        orv::report::PageItem item;
        item.text = QStringLiteral("СЧЕТ-ФАКТУРА № A1");
        item.rect = QRectF(10, 10, 100, 8);
        page.items.push_back(item);
        return {page};
    }
    int closed() { return scalar(QStringLiteral("SELECT CLOSED FROM BF WHERE NUM_BF = 'A1'")).toInt(); }
    const InvoiceKey key{QStringLiteral("A1"), kRateDate};
};

} // namespace

TEST_F(InvoiceIssueTest, IssuingMarksTheInvoiceAndStoresTheCopyInOneTransaction) {
    IssueParams p;
    p.comissNds = 20;
    int reportCalls = 0;
    IssueInvoice(att(), *dm->qDoBF, key, p, [&](orv::fb::Transaction& tx) {
        ++reportCalls;
        // The lines as the report reads them, inside the issue's transaction.
        dm->qDoBF->setTransaction(&tx);
        dm->qDoBF->open();
        ASSERT_EQ(dm->qDoBF->recordCount(), 1);
        EXPECT_EQ(dm->qDoBF->record(0).value(QStringLiteral("SUMMA_NDS")).value<orv::Decimal>(),
                  orv::Decimal(5000, 2));
        dm->qDoBF->close();
        StoreReportCopy(att(), tx, key, PackReportCopy(samplePages()));
    });
    EXPECT_EQ(reportCalls, 1);
    EXPECT_FALSE(dm->qDoBF->isActive());
    EXPECT_EQ(dm->qDoBF->transaction(), nullptr);
    EXPECT_EQ(closed(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM_FACT FROM BF WHERE NUM_BF = 'A1'")).toDecimal(),
              orv::Decimal(300, 0));
    EXPECT_EQ(UnpackReportCopy(ReadReportCopy(att(), key)), samplePages());

    // Returning: composed again, the copy gone, the lines kept.
    exec(QStringLiteral("UPDATE BF SET DATE_CLIENT = :D WHERE NUM_BF = 'A1'"), {{"D", kRateDate}});
    UndoInvoice(att(), key);
    EXPECT_EQ(closed(), 0);
    EXPECT_TRUE(ReadReportCopy(att(), key).isEmpty());
    EXPECT_TRUE(scalar(QStringLiteral("SELECT DATE_CLIENT FROM BF WHERE NUM_BF = 'A1'")).isNull());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BF_SOSTAV WHERE NUM_BF = 'A1'")).toInt(), 1);
}

TEST_F(InvoiceIssueTest, AnErrorBeforeTheCommitRollsTheIssueBack) {
    EXPECT_THROW(IssueInvoice(att(), *dm->qDoBF, key, IssueParams{},
                              [](orv::fb::Transaction&) { throw std::runtime_error("printer on fire"); }),
                 std::runtime_error);
    EXPECT_EQ(closed(), 0);
    // The server refuses a VAT rate out of range: nothing is issued either.
    IssueParams bad;
    bad.tamNds = 120;
    EXPECT_ANY_THROW(IssueInvoice(att(), *dm->qDoBF, key, bad, {}));
    EXPECT_EQ(closed(), 0);
    EXPECT_EQ(dm->qDoBF->transaction(), nullptr);
    // An invoice that does not exist cannot be returned.
    EXPECT_ANY_THROW(UndoInvoice(att(), InvoiceKey{QStringLiteral("NONE"), kRateDate}));
}

TEST_F(InvoiceIssueTest, TheStoredCopyIsCheckedWhenRead) {
    const QByteArray stored = PackReportCopy(samplePages());
    EXPECT_EQ(qFromLittleEndian<quint32>(stored.constData()), orv::LzArchive::LzhMark);
    // A foreign mark is refused; a damaged archive inside a sound container as well.
    QByteArray foreign = stored;
    qToLittleEndian<quint32>(0x12345678u, foreign.data());
    EXPECT_ANY_THROW(UnpackReportCopy(foreign));
    EXPECT_ANY_THROW(UnpackReportCopy(orv::LzArchive::compress(QByteArray("not an archive"))));
    EXPECT_ANY_THROW(UnpackReportCopy(QByteArray()));
}

TEST_F(InvoiceIssueTest, ADamagedCopyIsRefusedAndAnOldOneStillReads) {
    // Three pages of forty lines, as an invoice with its act runs to.
    orv::report::ReportPages pages(3);
    for (int p = 0; p < 3; ++p)
        for (int line = 0; line < 40; ++line) {
            orv::report::PageItem item;
            item.text =
                QStringLiteral("Строка %1 страницы %2 — услуги по оформлению").arg(line + 1).arg(p + 1);
            item.rect = QRectF(10, 10 + 6 * line, 180, 5);
            pages[size_t(p)].items.push_back(item);
        }
    const QByteArray stored = PackReportCopy(pages);
    ASSERT_EQ(UnpackReportCopy(stored), pages);

    // Every byte after the mark changed in turn: each damage is refused or (in bits the coding
    // leaves unused) changes nothing; none reads back as other pages.
    int altered = 0, refused = 0;
    for (qsizetype at = 4; at < stored.size(); ++at) {
        for (const char mask : {char(0x01), char(0x5A)}) {
            QByteArray damaged = stored;
            damaged[at] = char(damaged[at] ^ mask);
            try {
                if (UnpackReportCopy(damaged) != pages) ++altered;
            } catch (const std::exception&) {
                ++refused;
            }
        }
    }
    EXPECT_EQ(altered, 0);
    EXPECT_GT(refused, stored.size());

    // A copy stored before the digest was kept (archive version 1: no digest at its end) still
    // reads; it has nothing to be checked against.
    QByteArray archive = orv::LzArchive::expand(stored);
    archive.chop(32);
    archive[5] = 1; // the version follows the 4-byte mark, high byte first
    EXPECT_EQ(UnpackReportCopy(orv::LzArchive::compress(archive)), pages);
}

TEST_F(InvoiceIssueTest, ParametersTextsOfTheIssue) {
    // Contract and the dollar rate of the invoice date, raised by the non-cash percent.
    EXPECT_EQ(ContractAndRateText(att(), 10, key),
              QStringLiteral("Договор № D10; курс $ на 10.03.2026=90,5р."));
    exec(QStringLiteral("UPDATE BF SET BEZNAL = 1.5 WHERE NUM_BF = 'A1'"));
    EXPECT_EQ(ContractAndRateText(att(), 10, key),
              QStringLiteral("Договор № D10; курс $ на 10.03.2026=90,5р.+1,5%=91,8575р."));
    // No rate on the date: the contract alone.
    addInvoice(QStringLiteral("A2"), kRateDate.addDays(1));
    EXPECT_EQ(ContractAndRateText(att(), 10, InvoiceKey{QStringLiteral("A2"), kRateDate.addDays(1)}),
              QStringLiteral("Договор № D10"));

    EXPECT_EQ(InvoiceGtdList(att(), key), QString());
    EXPECT_EQ(BrokerShipper(att()), QStringLiteral("Брокер ООО, Москва, Тверская 1"));
}

TEST(IssueTexts, VatAndPercentTextsOfTheParametersWindow) {
    EXPECT_EQ(VatFromText(QStringLiteral("18")), 18);
    EXPECT_EQ(VatFromText(QStringLiteral("00")), 0);
    EXPECT_THROW(VatFromText(QStringLiteral("5")), orv::NumberConversionError);
    EXPECT_THROW(VatFromText(QStringLiteral("5 ")), orv::NumberConversionError);
    EXPECT_THROW(VatFromText(QStringLiteral("ab")), orv::NumberConversionError);
    EXPECT_EQ(PercentFromText(QStringLiteral("01,5")), orv::Decimal(15, 1));
    EXPECT_EQ(PercentFromText(QStringLiteral("00.0")), orv::Decimal(0, 0));
    EXPECT_THROW(PercentFromText(QStringLiteral(",")), orv::NumberConversionError);
}
