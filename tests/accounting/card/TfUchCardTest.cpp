// The card editor against the data module: numbering, the contract's closing, codes and their
// groups, senders, the note, and the windows reached through hooks.
#include "CardFixture.h"

#include "accounting/card/CardRules.h"
#include "accounting/card/TfUCardAdd.h"
#include "accounting/card/TfUchCard.h"
#include "ui_TfUCardAdd.h"
#include "ui_TfUchCard.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include <ostream>

namespace orv::card::test {
namespace {

using orv::data::DatasetState;

class CardEditor : public CardDb {
protected:
    QString yearSuffix() const {
        return QStringLiteral("/") + QDate::currentDate().toString(QStringLiteral("yy"));
    }
};

// With numbering on, a new card without a date takes the procedure's number (the current year
// stands in for the missing date) and the defaults of FieldsDefaults; editing never renumbers.
TEST_F(CardEditor, NewCardIsNumberedOnOkAndKeepsItsNumberWhenEdited) {
    settings->writeString(QStringLiteral("FieldsDefaults"), QStringLiteral("UCHCARD.NUM_POST"),
                          QStringLiteral("10.1"));
    QString number;
    {
        TfUchCard dialog(context(), nullptr);
        dialog.PrepareAdd();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Добавление учетной карточки"));
        dialog.show();
        EXPECT_TRUE(dialog.ui()->edID_UCHCARD->isReadOnly());
        EXPECT_EQ(dialog.focusWidget(), dialog.ui()->deUCHCARD_DATE);
        EXPECT_EQ(dialog.ui()->lNUM_DOG->text(), QStringLiteral("В-1"));
        EXPECT_EQ(dialog.ui()->lNAME_ORGANIZ->text(), QStringLiteral("Вектор"));
        EXPECT_EQ(dialog.ui()->edNUM_POST->text(), QStringLiteral("10"));
        EXPECT_TRUE(dialog.ui()->edID_UCHCARD->text().isEmpty());
        typeText(dialog.ui()->edSURNAME, QStringLiteral("Петров"));
        dialog.bOKClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        number = current(dm->qUchCard, "ID_UCHCARD").toString();
    }
    ASSERT_TRUE(number.endsWith(yearSuffix())) << number.toStdString();
    EXPECT_EQ(count(QStringLiteral(
                        "SELECT COUNT(*) FROM UCHCARD WHERE ID_UCHCARD = :C AND ID_DOG = :D AND ARCHIVED = 0 "
                        "AND NUM_POST = '10' AND SURNAME = 'Петров' AND UCHCARD_DATE IS NULL"),
                    {{"C", number}, {"D", dog}}),
              1);

    ASSERT_TRUE(dm->qUchCard->locate(QStringLiteral("ID_UCHCARD"), number));
    {
        TfUchCard dialog(context(), nullptr);
        dialog.PrepareEdit();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Редактирование учетной карточки"));
        dialog.ui()->deUCHCARD_DATE->setNullableDate(QDate(2025, 6, 1));
        dialog.bOKClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT UCHCARD_DATE FROM UCHCARD WHERE ID_UCHCARD = :C"), {{"C", number}})
            .toVariant()
            .toDate(),
        QDate(2025, 6, 1));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM UCHCARD")), 1);
    EXPECT_TRUE(errors->messages.isEmpty()) << errors->messages.join(QLatin1Char('\n')).toStdString();
}

// Esc on a new card asks about losing input only when the user typed some: the contract, the
// defaults and the number still to be drawn are no input of his.
TEST_F(CardEditor, EscOnANewCardAsksOnlyWhenSomethingWasTyped) {
    settings->writeString(QStringLiteral("FieldsDefaults"), QStringLiteral("UCHCARD.NUM_POST"),
                          QStringLiteral("10"));
    const struct {
        const char* what;
        const char* typed; // into the surname
        int erased;        // characters taken back with Backspace
        int questions;
    } cases[] = {
        {"opened and left", "", 0, 0},
        {"a surname typed", "Петров", 0, 1},
        {"a surname typed and taken back", "П", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answers.confirmCount = 0;
        TfUchCard dialog(context(), nullptr);
        dialog.PrepareAdd();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.ui()->edSURNAME->setFocus();
        typeText(dialog.ui()->edSURNAME, QString::fromUtf8(c.typed));
        for (int i = 0; i < c.erased; ++i)
            QTest::keyClick(dialog.ui()->edSURNAME, Qt::Key_Backspace);
        QTest::keyClick(dialog.ui()->edSURNAME, Qt::Key_Escape);
        EXPECT_EQ(answers.confirmCount, c.questions);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(dm->qUchCard->isEditing());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM UCHCARD")), 0);
}

// With numbering off the number is typed: the box is editable and focused, and an empty number
// goes to the server, which refuses it; the typed one is then saved.
TEST_F(CardEditor, TypedNumberWhenNumberingIsOff) {
    settings->writeBool(QStringLiteral("Settings"), QStringLiteral("GenerateUchCard"), false);
    TfUchCard dialog(context(), nullptr);
    dialog.PrepareAdd();
    dialog.show();
    EXPECT_FALSE(dialog.ui()->edID_UCHCARD->isReadOnly());
    EXPECT_EQ(dialog.focusWidget(), dialog.ui()->edID_UCHCARD);

    dialog.bOKClick();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(errors->messages.size(), 1);
    EXPECT_EQ(dm->qUchCard->state(), DatasetState::Insert);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM UCHCARD")), 0);

    typeText(dialog.ui()->edID_UCHCARD, QStringLiteral("77/26"));
    dialog.bOKClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM UCHCARD WHERE ID_UCHCARD = '77/26'")), 1);
}

// A card whose contract cannot be found gets no number: the error is shown and the editor stays.
TEST_F(CardEditor, NoContractNoNumber) {
    TfUchCard dialog(context(), nullptr);
    dialog.PrepareAdd();
    dm->qUchCard->fieldByName(QStringLiteral("ID_DOG")).setValue(QVariant());
    dialog.bOKClick();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(errors->messages.size(), 1);
    EXPECT_TRUE(dm->qUchCard->fieldByName(QStringLiteral("ID_UCHCARD")).isNull());
}

struct CloseCase {
    const char* name;
    const char* contractState;
    bool otherCard;
    bool otherReleased;
    bool otherDayZero;
    int otherArchived;
    bool offered;
};
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class CloseContractOffer : public CardEditor, public ::testing::WithParamInterface<CloseCase> {};

// "Закрыть договор" is offered only for an open contract whose other cards are all released
// and archived.
TEST_P(CloseContractOffer, ByTheContractAndItsOtherCards) {
    const CloseCase& c = GetParam();
    addCard(dog, QStringLiteral("1/26"));
    if (c.otherCard)
        addCard(dog, QStringLiteral("2/26"),
                c.otherDayZero ? QDate(1899, 12, 30) : (c.otherReleased ? QDate(2026, 3, 5) : QDate()),
                c.otherArchived);
    choose(org, dog, QStringLiteral("1/26"));
    // The contract list shows active contracts only: the state changes once it is chosen.
    exec(QStringLiteral("UPDATE DOGOVOR SET STATE = :S WHERE ID_DOG = :D"),
         {{"S", c.contractState}, {"D", dog}});
    TfUchCard dialog(context(), nullptr);
    EXPECT_EQ(!dialog.ui()->BitBtnCloseDogovor->isHidden(), c.offered);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CloseContractOffer,
    ::testing::Values(CloseCase{"only_card", "02", false, false, false, 0, true},
                      CloseCase{"contract_closed", "03", false, false, false, 0, false},
                      CloseCase{"other_released_and_archived", "02", true, true, false, 1, true},
                      CloseCase{"other_released_not_archived", "02", true, true, false, 0, false},
                      CloseCase{"other_archived_not_released", "02", true, false, false, 1, false},
                      CloseCase{"other_released_on_day_zero", "02", true, false, true, 1, false}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// Closing the contract releases and archives the card and closes the editor; when the card
// cannot be saved, the contract stays open.
TEST_F(CardEditor, ClosingTheContractIsOneStepWithTheCard) {
    addCard(dog, QStringLiteral("1/26"));
    choose(org, dog, QStringLiteral("1/26"));
    {
        auto tx = att().begin();
        att().executeImmediate(
            tx, QStringLiteral("ALTER TABLE UCHCARD ADD CONSTRAINT CHK_SURNAME CHECK (SURNAME IS NOT NULL)"));
        tx.commit();
    }
    TfUchCard dialog(context(), nullptr);
    dialog.PrepareEdit();
    dialog.show();
    QTest::mouseClick(dialog.ui()->BitBtnCloseDogovor, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(errors->messages.size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT STATE FROM DOGOVOR WHERE ID_DOG = :D"), {{"D", dog}}).toString(),
              QStringLiteral("02"));
    EXPECT_EQ(count(QStringLiteral("SELECT ARCHIVED FROM UCHCARD WHERE ID_UCHCARD = '1/26'")), 0);
    EXPECT_TRUE(dialog.ui()->cbARCHIVED->isChecked());

    typeText(dialog.ui()->edSURNAME, QStringLiteral("Сидоров"));
    QTest::mouseClick(dialog.ui()->BitBtnCloseDogovor, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(errors->messages.size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT STATE FROM DOGOVOR WHERE ID_DOG = :D"), {{"D", dog}}).toString(),
              QStringLiteral("03"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM UCHCARD WHERE ID_UCHCARD = '1/26' AND ARCHIVED = 1 "
                                   "AND UCHCARD_OUT = CURRENT_DATE")),
              1);
}

// A released card keeps its release date when the contract is closed.
TEST_F(CardEditor, ClosingTheContractKeepsAReleaseDate) {
    addCard(dog, QStringLiteral("1/26"), QDate(2026, 3, 10));
    choose(org, dog, QStringLiteral("1/26"));
    TfUchCard dialog(context(), nullptr);
    dialog.PrepareEdit();
    dialog.BitBtnCloseDogovorClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(scalar(QStringLiteral("SELECT UCHCARD_OUT FROM UCHCARD WHERE ID_UCHCARD = '1/26'"))
                  .toVariant()
                  .toDate(),
              QDate(2026, 3, 10));
}

class CardCodes : public CardEditor {
protected:
    void SetUp() override {
        CardEditor::SetUp();
        exec(QStringLiteral("INSERT INTO ZZUCTYPETREE (ID, NAME) VALUES (1, 'Опасные')"));
        exec(QStringLiteral("INSERT INTO ZZUCTYPETREE (ID, NAME) VALUES (2, 'Прочие')"));
        exec(QStringLiteral("INSERT INTO ZZUCTYPE (ID, NAME, IDTREE) VALUES (11, 'Взрывчатка', 1)"));
        exec(QStringLiteral("INSERT INTO ZZUCTYPE (ID, NAME, IDTREE) VALUES (12, 'Кислоты', 1)"));
        exec(QStringLiteral("INSERT INTO ZZUCTYPE (ID, NAME, IDTREE) VALUES (21, 'Мебель', 2)"));
        dm->tree->reopen();
        dm->tUchCardCode->reopen();
    }
    static void choose(QComboBox* box, const QString& name) {
        const int i = box->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        box->setCurrentIndex(i);
    }
};

// A code added to a new card saves the card first (with its number) and the editor goes on
// editing the saved card; a later Cancel keeps the card and its code.
TEST_F(CardCodes, CodeOnANewCardSavesTheCardFirst) {
    int cardSaved = 0;
    hooks.cardSaved = [&] { ++cardSaved; };
    QString number;
    {
        TfUchCard dialog(context(), nullptr);
        dialog.PrepareAdd();
        dialog.show();
        typeText(dialog.ui()->edSURNAME, QStringLiteral("Иванов"));
        choose(dialog.ui()->lcUchCardCodes, QStringLiteral("Мебель"));
        dialog.siAddCodeClick();
        EXPECT_EQ(dm->qUchCard->state(), DatasetState::Edit);
        number = current(dm->qUchCard, "ID_UCHCARD").toString();
        EXPECT_TRUE(number.endsWith(yearSuffix())) << number.toStdString();
        EXPECT_EQ(dialog.ui()->edID_UCHCARD->text(), number);
        EXPECT_EQ(dm->qUchCardCodes->recordCount(), 1);
        EXPECT_EQ(current(dm->qUchCardCodes, "NAME").toString(), QStringLiteral("Мебель"));
        EXPECT_EQ(cardSaved, 1);
        dialog.reject();
        EXPECT_EQ(answers.confirmCount, 0);
    }
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM UCHCARD WHERE ID_UCHCARD = :C AND SURNAME = 'Иванов'"),
              {{"C", number}}),
        1);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM UCHCARD_CODES WHERE ID_UCHCARD = :C AND ID_CODE = 21 "
                             "AND ID = GEN_ID(GEN_ID_UCHCARDCODES, 0)"),
              {{"C", number}}),
        1);
    EXPECT_TRUE(errors->messages.isEmpty()) << errors->messages.join(QLatin1Char('\n')).toStdString();
}

// Without a chosen code nothing is written and the user is told to choose one; removing takes
// the current code away without a question.
TEST_F(CardCodes, AddingWithoutACodeAndRemoving) {
    addCard(dog, QStringLiteral("1/26"));
    CardDb::choose(org, dog, QStringLiteral("1/26"));
    TfUchCard dialog(context(), nullptr);
    dialog.PrepareEdit();
    dialog.show();
    QTest::mouseClick(dialog.ui()->siAddCode, Qt::LeftButton);
    ASSERT_EQ(errors->messages.size(), 1);
    EXPECT_EQ(errors->messages.first(), QStringLiteral("Перед добавлением кода выберите его из списка."));
    EXPECT_EQ(dialog.focusWidget(), dialog.ui()->lcUchCardCodes);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM UCHCARD_CODES")), 0);

    choose(dialog.ui()->lcUchCardCodes, QStringLiteral("Кислоты"));
    dialog.siAddCodeClick();
    dialog.siAddCodeClick(); // the same code twice is allowed
    EXPECT_EQ(dm->qUchCardCodes->recordCount(), 2);
    dialog.siRemoveCodeClick();
    EXPECT_EQ(dm->qUchCardCodes->recordCount(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM UCHCARD_CODES WHERE ID_UCHCARD = '1/26'")), 1);
    EXPECT_EQ(answers.confirmCount, 0);
}

// The group menu lists "0   Все" and every group; a group narrows the code box and clears the
// choice, "Все" widens it again.
TEST_F(CardCodes, GroupMenuFiltersTheCodeBox) {
    TfUchCard dialog(context(), nullptr);
    dialog.PrepareAdd();
    dialog.pmGroupPopup();
    QStringList captions;
    for (QAction* a : dialog.groupMenu()->actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("0   Все"), QStringLiteral("1   Опасные"),
                                     QStringLiteral("2   Прочие")}));
    dialog.pmGroupPopup(); // rebuilt, not added to
    EXPECT_EQ(dialog.groupMenu()->actions().size(), 3);

    QComboBox* box = dialog.ui()->lcUchCardCodes;
    EXPECT_EQ(box->count(), 3);
    choose(box, QStringLiteral("Мебель"));
    dialog.groupMenu()->actions().at(1)->trigger();
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_TRUE(box->currentText().isEmpty());
    dialog.itemClick(orv::card::kAllGroupsTag);
    EXPECT_EQ(box->count(), 3);
}

// A sender added from the editor becomes the card's sender; deleting asks and removes only the
// entry the box shows.
TEST_F(CardEditor, SenderAddedBecomesTheCardsSender) {
    exec(QStringLiteral("INSERT INTO OTPRAVIT (GRUZ_FROM, NAME_OTPR) VALUES (5, 'Старый отправитель')"));
    dm->tOtpravit->reopen();
    QList<orv::accounting::DialogMode> opened;
    hooks.openNameDialog = [&](QWidget*, CardNameList list,
                               orv::accounting::DialogMode mode) -> std::optional<int> {
        EXPECT_EQ(list, CardNameList::Otpravit);
        opened << mode;
        if (mode == orv::accounting::DialogMode::Edit) {
            // The row edited is the one the box shows.
            EXPECT_EQ(current(dm->tOtpravit, "GRUZ_FROM").toInt(), 5);
            return 5;
        }
        exec(QStringLiteral("INSERT INTO OTPRAVIT (GRUZ_FROM, NAME_OTPR) VALUES (9, 'Новый отправитель')"));
        return 9;
    };
    TfUchCard dialog(context(), nullptr);
    dialog.PrepareAdd();
    dialog.show();
    // Nothing shown in the box: delete does nothing, edit adds.
    dialog.siOtprDelClick();
    EXPECT_EQ(answers.confirmCount, 0);
    dialog.siOtprEditClick();
    EXPECT_EQ(dm->qUchCard->fieldByName(QStringLiteral("GRUZ_FROM")).value().toInt(), 9);
    EXPECT_EQ(dialog.ui()->cbGRUZ_FROM->currentText(), QStringLiteral("Новый отправитель"));

    // The user chooses the old sender in the box.
    dm->qUchCard->fieldByName(QStringLiteral("GRUZ_FROM")).setValue(5);
    EXPECT_EQ(dialog.ui()->cbGRUZ_FROM->currentText(), QStringLiteral("Старый отправитель"));
    dialog.siOtprEditClick();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.at(1), orv::accounting::DialogMode::Edit);

