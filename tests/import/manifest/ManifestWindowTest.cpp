// The two manifest windows on the offscreen platform over an embedded database: choosers,
// type-ahead, new organisations and contracts, painting, the command that picks the window.

#include "ManifestFixture.h"

#include "import/manifest/ManifestCommands.h"
#include "import/manifest/ManifestGrid.h"
#include "import/manifest/TfmManifest.h"
#include "import/manifest/TfmManifest2.h"
#include "ui_TfmManifest.h"
#include "ui_TfmManifest2.h"

#include "platform/data/MemoryDataset.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace manifesttest;

namespace {

// Types text into a widget key by key, as the user would (any alphabet).
void typeText(QWidget* widget, const QString& text) {
    // Each character is sent as a click with Key_unknown and the character as event text, so
    // Cyrillic letters arrive the way a keyboard would type them.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// The box's item texts in display order.
QStringList items(const QComboBox* box) {
    QStringList t;
    for (int i = 0; i < box->count(); ++i)
        t << box->itemText(i);
    return t;
}

// Two organisations, with addresses beginning ", " and " ". Only vektor gets contracts: one in
// force and one closed. The recorded file chooser returns chosenFile. Its UK1 matches vektor
// exactly in upper case, and UK2 matches nothing.
class ManifestWindowTest : public ManifestDb {
protected:
    void SetUp() override {
        ManifestDb::SetUp();
        vektor = addOrganiz(QStringLiteral("ВЕКТОР"), QStringLiteral(", Тверь"));
        alfa = addOrganiz(QStringLiteral("Альфа"), QStringLiteral(" Омск"));
        dogInForce = addDogovor(vektor, QStringLiteral("В-7"), QStringLiteral("02"));
        dogClosed = addDogovor(vektor, QStringLiteral("В-старый"), QStringLiteral("03"));
        reopenLookup();
        chosenFile = file({cardLineText({QStringLiteral("UK1"), QStringLiteral("ВЕКТОР")}),
                           cardLineText({QStringLiteral("UK2"), QStringLiteral("Никто")})});
    }

    int vektor = 0, alfa = 0, dogInForce = 0, dogClosed = 0;
};

using TfmManifestTest = ManifestWindowTest;
using TfmManifest2Test = ManifestWindowTest;

} // namespace

TEST_F(TfmManifestTest, ChoosersFollowTheRowsAndOfferOnlyContractsInForce) {
    // A fresh window: the receiver chooser stays disabled until a manifest is read, the card date
    // is today, and CheckBox1 starts checked.
    TfmManifest w(env);
    Ui::TfmManifest* ui = w.ui();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Загрузка манифеста"));
    EXPECT_FALSE(ui->ComboBoxReceivers->isEnabled());
    EXPECT_EQ(ui->DateEditUKDate->date(), QDate::currentDate());
    EXPECT_TRUE(ui->CheckBox1->isChecked());
    // Every organisation by name, the label text beside each.
    const int a = ui->ComboBoxReceivers->findData(alfa);
    ASSERT_GE(a, 0);
    // ReceiverLabels runs parallel to the box's items, so the chooser's index also selects the
    // label.
    EXPECT_EQ(w.ReceiverLabels.value(a), QStringLiteral("Альфа Омск"));
    // alfa's item comes before vektor's.
    EXPECT_LT(a, ui->ComboBoxReceivers->findData(vektor));

    // Reads chosenFile through the recorded chooser and enables both choosers.
    w.Button4Click();
    EXPECT_TRUE(ui->ComboBoxReceivers->isEnabled());
    EXPECT_TRUE(ui->ComboBoxDogovors->isEnabled());
    // The first row's receiver was found by name: the choosers show it and its contracts in force.
    EXPECT_EQ(ui->ComboBoxReceivers->currentData().toInt(), vektor);
    // В-старый has state "03" and is left out.
    EXPECT_EQ(items(ui->ComboBoxDogovors), QStringList{QStringLiteral("В-7")});

    // A contract chosen becomes the row's.
    ui->ComboBoxDogovors->setCurrentIndex(0);
    // Setting the index alone changes nothing; the change handler applies the contract and writes
    // the traced steps around its edit.
    w.ComboBoxDogovorsChange();
    EXPECT_EQ(w.list().currentContract().toInt(), dogInForce);
    EXPECT_TRUE(traces.contains(QStringLiteral("Перед RxMD.FieldByName(ID_DOG) Edit")));
    EXPECT_TRUE(traces.contains(QStringLiteral("После")));

    // The second row has no receiver: the choosers keep what they showed; choosing applies.
    w.list().RxMD()->next();
    EXPECT_EQ(ui->ComboBoxReceivers->currentData().toInt(), vektor);
    ui->ComboBoxReceivers->setCurrentIndex(a);
    EXPECT_TRUE(w.list().currentReceiver().isNull()); // selecting alone does not apply
    // Applying alfa sets the row's receiver, name and label and refills the contracts; alfa has
    // none, so the box empties.
    w.ComboBoxReceiversChange();
    EXPECT_EQ(w.list().currentReceiver().toInt(), alfa);
    EXPECT_EQ(w.list().currentReceiverName(), QStringLiteral("Альфа"));
    EXPECT_EQ(ui->LabelReceiver->text(), QStringLiteral("Альфа Омск"));
    EXPECT_EQ(ui->ComboBoxDogovors->count(), 0);
    for (const char* line : {"Перед RxMD.FieldByName(RECEIVER_ID) Edit", "Перед FillComboBoxDogovors",
                             "После FillComboBoxDogovors"})
        EXPECT_TRUE(traces.contains(QString::fromUtf8(line))) << line;
}

TEST_F(TfmManifestTest, NewReceiversAreInsertedByTheirBytesAndTypeAheadNeedsUpperCaseItems) {
    TfmManifest w(env);
    QComboBox* box = w.ui()->ComboBoxReceivers;
    // Each insert finds its place by cp1251 byte order, not by Qt's string comparison, and adds a
    // label at the same index.
    w.AddComboBoxReceivers(901, QStringLiteral("Бета"), QStringLiteral("Бета адрес"));
    w.AddComboBoxReceivers(902, QStringLiteral("вектор"), QStringLiteral("вектор"));
    w.AddComboBoxReceivers(903, QStringLiteral("Acme"), QStringLiteral("Acme"));
    // cp1251 bytes: Latin before Cyrillic, "Б" before "В", lower case after upper case.
    const QStringList expected = {QStringLiteral("Acme"), QStringLiteral("Альфа"), QStringLiteral("Бета"),
                                  QStringLiteral("ВЕКТОР"), QStringLiteral("вектор")};
    QStringList mine;
    for (const QString& t : items(box))
        if (expected.contains(t)) mine << t;
    EXPECT_EQ(mine, expected);
    EXPECT_EQ(w.ReceiverLabels.value(box->findText(QStringLiteral("Бета"))), QStringLiteral("Бета адрес"));
    // Labels and items keep the same count after the inserts.
    EXPECT_EQ(w.ReceiverLabels.size(), box->count());

    // Typed text is upper-cased and matched against the items as they stand.
    w.IncrementalSearch(QChar(u'в'), box);
    EXPECT_EQ(w.SearchText, QStringLiteral("в"));
    EXPECT_EQ(box->currentText(), QStringLiteral("ВЕКТОР"));
    w.IncrementalSearch(QChar(u'е'), box);
    EXPECT_EQ(w.SearchText, QStringLiteral("ве"));
    // No item begins with "ВЕЩ": the character is dropped.
    w.IncrementalSearch(QChar(u'щ'), box);
    EXPECT_EQ(w.SearchText, QStringLiteral("ве"));
    // Character 8 removes the last typed character.
    w.IncrementalSearch(QChar(8), box);
    EXPECT_EQ(w.SearchText, QStringLiteral("в"));
    // Character 27 clears the search text.
    w.IncrementalSearch(QChar(27), box);
    EXPECT_TRUE(w.SearchText.isEmpty());
    // The prefix is compared as it stands: "БЕ" misses "Бета" and finds "БЕТА" at index 1.
    EXPECT_EQ(orv::manifest::FindItemByPrefix(QStringLiteral("БЕ"),
                                              {QStringLiteral("Бета"), QStringLiteral("БЕТА")}),
              1);

    // A 33rd character empties the search text.
    w.SearchText = QString(32, QLatin1Char('A'));
    // The text already holds 32 characters, so one more clears it instead of searching.
    w.IncrementalSearch(QLatin1Char('A'), box);
    EXPECT_TRUE(w.SearchText.isEmpty());
}

TEST_F(TfmManifestTest, AnOrganisationMadeInItsDialogIsOfferedAndSelectedButNotApplied) {
    TfmManifest w(env);
    // Read directly rather than through Button4, so the first row's receiver is shown in the
    // chooser.
    w.LoadManifest(chosenFile);
    w.list().RxMD()->next(); // the row without receiver
    onNextModal([](QWidget* dialog) {
        // Typed as the user types (the editors take what is typed).
        typeText(dialog->findChild<QLineEdit*>(QStringLiteral("edNAME_ORGANIZ")), QStringLiteral("Бриз"));
        typeText(dialog->findChild<QLineEdit*>(QStringLiteral("edADR_ORGANIZ")), QStringLiteral("Самара"));
        typeText(dialog->findChild<QLineEdit*>(QStringLiteral("edINN")), QStringLiteral("6312000001"));
        dialog->findChild<QPushButton*>(QStringLiteral("bOK"))->click();
    });
    // Opens the modal organisation dialog, which onNextModal fills and confirms. The new
    // organisation is stored, added to the chooser and selected.
    w.ButtonCreateOrganizClick();
    const int id =
        scalar(QStringLiteral("SELECT ID_ORGANIZ FROM ORGANIZ WHERE NAME_ORGANIZ = 'Бриз'")).toInt();
    ASSERT_GT(id, 0) << errors->messages.join('\n').toStdString();
    QComboBox* box = w.ui()->ComboBoxReceivers;
    EXPECT_EQ(box->currentData().toInt(), id);
    EXPECT_EQ(w.ReceiverLabels.value(box->currentIndex()), QStringLiteral("Бриз Самара"));
    // In this window a new organisation is only offered and selected; the row's receiver stays
    // empty until chosen.
    EXPECT_TRUE(w.list().currentReceiver().isNull());
    EXPECT_EQ(traces.mid(0, 3), (QStringList{QStringLiteral("Перед занесением новой организации"),
                                             QStringLiteral("Перед AddComboBoxReceivers)"),
                                             QStringLiteral("После AddComboBoxReceivers)")}));
    EXPECT_TRUE(errors->messages.isEmpty()) << errors->messages.join('\n').toStdString();

    // A cancelled dialog changes nothing.
    const int count = box->count();
    // A rejected dialog adds no organisation and no item.
    onNextModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    w.ButtonCreateOrganizClick();
    EXPECT_EQ(box->count(), count);
}

TEST_F(TfmManifestTest, WriteCommandsShowTheMessagesOnlyWhenThereAreRows) {
    TfmManifest w(env);
    // With no rows, neither write command opens the message list.
    w.btnAddCurrUKClick();
    w.btnAddAllUKClick();
    EXPECT_TRUE(shownLists.isEmpty());

    w.LoadManifest(chosenFile);
    // Index 0 is В-7, the only contract in force, for the first row's vektor.
    w.ui()->ComboBoxDogovors->setCurrentIndex(0);
    w.ComboBoxDogovorsChange();
    // The transport-means edit feeds TRANSP_SRED of the card written next.
    w.ui()->edNumTransSred->setText(QStringLiteral("А123ВС"));
    w.btnAddCurrUKClick();
    ASSERT_EQ(shownLists.size(), 1);
    EXPECT_EQ(shownLists[0], QStringList{QStringLiteral("УК № UK1       загружена успешно...")});
    EXPECT_EQ(card(QStringLiteral("UK1      "), "TRANSP_SRED"), QStringLiteral("А123ВС"));
    EXPECT_EQ(w.list().RxMD()->recordCount(), 1);

    // Only UK2 is left, and it has no receiver, so write-all shows its refusal alone.
    w.btnAddAllUKClick();
    ASSERT_EQ(shownLists.size(), 2);
    EXPECT_EQ(shownLists[1],
              QStringList{QStringLiteral("УК № UK2       не загружена: поле <Получатель> не заполнено")});
}

TEST_F(TfmManifestTest, RowsWithoutReceiverArePaintedSilverAndTheProtocolHasAPagePerRow) {
    TfmManifest w(env);
    w.LoadManifest(chosenFile);
    const orv::manifest::ManifestGridModel* model = w.gridModel();
    // Nine columns, with captions that differ from the field names.
    EXPECT_EQ(model->columnCount(), 9);
    EXPECT_EQ(model->headerData(model->columnOf(QStringLiteral("INVOICE")), Qt::Horizontal).toString(),
              QStringLiteral("Стоимость"));
    EXPECT_EQ(model->headerData(model->columnOf(QStringLiteral("CURNAME")), Qt::Horizontal).toString(),
              QStringLiteral("Валюта"));
    // RECEIVER's header acts as a button, and POLUCHAT's does not.
    EXPECT_TRUE(model->isTitleButton(model->columnOf(QStringLiteral("RECEIVER"))));
    EXPECT_FALSE(model->isTitleButton(model->columnOf(QStringLiteral("POLUCHAT"))));
    const QColor silver(orv::manifest::kNoReceiverColor);
    EXPECT_NE(model->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), silver);
    // Row 1, UK2 without receiver, gets the silver background; row 0 does not.
    EXPECT_EQ(model->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), silver);
    EXPECT_EQ(w.ui()->DBGridEh1->columnWidth(0), 100);

    // The protocol goes to the recorded preview once, with one page per row.
    w.ButtonPrintManifestClick();
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(previewed.size(), 2u);
}

