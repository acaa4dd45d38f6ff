// The load windows on the offscreen platform: the progress window's labels, the protocol's
// filter and colours, the message list.

#include "app/AppMessages.h"
#include "import/framework/LoadDialogs.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/TErrorListFrm.h"
#include "import/framework/TfLoadDlg.h"
#include "import/framework/TfProtocol.h"
#include "platform/data/MemoryDataset.h"
#include "platform/data/TableModel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace orv::load;

namespace {
// Finds a direct or nested child by object name; a missing one records a non-fatal failure naming
// it, and the helper then returns null.
template <typename W> W* child(QWidget& parent, const char* name) {
    W* w = parent.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}
} // namespace

TEST(TfLoadDlg, LabelsFollowTheCountsAndTheClock) {
    TfLoadDlg dlg;
    // The dialog reads time from this injected clock in milliseconds, so its elapsed and remaining
    // times are fixed numbers instead of depending on the machine.
    qint64 now = 5000;
    dlg.setClock([&now] { return now; });
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Загрузка..."));
    EXPECT_EQ(child<QLabel>(dlg, "lbLoaded")->text(), QStringLiteral("0"));
    EXPECT_EQ(child<QLabel>(dlg, "lbTimeRest")->text(), QStringLiteral("00:00"));
    dlg.SetCaption(QStringLiteral("Загрузка ГТД"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Загрузка ГТД"));

    dlg.Start(40);
    EXPECT_EQ(child<QLabel>(dlg, "lbOverall")->text(), QStringLiteral("40"));
    EXPECT_EQ(child<QProgressBar>(dlg, "pgb")->maximum(), 40);
    EXPECT_EQ(child<QLabel>(dlg, "lbTimeRest")->text(), QString()); // nothing done yet
    // Eight loaded and two errors advance the bar to 10 of 40. The second error comes a minute
    // after Start, so the time spent is 01:00 and the rest is 60 s × (40 − 10) / 10 = 180 s, shown
    // as 03:00.
    for (int i = 0; i < 8; ++i)
        dlg.StepLoaded();
    dlg.StepError();
    now += 60000;
    dlg.StepError();
    EXPECT_EQ(child<QLabel>(dlg, "lbLoaded")->text(), QStringLiteral("8"));
    EXPECT_EQ(child<QLabel>(dlg, "lbError")->text(), QStringLiteral("2"));
    EXPECT_EQ(child<QProgressBar>(dlg, "pgb")->value(), 10);
    EXPECT_EQ(child<QLabel>(dlg, "lbTimeSpent")->text(), QStringLiteral("01:00"));
    EXPECT_EQ(child<QLabel>(dlg, "lbTimeRest")->text(), QStringLiteral("03:00"));
    EXPECT_EQ(dlg.GetLoaded(), 8);
    EXPECT_EQ(dlg.GetTotal(), 40);

    // Total elapsed is 60 s + 3600.999 s = 3660.999 s; GetElapsed gives whole seconds, 3660.
    now += 3600 * 1000 + 999;
    EXPECT_EQ(dlg.GetElapsed(), 3660);
    dlg.Stop();
    // Past an hour the time gains an hours field with no leading zero: 1:01:00.
    EXPECT_EQ(child<QLabel>(dlg, "lbTimeSpent")->text(), QStringLiteral("1:01:00"));
    now += 100000; // stopped: the elapsed time stays
    EXPECT_EQ(dlg.GetElapsed(), 3660);
}

namespace {

// Nine errors, one per code, with goods numbers 0 to 8 equal to the row index. Codes 1 and 40 fall
// below 100, 150 and 200 below 900, 900 and 903 below 1000, two rows equal 1000, and 1001 lies
// past every bound.
std::unique_ptr<orv::data::MemoryDataset> sampleErrors() {
    auto t = makeLoadErrorTable();
    const int codes[] = {1, 40, 150, 200, 900, 903, 1000, 1000, 1001};
    int goods = 0;
    for (int c : codes) {
        AddLoadErrorRow(*t, c, QStringLiteral("10130010/010203/000000") + QString::number(goods),
                        LoadErrorText(c), goods);
        ++goods;
    }
    return t;
}

// Sends the activation event straight to the widget, so the window's activation handling runs
// without a window manager on the offscreen platform.
void activate(QWidget& w, bool on) {
    QEvent e(on ? QEvent::WindowActivate : QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&w, &e);
}

} // namespace

TEST(TfProtocol, FilterCountsWhileActive) {
    auto errors = sampleErrors();
    TfProtocol w;
    // copyRows fills the window's own dataset, RxD; the last check shows that filtering it leaves
    // the source table at nine rows.
    w.copyRows(*errors);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Протокол рассогласований"));
    EXPECT_EQ(w.filter(), TfProtocol::Filter::All);
    EXPECT_EQ(w.RxD().recordCount(), 9);
    activate(w, true);
    // The counts follow sampleErrors. Below 100 keeps codes 1 and 40, below 900 adds 150 and 200,
    // and below 1000 adds 900 and 903. Equal1000 keeps the two 1000 rows, and All keeps all nine.
    // The dataset and the grid model must report the same count.
    const struct {
        TfProtocol::Filter filter;
        int rows;
    } cases[] = {
        {TfProtocol::Filter::Below100, 2},  {TfProtocol::Filter::Below900, 4},
        {TfProtocol::Filter::Below1000, 6}, {TfProtocol::Filter::Equal1000, 2},
        {TfProtocol::Filter::All, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.filter));
        w.setFilter(c.filter);
        EXPECT_EQ(w.RxD().recordCount(), c.rows);
        EXPECT_EQ(w.model().rowCount(), c.rows);
    }
    // Off while the window is not active; on again at the next activation.
    w.setFilter(TfProtocol::Filter::Below100);
    activate(w, false);
    EXPECT_EQ(w.RxD().recordCount(), 9);
    activate(w, true);
    EXPECT_EQ(w.RxD().recordCount(), 2);
    // The source table is not touched.
    EXPECT_EQ(errors->recordCount(), 9);
}

TEST(TfProtocol, ColoursTitlesAndEmptyGoodsNumber) {
    auto errors = sampleErrors();
    TfProtocol w;
    w.copyRows(*errors);
    auto& m = w.model();
    const QStringList titles{QStringLiteral("Код ошибки"), QStringLiteral("Номер ГТД"),
                             QStringLiteral("№ товара"), QStringLiteral("Описание ошибки")};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(m.headerData(c, Qt::Horizontal).toString(), titles.at(c));
    // Foreground of the description column: codes 1 and 40 red, code 1000 dark green, and codes
    // 150, 900 and 1001 the grid's default.
    const struct {
        int row;
        QColor colour; // invalid: the grid's default
    } cases[] = {{0, Qt::red}, {1, Qt::red}, {2, QColor()}, {4, QColor()}, {6, Qt::darkGreen}, {8, QColor()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const QVariant fg = m.data(m.index(c.row, 3), Qt::ForegroundRole);
        if (c.colour.isValid()) {
            ASSERT_TRUE(fg.isValid());
            EXPECT_EQ(fg.value<QBrush>().color(), c.colour);
        } else {
            // A default colour may come back either as no value or as a brush with an invalid
            // colour; both pass.
            EXPECT_FALSE(fg.isValid() && fg.value<QBrush>().color().isValid());
        }
    }
    // Goods number 0 shows as empty text, while a non-zero number shows as its digits.
    EXPECT_EQ(m.data(m.index(0, 2)).toString(), QString()); // goods 0
    EXPECT_EQ(m.data(m.index(3, 2)).toString(), QStringLiteral("3"));
    EXPECT_EQ(child<QToolButton>(w, "prnButton")->toolTip(), QStringLiteral("Печать"));
    EXPECT_EQ(child<QPushButton>(w, "bClose")->text(), QStringLiteral("OK"));
}

// A description longer than its column is read whole: it wraps, and its row grows to hold it.
TEST(TfProtocol, LongDescriptionsWrapWithinTheirRow) {
    auto errors = makeLoadErrorTable();
    const QString number = QStringLiteral("10130010/150304/0000002");
    AddLoadErrorRow(*errors, 1000, number, LoadErrorText(1000), 0);
    const QString longText =
        QStringLiteral("Набор таблиц поврежден: таблица DobList.Db, запись 3, поле ND: нет "
                       "декларации с таким ключом. ")
            .repeated(2)
            .trimmed();
    AddLoadErrorRow(*errors, 1, number, longText, 0);
    TfProtocol w;
    w.copyRows(*errors);
    // The window is shown at a fixed size and events are processed, so the grid lays out and sizes
    // its rows before their heights are read.
    w.resize(860, 480);
    w.show();
    QCoreApplication::processEvents();
    auto* grid = child<QTableView>(w, "Gr");
    ASSERT_NE(grid, nullptr);
    EXPECT_GT(grid->rowHeight(1), 2 * grid->rowHeight(0)) << "the long description takes several lines";
    const QRect last = grid->visualRect(w.model().index(1, 3));
    EXPECT_LE(last.right(), grid->viewport()->width()) << "the description fits the window's width";
    EXPECT_EQ(w.model().data(w.model().index(1, 3)).toString(), longText);
}

TEST(TErrorListFrm, ShowsTheLinesAsTheyCame) {
    TErrorListFrm w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Процесс загрузки деклараций"));
    EXPECT_EQ(w.size(), QSize(591, 348));
    // Each string becomes its own line: the empty first and last strings give the leading and
    // trailing newlines, and the leading spaces of the indented line are kept.
    w.addLines({QString(), QStringLiteral("ГТД №1 не загружена:"), QStringLiteral("  отступ"), QString()});
    EXPECT_EQ(child<QPlainTextEdit>(w, "Memo1")->toPlainText(),
              QStringLiteral("\nГТД №1 не загружена:\n  отступ\n"));
    EXPECT_TRUE(child<QPlainTextEdit>(w, "Memo1")->isReadOnly());
    EXPECT_EQ(child<QPushButton>(w, "bOK")->text(), QStringLiteral("ОК"));
}

TEST(ShowLoadProtocol, OpensOnlyWhenTheTableHasRows) {
    // ShowLoadProtocol works on the table that CreateLoadErrorTable creates and FreeLoadErrorTable
    // frees.
    CreateLoadErrorTable();
    int opened = 0;
    // A zero-delay timer fires inside the modal loop of any window the next call opens and closes
    // it. With an empty table no window opens, so the timer fires in processEvents, finds no modal
    // widget and leaves the count at 0.
    QTimer::singleShot(0, [&] {
        if (auto* w = QApplication::activeModalWidget()) {
            ++opened;
            w->close();
        }
    });
    ShowLoadProtocol(); // empty: no window
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 0);

    // One raised error gives the table one row. The timer queued before ShowLoadProtocol reads the
    // protocol's title and row count while it is modal, then closes it so the call returns.
    RaiseLoadError(150, QStringLiteral("N"), 2);
    int rows = -1;
    QString title;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<TfProtocol*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        title = w->windowTitle();
        rows = w->findChild<QTableView*>(QStringLiteral("Gr"))->model()->rowCount();
        w->close();
    });
    ShowLoadProtocol();
    EXPECT_EQ(title, QStringLiteral("Протокол рассогласований"));
    EXPECT_EQ(rows, 1);
    FreeLoadErrorTable();
    // With the table freed, ShowLoadProtocol returns without throwing.
    EXPECT_NO_THROW(ShowLoadProtocol()); // no table: nothing
}

