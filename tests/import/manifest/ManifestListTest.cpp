// Reading manifests into the row list and writing its rows as accounting cards, against an
// embedded database made from db/; the protocol's pages.

#include "ManifestFixture.h"

#include "import/manifest/ManifestFile.h"
#include "import/manifest/ManifestList.h"
#include "import/manifest/ManifestProtocol.h"
#include "platform/data/MemoryDataset.h"

using namespace manifesttest;
using orv::manifest::CardCommonData;
using orv::manifest::ManifestList;

namespace {

// Reads a column from a row's record directly, so the list's current row does not move; the column
// name is converted as Latin-1, which suits the ASCII column names used here.
QVariant field(const ManifestList& list, int row, const char* name) {
    return list.RxMD()->record(row).value(QString::fromLatin1(name));
}

// Common card data for every write in this file. Only the card date is set, and the written card
// shows it as "2026-03-05". Every other field keeps its default; with those defaults a repeated
// card number is retried with a star, as AnExistingCardNumberGetsAStarOnlyWhenAsked shows.
CardCommonData common() {
    CardCommonData c;
    c.ukDate = QDate(2026, 3, 5);
    return c;
}

// Moves the list to the row with the card number.
void go(ManifestList& list, const QString& number) {
    // Card numbers sit in the dataset padded to nine characters ("UK1" plus six blanks), so the
    // key is padded the same way. A failed ASSERT here records a fatal failure but returns only
    // from this helper, not from the calling test.
    ASSERT_TRUE(list.RxMD()->locate(QStringLiteral("NumberUK"), number.leftJustified(9)));
}

// Adds two organisations with one contract each. Only romashka gets an address, a phone and an
// employee on its contract; the protocol tests read these back.
class ManifestListTest : public ManifestDb {
protected:
    void SetUp() override {
        ManifestDb::SetUp();
        romashka = addOrganiz(QStringLiteral("ООО Ромашка"), QStringLiteral("Москва, ул. Садовая, 1"),
                              QStringLiteral("123-45-67"));
        vektor = addOrganiz(QStringLiteral("Вектор"));
        dogRomashka =
            addDogovor(romashka, QStringLiteral("Р-1"), QStringLiteral("02"), QStringLiteral("Иванов И.И."));
        dogVektor = addDogovor(vektor, QStringLiteral("В-7"));
        // Must come after the addOrganiz calls and before the list is built; otherwise the list
        // would not match receivers against the organisations just added.
        reopenLookup();
        // Built after the lookup is reopened, so the list reads over the refreshed context.
        list = std::make_unique<ManifestList>(env);
    }

    // Reads two card lines (one with a known receiver) and gives the first its contract.
    void readTwo() {
        // No contract is applied here. Only the first line's receiver name exists exactly, so the
        // first row gets a receiver and no contract, and the second row gets neither.
        // RowsWithoutReceiverOrContractStayWithTheirMessage relies on this.
        ASSERT_TRUE(
            list->LoadManifest(file({cardLineText({QStringLiteral("UK1"), QStringLiteral("ООО Ромашка")}),
                                     cardLineText({QStringLiteral("UK2"), QStringLiteral("Неизвестная")})})));
        ASSERT_EQ(list->RxMD()->recordCount(), 2);
    }

    // Keys returned by the fixture's inserts; they stay zero until SetUp runs.
    int romashka = 0, vektor = 0, dogRomashka = 0, dogVektor = 0;
    std::unique_ptr<ManifestList> list;
};

} // namespace

