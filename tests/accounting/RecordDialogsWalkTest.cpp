// Every record dialog walked editor by editor, as a clerk would type into it: a text box takes no
// more characters than its column holds, a number box no letters, and a message about a bad or
// missing value names the field by the label the clerk sees next to the box. And every one
// driven by the keyboard alone: Tab and Shift+Tab reach every box and button, a memo lets the
// keyboard go on and presses OK by Ctrl+Enter, Escape closes the dialog.
#include "AccountingFixture.h"

#include "accounting/DmRecordLists.h"
#include "accounting/RecordCommands.h"
#include "accounting/RecordDialog.h"
#include "accounting/card/CardDialogs.h"
#include "accounting/card/TfUCSklad.h"
#include "accounting/declarations/DeclarationCommands.h"
#include "accounting/declarations/TfBlankTypes.h"
#include "accounting/invoices/InvoiceDialogs.h"
#include "accounting/payments/PaymentDialogs.h"
#include "accounting/storage/StorageDialogs.h"
#include "accounting/storage/TfUsl.h"
#include "app/KeyboardHabits.h"
#include "app/dm/TDM.h"
#include "platform/data/Dataset.h"
#include "platform/data/FieldBinder.h"
#include "platform/data/NullableDateEdit.h"
#include "support/KeyboardWalk.h"
#include "support/dm/ManualTimer.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <climits>
#include <ostream>

namespace orv::accounting::test {
namespace {

using orv::data::Field;
using orv::data::FieldType;
using orv::data::NullableDateEdit;

// Stores one row for each table the dialogs read, all in one transaction committed at the end.
// Keys 1, 10 and K10-1 are the ones SetUp locates to set the current organisation, contract and
// card.
void seed(orv::fb::Attachment& db) {
    orv::fb::TransactionGuard tx(db);
    const char* statements[] = {
        "INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (1, 'Альфа ЗАО', '6900000000')",
        "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE, DOG_DATE) VALUES (10, 1, 'D10', '02', "
        "'2025-12-01')",
        "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE, ARCHIVED) VALUES ('K10-1', 10, '2026-03-01', "
        "0)",
        "INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES ('10001010/100326/0000001', 'K10-1', "
        "'2026-03-10')",
        "INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA) VALUES ('1', '2026-03-01', 1000)",
        "INSERT INTO ZP (ZP_NUMBER, ZP_DATE, SUMMA) VALUES ('1', '2026-03-01', 1000)",
        "INSERT INTO COMISS_CATALOG (ID, PARENT, TEXT, ED_IZM, TARIF, ID_VAL) VALUES (1, 0, 'Оформление', "
        "'шт', 10, '810')",
        "INSERT INTO STOR_ORGANIZ (ID_STOR_ORGANIZ, NAME_STOR_ORGANIZ) VALUES (1, 'Склад СВХ')",
        "INSERT INTO POSSIB_USL (ID_POSSIB_USL, NAME_POSSIB_USL) VALUES (1, 'Хранение')",
    };
    // All statements share tx; if one throws, commit is never reached.
    for (const char* s : statements)
        db.exec(tx, QString::fromUtf8(s));
    tx.commit();
}

// The label a clerk reads as the box's name, found by where things stand on the screen: the
// nearest label to the left on the box's line, else the nearest label just above it.
QString labelNextTo(const QWidget* editor) {
    // Both rectangles are mapped to the top-level window, so labels in different nested layouts
    // are compared in one coordinate system.
    const QWidget* window = editor->window();
    const QRect box(editor->mapTo(window, QPoint(0, 0)), editor->size());
    const QLabel* left = nullptr;
    const QLabel* above = nullptr;
    // Starting at INT_MAX lets the first candidate in each direction win.
    int leftGap = INT_MAX, aboveGap = INT_MAX;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        // Hidden or blank labels are never taken as a box's name.
        if (!label->isVisible() || label->text().trimmed().isEmpty()) continue;
        const QRect r(label->mapTo(window, QPoint(0, 0)), label->size());
        const int middle = r.center().y();
        // A label counts as left of the box if its right edge is at or before the box's left edge
        // and its vertical centre lies within the box's height. The horizontal gap between them is
        // kept.
        if (r.right() <= box.left() && middle >= box.top() && middle <= box.bottom()) {
            if (box.left() - r.right() < leftGap) left = label, leftGap = box.left() - r.right();
        } else if (r.bottom() <= box.top() && r.left() < box.right() && r.right() > box.left() - 4) {
            if (box.top() - r.bottom() < aboveGap) above = label, aboveGap = box.top() - r.bottom();
        }
    }
    // A label to the left wins. One above is taken only within 30 pixels, so with a gap of 40 the
    // box has no label.
    const QLabel* label = left ? left : (aboveGap < 30 ? above : nullptr);
    if (!label) return {};
    // Mnemonic ampersands, surrounding spaces and trailing colons are removed, so "&Name:"
    // compares as "Name".
    QString t = label->text();
    t.remove(QLatin1Char('&'));
    t = t.trimmed();
    while (t.endsWith(QLatin1Char(':')))
        t.chop(1);
    return t.trimmed();
}

// The button's object name is matched case-insensitively, so bOk counts too. The result is null
// when the dialog has no such button.
QAbstractButton* okButton(QDialog& dialog) {
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->objectName().compare(QLatin1String("bOK"), Qt::CaseInsensitive) == 0) return b;
    return nullptr;
}