TEST_F(TfmManifestTest, AReadingErrorReachesTheErrorHandlerAndTheRowsReadBeforeStay) {
    TfmManifest w(env);
    chosenFile = file({cardLineText({QStringLiteral("UK1"), QStringLiteral("ВЕКТОР")}),
                       cardLineText({.number = QStringLiteral("UK2"), .places = QStringLiteral("12  ")})});
    // Clicking the button goes through the window's own handling. The ManifestError reaches the
    // application's error handler rather than the test.
    w.ui()->Button4->click();
    EXPECT_EQ(errors->messages,
              QStringList{QStringLiteral("'12  ' is not a valid integer value for field 'Кол-во мест'")});
    EXPECT_EQ(w.list().RxMD()->recordCount(), 1);
    // After the error, the choosers are enabled for the row read, controls are back on and no
    // override cursor is left set.
    EXPECT_TRUE(w.ui()->ComboBoxReceivers->isEnabled());
    EXPECT_FALSE(w.list().RxMD()->controlsDisabled());
    EXPECT_FALSE(QGuiApplication::overrideCursor());
}

TEST_F(TfmManifestTest, TheCommandOpensTheSecondWindowWhenTheSettingIsOne) {
    // The two show functions are replaced so the test only records which window would open.
    orv::manifest::ManifestCommands commands(env, *settings, nullptr);
    QStringList opened;
    commands.showManifest = [&](const orv::manifest::ManifestContext&, QWidget*) { opened << "1"; };
    commands.showManifest2 = [&](const orv::manifest::ManifestContext&, QWidget*) { opened << "2"; };
    const auto handlers = commands.handlers();
    ASSERT_EQ(handlers.size(), 1);
    EXPECT_EQ(handlers[0].first, QStringLiteral("N37Click"));
    // Decl/Manifest unset opens the first window, 1 opens the second, and 2 opens the first again.
    handlers[0].second();
    settings->writeInteger(QStringLiteral("Decl"), QStringLiteral("Manifest"), 1);
    handlers[0].second();
    settings->writeInteger(QStringLiteral("Decl"), QStringLiteral("Manifest"), 2);
    handlers[0].second();
    EXPECT_EQ(opened, (QStringList{"1", "2", "1"}));
}