TEST_F(ManifestListTest, ReadingMakesOneRowPerCardLineAndMatchesReceiversByExactName) {
    // Seven lines but only three card rows: the first UK1, UK2 and the second UK1. The header
    // line, the empty line, the line whose kind is the Cyrillic "С" and the short "C2345" give no
    // row.
    const QStringList lines = {
        QStringLiteral("H header line"),
        cardLineText({QStringLiteral("UK1"), QStringLiteral("ООО Ромашка"), QStringLiteral("  12"),
                      QStringLiteral("  350"), QStringLiteral("00000012345"), QStringLiteral("EUR")}),
        QString(),
        cardLineText({.number = QStringLiteral("UK2"),
                      .receiver = QStringLiteral("ооо ромашка"),
                      .kind = QStringLiteral("c")}),
        cardLineText({.number = QStringLiteral("UK3"),
                      .receiver = QStringLiteral("ООО Ромашка"),
                      .kind = QStringLiteral("С")}),
        QStringLiteral("C2345"),
        cardLineText({QStringLiteral("UK1"), QStringLiteral("Вектор")}),
    };
    ASSERT_TRUE(list->LoadManifest(file(lines)));
    const orv::data::MemoryDataset& d = *list->RxMD();
    ASSERT_EQ(d.recordCount(), 3);
    // After reading, the dataset stands on its first row.
    EXPECT_EQ(d.recNo(), 0);

    // The card number is kept padded to nine characters.
    EXPECT_EQ(field(*list, 0, "NumberUK").toString(), QStringLiteral("UK1      "));
    EXPECT_EQ(field(*list, 0, "PLACES"), QVariant(12));
    EXPECT_EQ(field(*list, 0, "WEIGHT"), QVariant(350));
    // An amount of eleven digits without a point is read as hundredths. For example, 00000012345
    // gives 123,45, with the leading zeros dropped and a comma as the separator.
    EXPECT_EQ(field(*list, 0, "INVOICE").toString(), QStringLiteral("123,45"));
    EXPECT_EQ(field(*list, 0, "CURNAME").toString(), QStringLiteral("EUR"));
    // The receiver text keeps its padding to thirty characters.
    EXPECT_EQ(field(*list, 0, "POLUCHAT").toString(), QStringLiteral("ООО Ромашка").leftJustified(30));
    EXPECT_EQ(field(*list, 0, "REZIM").toString(), QStringLiteral("ИМ"));
    // An exact name match fills RECEIVER_ID only. The RECEIVER column and the contract stay null
    // until they are applied.
    EXPECT_EQ(field(*list, 0, "RECEIVER_ID").toInt(), romashka);
    EXPECT_TRUE(field(*list, 0, "RECEIVER").isNull());
    EXPECT_TRUE(field(*list, 0, "ID_DOG").isNull());

    // Lower-case "c" is a card line; a receiver matching only when case is ignored is not found.
    EXPECT_TRUE(field(*list, 1, "RECEIVER_ID").isNull());
    // The same card number twice gives two rows.
    EXPECT_EQ(field(*list, 2, "NumberUK").toString().trimmed(), QStringLiteral("UK1"));
    // Each row is matched on its own, so the repeated number UK1 carries a different receiver
    // here.
    EXPECT_EQ(field(*list, 2, "RECEIVER_ID").toInt(), vektor);
}

// readTwo leaves two rows. A second read first empties the list, so a file with no card line
// leaves an open dataset with zero rows rather than a closed one.
TEST_F(ManifestListTest, ReadingReplacesTheListAndAFileWithoutCardLinesLeavesItEmpty) {
    readTwo();
    ASSERT_TRUE(list->LoadManifest(file({QStringLiteral("no cards here"), QString()})));
    EXPECT_TRUE(list->RxMD()->isEmpty());
    EXPECT_TRUE(list->RxMD()->isActive());
}

// The existence check comes before the list is touched. The read returns false, the message goes
// through the recorded message window, and both earlier rows remain.
TEST_F(ManifestListTest, AMissingFileIsReportedAndTheListKeepsItsRows) {
    readTwo();
    EXPECT_FALSE(list->LoadManifest(dir.filePath(QStringLiteral("nothing.txt"))));
    EXPECT_EQ(shownMessages, QStringList{QStringLiteral("Файл с таким именем не существует...")});
    EXPECT_EQ(list->RxMD()->recordCount(), 2);
}