// Clears the box with select-all and Delete, then types, so the box and its handlers see
// keystrokes rather than a setText. With empty text the box is simply left empty.
void retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    typeText(edit, text);
}

// What one walk found wrong, one line per fault.
class Walk {
public:
    // Holds references only; the dialog and both recorders must outlive the walk.
    Walk(RecordDialog& dialog, ScriptedQuestions& answers, ErrorRecorder& errors)
        : d(dialog), answers(answers), errors(errors) {}

    // Each entry is prefixed with the box's object name by fault().
    QStringList faults;
    int checks = 0; // boxes checked

    // Walks every bound editor that is visible and enabled and writes a field that exists and is
    // not read-only. A box must be filled if the dialog lists it as required or its field is
    // required.
    void run() {
        ok = okButton(d);
        // Without a usable OK nothing can be checked, so the walk records this one fault and
        // stops.
        if (!ok || !ok->isEnabled()) {
            faults << QStringLiteral("no OK button to press");
            return;
        }
        orv::data::FieldBinder* binder = d.binder();
        const QList<QWidget*> required = d.requiredEditors();
        for (QWidget* w : binder->widgets()) {
            if (!w->isVisible() || !w->isEnabled()) continue;
            // findField may find no field for a widget's binding; such widgets are skipped.
            const Field* f = d.dataset()->findField(binder->fieldFor(w));
            if (!f || f->readOnly()) continue;
            const bool mustFill = required.contains(w) || f->required();
            // retype() accepts the date box as a QLineEdit, so this test must come before the
            // QLineEdit branch, or date boxes would be walked as plain text.
            if (auto* date = qobject_cast<NullableDateEdit*>(w)) {
                if (date->isReadOnly()) continue;
                walkDate(date, *f, mustFill);
            } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                if (edit->isReadOnly()) continue;
                if (isNumericType(f->type()))
                    walkNumber(edit, *f, mustFill);
                else
                    walkText(edit, *f, mustFill);
            } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
                // Types three characters more than the column holds; for a column of 250 it types
                // 253 and faults if more than 250 stay.
                if (!memo->isReadOnly() && f->type() == FieldType::Text && f->size() > 0) {
                    memo->setFocus();
                    memo->selectAll();
                    QTest::keyClick(memo, Qt::Key_Delete);
                    typeText(memo, QString(f->size() + 3, QChar(0x0416)));
                    ++checks;
                    if (memo->toPlainText().size() > f->size())
                        fault(w, QStringLiteral("takes %1 characters, its column holds %2")
                                     .arg(memo->toPlainText().size())
                                     .arg(f->size()));
                    memo->clear();
                }
            } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && mustFill && combo->count() > 0) {
                combo->setCurrentIndex(-1);
                d.dataset()->fieldByName(f->name()).clear();
                expectMessage(w, *f, QString());
                combo->setCurrentIndex(0);
                emit combo->activated(0);
            }
        }
    }

