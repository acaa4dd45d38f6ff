/*
 * Drives the broker information window and its helpers against a test database: loading
 * represented persons from contracts, saving, opening and exporting through the window, checks on
 * typed input, and the question asked on closing. File dialogs and the save-changes question are
 * answered by ScriptedQuestions, and exceptions reported through the application's handler are
 * collected by ErrorRecorder instead of being shown, so each test can check both what was written
 * and what the user was told.
 */
#include "accounting/licence/TfLicense.h"
#include "accounting/licence/LicenceListEditor.h"
#include "accounting/licence/LicencePrint.h"
#include "accounting/licence/RepresentedPersons.h"
#include "accounting/licence/TfLicPrint.h"
#include "app/AppException.h"
#include "platform/report/ReportPreview.h"
#include "support/db/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace orv::accounting::licence;

namespace {

// Scripted file choices and answers; every question is counted.
struct ScriptedQuestions : LicenceWindowQuestions {
    // Returned by every save dialog; an empty string acts as a cancelled dialog, as the closing
    // cases use.
    QString saveName;
    QString openName;
    Answer answer = Answer::No;
    int asked = 0;
    // Each dialog's filter is appended in call order, so a test sees which dialogs were opened and
    // in what sequence.
    QStringList filters;
    QString saveFileName(QWidget*, const QString& filter, const QString&) override {
        filters << filter;
        return saveName;
    }
    QString openFileName(QWidget*, const QString& filter) override {
        filters << filter;
        return openName;
    }
    Answer askSaveChanges(QWidget*) override {
        ++asked;
        return answer;
    }
};

struct ErrorRecorder {
    ErrorRecorder() {
        // Installs a handler that keeps the raw message of every reported exception and remembers
        // the previous handler, which the destructor puts back.
        previous = orv::app::setApplicationExceptionHandler(
            [this](const orv::app::ErrorSender&, std::exception_ptr e) {
                messages << orv::app::rawMessage(e);
            });
    }
    ~ErrorRecorder() { orv::app::setApplicationExceptionHandler(previous); }
    QStringList messages;
    orv::app::ExceptionHandler previous;
};

class LicenceDbTest : public ::testing::Test {
protected:
    // Adds two organisations with one contract each; the second contract has no dates, to show how
    // missing dates are written.
    void SetUp() override {
        auto& a = db.attachment();
        a.exec("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (501, 'ООО \"Альфа\"', "
               "'7701000001')");
        a.exec(
            "INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (502, 'ЗАО \"Бета\"', '7701000002')");
        a.exec("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, DOG_DATE, SROK) VALUES "
               "(601, 501, '15/24', '2024-01-15', '2024-12-31')");
        a.exec("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, DOG_DATE, SROK) VALUES (602, 502, '16/24', "
               "NULL, NULL)");
    }
    // Counts every contract in the database, not only the two added here, so the tests compare
    // with this instead of with 2.
    int contractCount() { return db.attachment().scalar("SELECT COUNT(*) FROM DOGOVOR").toInt(); }

    orv::test::TestDatabase db;
    QTemporaryDir dir;
    ScriptedQuestions questions;
    // Declared last, so it is built after the database and destroyed before it; errors raised
    // anywhere in a test body land here.
    ErrorRecorder errors;
};

QLineEdit* lineEdit(TfLicense& w, const char* field) {
    return qobject_cast<QLineEdit*>(w.editor(field));
}

} // namespace

// Loading appends one row per contract after the rows already in the list; a contract's period
// reads "C <from> по <to>" with dd.MM.yyyy dates, and missing dates leave blanks, giving "C  по ".
TEST_F(LicenceDbTest, RepresentedPersonsAreAppendedPerContract) {
    LicenceRecord r;
    r.appendRow("PREDLICS", {{"NAMEFIRM", "kept"}});
    const int n = LoadRepresentedPersons(db.attachment(), r);
    EXPECT_EQ(n, contractCount());
    const QList<LicenceRow>& rows = r.list("PREDLICS");
    ASSERT_EQ(rows.size(), 1 + n);
    EXPECT_EQ(rows.at(0).value("NAMEFIRM").toString(), QStringLiteral("kept"));
    bool alpha = false, beta = false;
    for (const LicenceRow& row : rows) {
        if (row.value("NDOG").toString() == QStringLiteral("15/24")) {
            alpha = true;
            EXPECT_EQ(row.value("INNFIRM").toString(), QStringLiteral("7701000001"));
            EXPECT_EQ(row.value("NAMEFIRM").toString(), QString::fromUtf8("ООО \"Альфа\""));
            EXPECT_EQ(row.value("DATEDOG").toString(), QString::fromUtf8("C 15.01.2024 по 31.12.2024"));
        }
        if (row.value("NDOG").toString() == QStringLiteral("16/24")) {
            beta = true;
            EXPECT_EQ(row.value("DATEDOG").toString(), QString::fromUtf8("C  по "));
        }
    }
    EXPECT_TRUE(alpha && beta);
}