// A places value with trailing blanks and an all-blank weight both fail integer conversion. The
// thrown message quotes the raw value and the field's title. Afterwards only UK1 remains: the
// half-built UK9 row is dropped, and UK3 is never read.
TEST_F(ManifestListTest, AConversionErrorStopsReadingKeepsEarlierRowsAndDropsTheUnfinishedOne) {
    const struct {
        CardLine bad;
        QString message;
    } cases[] = {
        {{.number = QStringLiteral("UK9"), .places = QStringLiteral("12  ")},
         QStringLiteral("'12  ' is not a valid integer value for field 'Кол-во мест'")},
        {{.number = QStringLiteral("UK9"), .weight = QStringLiteral("     ")},
         QStringLiteral("'     ' is not a valid integer value for field 'Вес'")},
    };
    // Each case gets its own file. The read empties the list before reading, so every case starts
    // from nothing and ends with exactly one row.
    for (const auto& c : cases) {
        const QString path = file({cardLineText({QStringLiteral("UK1"), QStringLiteral("Вектор")}),
                                   cardLineText(c.bad), cardLineText({QStringLiteral("UK3"), QString()})});
        // Conversion errors leave LoadManifest by a ManifestError, not by a false result.
        try {
            list->LoadManifest(path);
            ADD_FAILURE() << "reading went through";
        } catch (const orv::manifest::ManifestError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        const orv::data::MemoryDataset& d = *list->RxMD();
        ASSERT_EQ(d.recordCount(), 1);
        // The unfinished row is cancelled rather than left in edit mode.
        EXPECT_FALSE(d.isEditing());
        EXPECT_EQ(field(*list, 0, "NumberUK").toString().trimmed(), QStringLiteral("UK1"));
        // Controls disabled while reading are enabled again even when reading throws.
        EXPECT_FALSE(d.controlsDisabled());
    }
}

TEST_F(ManifestListTest, ShortLinesLeaveNumbersEmptyAndTheAmountZero) {
    const QString full = cardLineText({QStringLiteral("UK1"), QStringLiteral("Вектор")});
    // The first cut ends before the places field, so places and weight stay null. The second keeps
    // places ("   1" gives 1) but cuts off the amount and the currency.
    ASSERT_TRUE(list->LoadManifest(file({full.left(781), full.left(1075)})));
    ASSERT_EQ(list->RxMD()->recordCount(), 2);
    EXPECT_TRUE(field(*list, 0, "PLACES").isNull());
    EXPECT_TRUE(field(*list, 0, "WEIGHT").isNull());
    // A missing amount becomes 0, while the missing integer fields stay null.
    EXPECT_EQ(field(*list, 0, "INVOICE").toString(), QStringLiteral("0"));
    EXPECT_EQ(field(*list, 1, "PLACES"), QVariant(1));
    EXPECT_EQ(field(*list, 1, "INVOICE").toString(), QStringLiteral("0"));
    EXPECT_TRUE(field(*list, 1, "CURNAME").toString().isEmpty());
}

TEST_F(ManifestListTest, TrailingBlanksOfTheReceiverDoNotCountButLeadingOnesDo) {
    ASSERT_TRUE(list->LoadManifest(file({cardLineText({QStringLiteral("UK1"), QStringLiteral("Вектор")}),
                                         cardLineText({QStringLiteral("UK2"), QStringLiteral(" Вектор")})})));
    // The receiver field is padded to thirty, and trailing blanks are ignored in the match. A
    // leading blank is part of the name, so " Вектор" matches nothing.
    EXPECT_EQ(field(*list, 0, "RECEIVER_ID").toInt(), vektor);
    EXPECT_TRUE(field(*list, 1, "RECEIVER_ID").isNull());
}

TEST_F(ManifestListTest, AWrittenRowBecomesACardAndLeavesTheList) {
    ASSERT_TRUE(list->LoadManifest(file(
        {cardLineText({QStringLiteral("UK1"), QStringLiteral("ООО Ромашка"), QStringLiteral("  12"),
                       QStringLiteral("  350"), QStringLiteral("12345678.91"), QStringLiteral("USD")})})));
    // Sets both the contract key and its number on the current row; without it the card would be
    // refused.
    list->applyContract(dogRomashka, QStringLiteral("Р-1"));
    CardCommonData c = common();
    c.numTsd = QStringLiteral("TSD-5");
    c.numTir = QStringLiteral("TIR 77");
    QStringList messages;
    // AddUKToDB writes the current row only. It appends one message and removes the row from the
    // list once the card is stored.
    EXPECT_TRUE(list->AddUKToDB(messages, c));
    EXPECT_EQ(messages, QStringList{QStringLiteral("УК № UK1       загружена успешно...")});
    EXPECT_TRUE(list->RxMD()->isEmpty());
    EXPECT_EQ(list->writtenCount(), 1);

    // The card's key is the padded number.
    const QString id = QStringLiteral("UK1      ");
    EXPECT_EQ(card(id, "ID_DOG").toInt(), dogRomashka);
    EXPECT_EQ(card(id, "UCHCARD_DATE"), QStringLiteral("2026-03-05"));
    EXPECT_EQ(card(id, "PLACES"), QStringLiteral("12"));
    // The card table's column is spelt WEIGTH.
    EXPECT_EQ(card(id, "WEIGTH"), QStringLiteral("350"));
    // The card's INVOICE joins the amount, with a comma, a blank and the currency. For example,
    // 12345678.91 and USD give "12345678,91 USD".
    EXPECT_EQ(card(id, "INVOICE"), QStringLiteral("12345678,91 USD"));
    // The receiver's key goes into GRUZ_TO.
    EXPECT_EQ(card(id, "GRUZ_TO").toInt(), romashka);
    EXPECT_EQ(card(id, "REZIM"), QStringLiteral("ИМ"));
    EXPECT_EQ(card(id, "TRANSP_DOC"), QStringLiteral("TSD-5"));
    // No transport-means value was given in the common data, so the column is empty. The window
    // test fills it from edNumTransSred.
    EXPECT_EQ(card(id, "TRANSP_SRED"), QString());
    EXPECT_EQ(card(id, "CARNET"), QStringLiteral("TIR 77"));
    EXPECT_EQ(card(id, "ARCHIVED"), QStringLiteral("0"));
}

// The joined INVOICE text is cut to twenty characters. "1234567,123 RUB" has fifteen and stays
// whole. "1234567890123456789,5 USD" keeps only its first twenty characters,
// "1234567890123456789,", which loses the last decimal and the currency.
TEST_F(ManifestListTest, TheCardsInvoiceIsCutToTwentyCharacters) {
    ASSERT_TRUE(list->LoadManifest(file({cardLineText({.number = QStringLiteral("UK1"),
                                                       .receiver = QStringLiteral("Вектор"),
                                                       .amount = QStringLiteral("1234567.123"),
                                                       .currency = QStringLiteral("RUB")}),
                                         cardLineText({QStringLiteral("UK2"), QStringLiteral("Вектор")})})));
    // applyContract works on the current row, so the loop moves first; both rows need a contract
    // to be written.
    for (int i = 0; i < 2; ++i) {
        list->RxMD()->moveTo(i);
        list->applyContract(dogVektor, QStringLiteral("В-7"));
    }
    // The amount as the user corrected it in the grid.
    list->RxMD()->edit();
    list->RxMD()->fieldByName(QStringLiteral("INVOICE")).setValue(QStringLiteral("1234567890123456789,5"));
    list->RxMD()->post();
    // writeAll gives one message per row it tries.
    const QStringList messages = list->writeAll(common());
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(card(QStringLiteral("UK1      "), "INVOICE"), QStringLiteral("1234567,123 RUB"));
    EXPECT_EQ(card(QStringLiteral("UK2      "), "INVOICE"), QStringLiteral("1234567890123456789,"));
}

// UK2 lacks both receiver and contract, yet its message names the receiver, so the receiver is
// checked first. UK1 has a receiver and is refused for its contract.
TEST_F(ManifestListTest, RowsWithoutReceiverOrContractStayWithTheirMessage) {
    readTwo();
    const QStringList messages = list->writeAll(common());
    EXPECT_EQ(
        messages,
        (QStringList{QStringLiteral("УК № UK1       не загружена: поле <№ договора брокера> не заполнено"),
                     QStringLiteral("УК № UK2       не загружена: поле <Получатель> не заполнено")}));
    EXPECT_EQ(list->RxMD()->recordCount(), 2);
    EXPECT_EQ(cardCount(), 0);
    EXPECT_FALSE(list->RxMD()->controlsDisabled());
}

// A2's receiver "x" matches no organisation, and only the other three rows get a contract.
TEST_F(ManifestListTest, WritingAllTriesEveryRowOnceAndKeepsThoseRefused) {
    const QStringList lines = {cardLineText({QStringLiteral("A1"), QStringLiteral("Вектор")}),
                               cardLineText({QStringLiteral("A2"), QStringLiteral("x")}),
                               cardLineText({QStringLiteral("A3"), QStringLiteral("Вектор")}),
                               cardLineText({QStringLiteral("A4"), QStringLiteral("Вектор")})};
    ASSERT_TRUE(list->LoadManifest(file(lines)));
    for (const char* n : {"A1", "A3", "A4"}) {
        go(*list, QString::fromLatin1(n));
        list->applyContract(dogVektor, QStringLiteral("В-7"));
    }
    const QStringList messages = list->writeAll(common());
    // Four messages in file order, so the refused A2 is at index 1. The three written rows leave
    // the list and A2 stays.
    ASSERT_EQ(messages.size(), 4);
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("УК № A2        не загружена")));
    EXPECT_EQ(cardCount(), 3);
    ASSERT_EQ(list->RxMD()->recordCount(), 1);
    EXPECT_EQ(field(*list, 0, "NumberUK").toString().trimmed(), QStringLiteral("A2"));
}