private:
    // A date without separators must be refused on leaving, and a day the month lacks must be
    // refused at OK. A valid date is put back last, so later checks of other boxes are not stopped
    // by this one.
    void walkDate(NullableDateEdit* date, const Field& f, bool mustFill) {
        retype(date, QStringLiteral("31022026"));
        expectOnLeaving(date, QStringLiteral("31022026"));
        retype(date, QStringLiteral("31.02.2026"));
        expectMessage(date, f, QStringLiteral("31.02.2026"));
        if (mustFill) {
            retype(date, QString());
            expectMessage(date, f, QString());
        }
        retype(date, QStringLiteral("01.02.2026"));
    }

    // Letters must be dropped as typed ("12аб" has to leave "12"), and a lone minus must be
    // refused both on leaving and at OK. "1" is put back at the end.
    void walkNumber(QLineEdit* edit, const Field& f, bool mustFill) {
        retype(edit, QStringLiteral("12аб"));
        if (edit->text() != QLatin1String("12"))
            fault(edit, QStringLiteral("a number box took \"%1\"").arg(edit->text()));
        retype(edit, QStringLiteral("-"));
        expectOnLeaving(edit, QStringLiteral("-"));
        expectMessage(edit, f, QStringLiteral("-"));
        if (mustFill) {
            retype(edit, QString());
            expectMessage(edit, f, QString());
        }
        retype(edit, QStringLiteral("1"));
    }

    void walkText(QLineEdit* edit, const Field& f, bool mustFill) {
        // Digits go into every box (some take digits only).
        const QChar letter = edit->validator() ? QLatin1Char('7') : QChar(0x0416);
        if (f.size() > 0) {
            retype(edit, QString(f.size() + 3, letter));
            ++checks;
            if (edit->text().size() > f.size())
                fault(edit, QStringLiteral("takes %1 characters, its column holds %2")
                                .arg(edit->text().size())
                                .arg(f.size()));
        }
        if (mustFill) {
            retype(edit, QString());
            expectMessage(edit, f, QString());
        }
        // Puts back a value the box accepts. For a validated box it is the first digits of a
        // ten-digit number cut to the column size, so a 9-character column gets "770123456"; for a
        // column of unknown size all ten digits are used.
        retype(edit, edit->validator() ? QStringLiteral("7701234567").left(f.size() > 0 ? f.size() : 10)
                                       : QStringLiteral("Т1"));
    }

    // OK with a bad or missing value in `editor`: the dialog stays open and its message names
    // the field by the label beside the box, not by the column or a title of a list.
    void expectMessage(QWidget* editor, const Field& f, const QString& typed) {
        // Counts what both the error recorder and the scripted answers received from this one
        // click, and treats the last message as the one to check against the label.
        ++checks;
        const qsizetype errorsBefore = errors.messages.size(), messagesBefore = answers.messages.size();
        QTest::mouseClick(ok, Qt::LeftButton);
        const QStringList told = errors.messages.mid(errorsBefore) + answers.messages.mid(messagesBefore);
        // A closed dialog means the bad value was saved; the other checks would then have nothing
        // to look at.
        if (!d.isVisible()) {
            faults << QStringLiteral("%1: OK with \"%2\" saved the record").arg(editor->objectName(), typed);
            return;
        }
        if (told.isEmpty()) {
            fault(editor, QStringLiteral("OK with \"%1\" said nothing").arg(typed));
            return;
        }
        // One press, one message (leaving the box for the button says nothing of its own).
        if (told.size() > 1)
            fault(editor, QStringLiteral("OK gave %1 messages: %2")
                              .arg(told.size())
                              .arg(told.join(QStringLiteral(" | "))));
        const QString label = labelNextTo(editor);
        const QString message = told.last();
        if (label.isEmpty()) {
            fault(editor, QStringLiteral("no label beside the box; message: %1").arg(message));
            return;
        }
        if (!message.contains(label))
            fault(editor, QStringLiteral("message does not name «%1»: %2").arg(label, message));
        // A message must not use the column name or the field's display label in place of the
        // label, unless the label itself contains that text.
        for (const QString& other : {f.name(), f.displayLabel()})
            if (!label.contains(other) && message.contains(other))
                fault(editor, QStringLiteral("message names the field «%1»: %2").arg(other, message));
        if (d.focusWidget() != editor)
            fault(editor,
                  QStringLiteral("the focus is on %1, not on the box the message names")
                      .arg(d.focusWidget() ? d.focusWidget()->objectName() : QStringLiteral("nothing")));
    }

    // Tab away from a bad value: the message comes at once, and the focus is back on the box it
    // names (not on the box Tab went on to), as after the same message at OK.
    void expectOnLeaving(QWidget* editor, const QString& typed) {
        // processEvents lets queued focus-out handling run before the messages are counted. The
        // screenshot is named after the class without its namespace, followed by "-left-" and the
        // box.
        ++checks;
        const qsizetype before = errors.messages.size() + answers.messages.size();
        QTest::keyClick(editor, Qt::Key_Tab);
        QApplication::processEvents();
        if (errors.messages.size() + answers.messages.size() == before)
            fault(editor, QStringLiteral("leaving \"%1\" by Tab said nothing").arg(typed));
        orv::test::keyboardShot(
            &d, QString::fromLatin1(d.metaObject()->className()).section(QStringLiteral("::"), -1) +
                    QStringLiteral("-left-") + editor->objectName());
        if (d.focusWidget() != editor)
            fault(editor, QStringLiteral("after the message on leaving \"%1\" the focus is on %2")
                              .arg(typed, d.focusWidget() ? d.focusWidget()->objectName()
                                                          : QStringLiteral("nothing")));
    }

    void fault(const QWidget* editor, const QString& what) {
        faults << editor->objectName() + QStringLiteral(": ") + what;
    }

    RecordDialog& d;
    ScriptedQuestions& answers;
    ErrorRecorder& errors;
    // Set by run(); the message checks press it.
    QAbstractButton* ok = nullptr;
};

