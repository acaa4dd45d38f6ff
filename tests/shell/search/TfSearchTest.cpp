// The results window: its panels, the stored period, the declarant filters, the layout and
// the declarant chooser.

#include "SearchFixture.h"

#include "ui_TfSearch.h"
#include "ui_TfSearchCards.h"
#include "ui_TfSearchDecl.h"
#include "ui_TfmDeclChos.h"

#include "app/AppMessages.h"
#include "app/print/TfPrint.h"
#include "platform/data/NullableDateEdit.h"
#include "platform/data/Query.h"
#include "platform/settings/SettingsIni.h"
#include "shell/search/SearchPeriod.h"
#include "shell/search/TfmDeclChos.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

using namespace orv::search;
using namespace orv::search::test;
using orv::dmtest::kG1;
using orv::dmtest::kG2;
using orv::dmtest::kG3;

namespace {

class SearchWindow : public SearchDb {
protected:
    // "УК без ГТД" with the window kept open for `check`.
    void withCardsWithoutGTD(const std::function<void(TfSearch&)>& check) {
        dialogs.onShow = check;
        const int shown = dialogs.shown;
        commands->mnUchCardFindWithoutGTDClick();
        ASSERT_EQ(dialogs.shown, shown + 1);
    }
    void withAllGTD(const QString& from, const QString& to, const std::function<void(TfSearch&)>& check) {
        dialogs.begDate = from;
        dialogs.endDate = to;
        dialogs.onShow = check;
        commands->mnGTDFindAllClick();
    }
    static QStringList sortedKeys(const TfSearch& w, const QString& field) {
        QStringList k = column(*w.dataset(), field);
        k.sort();
        return k;
    }
};

TEST_F(SearchWindow, CardsWithoutDeclarationsByReleaseAndPeriod) {
    withCardsWithoutGTD([&](TfSearch& w) {
        Ui::TfSearchCards* ui = w.cardsUi();
        ASSERT_NE(ui, nullptr);
        EXPECT_FALSE(w.cardsPanel()->isHidden());
        EXPECT_EQ(w.declUi(), nullptr);
        EXPECT_TRUE(ui->sbAll->isChecked());
        EXPECT_FALSE(ui->dtStart->isEnabled());
        // On the very first use the period is empty, shown empty.
        EXPECT_TRUE(ui->dtStart->text().isEmpty());
        EXPECT_TRUE(ui->dtEnd->text().isEmpty());
        EXPECT_EQ(sortedKeys(w, "ID_UCHCARD"), (QStringList{"K11-1", "K20-2"}));

        QTest::mouseClick(ui->sbNotOut, Qt::LeftButton);
        EXPECT_EQ(sortedKeys(w, "ID_UCHCARD"), QStringList{"K20-2"});
        EXPECT_EQ(titles(w), (QStringList{"№ УК", "Организация", "Дата выпуска", "Дата УК"}));

        // The date filter on: the pickers open; the period still empty bounds nothing.
        ui->sbDateFilter->setChecked(true);
        EXPECT_TRUE(ui->dtStart->isEnabled());
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        EXPECT_EQ(sortedKeys(w, "ID_UCHCARD"), QStringList{"K20-2"});
        ui->dtStart->setDate(QDate(2024, 1, 1));
        ui->dtEnd->setDate(QDate(2024, 1, 31));
        EXPECT_TRUE(w.dataset()->isEmpty()); // K11-1 is of January but released
        QTest::mouseClick(ui->sbAll, Qt::LeftButton);
        EXPECT_EQ(sortedKeys(w, "ID_UCHCARD"), QStringList{"K11-1"});
        ui->dtEnd->setDate(QDate(2024, 2, 1));
        EXPECT_EQ(sortedKeys(w, "ID_UCHCARD"), (QStringList{"K11-1", "K20-2"}));
        QTest::mouseClick(ui->sbNotOut, Qt::LeftButton);
        EXPECT_EQ(sortedKeys(w, "ID_UCHCARD"), QStringList{"K20-2"});

        // The date filter off: the pickers close, the period no longer counts.
        ui->sbDateFilter->setChecked(false);
        EXPECT_FALSE(ui->dtEnd->isEnabled());
        EXPECT_EQ(sortedKeys(w, "ID_UCHCARD"), QStringList{"K20-2"});
        w.reject();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();

    // The next window shows the dates last set.
    const SearchPeriod stored = SearchPeriod::read(*f->settings);
    EXPECT_EQ(stored.start, QDate(2024, 1, 1));
    EXPECT_EQ(stored.end, QDate(2024, 2, 1));
    withCardsWithoutGTD([&](TfSearch& w) {
        EXPECT_EQ(w.cardsUi()->dtStart->date(), QDate(2024, 1, 1));
        EXPECT_EQ(w.cardsUi()->dtEnd->date(), QDate(2024, 2, 1));
    });
}

// The declaration period is typed from the keyboard and taken when Tab leaves the field; an
// impossible date changes nothing and the clerk is told which field holds it.
TEST_F(SearchWindow, TheDeclarationPeriodIsTypedAndAnImpossibleDateIsRefused) {
    QStringList messages;
    const auto previous = orv::app::setPlainMessageSink([&](const QString& m) { messages << m; });
    withAllGTD("01.01.2024", "03.01.2024", [&](TfSearch& w) {
        Ui::TfSearchDecl* ui = w.declUi();
        ASSERT_NE(ui, nullptr);
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        const auto type = [](orv::data::NullableDateEdit* edit, const QString& text) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, text);
            QTest::keyClick(edit, Qt::Key_Tab);
            QCoreApplication::processEvents();
        };
        type(ui->DateEdit2, QStringLiteral("010124"));
        EXPECT_EQ(ui->DateEdit2->text(), "01.01.2024");
        EXPECT_EQ(column(*w.dataset(), "ID_GTD"), (QStringList{kG1, kG2}));
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

        type(ui->DateEdit2, QStringLiteral("30.02.2024"));
        EXPECT_EQ(messages, QStringList{QStringLiteral(
                                "\"30.02.2024\" не является допустимой датой. "
                                "Поле \"Фильтр по дате оформл. ГТД: по\": введите дату как ДД.ММ.ГГГГ")});
        EXPECT_EQ(column(*w.dataset(), "ID_GTD"), (QStringList{kG1, kG2}));
        EXPECT_EQ(QApplication::focusWidget(), ui->DateEdit2);
    });
    orv::app::setPlainMessageSink(previous);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

// "Показать все ГТД" with the period left empty: the dates are shown empty (not as 30.12.1899)
// and every declaration is listed; a start typed later bounds the list from that day on.
TEST_F(SearchWindow, AnEmptyPeriodIsShownEmptyAndBoundsNothing) {
    withAllGTD("", "", [&](TfSearch& w) {
        Ui::TfSearchDecl* ui = w.declUi();
        ASSERT_NE(ui, nullptr);
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        EXPECT_TRUE(ui->DateEdit1->text().isEmpty());
        EXPECT_TRUE(ui->DateEdit2->text().isEmpty());
        EXPECT_EQ(w.ui()->lCount->text(), "Количество: 4");
        EXPECT_EQ(w.NamesOfPeriod(), (QStringList{"О'БРАЙЕН", "ПЕТРОВ", "СИДОРОВ"}));
        ui->DateEdit1->setFocus();
        QTest::keyClicks(ui->DateEdit1, QStringLiteral("02.01.2024"));
        QTest::keyClick(ui->DateEdit1, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(column(*w.dataset(), "ID_GTD"), (QStringList{kG3, kG4}));
        EXPECT_EQ(w.ui()->lCount->text(), "Количество: 2");
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(SearchWindow, TheDeclarantFilterPanel) {
    withAllGTD("01.01.2024", "03.01.2024", [&](TfSearch& w) {
        Ui::TfSearchDecl* ui = w.declUi();
        ASSERT_NE(ui, nullptr);
        QLabel* count = w.ui()->lCount;
        EXPECT_FALSE(w.declPanel()->isHidden());
        EXPECT_EQ(w.cardsUi(), nullptr);
        EXPECT_EQ(ui->DateEdit1->date(), QDate(2024, 1, 1));
        EXPECT_EQ(ui->DateEdit2->date(), QDate(2024, 1, 3));
        EXPECT_EQ(count->text(), "Количество: 4");
        EXPECT_TRUE(count->font().bold());
        EXPECT_EQ(w.parts().order, "ORDER BY G.ID_GTD");

        // Names of the period: upper case, each once, in the names' order.
        EXPECT_EQ(w.NamesOfPeriod(), (QStringList{"О'БРАЙЕН", "ПЕТРОВ", "СИДОРОВ"}));

        // One declarant: the combo fills; a chosen name matches stored names in any case.
        ui->cbDecl->setChecked(true);
        EXPECT_FALSE(ui->cbFio->isHidden());
        EXPECT_EQ(ui->cbFio->count(), 3);
        ui->cbFio->setCurrentText("СИДОРОВ");
        w.RebuildResult();
        EXPECT_EQ(column(*w.dataset(), "ID_GTD"), (QStringList{kG1, kG3}));
        EXPECT_EQ(count->text(), "Количество: 2");
        // Labels and hidden columns survive the rebuild.
        EXPECT_EQ(titles(w),
                  (QStringList{"№ ГТД", "Дата", "Тип ГТД", "Наименование организации", "Декларант"}));
        // Typed in lower case it finds nothing.
        ui->cbFio->setCurrentText("сидоров");
        w.RebuildResult();
        EXPECT_TRUE(w.dataset()->isEmpty());
        // A quote in a name is a name like any other.
        ui->cbFio->setCurrentText("О'БРАЙЕН");
        w.RebuildResult();
        EXPECT_EQ(column(*w.dataset(), "ID_GTD"), QStringList{kG2});

        // A narrower period refills the names and lists its declarations.
        ui->DateEdit2->setDate(QDate(2024, 1, 1));
        EXPECT_EQ(ui->cbFio->count(), 2);
        EXPECT_EQ(ui->cbFio->currentText(), "");
        EXPECT_EQ(column(*w.dataset(), "ID_GTD"), (QStringList{kG1, kG2}));
        ui->cbDecl->setChecked(false);
        EXPECT_TRUE(ui->cbFio->isHidden());
        EXPECT_EQ(column(*w.dataset(), "ID_GTD"), (QStringList{kG1, kG2}));
        EXPECT_EQ(count->text(), "Количество: 2");
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_FALSE(dm->QQ->isActive());
}

TEST_F(SearchWindow, TheListOfDeclarants) {
    QList<QStringList> offered;
    std::optional<QStringList> answer;
    withAllGTD("01.01.2024", "03.01.2024", [&](TfSearch& w) {
        Ui::TfSearchDecl* ui = w.declUi();
        ASSERT_NE(ui, nullptr);
        w.chooseDeclarants = [&](const QStringList& available, const QStringList& chosen) {
            offered << available << chosen;
            return answer;
        };
        // Cancelled at once: the list stays empty and the result stays whole.
        ui->cbDeclList->setChecked(true);
        EXPECT_FALSE(ui->cbDecl->isEnabled());
        EXPECT_FALSE(ui->cbFio->isEnabled());
        EXPECT_FALSE(ui->bDeclList->isHidden());
        ASSERT_EQ(offered.size(), 2);
        EXPECT_EQ(offered[0], (QStringList{"О'БРАЙЕН", "ПЕТРОВ", "СИДОРОВ"}));
        EXPECT_TRUE(offered[1].isEmpty());
        EXPECT_EQ(w.dataset()->recordCount(), 4);

        // An empty list applied shows every declaration of the period, in the search's order.
        answer = QStringList();
        QTest::mouseClick(ui->bDeclList, Qt::LeftButton);
        EXPECT_EQ(column(*w.dataset(), "ID_GTD"), (QStringList{kG1, kG3, kG4, kG2}));

        // Two names: the available names no longer offer the chosen ones.
        answer = QStringList{"СИДОРОВ", "О'БРАЙЕН"};
        QTest::mouseClick(ui->bDeclList, Qt::LeftButton);
        EXPECT_EQ(column(*w.dataset(), "ID_GTD"), (QStringList{kG1, kG3, kG2}));
        EXPECT_EQ(w.chosenDeclarants(), (QStringList{"СИДОРОВ", "О'БРАЙЕН"}));
        answer = std::nullopt;
        offered.clear();
        QTest::mouseClick(ui->bDeclList, Qt::LeftButton);
        EXPECT_EQ(offered[0], QStringList{"ПЕТРОВ"});
        EXPECT_EQ(offered[1], (QStringList{"СИДОРОВ", "О'БРАЙЕН"}));
        EXPECT_EQ(w.dataset()->recordCount(), 3);

        // The list filter off: the single filter is back (unchecked): all rows.
        ui->cbDeclList->setChecked(false);
        EXPECT_TRUE(ui->cbDecl->isEnabled());
        EXPECT_TRUE(ui->bDeclList->isHidden());
        EXPECT_EQ(w.dataset()->recordCount(), 4);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

// Each list's window as the clerk meets it: its panel (if any) above the grid, the Tab order
// from the panel to the grid and the buttons, the first of them focused when the window opens.
TEST_F(SearchWindow, EachListShowsItsOwnPanelAboveTheGridAndFirstInTheTabOrder) {
    const QStringList cards{"sbAll", "sbNotOut", "sbDateFilter", "dtStart", "dtEnd"};
    // The declarant box and the list's button show once their filter is chosen.
    const QStringList decl{"DateEdit1", "DateEdit2", "cbDecl", "cbDeclList"};
    const QStringList below{"RxDBGrid1", "prnButton", "BitBtn1"};
    struct Case {
        const char* list;
        std::function<void()> run;
        QString panel;        // the panel shown, empty for none
        QStringList tabOrder; // the named widgets in the Tab order
        const char* firstFocus;
    };
    const Case cases[] = {
        {"cards without declarations", [&] { commands->mnUchCardFindWithoutGTDClick(); }, "GroupBox1",
         cards + below, "sbAll"},
        {"all declarations", [&] { commands->mnGTDFindAllClick(); }, "pFilter", decl + below, "DateEdit1"},
        {"not invoiced", [&] { commands->mnGTDFindGTDBFClick(); }, "", below, "RxDBGrid1"},
    };
    const QStringList named = cards + decl + below + QStringList{"cbFio", "bDeclList"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        bool shown = false;
        dialogs.begDate = "01.01.2024";
        dialogs.endDate = "03.01.2024";
        dialogs.onShow = [&](TfSearch& w) {
            shown = true;
            w.show();
            QApplication::setActiveWindow(&w);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
            QStringList order;
            for (QWidget* x = w.nextInFocusChain(); x != &w; x = x->nextInFocusChain())
                if (named.contains(x->objectName()) && x->isVisibleTo(&w)) order << x->objectName();
            EXPECT_EQ(order, c.tabOrder);
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), c.firstFocus);

            QWidget* grid = w.ui()->RxDBGrid1;
            for (const char* panel : {"GroupBox1", "pFilter"}) {
                auto* p = w.findChild<QWidget*>(panel);
                if (c.panel != panel) {
                    EXPECT_TRUE(!p || p->isHidden()) << panel;
                    continue;
                }
                ASSERT_NE(p, nullptr);
                EXPECT_TRUE(p->isVisible());
                EXPECT_LT(p->geometry().bottom(), grid->geometry().top());
                EXPECT_GT(p->height(), 0);
            }
            w.reject();
        };
        c.run();
        EXPECT_TRUE(shown);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

// The cards' period is kept by their window alone: another list's window reports the stored
// period and leaves it as it is.
TEST_F(SearchWindow, AWindowWithoutTheCardsPanelKeepsTheStoredPeriod) {
    SearchPeriod{QDate(2024, 3, 1), QDate(2024, 3, 31)}.write(*f->settings);
    dialogs.onShow = [&](TfSearch& w) {
        EXPECT_EQ(w.periodStart(), QDate(2024, 3, 1));
        EXPECT_EQ(w.periodEnd(), QDate(2024, 3, 31));
        w.show();
        w.reject();
    };
    commands->mnGTDFindGTDBFClick();
    const SearchPeriod stored = SearchPeriod::read(*f->settings);
    EXPECT_EQ(stored.start, QDate(2024, 3, 1));
    EXPECT_EQ(stored.end, QDate(2024, 3, 31));
}

TEST_F(SearchWindow, ShownModallyItRemembersItsLayoutAndExitCancels) {
    dialogs.onShow = [&](TfSearch& w) {
        QTimer::singleShot(0, [&w] {
            w.ui()->RxDBGrid1->setColumnWidth(0, 177);
            QTest::mouseClick(w.ui()->BitBtn1, Qt::LeftButton);
        });
        EXPECT_EQ(w.exec(), QDialog::Rejected);
        EXPECT_EQ(w.AppKey, "Ливорт");
        EXPECT_EQ(w.windowTitle(), "Результаты поиска");
    };
    commands->mnGTDFindGTDBFClick();
    orv::SettingsIni layout(QDir(configDir.path()).filePath("Ливорт.ini"));
    EXPECT_EQ(layout.readString("Окна\\fSearch\\RxDBGrid1", "0", {}), "ID_GTD:177");

    // The next window restores the column width.
    dialogs.onShow = [&](TfSearch& w) {
        QTimer::singleShot(0, [&w] { w.reject(); });
        w.exec();
        EXPECT_EQ(w.ui()->RxDBGrid1->columnWidth(0), 177);
    };
    commands->mnGTDFindGTDBFClick();
}

TEST_F(SearchWindow, ADoubleClickOnACellJumpsAndClosesWithOk) {
    dialogs.onShow = [&](TfSearch& w) {
        QTimer::singleShot(0, [&w] {
            QTableView* grid = w.ui()->RxDBGrid1;
            const QModelIndex cell = grid->model()->index(2, 0); // G2
            const QPoint at = grid->visualRect(cell).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        });
        EXPECT_EQ(w.exec(), QDialog::Accepted);
        EXPECT_EQ(w.ui()->RxDBGrid1->toolTip(), kG2); // the clicked cell's text is the hint
    };
    commands->mnGTDFindGTDBFClick();
    EXPECT_EQ(current(dm->qOrganiz, "ID_ORGANIZ"), "2");
    EXPECT_EQ(current(dm->qUchCard, "ID_UCHCARD"), "K20-1");
    EXPECT_EQ(current(dm->qGetGTD, "ID_GTD"), kG2);
}

TEST_F(SearchWindow, PrintingTakesTheGridWithControlsHeldBack) {
    int printed = 0;
    dialogs.onShow = [&](TfSearch& w) {
        w.printResults = [&](TfSearch& shown) {
            ++printed;
            EXPECT_EQ(&shown, &w);
        };
        QTest::mouseClick(w.ui()->prnButton, Qt::LeftButton);
    };
    commands->mnGTDFindGTDBFClick();
    EXPECT_EQ(printed, 1);
}

TEST_F(SearchWindow, ThePrintPreviewListsTheShownColumns) {
    dialogs.onShow = [&](TfSearch& w) {
        orv::data::Dataset* rows = w.dataset();
        bool previewed = false;
        QTimer::singleShot(0, [&] {
            auto* preview = qobject_cast<orv::print::TfPrint*>(QApplication::activeModalWidget());
            ASSERT_NE(preview, nullptr);
            previewed = true;
            EXPECT_TRUE(rows->controlsDisabled());
            EXPECT_EQ(preview->columnLayout().columns.size(), 5); // the hidden keys are not printed
            preview->reject();
        });
        QTest::mouseClick(w.ui()->prnButton, Qt::LeftButton);
        EXPECT_TRUE(previewed);
        EXPECT_FALSE(rows->controlsDisabled());
    };
    commands->mnGTDFindGTDBFClick();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST(DeclarantChooser, MovesNamesAcrossAndAppliesTheChosenList) {
    TfmDeclChos chooser;
    QStringList hints;
    chooser.inform = [&](const QString& t) { hints << t; };
    chooser.Available = {"ИВАНОВ", "ПЕТРОВ", "СИДОРОВ"};
    chooser.Chosen = {"ОРЛОВ"};
    chooser.show();
    Ui::TfmDeclChos* ui = chooser.ui();
    EXPECT_EQ(ui->lbAvailable->count(), 3);
    EXPECT_EQ(ui->lbChosen->count(), 1);

    // Nothing selected: a hint on either side.
    chooser.AddClick();
    chooser.RemoveClick();
    EXPECT_EQ(hints, (QStringList{"Для добавления выберите фамилию в списке слева.",
                                  "Для удаления выберите фамилию в списке справа."}));

    ui->lbAvailable->setCurrentRow(1);
    QTest::mouseClick(ui->bAdd, Qt::LeftButton);
    ui->lbChosen->setCurrentRow(0);
    QTest::mouseClick(ui->bRemove, Qt::LeftButton);
    // Closing without "Применить" keeps the caller's list.
    chooser.reject();
    EXPECT_EQ(chooser.Chosen, QStringList{"ОРЛОВ"});

    chooser.show();
    ui->lbAvailable->setCurrentRow(0);
    chooser.AddClick();
    QTest::mouseClick(ui->bApply, Qt::LeftButton);
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.Chosen, (QStringList{"ОРЛОВ", "ИВАНОВ"}));
}

} // namespace