TEST_F(ManifestListTest, AnExistingCardNumberGetsAStarOnlyWhenAsked) {
    const QString line = cardLineText({QStringLiteral("UK1"), QStringLiteral("Вектор")});
    // The same line three times, each row given vektor's contract below.
    ASSERT_TRUE(list->LoadManifest(file({line, line, line})));
    for (int i = 0; i < 3; ++i) {
        list->RxMD()->moveTo(i);
        list->applyContract(dogVektor, QStringLiteral("В-7"));
    }
    QStringList messages = list->writeAll(common());
    ASSERT_EQ(messages.size(), 3);
    // The first write stores UK1 plainly. The second meets that number and is stored with a star
    // appended after the nine padded characters.
    EXPECT_EQ(messages[0], QStringLiteral("УК № UK1       загружена успешно..."));
    EXPECT_EQ(messages[1], QStringLiteral("УК № UK1      * загружена успешно..."));
    // The third meets the starred number too: the database's refusal is its message.
    EXPECT_TRUE(messages[2].startsWith(QStringLiteral("УК № UK1      * не загружена: ")))
        << messages[2].toStdString();
    EXPECT_GT(messages[2].size(), QStringLiteral("УК № UK1      * не загружена: ").size());
    // Only two cards exist. The refused third row is the one left in the list, and the card query
    // is not left in edit mode after the refusal.
    EXPECT_EQ(cardCount(), 2);
    EXPECT_EQ(list->RxMD()->recordCount(), 1);
    EXPECT_FALSE(dm->qUchCard->isEditing());

    // Unchecked: the existing number is refused as it stands.
    CardCommonData c = common();
    // With addStar off, the remaining row is tried once under its plain number, which already
    // exists, so it is refused and no card is added.
    c.addStar = false;
    messages = list->writeCurrent(c);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("УК № UK1       не загружена: ")))
        << messages[0].toStdString();
    EXPECT_EQ(cardCount(), 2);
}