// Builds the whole data module on a seeded database, not the smaller base fixture, because every
// dialog's lookups have to be open.
class RecordDialogsWalk : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Points the program's configuration directory at the temporary directory, so settings
        // files are written there.
        qputenv("ORV_CONFIG_DIR", QFile::encodeName(dir.path()));
        settings = std::make_unique<orv::SettingsIni>(dir.filePath(QStringLiteral("ORV.ini")));
        // Stops the startup rate query from running while the data module is created.
        settings->writeBool(QStringLiteral("Settings"), QStringLiteral("USDKursQueryOnStartup"), false);
        // The invoice takes its non-cash percent from the settings instead of asking.
        settings->writeBool(QStringLiteral("Settings"), QStringLiteral("Beznal"), false);
        seed(db.attachment());
        // Hooks that leave out data-source binding, treat a missing rate as nothing to act on and
        // drop traces. Manual timers mean the list cascades run only when triggered by hand.
        orv::dm::TDM::Context hooks;
        hooks.bindDataSources = [](orv::dm::TDM&) {};
        hooks.rateMissingForToday = [] {};
        hooks.trace = [](const QString&) {};
        hooks.timers = orv::test::manualTimers;
        dm = std::make_unique<orv::dm::TDM>(db.attachment(), *settings, std::move(hooks));
        orv::test::RecordingProgress progress;
        dm->DMCreate(progress);
        // Each module registers its dialogs on commands. Without registration a list's add and
        // edit only show a message, as the RecordCommands tests show. The contexts are kept as
        // members for the fixture's lifetime.
        context = RecordContextOf(*dm, *settings, answers);
        commands = std::make_unique<RecordCommands>(context, nullptr);
        storage = std::make_unique<StorageContext>(StorageContextOf(*dm, *settings, answers));
        registerStorageDialogs(*commands, *storage);
        card = std::make_unique<orv::card::CardContext>(orv::card::CardContextOf(*dm, *settings, answers));
        orv::card::registerCardDialogs(*commands, *card);
        registerPaymentDialogs(*commands, *dm, *settings, answers, nullptr);
        declarations = std::make_unique<DeclarationContext>(DeclarationContextOf(*dm, *settings, answers));
        registerDeclarationDialogs(*commands, *declarations);
        invoices::registerInvoiceDialogs(*commands, *dm, *settings, answers);

        // Locates the seeded organisation, contract and card in turn, firing each cascade timer by
        // hand so the lists below each one are read for its current row.
        dm->qOrganiz->locate(QStringLiteral("ID_ORGANIZ"), 1);
        dm->cascade().QTimerOrgTimer();
        dm->qDogovor->locate(QStringLiteral("ID_DOG"), 10);
        dm->cascade().QTimerDogTimer();
        dm->qUchCard->locate(QStringLiteral("ID_UCHCARD"), QStringLiteral("K10-1"));
        dm->cascade().QTimerUchTimer();
    }

    // Releases commands before the data module whose lists its context refers to.
    void TearDown() override {
        commands.reset();
        dm.reset();
    }

    orv::test::TestDatabase db;
    QTemporaryDir dir;
    std::unique_ptr<orv::SettingsIni> settings;
    ScriptedQuestions answers;
    std::unique_ptr<ErrorRecorder> errors = std::make_unique<ErrorRecorder>();
    std::unique_ptr<orv::dm::TDM> dm;
    RecordContext context;
    std::unique_ptr<RecordCommands> commands;
    std::unique_ptr<StorageContext> storage;
    std::unique_ptr<orv::card::CardContext> card;
    std::unique_ptr<DeclarationContext> declarations;
};