// The load button appends each time, so two clicks list every contract twice.
TEST_F(LicenceDbTest, LoadButtonTwiceListsEveryContractTwice) {
    TfLicense w(
        db.attachment(), [] { return true; }, nullptr, &questions);
    w.bLoadFromBKClick();
    w.bLoadFromBKClick();
    EXPECT_EQ(w.listEditor("PREDLICS")->grid()->rowCount(), 2 * contractCount());
    EXPECT_TRUE(errors.messages.isEmpty());
}

// The window saves to .cds, then bLoadClick exports to .tb through a second save dialog, and the
// recorded filters show the order of the two dialogs. A new window then opens the .cds and must
// show what was typed, with the amount reformatted from "2500,5" to "2500,50".
TEST_F(LicenceDbTest, SaveOpenAndExportThroughTheWindow) {
    const QString cds = dir.filePath("broker.cds");
    const QString tb = dir.filePath("broker.tb");
    {
        TfLicense w(
            db.attachment(), [] { return true; }, nullptr, &questions);
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Сведения о таможенном брокере"));
        lineEdit(w, "NAIMTB")->setText(QString::fromUtf8("Брокер"));
        lineEdit(w, "DATEZ")->setText("04.05.2023");
        lineEdit(w, "SUMMA")->setText("2500,5");
        qobject_cast<QComboBox*>(w.editor("KODB"))->setCurrentText(QString::fromUtf8("ГБ"));
        qobject_cast<QPlainTextEdit*>(w.editor("DOP"))->setPlainText("a\nb");
        LicenceListEditor* filials = w.listEditor("FILIALS");
        filials->appendRow();
        filials->grid()->item(0, 0)->setText("Addr");

        questions.saveName = cds;
        EXPECT_TRUE(w.bSaveClick());
        questions.saveName = tb;
        w.bLoadClick();
        EXPECT_EQ(questions.filters, (QStringList{QString::fromUtf8("Внутренний формат (*.cds)"),
                                                  QString::fromUtf8("Формат для таможни (*.tb)")}));
        EXPECT_TRUE(QFile::exists(tb));
        EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join('\n').toStdString();
    }
    // The first window was destroyed at the closing brace, so this one starts from the file alone.
    TfLicense w(
        db.attachment(), [] { return true; }, nullptr, &questions);
    EXPECT_TRUE(lineEdit(w, "NAIMTB")->text().isEmpty()); // a new window starts empty
    questions.openName = cds;
    w.bOpenClick();
    EXPECT_EQ(lineEdit(w, "NAIMTB")->text(), QString::fromUtf8("Брокер"));
    EXPECT_EQ(lineEdit(w, "DATEZ")->text(), QStringLiteral("04.05.2023"));
    EXPECT_EQ(lineEdit(w, "SUMMA")->text(), QStringLiteral("2500,50"));
    const LicenceRecord r = w.record();
    EXPECT_EQ(r.text("KODB"), QString::fromUtf8("ГБ"));
    EXPECT_EQ(r.text("DOP"), QStringLiteral("a\nb"));
    ASSERT_EQ(r.list("FILIALS").size(), 1);
    EXPECT_EQ(r.list("FILIALS").at(0).value("URADR").toString(), QStringLiteral("Addr"));

    // The print preview shows the record.
    TfLicPrint print(r, &w);
    ASSERT_GE(print.pages().size(), 1u);
    EXPECT_EQ(print.preview()->pageCount(), int(print.pages().size()));
    QStringList bold;
    bool branchAddress = false;
    for (const auto& page : print.pages())
        for (const auto& item : page.items) {
            if (item.font.bold) bold << item.text;
            if (item.text == QStringLiteral("Addr")) branchAddress = true;
        }
    EXPECT_TRUE(bold.contains(QString::fromUtf8("Специалисты по таможенному оформлению:")));
    EXPECT_TRUE(bold.contains(QString::fromUtf8("Таможенный брокер")));
    EXPECT_TRUE(branchAddress);
}

// A date that does not exist stops the save: one error naming the field's caption and no file.
// With queries on and "Yes" answered, a save into a missing folder makes close() return false and
// adds a second error.
TEST_F(LicenceDbTest, MistypedValueAndWriteErrorsKeepTheWindow) {
    TfLicense w(
        db.attachment(), [] { return false; }, nullptr, &questions);
    w.show();
    lineEdit(w, "DATELIC")->setText("31.02.2024");
    questions.saveName = dir.filePath("x.cds");
    EXPECT_FALSE(w.bSaveClick());
    ASSERT_EQ(errors.messages.size(), 1);
    EXPECT_TRUE(errors.messages.at(0).contains(QString::fromUtf8("Дата выдачи")));
    EXPECT_FALSE(QFile::exists(questions.saveName));

    // "Yes" with a save that fails keeps the window open with its changes.
    lineEdit(w, "DATELIC")->clear();
    questions.saveName = dir.filePath("no/such/folder/x.cds");
    questions.answer = LicenceWindowQuestions::Answer::Yes;
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(errors.messages.size(), 2);
}

