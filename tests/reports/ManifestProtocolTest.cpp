// The manifest protocol of a card: the barcode, the numbered form and the labels of the card's
// contract and client.

#include "ReportsFixture.h"

#include "platform/report/ReportPreview.h"
#include "reports/ManifestProtocol.h"
#include "reports/TfReports.h"
#include "shell/program/ReportHandlers.h"

#include "shell/TfSheets.h"

#include <QWidget>

namespace orv::reports::test {
namespace {

// Builds two cards. One is tied to a contract whose client organisation has a phone and address
// and whose contract names an employee. The other is inserted bare into UCHCARD with no contract,
// so the tests can compare filled labels with empty ones.
class ManifestProtocol : public ReportsDb {
protected:
    // Card ids filled in SetUp: withContract comes from addCard on the contract, while
    // withoutContract is a fixed id that no DOGOVOR row points to.
    QString withContract, withoutContract;

    void SetUp() override {
        ReportsDb::SetUp();
        const int org = addOrganiz(S("Альфа"));
        exec(S("UPDATE ORGANIZ SET ADR_ORGANIZ = 'Москва, Тверская 1', PHONE_ORGANIZ = '495-000' WHERE "
               "ID_ORGANIZ = :ID"),
             {{"ID", org}});
        const int dog = addDogovor(org);
        exec(S("UPDATE DOGOVOR SET SOTRUDNIK = 'Козлов' WHERE ID_DOG = :ID"), {{"ID", dog}});
        withContract = addCard(dog);
        withoutContract = QStringLiteral("77/24");
        // The bare card has only its id, so preparing the report for it must cope with no
        // contract, client or employee rows.
        exec(QStringLiteral("INSERT INTO UCHCARD (ID_UCHCARD) VALUES (:ID)"), {{"ID", withoutContract}});
    }
};

TEST_F(ManifestProtocol, PageShowsTheClientAndEmployeeOfTheCardsContract) {
    PrepareManifestProtocol(*session, withContract);
    const orv::report::GeneratedReport g = session->generate();
    ASSERT_EQ(g.pages.size(), 1u);
    const QStringList t = pageTexts(g.pages[0]);
    for (const QString& expected :
         {S("Альфа"), S("495-000"), S("Москва, Тверская 1"), S("Козлов"), withContract,
          QStringLiteral("17.05.2024"), QStringLiteral("1"), QStringLiteral("5")})
        EXPECT_TRUE(t.contains(expected)) << expected.toStdString() << " in " << t.join(u'|').toStdString();
    // The barcode: filled bars inside its box at the right of the header.
    int bars = 0;
    // Counts rectangles whose left edge is at or right of 161.9 and whose top lies within the top
    // margin plus 18.6. More than ten such rectangles is taken as drawn barcode bars rather than a
    // single frame.
    for (const auto& it : g.pages[0].items)
        if (it.kind == orv::report::PageItem::Kind::Rect && it.rect.left() >= 161.9 &&
            it.rect.top() < 6.35 + 18.6)
            ++bars;
    EXPECT_GT(bars, 10);
    EXPECT_EQ(session->layout()->margins, QMarginsF(6.35, 6.35, 6.35, 6.35));
}

TEST_F(ManifestProtocol, CardWithoutAContractPrintsEmptyLabels) {
    // An empty card id yields an empty receiver rather than an error.
    EXPECT_EQ(manifestReceiver(att(), QString()).receiver, QString());
    PrepareManifestProtocol(*session, withoutContract);
    const QStringList t = pageTexts(session->generate().pages.at(0));
    EXPECT_TRUE(t.contains(withoutContract));
    EXPECT_FALSE(t.contains(S("Альфа")));
    EXPECT_FALSE(t.contains(S("Козлов")));
}

TEST_F(ManifestProtocol, CommandShowsTheProtocolInAWindowOfTheOwner) {
    QWidget owner;
    QString layout;
    // The callback runs while the report window exists. Afterwards the owner holds no TfReports
    // child, so the window does not outlive the call.
    printManifestProtocol(att(), *settings, &owner, withContract, [&layout, &owner](TfReports& w) {
        layout = w.session().layoutName();
        EXPECT_EQ(w.parent(), &owner);
        EXPECT_EQ(w.ppViewer1()->pageCount(), 1);
    });
    EXPECT_EQ(layout, QStringLiteral("ppReportManifest"));
    EXPECT_TRUE(owner.findChildren<TfReports*>().isEmpty());
    // The card menu's item runs it by its handler name.
    TfSheets sheets(*settings);
    // The lambda supplies the card id each time the registered command runs, so the command always
    // prints the current card.
    registerManifestProtocolCommand(sheets, att(), *settings, [this] { return withContract; });
    EXPECT_TRUE(sheets.hasCommand(QStringLiteral("N38Click")));
}

} // namespace
} // namespace orv::reports::test