TEST_F(TfmManifestTest, TheWindowRunsModallyAndTheCardListIsReadAgainAfterCardsWereWritten) {
    // The window runs modally, so the test drives it from inside: read, choose contract, write the
    // current card, close.
    onNextModal([](QWidget* w) {
        auto* window = qobject_cast<TfmManifest*>(w);
        ASSERT_NE(window, nullptr);
        window->Button4Click();
        window->ui()->ComboBoxDogovors->setCurrentIndex(0);
        window->ComboBoxDogovorsChange();
        window->ui()->btnAddCurrUK->click();
        window->ui()->btnClose->click();
    });
    orv::manifest::ShowManifest(env, nullptr);
    // One card stored, and the cards-written hook ran once after the window closed.
    EXPECT_EQ(cardCount(), 1);
    EXPECT_EQ(cardsWrittenCalls, 1);
}

TEST_F(TfmManifest2Test, TheReceiverListStartsWithTheNoReceiverEntryAndSortsIgnoringCase) {
    // Lower-case names, to show how the sort treats case.
    addOrganiz(QStringLiteral("альфа-2"));
    addOrganiz(QStringLiteral("вектор"));
    TfmManifest2 w(env);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Загрузка манифеста (c 12.2013)"));
    // The receiver dataset's first row is the no-receiver entry: key -1, a blank name and a
    // placeholder address.
    const orv::data::MemoryDataset* r = w.mdReceivers();
    ASSERT_GE(r->recordCount(), 5);
    EXPECT_EQ(r->record(0).value(QStringLiteral("ID_ORGANIZ")).toInt(), -1);
    EXPECT_EQ(r->record(0).value(QStringLiteral("NAME_ORGANIZ")).toString(), QStringLiteral(" "));
    EXPECT_EQ(r->record(0).value(QStringLiteral("ADR_ORGANIZ")).toString(),
              QStringLiteral("<нет организации>"));
    QStringList names;
    for (const QString& t : items(w.ui()->cbReceivers))
        if (t.startsWith(QStringLiteral("Альфа"), Qt::CaseInsensitive) ||
            t.startsWith(QStringLiteral("вектор"), Qt::CaseInsensitive))
            names << t;
    // Names equal apart from case may come in either order, so the test accepts both.
    EXPECT_EQ(names.mid(0, 2), (QStringList{QStringLiteral("Альфа"), QStringLiteral("альфа-2")}));
    EXPECT_TRUE(names.mid(2) == (QStringList{QStringLiteral("ВЕКТОР"), QStringLiteral("вектор")}) ||
                names.mid(2) == (QStringList{QStringLiteral("вектор"), QStringLiteral("ВЕКТОР")}));
    // The receiver box shows at most eight items at a time.
    EXPECT_EQ(w.ui()->cbReceivers->maxVisibleItems(), 8);
}

