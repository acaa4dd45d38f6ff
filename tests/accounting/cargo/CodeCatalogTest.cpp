// The code catalogue editor: groups and codes added, renamed, deleted and moved, keys from the
// sequences, names stored as typed, the warning for a code in use, the input window.
#include "CargoFixture.h"

#include "accounting/cargo/TfCodesEdit.h"
#include "ui_TfCodesEdit.h"

#include <QLineEdit>
#include <QListWidget>

namespace orv::accounting::test {
namespace {

QStringList itemsOf(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QString currentOf(const QListWidget* list) {
    return list->currentItem() ? list->currentItem()->text() : QString();
}

class CodesEditDb : public CargoDb {
protected:
    // The editor with the answers of the input window given in advance (empty: cancelled).
    std::unique_ptr<TfCodesEdit> editor(QStringList replies = {}) {
        auto e = std::make_unique<TfCodesEdit>(att(), &answers, nullptr);
        e->setTextAsker([this, replies](const QString& prompt, const QString& initial) mutable {
            prompts << prompt + QStringLiteral("|") + initial;
            return replies.isEmpty() ? QString() : replies.takeFirst();
        });
        return e;
    }
    static void select(QListWidget* list, const QString& name) {
        const auto found = list->findItems(name, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << name.toStdString();
        list->setCurrentItem(found.first());
    }
    QStringList prompts;
};

TEST_F(CodesEditDb, FirstGroupOfAnEmptyCatalogueTakesKeyOneAndIsSelected) {
    auto e = editor({QStringLiteral("Опасные грузы")});
    e->N1Click();
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID FROM ZZUCTYPETREE WHERE NAME = 'Опасные грузы'")).toInt(), 1);
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Задайте название группы кодов|")});
    EXPECT_EQ(currentOf(e->ui()->ListBoxGroups), QStringLiteral("Опасные грузы"));
}

// Keys come from the sequences the tables' triggers keep past any key written directly, so a
// new key never repeats one in use, whoever wrote it.
TEST_F(CodesEditDb, NewKeysNeverRepeatKeysInUse) {
    exec(QStringLiteral("INSERT INTO ZZUCTYPETREE (ID, NAME) VALUES (7, 'Старая')"));
    exec(QStringLiteral("INSERT INTO ZZUCTYPE (ID, NAME, IDTREE) VALUES (9, 'Старый', 0)"));
    auto e = editor({QStringLiteral("Новая"), QStringLiteral("Новый")});
    e->N1Click();
    e->N7Click();
    EXPECT_GT(scalar(QStringLiteral("SELECT ID FROM ZZUCTYPETREE WHERE NAME = 'Новая'")).toInt(), 7);
    EXPECT_GT(scalar(QStringLiteral("SELECT ID FROM ZZUCTYPE WHERE NAME = 'Новый'")).toInt(), 9);
}

// A name holding quotes is stored exactly as typed.
TEST_F(CodesEditDb, NamesWithQuotesAreStoredAsTyped) {
    const QString group = QStringLiteral("Груз О'Брайена");
    const QString code = QStringLiteral("Код 'А' \"Б\"");
    auto e = editor({group, code, code + QStringLiteral("!")});
    e->N1Click();
    e->N4Click();
    EXPECT_EQ(codeNamesOf(e->selectedGroup()), QStringList{code});
    EXPECT_EQ(currentOf(e->ui()->ListBoxGroupCodes), code);
    e->N6Click();
    EXPECT_EQ(prompts.last(), QStringLiteral("Задайте новое имя кода|") + code);
    EXPECT_EQ(codeNamesOf(e->selectedGroup()), QStringList{code + QStringLiteral("!")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME FROM ZZUCTYPETREE")).toString(), group);
}

TEST_F(CodesEditDb, RenamedGroupIsSelectedByItsNewName) {
    addGroup(QStringLiteral("Альфа"));
    addGroup(QStringLiteral("Бета"));
    auto e = editor({QStringLiteral("Гамма")});
    select(e->ui()->ListBoxGroups, QStringLiteral("Бета"));
    e->N3Click();
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Задайте новое имя группы|Бета")});
    EXPECT_EQ(itemsOf(e->ui()->ListBoxGroups),
              (QStringList{QStringLiteral("Альфа"), QStringLiteral("Гамма")}));
    EXPECT_EQ(currentOf(e->ui()->ListBoxGroups), QStringLiteral("Гамма"));
}

TEST_F(CodesEditDb, CancelledQuestionChangesNothing) {
    const int g = addGroup(QStringLiteral("Альфа"));
    addCode(QStringLiteral("А1"), g);
    auto e = editor();
    e->N1Click();
    e->N3Click();
    e->N4Click();
    e->N7Click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZZUCTYPETREE")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZZUCTYPE")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME FROM ZZUCTYPETREE")).toString(), QStringLiteral("Альфа"));
}

TEST_F(CodesEditDb, OpeningShowsFirstGroupWithItsCodesAndTheFreeCodes) {
    const int a = addGroup(QStringLiteral("Альфа"));
    const int b = addGroup(QStringLiteral("Бета"));
    addCode(QStringLiteral("А1"), a);
    addCode(QStringLiteral("Б1"), b);
    addCode(QStringLiteral("Свободный"), 0);
    auto e = editor();
    EXPECT_EQ(currentOf(e->ui()->ListBoxGroups), QStringLiteral("Альфа"));
    EXPECT_EQ(itemsOf(e->ui()->ListBoxGroupCodes), QStringList{QStringLiteral("А1")});
    EXPECT_EQ(itemsOf(e->ui()->ListBoxFreeCodes), QStringList{QStringLiteral("Свободный")});
    select(e->ui()->ListBoxGroups, QStringLiteral("Бета"));
    EXPECT_EQ(itemsOf(e->ui()->ListBoxGroupCodes), QStringList{QStringLiteral("Б1")});
}

// A double click moves a code into the chosen group or frees it; the list it left selects the
// item before it (the first when it was the first).
TEST_F(CodesEditDb, DoubleClickMovesCodesBetweenGroupAndFreeList) {
    const int g = addGroup(QStringLiteral("Альфа"));
    for (const char* n : {"К1", "К2", "К3"})
        addCode(QString::fromUtf8(n), 0);
    auto e = editor();
    select(e->ui()->ListBoxFreeCodes, QStringLiteral("К2"));
    e->ListBoxFreeCodesDblClick();
    EXPECT_EQ(codeNamesOf(g), QStringList{QStringLiteral("К2")});
    EXPECT_EQ(itemsOf(e->ui()->ListBoxGroupCodes), QStringList{QStringLiteral("К2")});
    EXPECT_EQ(itemsOf(e->ui()->ListBoxFreeCodes), (QStringList{QStringLiteral("К1"), QStringLiteral("К3")}));
    EXPECT_EQ(currentOf(e->ui()->ListBoxFreeCodes), QStringLiteral("К1"));

    select(e->ui()->ListBoxFreeCodes, QStringLiteral("К1"));
    e->ListBoxFreeCodesDblClick();
    EXPECT_EQ(currentOf(e->ui()->ListBoxFreeCodes), QStringLiteral("К3"));

    select(e->ui()->ListBoxGroupCodes, QStringLiteral("К2"));
    e->ListBoxGroupCodesDblClick();
    EXPECT_EQ(codeNamesOf(g), QStringList{QStringLiteral("К1")});
    EXPECT_EQ(currentOf(e->ui()->ListBoxGroupCodes), QStringLiteral("К1"));
    EXPECT_EQ(codeNamesOf(0), (QStringList{QStringLiteral("К2"), QStringLiteral("К3")}));
}

// Deleting a group frees its codes before the group row goes; the group before it is chosen.
TEST_F(CodesEditDb, DeletingGroupFreesItsCodes) {
    addGroup(QStringLiteral("Альфа"));
    const int b = addGroup(QStringLiteral("Бета"));
    const int k1 = addCode(QStringLiteral("Б1"), b);
    addCode(QStringLiteral("Б2"), b);
    giveCode(
        [&] {
            addCard(QStringLiteral("УК-1"), QDate(2024, 3, 1));
            return QStringLiteral("УК-1");
        }(),
        k1, QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
    auto e = editor();
    select(e->ui()->ListBoxGroups, QStringLiteral("Бета"));
    e->N2Click();
    EXPECT_EQ(answers.confirmCount, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZZUCTYPETREE WHERE ID = :B"), {{"B", b}}), 0);
    EXPECT_EQ(codeNamesOf(0), (QStringList{QStringLiteral("Б1"), QStringLiteral("Б2")}));
    EXPECT_EQ(itemsOf(e->ui()->ListBoxFreeCodes), (QStringList{QStringLiteral("Б1"), QStringLiteral("Б2")}));
    EXPECT_EQ(currentOf(e->ui()->ListBoxGroups), QStringLiteral("Альфа"));
    // The card keeps its code.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM UCHCARD_CODES WHERE ID_CODE = :K"), {{"K", k1}}), 1);
}

// A code given to a card is not deleted and the warning says why; an unused one goes and the
// item before it is selected.
TEST_F(CodesEditDb, CodeGivenToCardCannotBeDeleted) {
    const int used = addCode(QStringLiteral("Занятый"), 0);
    addCode(QStringLiteral("Лишний"), 0);
    addCard(QStringLiteral("УК-1"), QDate(2024, 3, 1));
    giveCode(QStringLiteral("УК-1"), used, QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    auto e = editor();
    select(e->ui()->ListBoxFreeCodes, QStringLiteral("Занятый"));
    e->N8Click();
    EXPECT_EQ(answers.messages,
              QStringList{QStringLiteral("     Нельзя удалить код\r\nприсвоенный хотя бы одной УК")});
    EXPECT_EQ(codeNamesOf(0), (QStringList{QStringLiteral("Занятый"), QStringLiteral("Лишний")}));
    EXPECT_TRUE(errors->messages.isEmpty());

    select(e->ui()->ListBoxFreeCodes, QStringLiteral("Лишний"));
    e->N8Click();
    EXPECT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(codeNamesOf(0), QStringList{QStringLiteral("Занятый")});
    EXPECT_EQ(currentOf(e->ui()->ListBoxFreeCodes), QStringLiteral("Занятый"));
}

// With no group at all, the commands that need one do nothing and nothing fails.
TEST_F(CodesEditDb, WithoutGroupsCommandsNeedingOneDoNothing) {
    addCode(QStringLiteral("К1"), 0);
    auto e = editor({QStringLiteral("Новый")});
    EXPECT_EQ(e->selectedGroup(), -1);
    select(e->ui()->ListBoxFreeCodes, QStringLiteral("К1"));
    e->ListBoxFreeCodesDblClick();
    e->N4Click();
    e->N2Click();
    e->N3Click();
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(codeNamesOf(0), QStringList{QStringLiteral("К1")});
    EXPECT_TRUE(errors->messages.isEmpty());
}

// The input window: Enter gives the text typed, Esc the empty text.
TEST(AskText, EnterGivesTextEscapeGivesNothing) {
    for (const bool enter : {true, false}) {
        QTimer::singleShot(0, [enter] {
            QWidget* form = QApplication::activeModalWidget();
            ASSERT_TRUE(form);
            EXPECT_EQ(form->objectName(), QStringLiteral("getSimpleTextForm"));
            EXPECT_EQ(form->windowTitle(), QStringLiteral("Задайте имя кода"));
            auto* edit = form->findChild<QLineEdit*>(QStringLiteral("getSimpleTextEdit"));
            ASSERT_TRUE(edit);
            EXPECT_EQ(edit->text(), QStringLiteral("Было"));
            edit->selectAll();
            typeText(edit, QStringLiteral("Стало"));
            QTest::keyClick(edit, enter ? Qt::Key_Return : Qt::Key_Escape);
        });
        const QString got = TfCodesEdit::AskText(QStringLiteral("Задайте имя кода"), QStringLiteral("Было"));
        EXPECT_EQ(got, enter ? QStringLiteral("Стало") : QString());
    }
}

} // namespace
} // namespace orv::accounting::test