TEST_F(ManifestListTest, OtherRefusalsAreNotRetriedWithAStar) {
    // A contract key that does not exist: the database refuses the card; no starred card is tried.
    ASSERT_TRUE(list->LoadManifest(file({cardLineText({QStringLiteral("UK1"), QStringLiteral("Вектор")})})));
    // Both keys set to -1 with a blank text: the row has a receiver and a contract to pass the
    // list's checks, and it is the database that refuses the card.
    list->applyReceiver(-1, QStringLiteral(" "));
    list->applyContract(-1, QStringLiteral(" "));
    QStringList messages = list->writeCurrent(common());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("УК № UK1       не загружена: ")))
        << messages[0].toStdString();
    EXPECT_EQ(cardCount(), 0);
    EXPECT_EQ(list->RxMD()->recordCount(), 1);
}

// With no rows, both write commands return empty lists. AddUKToDB returns false and adds no
// message.
TEST_F(ManifestListTest, AnEmptyListWritesNothingAndGivesNoMessages) {
    EXPECT_TRUE(list->writeCurrent(common()).isEmpty());
    EXPECT_TRUE(list->writeAll(common()).isEmpty());
    QStringList messages;
    EXPECT_FALSE(list->AddUKToDB(messages, common()));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ManifestListTest, AnotherReceiverDropsAContractThatIsNotItsOwn) {
    readTwo();
    // Row 0 is UK1, which readTwo already matched to romashka.
    list->RxMD()->first();
    list->applyReceiver(romashka, QStringLiteral("ООО Ромашка"));
    list->applyContract(dogRomashka, QStringLiteral("Р-1"));
    // The same receiver again keeps it.
    list->applyReceiver(romashka, QStringLiteral("ООО Ромашка"));
    EXPECT_EQ(list->currentContract().toInt(), dogRomashka);
    // Another organisation's contract does not stay with the row.
    list->applyReceiver(vektor, QStringLiteral("Вектор"));
    EXPECT_EQ(list->currentReceiver().toInt(), vektor);
    EXPECT_EQ(list->currentReceiverName(), QStringLiteral("Вектор"));
    EXPECT_TRUE(list->currentContract().isNull());
    // The contract number column is cleared together with the contract key.
    EXPECT_TRUE(field(*list, 0, "NumBrokerDog").isNull());
}