TEST_F(TfmManifest2Test, TheNoReceiverEntryPassesTheChecksAndTheDatabaseRefusesTheCard) {
    TfmManifest2 w(env);
    w.LoadManifest(chosenFile);
    w.list().RxMD()->next();
    // Index 0 is the no-receiver entry.
    w.ui()->cbReceivers->setCurrentIndex(0);
    w.cbReceiversChange();
    EXPECT_EQ(w.list().currentReceiver().toInt(), -1);
    EXPECT_EQ(w.list().currentReceiverName(), QStringLiteral(" "));
    EXPECT_EQ(w.ui()->LabelReceiver->text(), QStringLiteral("  <нет организации>"));
    // The no-receiver entry offers one blank contract, which applies key -1.
    ASSERT_EQ(w.mdDogovors()->recordCount(), 1);
    EXPECT_EQ(items(w.ui()->cbDogovors), QStringList{QStringLiteral(" ")});
    w.ui()->cbDogovors->setCurrentIndex(0);
    w.cbDogovorsChange();
    EXPECT_EQ(w.list().currentContract().toInt(), -1);

    w.btnAddCurrUKClick();
    ASSERT_EQ(shownLists.size(), 1);
    ASSERT_EQ(shownLists[0].size(), 1);
    // The row has a receiver and a contract, so the list's checks pass. The -1 keys are then
    // refused by the database, and no card is added.
    EXPECT_TRUE(shownLists[0][0].startsWith(QStringLiteral("УК № UK2       не загружена: ")))
        << shownLists[0][0].toStdString();
    EXPECT_EQ(cardCount(), 0);
    // UK1 was not written, and the refused UK2 stays, so both rows remain.
    EXPECT_EQ(w.list().RxMD()->recordCount(), 2);
}

