// The program's own windows of the finds: the input box, the warning and the period chooser.

#include "shell/search/SearchDialogs.h"
#include "app/TfDateChos.h"
#include "platform/data/NullableDateEdit.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

using namespace orv::search;

namespace {

// Runs `action` on the modal window the next step opens.
template <typename Window> void onNextModal(std::function<void(Window&)> action) {
    // A zero-delay timer runs once the modal window's own event loop is running, since the call
    // that opens it blocks until the window closes.
    QTimer::singleShot(0, [action] {
        auto* w = qobject_cast<Window*>(QApplication::activeModalWidget());
        // With no window of the expected class, the test fails and closes whatever modal is open
        // so the blocking call returns instead of hanging.
        if (!w) {
            ADD_FAILURE() << "no modal window of the expected class";
            if (QWidget* other = QApplication::activeModalWidget()) other->close();
            return;
        }
        action(*w);
    });
}

// The third argument of InputQuery is the text the box starts with; accepting returns the edited
// text.
TEST(WidgetSearchDialogs, InputBoxOffersTheLastTextAndCancelGivesNothing) {
    WidgetSearchDialogs dialogs(nullptr);
    onNextModal<QInputDialog>([](QInputDialog& box) {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Запрос по ИНН"));
        EXPECT_EQ(box.labelText(), QStringLiteral("Введите ИНН"));
        EXPECT_EQ(box.textValue(), QStringLiteral("770"));
        box.setTextValue(QStringLiteral("7701000001"));
        box.accept();
    });
    EXPECT_EQ(dialogs.InputQuery(QStringLiteral("Запрос по ИНН"), QStringLiteral("Введите ИНН"),
                                 QStringLiteral("770")),
              std::optional<QString>(QStringLiteral("7701000001")));

    // Rejecting the box gives an empty optional, not an empty string.
    onNextModal<QInputDialog>([](QInputDialog& box) { box.reject(); });
    EXPECT_FALSE(dialogs.InputQuery(QStringLiteral("Запрос по ИНН"), QStringLiteral("Введите ИНН"), QString())
                     .has_value());
}

TEST(WidgetSearchDialogs, WarningIsAWarningBoxWithOk) {
    WidgetSearchDialogs dialogs(nullptr);
    onNextModal<QMessageBox>([](QMessageBox& box) {
        EXPECT_EQ(box.text(), QStringLiteral("ИНН не найден!"));
        EXPECT_EQ(box.icon(), QMessageBox::Warning);
        EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
        box.accept();
    });
    dialogs.warning(QStringLiteral("ИНН не найден!"));
}

// The dates come back as dd.MM.yyyy text, and the same WidgetSearchDialogs object reopens the
// chooser with the dates it held before.
TEST(WidgetSearchDialogs, ThePeriodChooserKeepsItsDatesBetweenFinds) {
    WidgetSearchDialogs dialogs(nullptr);
    onNextModal<TfDateChos>([](TfDateChos& chooser) {
        chooser.BegDateEd()->setNullableDate(QDate(2024, 1, 1));
        chooser.EndDateEd()->setNullableDate(QDate(2024, 3, 31));
        chooser.reject(); // closed without "Создать отчет": the dates count all the same
    });
    QString b, e;
    // b and e are output parameters, filled even though the chooser was rejected.
    dialogs.choosePeriod(b, e);
    EXPECT_EQ(b, QStringLiteral("01.01.2024"));
    EXPECT_EQ(e, QStringLiteral("31.03.2024"));

    // Rejected without editing, so the dates can only come from the earlier find.
    onNextModal<TfDateChos>([](TfDateChos& chooser) { chooser.reject(); });
    dialogs.choosePeriod(b, e);
    EXPECT_EQ(b, QStringLiteral("01.01.2024"));
    EXPECT_EQ(e, QStringLiteral("31.03.2024"));
}

} // namespace