TEST_F(ManifestListTest, ContractsInForceOrAllOfThem) {
    // Contracts with states "02" and "01" count as in force, while "03" and "X" do not. With the
    // contract from SetUp, vektor has four in all.
    const int closed = addDogovor(vektor, QStringLiteral("В-старый"), QStringLiteral("03"));
    const int first = addDogovor(vektor, QStringLiteral("В-1"), QStringLiteral("01"));
    addDogovor(vektor, QStringLiteral("В-?"), QStringLiteral("X"));
    QStringList inForce, all;
    for (const auto& e : list->contractsOf(vektor, true))
        inForce << e.number;
    for (const auto& e : list->contractsOf(vektor, false))
        all << e.number;
    // Only the two contracts in force remain, in this order: the SetUp contract, then В-1.
    EXPECT_EQ(inForce, (QStringList{QStringLiteral("В-7"), QStringLiteral("В-1")}));
    EXPECT_EQ(all.size(), 4);
    EXPECT_TRUE(all.contains(QStringLiteral("В-старый")));
    (void)closed;
    (void)first;
}

TEST_F(ManifestListTest, TheProtocolShowsTheContractsOrganisationAndNothingWithoutAContract) {
    // The employee comes from the contract, and the address and phone from the contract's
    // organisation.
    const orv::manifest::ProtocolPageData data = orv::manifest::ReadProtocolPageData(att(), dogRomashka);
    EXPECT_EQ(data.sotrudnik, QStringLiteral("Иванов И.И."));
    EXPECT_EQ(data.address, QStringLiteral("Москва, ул. Садовая, 1"));
    EXPECT_EQ(data.phone, QStringLiteral("123-45-67"));
    // No contract, or the no-contract key: never organisation 0's address and phone.
    exec(QStringLiteral(
        "UPDATE ORGANIZ SET ADR_ORGANIZ = 'Brokerage', PHONE_ORGANIZ = '000' WHERE ID_ORGANIZ = 0"));
    // Both a null key and -1 give empty data, although organisation 0 now has an address and a
    // phone.
    for (const QVariant& key : {QVariant(), QVariant(-1)}) {
        const orv::manifest::ProtocolPageData none = orv::manifest::ReadProtocolPageData(att(), key);
        EXPECT_TRUE(none.sotrudnik.isEmpty());
        EXPECT_TRUE(none.address.isEmpty());
        EXPECT_TRUE(none.phone.isEmpty());
    }
}

// Only the first row gets a contract, so only its page carries the contract's data.
TEST_F(ManifestListTest, TheProtocolHasOnePagePerRowWithItsNumberAndContractData) {
    readTwo();
    list->RxMD()->first();
    list->applyContract(dogRomashka, QStringLiteral("Р-1"));
    const orv::report::ReportPages pages = orv::manifest::GenerateManifestProtocol(
        *list->RxMD(), att(), QDateTime(QDate(2026, 3, 7), QTime(10, 0)));
    ASSERT_EQ(pages.size(), 2u);
    // Collects a page's text items and counts its filled rectangles, which are taken as barcode
    // bars.
    auto texts = [](const orv::report::ReportPage& page) {
        QStringList t;
        int bars = 0;
        for (const auto& item : page.items) {
            if (item.kind == orv::report::PageItem::Kind::Text) t << item.text;
            if (item.kind == orv::report::PageItem::Kind::Rect && item.fill.isValid()) ++bars;
        }
        return std::make_pair(t, bars);
    };
    const auto [first, bars1] = texts(pages[0]);
    EXPECT_TRUE(first.contains(QStringLiteral("UK1")) || first.contains(QStringLiteral("UK1      ")));
    // The print moment is shown as a day.month.year date.
    EXPECT_TRUE(first.contains(QStringLiteral("07.03.2026")));
    EXPECT_TRUE(first.contains(QStringLiteral("Иванов И.И.")));
    EXPECT_TRUE(first.contains(QStringLiteral("Москва, ул. Садовая, 1")));
    EXPECT_TRUE(first.contains(QStringLiteral("123-45-67")));
    // Each of the single digits 1 to 5 must appear as a text item of its own.
    for (const char* digit : {"1", "2", "3", "4", "5"})
        EXPECT_TRUE(first.contains(QString::fromLatin1(digit)));
    EXPECT_GT(bars1, 20); // two barcodes

    const auto [second, bars2] = texts(pages[1]);
    EXPECT_FALSE(second.contains(QStringLiteral("Иванов И.И.")));
    EXPECT_FALSE(second.contains(QStringLiteral("123-45-67")));
    EXPECT_GT(bars2, 20);
}