// Dates are typed as in every date box of the program; ИНН, ОКПО and account numbers take
// digits only, in the fields and in the lists' cells.
TEST_F(LicenceDbTest, TypedDatesAndDigitsOnlyFields) {
    TfLicense w(
        db.attachment(), [] { return true; }, nullptr, &questions);
    w.show();
    // keyClicks goes to the focused widget, so the window has to be active first.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const struct {
        const char* field;
        const char* typed;
        const char* kept;
    } typing[] = {
        {"DATEZ", "040523", "04.05.2023"},
        {"DATELIC", "4.5.23", "04.05.2023"},
        {"INN", "77a01b", "7701"},
        {"INNSTRAH", "12-34", "1234"},
        {"OKPOGB", "O5", "5"},
        {"NAIMTB", "Alfa 7", "Alfa 7"},
    };
    for (const auto& t : typing) {
        QLineEdit* edit = lineEdit(w, t.field);
        ASSERT_NE(edit, nullptr) << t.field;
        // Switches to the tab that holds the edit so that it can take focus.
        auto* pages = w.findChild<QTabWidget*>(QStringLiteral("pcMain"));
        ASSERT_NE(pages, nullptr);
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(edit)) pages->setCurrentIndex(i);
        edit->setFocus();
        QTest::keyClicks(edit, QString::fromUtf8(t.typed));
        // The text is read after focus has left, so anything done on leaving the edit is part of
        // what is compared.
        edit->clearFocus();
        EXPECT_EQ(edit->text(), QString::fromUtf8(t.kept)) << t.field;
    }
    const LicenceRecord r = w.record();
    EXPECT_EQ(r.date("DATEZ"), QDate(2023, 5, 4));
    EXPECT_EQ(r.date("DATELIC"), QDate(2023, 5, 4));
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join('\n').toStdString();

    LicenceListEditor* accounts = w.listEditor("SCHETS");
    accounts->appendRow();
    QTableWidget* grid = accounts->grid();
    const int schet = 1; // "Номер счета"
    // The delegate's editor for row 0, column 1 is made directly, the same editor a cell edit
    // would get; it is deleted at the end so it does not stay on the viewport.
    QWidget* cell = grid->itemDelegate()->createEditor(grid->viewport(), QStyleOptionViewItem(),
                                                       grid->model()->index(0, schet));
    auto* cellEdit = qobject_cast<QLineEdit*>(cell);
    ASSERT_NE(cellEdit, nullptr);
    QTest::keyClicks(cellEdit, QStringLiteral("4070x2"));
    EXPECT_EQ(cellEdit->text(), QStringLiteral("40702"));
    delete cell;
}

TEST_F(LicenceDbTest, ClosingAsksUnlessQueriesAreOff) {
    struct Case {
        bool queriesOff;
        LicenceWindowQuestions::Answer answer;
        bool saveChosen;
        int asked;
        bool closed;
        bool saved;
    };
    using A = LicenceWindowQuestions::Answer;
    // With queries off the window closes without asking and nothing is saved; otherwise Cancel
    // keeps it open, No closes without saving, and Yes saves unless the save dialog returns no
    // name.
    const Case cases[] = {
        {true, A::Cancel, true, 0, true, false}, // discarded without asking
        {false, A::Cancel, true, 1, false, false},
        {false, A::No, true, 1, true, false},
        {false, A::Yes, true, 1, true, true},
        {false, A::Yes, false, 1, false, false}, // the save dialog cancelled: the window stays
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i);
        ScriptedQuestions q;
        q.answer = c.answer;
        // A separate file per case, so one case's save cannot make the next look saved.
        const QString file = dir.filePath(QStringLiteral("close%1.cds").arg(i++));
        q.saveName = c.saveChosen ? file : QString();
        TfLicense w(
            db.attachment(), [&] { return c.queriesOff; }, nullptr, &q);
        w.show();
        w.bExitClick();
        EXPECT_EQ(q.asked, c.asked);
        EXPECT_EQ(!w.isVisible(), c.closed);
        EXPECT_EQ(QFile::exists(file), c.saved);
    }
}

// Column 0 holds FIO and column 2 DATEC; a dd.MM.yyyy cell becomes a QDate, while an ISO date
// makes rows() throw std::invalid_argument, and deleting the current row leaves the list empty.
TEST_F(LicenceDbTest, ListEditorParsesDatesAndPicks) {
    LicenceListEditor editor(LicenceField("SPECS"));
    editor.appendRow();
    editor.grid()->item(0, 0)->setText("Sidorov");
    editor.grid()->item(0, 2)->setText("01.02.2020");
    QList<LicenceRow> rows = editor.rows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).value("DATEC").toDate(), QDate(2020, 2, 1));
    editor.grid()->item(0, 2)->setText("2020-02-01");
    EXPECT_THROW(editor.rows(), std::invalid_argument);
    editor.grid()->setCurrentCell(0, 0);
    editor.deleteCurrentRow();
    EXPECT_TRUE(editor.rows().isEmpty());
}