    answers.confirmAnswer = true;
    dialog.siOtprDelClick();
    EXPECT_EQ(answers.confirmCount, 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OTPRAVIT WHERE GRUZ_FROM = 5")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OTPRAVIT WHERE GRUZ_FROM = 9")), 1);
}

// The note window edits the card row itself; Cancel of the editor then discards it.
TEST_F(CardEditor, NoteWindowWritesIntoTheCardRow) {
    addCard(dog, QStringLiteral("1/26"));
    choose(org, dog, QStringLiteral("1/26"));
    TfUchCard dialog(context(), nullptr);
    dialog.PrepareEdit();
    dialog.show();
    onNextModal<TfUCardAdd>([](TfUCardAdd& note) {
        note.ui()->mADDITIONAL->setPlainText(QStringLiteral("Хрупкое"));
        note.accept();
    });
    dialog.bEditAdditions();
    EXPECT_EQ(dialog.ui()->mADDITIONAL->toPlainText(), QStringLiteral("Хрупкое"));
    dialog.bOKClick();
    EXPECT_EQ(scalar(QStringLiteral("SELECT ADDITIONAL FROM UCHCARD WHERE ID_UCHCARD = '1/26'")).toString(),
              QStringLiteral("Хрупкое"));
}

// Services and transport stages of a new card save it first; the printout gets the number and
// the heading; a window nobody provides is reported and changes nothing.
TEST_F(CardEditor, WindowsReachedThroughHooks) {
    settings->writeString(QStringLiteral("Reports"), QStringLiteral("UCCaption"),
                          QStringLiteral("Карточка склада"));
    QString servicesFor, printed, heading;
    hooks.openServices = [&](QWidget*) {
        servicesFor = current(dm->qUchCard, "ID_UCHCARD").toString();
        return true;
    };
    hooks.printCard = [&](QWidget*, const QString& number, const QString& h) {
        printed = number;
        heading = h;
    };
    TfUchCard dialog(context(), nullptr);
    dialog.PrepareAdd();
    dialog.show();
    dialog.RxSpeedButtonTransClick();
    EXPECT_EQ(answers.messages,
              QStringList{QStringLiteral("Окно «История движения груза» пока недоступно.")});
    EXPECT_EQ(dm->qUchCard->state(), DatasetState::Insert);

    dialog.bUslClick();
    EXPECT_FALSE(servicesFor.isEmpty());
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM UCHCARD WHERE ID_UCHCARD = :C"), {{"C", servicesFor}}), 1);
    dialog.RxSpeedButton1Click();
    EXPECT_EQ(printed, servicesFor);
    EXPECT_EQ(heading, QStringLiteral("Карточка склада"));
}