TEST_F(TfmManifest2Test, EveryContractOfTheReceiverIsOfferedAndARowWithoutReceiverHasNone) {
    TfmManifest2 w(env);
    w.LoadManifest(chosenFile);
    // The first row's receiver was found by name.
    EXPECT_EQ(w.ui()->cbReceivers->currentData().toInt(), vektor);
    // This window offers every contract of the receiver, the closed one included.
    EXPECT_EQ(items(w.ui()->cbDogovors), (QStringList{QStringLiteral("В-7"), QStringLiteral("В-старый")}));
    w.ui()->cbDogovors->setCurrentIndex(1);
    w.cbDogovorsChange();
    EXPECT_EQ(w.list().currentContract().toInt(), dogClosed);
    w.list().RxMD()->next();
    // UK2 has no receiver, so both the contract dataset and its box are empty.
    EXPECT_EQ(w.mdDogovors()->recordCount(), 0);
    EXPECT_EQ(w.ui()->cbDogovors->count(), 0);
    // Back on the first row, its contract is shown again.
    w.list().RxMD()->first();
    // The contract box follows the current row and shows the contract applied earlier.
    EXPECT_EQ(w.ui()->cbDogovors->currentData().toInt(), dogClosed);
}

TEST_F(TfmManifest2Test, NewOrganisationsAndContractsBecomeTheRowsAtOnce) {
    // The record dialogs' outcome: a row added to the data module's lists.
    env.addOrganiz = [this](QWidget*) {
        orv::data::Query* q = dm->qOrganiz;
        q->append();
        q->fieldByName(QStringLiteral("ID_ORGANIZ"))
            .setValue(scalar(QStringLiteral("SELECT GEN_ID(GEN_ORGANIZATION, 1) FROM RDB$DATABASE")).toInt());
        q->fieldByName(QStringLiteral("NAME_ORGANIZ")).setValue(QStringLiteral("бриз"));
        q->fieldByName(QStringLiteral("ADR_ORGANIZ")).setValue(QStringLiteral("Самара"));
        q->post();
        return true;
    };
    // Stands in for the contract dialog. The contract has state "03", which this window accepts
    // because it lists every contract.
    env.addDogovor = [this](QWidget*, int idOrganiz, const QString&) {
        orv::data::Query* q = dm->qDogovor;
        q->append();
        q->fieldByName(QStringLiteral("ID_DOG"))
            .setValue(scalar(QStringLiteral("SELECT GEN_ID(GEN_DOGOVOR, 1) FROM RDB$DATABASE")).toInt());
        q->fieldByName(QStringLiteral("ID_ORGANIZ")).setValue(idOrganiz);
        q->fieldByName(QStringLiteral("NUM_DOG")).setValue(QStringLiteral("Б-1"));
        q->fieldByName(QStringLiteral("STATE")).setValue(QStringLiteral("03"));
        q->post();
        return true;
    };
    TfmManifest2 w(env);
    w.LoadManifest(chosenFile);
    w.list().RxMD()->next();
    w.ButtonCreateOrganizClick();
    const int id =
        scalar(QStringLiteral("SELECT ID_ORGANIZ FROM ORGANIZ WHERE NAME_ORGANIZ = 'бриз'")).toInt();
    // Unlike the first window, the new organisation becomes the current row's receiver at once.
    EXPECT_EQ(w.list().currentReceiver().toInt(), id);
    EXPECT_EQ(w.list().currentReceiverName(), QStringLiteral("бриз"));
    EXPECT_EQ(w.ui()->LabelReceiver->text(), QStringLiteral("бриз "));
    // It sits in the list by name, ignoring case.
    const int at = w.ui()->cbReceivers->findData(id);
    // Sorted ignoring case, бриз falls between alfa and vektor.
    EXPECT_LT(at, w.ui()->cbReceivers->findData(vektor));
    EXPECT_GT(at, w.ui()->cbReceivers->findData(alfa));

    // The new contract goes to the row with its number and key.
    w.ButtonCreateDogovorClick();
    EXPECT_EQ(w.list().RxMD()->currentRecord().value(QStringLiteral("NumBrokerDog")).toString(),
              QStringLiteral("Б-1"));
    EXPECT_EQ(w.list().currentContract().toInt(),
              scalar(QStringLiteral("SELECT ID_DOG FROM DOGOVOR WHERE NUM_DOG = 'Б-1'")).toInt());
    EXPECT_TRUE(errors->messages.isEmpty()) << errors->messages.join('\n').toStdString();
}

TEST_F(TfmManifest2Test, TheLayoutIsKeptUnderTheProgramsKey) {
    {
        TfmManifest2 w(env);
        w.show();
        // No manifest has been read, so the receiver label is empty.
        EXPECT_TRUE(w.ui()->LabelReceiver->text().isEmpty());
        EXPECT_EQ(w.AppKey, QStringLiteral("Ливорт"));
        w.ui()->DBGridEh1->setColumnWidth(0, 137);
        // Accepting saves the grid layout under AppKey, and the new window reads it back, so
        // column 0 keeps width 137.
        w.accept();
    }
    TfmManifest2 again(env);
    again.show();
    EXPECT_EQ(again.ui()->DBGridEh1->columnWidth(0), 137);
    again.reject();
}