TEST(ShowErrorList, ShowsTheLinesModally) {
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<TErrorListFrm*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        shown = w->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText();
        // Clicking bOK closes the modal list, so ShowErrorList returns with the text already
        // captured.
        w->findChild<QPushButton*>(QStringLiteral("bOK"))->click();
    });
    ShowErrorList({QStringLiteral("Загружено 1 из 2 деклараций")});
    EXPECT_EQ(shown, QStringLiteral("Загружено 1 из 2 деклараций"));
}

// The loaders' replace question: Escape is "Нет", never a silent "Да"; the summary goes to the
// program's plain message.
TEST(LoadQuestionsDialogs, EscapeAnswersNoAndTheSummaryIsThePlainMessage) {
    QString caption;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        // Escape is sent as a key press to the box while it is modal; the answer must come back as
        // No.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
    });
    LoadQuestionsDialogs dialogs;
    EXPECT_EQ(dialogs.askReplace(QStringLiteral("Заменить?")), LoadQuestions::Answer::No);
    EXPECT_EQ(caption, QStringLiteral("Подтвердите"));

    QStringList shown;
    // The sink captures the text inform passes on instead of showing it, and is cleared with an
    // empty function right after the call.
    orv::app::setPlainMessageSink([&](const QString& text) { shown << text; });
    dialogs.inform(QStringLiteral("Загружено: 3"));
    orv::app::setPlainMessageSink({});
    EXPECT_EQ(shown, QStringList{QStringLiteral("Загружено: 3")});
}