// The warehouse grid's columns are remembered when the editor closes and come back when it is
// shown again, while Settings\EnvirRestSave is on.
TEST_F(CardEditor, WarehouseGridLayoutIsRemembered) {
    addCard(dog, QStringLiteral("1/26"));
    choose(org, dog, QStringLiteral("1/26"));
    {
        TfUchCard dialog(context(), nullptr);
        dialog.PrepareEdit();
        dialog.show();
        dialog.ui()->grSklad->setColumnWidth(1, 155);
        dialog.reject();
        EXPECT_FALSE(dialog.isVisible());
    }
    QStringList lines;
    settings->readSectionValues(QStringLiteral("Grids\\TfUchCard.grSklad"), lines);
    EXPECT_FALSE(lines.isEmpty());
    {
        TfUchCard dialog(context(), nullptr);
        dialog.PrepareEdit();
        dialog.show();
        EXPECT_EQ(dialog.ui()->grSklad->columnWidth(1), 155);
        dialog.reject();
    }
    settings->writeBool(QStringLiteral("Settings"), QStringLiteral("EnvirRestSave"), false);
    TfUchCard dialog(context(), nullptr);
    dialog.PrepareEdit();
    dialog.show();
    EXPECT_NE(dialog.ui()->grSklad->columnWidth(1), 155);
}

// A new card that is not among the listed cards once saved (here: put into the archive) ends
// the editor instead of going on with another card.
TEST_F(CardEditor, SavedCardOutsideTheListClosesTheEditor) {
    addCard(dog, QStringLiteral("1/26"));
    choose(org, dog, QStringLiteral("1/26"));
    exec(QStringLiteral("INSERT INTO ZZUCTYPE (ID, NAME) VALUES (31, 'Код')"));
    TfUchCard dialog(context(), nullptr);
    dialog.PrepareAdd();
    dialog.show();
    dialog.ui()->cbARCHIVED->click();
    dialog.codeTable()->reopen();
    dialog.ui()->lcUchCardCodes->setCurrentIndex(0);
    dialog.siAddCodeClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM UCHCARD_CODES")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM UCHCARD WHERE ARCHIVED = 1")), 1);
    EXPECT_EQ(dm->qUchCard->state(), DatasetState::Browse);
}

} // namespace
} // namespace orv::card::test