// How a dialog is opened for adding: through the main window's command of its list, or, for a
// dialog another dialog opens, on its own.
struct DialogCase {
    const char* name;
    std::function<void(RecordDialogsWalk&)> open;
    // Looked up by object name in the opened dialog; null means no click is needed.
    const char* clickFirst = nullptr; // a button the clerk clicks before OK can be pressed
};
void PrintTo(const DialogCase& c, std::ostream* os) {
    *os << c.name;
}

class EveryRecordDialog : public RecordDialogsWalk, public ::testing::WithParamInterface<DialogCase> {};

// The handler runs while the dialog is modal, during the case's open function.
TEST_P(EveryRecordDialog, TakesWhatItsColumnsHoldAndNamesFieldsByTheirLabels) {
    QStringList faults;
    bool walked = false;
    int checks = 0;
    onNextModal<RecordDialog>([&](RecordDialog& dialog) {
        // Active, so that a box the keyboard leaves hears of it.
        QApplication::setActiveWindow(&dialog);
        if (!QTest::qWaitForWindowActive(&dialog)) ADD_FAILURE() << "the dialog is not active";
        if (const char* first = GetParam().clickFirst) {
            auto* button = dialog.findChild<QAbstractButton*>(QString::fromLatin1(first));
            if (button)
                QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
            else
                ADD_FAILURE() << "no button " << first;
        }
        // Pictures of the new records as the clerk first sees them, for looking at them (run
        // under a display of the size to check, e.g. xvfb-run -a -s "-screen 0 1280x1024x24").
        if (const QString folder = qEnvironmentVariable("ORV_DIALOG_SHOTS"); !folder.isEmpty())
            dialog.grab().save(
                QDir(folder).filePath(QString::fromLatin1(GetParam().name) + QStringLiteral(".png")));
        // The walk's results are copied out before the dialog is closed, for checking once open
        // returns.
        Walk walk(dialog, answers, *errors);
        walk.run();
        checks = walk.checks;
        faults = walk.faults;
        walked = true;
        // Agrees to the question a changed row raises on cancel. done(Rejected) closes the dialog
        // if it is still open anyway.
        answers.confirmAnswer = true;
        dialog.reject();
        if (dialog.isVisible()) dialog.done(QDialog::Rejected);
    });
    // Returns only after the handler has closed the dialog; walked shows that the handler actually
    // ran.
    GetParam().open(*this);
    ASSERT_TRUE(walked);
    // Every dialog has boxes to check.
    EXPECT_GT(checks, 0);
    // Records the number of checks as a property of this test in the runner's report.
    RecordProperty("checks", checks);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// The clerk without a mouse: Tab round the dialog and back, every memo left by Tab (no tab
// character in it) and pressing OK by Ctrl+Enter (OK speaks or saves), Escape to close.
TEST_P(EveryRecordDialog, IsDrivenByTheKeyboardAlone) {
    // Installs the application-wide keyboard behaviour the memo checks below depend on.
    orv::app::installKeyboardHabits(qApp);
    QStringList faults;
    bool walked = false;
    bool closed = false;
    onNextModal<RecordDialog>([&](RecordDialog& dialog) {
        QApplication::setActiveWindow(&dialog);
        if (!QTest::qWaitForWindowActive(&dialog)) faults << QStringLiteral("the dialog is not active");
        if (const char* first = GetParam().clickFirst) {
            // The choice the walk needs, made by its key: Space on the focused radio button.
            auto* button = dialog.findChild<QAbstractButton*>(QString::fromLatin1(first));
            // Focuses the button with the Tab reason and presses Space, so the choice is made
            // without the mouse.
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key_Space);
        }
        faults << orv::test::keyboardWalk(&dialog);
        // For each editable memo: Tab must leave it without inserting a tab character, Shift+Tab
        // must leave it, and Ctrl+Return must press OK, seen as a closed dialog or a new message.
        // The loop stops once OK has closed the dialog.
        for (QPlainTextEdit* memo : dialog.findChildren<QPlainTextEdit*>()) {
            if (!memo->isVisible() || memo->isReadOnly() || !memo->isEnabled()) continue;
            memo->setFocus(Qt::TabFocusReason);
            QTest::keyClick(memo, Qt::Key_Tab);
            if (memo->hasFocus() || memo->toPlainText().contains(QLatin1Char('\t')))
                faults << memo->objectName() + QStringLiteral(": Tab stays in the memo");
            memo->setFocus(Qt::TabFocusReason);
            QTest::keyClick(memo, Qt::Key_Backtab);
            if (memo->hasFocus())
                faults << memo->objectName() + QStringLiteral(": Shift+Tab stays in the memo");
            memo->setFocus(Qt::TabFocusReason);
            const qsizetype before = errors->messages.size() + answers.messages.size();
            QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
            if (dialog.isVisible() && errors->messages.size() + answers.messages.size() == before)
                faults << memo->objectName() + QStringLiteral(": Ctrl+Enter did not press OK");
            if (!dialog.isVisible()) break;
        }
        walked = true;
        answers.confirmAnswer = true;
        if (dialog.isVisible()) {
            // Escape goes to the focused widget, or to the dialog when nothing has focus, as a
            // clerk's key press would. closed records whether it worked before any forced close.
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &dialog;
            QTest::keyClick(focus, Qt::Key_Escape);
            closed = !dialog.isVisible();
            if (dialog.isVisible()) dialog.done(QDialog::Rejected);
        } else {
            closed = true;
        }
    });
    GetParam().open(*this);
    ASSERT_TRUE(walked);
    EXPECT_TRUE(closed) << "Escape left the dialog open";
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// Opens the list's add dialog through its command; the result is not checked here, since the walk
// handler checks the dialog.
DialogCase listCase(const char* name, RecordList list) {
    return {name, [list](RecordDialogsWalk& t) { t.commands->add(list); }};
}

// PayRub needs rbClient chosen before OK can be pressed. UCSklad, Usl and BlankTypes are
// constructed and opened directly with PrepareAdd and exec; UCSklad gets its goods list and the
// card list.
INSTANTIATE_TEST_SUITE_P(
    Table, EveryRecordDialog,
    ::testing::Values(
        listCase("Organiz", RecordList::Organiz), listCase("Dogovor", RecordList::Dogovor),
        listCase("UchCard", RecordList::UchCard), listCase("TovUchCard", RecordList::TovUchCard),
        listCase("DocUchCard", RecordList::DocUchCard), listCase("GTD", RecordList::GTD),
        DialogCase{"PayRub", [](RecordDialogsWalk& t) { t.commands->add(RecordList::PayRub); }, "rbClient"},
        listCase("PayVal", RecordList::PayVal), listCase("GTDTov", RecordList::GTDTov),
        listCase("Comiss", RecordList::Comiss), listCase("StorOrg", RecordList::StorOrg),
        listCase("PP", RecordList::PP), listCase("ZP", RecordList::ZP),
        listCase("VirtBillDebit", RecordList::VirtBillDebit),
        listCase("VirtBillCredit", RecordList::VirtBillCredit),
        DialogCase{"UCSklad",
                   [](RecordDialogsWalk& t) {
                       orv::card::TfUCSklad d(t.context, t.dm->qTovSklad, t.dm->qUchCard, nullptr);
                       d.PrepareAdd();
                       d.exec();
                   }},
        DialogCase{"Usl",
                   [](RecordDialogsWalk& t) {
                       TfUsl d(t.context, nullptr);
                       d.PrepareAdd();
                       d.exec();
                   }},
        DialogCase{"BlankTypes",
                   [](RecordDialogsWalk& t) {
                       TfBlankTypes d(*t.declarations, nullptr);
                       d.PrepareAdd();
                       d.exec();
                   }}),
    [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace orv::accounting::test
