// The Order 2636 window on the offscreen platform: what it shows, the warnings that stop a
// build, the build itself with its break, and the Word / Writer export's calls on the document
// layer (a recording layer here; the real one is tested with LibreOffice elsewhere).

#include "Order2636Fixture.h"

#include "reports/order2636/TfmRep_2636.h"
#include "ui_TfmRep_2636.h"

#include "app/KeyboardHabits.h"
#include "app/ScreenFit.h"
#include "platform/data/MemoryDataset.h"
#include "platform/paradox/ParadoxTable.h"
#include "platform/settings/SettingsIni.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

using namespace orv::order2636;
using namespace orv::order2636::test;

namespace {

// Stands in for the document layer: each call appends one line to the fixture's log, so a test can
// compare the whole call order at once. SetBookmark returns false for DateEnd only, and the export
// test still expects FillTable and the later calls after it, so a failed bookmark does not end the
// export.
class RecordingDocument : public Rep2636Document {
public:
    // The log is held by reference, so the fixture's list must outlive every document the factory
    // returns.
    explicit RecordingDocument(QStringList& log) : m_log(log) {}
    void NewDocument(const QString& path, bool hidden) override {
        // Only the file name is logged, so the temporary directory's path never enters the
        // expected log; the flag shows as 1 or 0, as in "NewDocument TamPredst.dot 1".
        m_log << QStringLiteral("NewDocument %1 %2").arg(QFileInfo(path).fileName()).arg(hidden);
    }
    bool AttachDocument() override {
        m_log << QStringLiteral("AttachDocument");
        return true;
    }
    bool SetBookmark(const QString& name, const QString& value) override {
        m_log << name + QLatin1Char('=') + value;
        return name != QLatin1String("DateEnd");
    }
    // Keeps the lines in the static m_lines, which the test reads after the document has been
    // released. It calls step once per line, always with 0; after three lines the export test
    // expects pbTamPredst at 3.
    void FillTable(int table, const QStringList& lines, const std::function<void(int)>& step) override {
        m_log << QStringLiteral("FillTable %1").arg(table);
        m_lines = lines;
        for (int i = 0; i < lines.size(); ++i)
            step(0);
    }
    void SetVisible(bool visible) override { m_log << QStringLiteral("SetVisible %1").arg(visible); }
    bool CanShow() override { return true; }
    void SaveAs(const QString& path) override { m_log << QStringLiteral("SaveAs ") + path; }
    void Release() override { m_log << QStringLiteral("Release"); }
    void Discard() override { m_log << QStringLiteral("Discard"); }
    void RequestStop() override { m_log << QStringLiteral("RequestStop"); }
    // A single copy is shared by every test, and each FillTable overwrites it.
    static QStringList m_lines;

private:
    QStringList& m_log;
};
QStringList RecordingDocument::m_lines;

// Each test gets a fresh temporary config and program folder, a settings file holding the broker's
// licence, a one-row customs table, and two January 2024 declarations under one contract. It then
// gets a shown window whose warnings and documents go to the lists below instead of message boxes
// and an office suite.
class Rep2636Window : public Order2636Db {
protected:
    void SetUp() override {
        // The variable is set before the window is built and cleared in TearDown only after the
        // window is gone, so no window reads the config folder of another test.
        qputenv("ORV_CONFIG_DIR", config.path().toLocal8Bit());
        settings = std::make_unique<orv::SettingsIni>(config.filePath(QStringLiteral("ORV.ini")));
        // ShowFillsTheBrokerAndHidesTheEmptyPages expects this value in eBrokerLicNum.
        settings->writeString(QStringLiteral("Settings"), QStringLiteral("License"),
                              QStringLiteral("0123/00"));
        QDir(program.path()).mkpath(QStringLiteral("NSI"));
        // NSI/Ktam.DB gives one CODE / NAMT row. It appears as "code=name" in Lists.CustomsNames
        // and as "code, name" in the built rows' CustName.
        orv::ParadoxTable::write(program.filePath(QStringLiteral("NSI/Ktam.DB")),
                                 {{QStringLiteral("CODE"), orv::ParadoxFieldType::Alpha, 8},
                                  {QStringLiteral("NAMT"), orv::ParadoxFieldType::Alpha, 50}},
                                 {{QStringLiteral("10702030"), S("Владивостокская таможня")}});

        // The two declarations carry three goods lines in all, two on the first and one on the
        // second, and the build tests expect exactly three rows.
        const int org = addOrganiz(S("ООО Альфа"));
        const int dog = addDogovor(org, S("Д-1"));
        addGtd(QStringLiteral("10702030/150124/0000001"), QDate(2024, 1, 15), dog);
        addGoods(QStringLiteral("10702030/150124/0000001"), 1, S("Станок"));
        addGoods(QStringLiteral("10702030/150124/0000001"), 2, S("Фреза"));
        addGtd(QStringLiteral("10702030/160124/0000002"), QDate(2024, 1, 16), dog);
        addGoods(QStringLiteral("10702030/160124/0000002"), 1, S("Бумага"));

        // The window looks for its TEMPLATE and DOTS folders under the program path given here, as
        // the template and Word tests show.
        window = std::make_unique<TfmRep_2636>(att(), *settings, program.path());
        window->AppKey = QStringLiteral("Ливорт");
        // Warnings are collected, not shown, so each test compares the full list of texts.
        window->setWarningSink([this](const QString& text) { warnings << text; });
        // The mode is logged before the document exists, so every export log starts with "Word" or
        // "Writer".
        window->setDocumentFactory([this](DocumentMode mode) {
            log << (mode == DocumentMode::Word ? QStringLiteral("Word") : QStringLiteral("Writer"));
            return std::make_unique<RecordingDocument>(log);
        });
        // The state checked in ShowFillsTheBrokerAndHidesTheEmptyPages is the state the window has
        // after show.
        window->show();
    }
    void TearDown() override {
        // The window goes first, while the config folder and the environment variable it was built
        // with still exist.
        window.reset();
        qunsetenv("ORV_CONFIG_DIR");
    }
    // The whole of January 2024, so both declarations, dated 15 and 16 January, fall inside the
    // period.
    void setPeriod() {
        f()->eBegDate->setNullableDate(QDate(2024, 1, 1));
        f()->eEndDate->setNullableDate(QDate(2024, 1, 31));
    }
    Ui::TfmRep_2636* f() { return window->form(); }

    QTemporaryDir config, program;
    std::unique_ptr<orv::SettingsIni> settings;
    std::unique_ptr<TfmRep_2636> window;
    QStringList warnings, log;
};

} // namespace

// At rest after show: the broker's fields are filled, only the first tab is visible, the template
// box and "Прервать" are hidden, only the GTD kind is ticked, and 17 columns show without
// CustCode.
TEST_F(Rep2636Window, ShowFillsTheBrokerAndHidesTheEmptyPages) {
    EXPECT_EQ(f()->mBrokerName->toPlainText(), S("Таможенный брокер"));
    EXPECT_EQ(f()->eBrokerLicNum->text(), QStringLiteral("0123/00"));
    EXPECT_TRUE(f()->pcReports->isTabVisible(0));
    EXPECT_FALSE(f()->pcReports->isTabVisible(1));
    EXPECT_FALSE(f()->pcReports->isTabVisible(2));
    EXPECT_EQ(window->Lists.CustomsNames, QStringList{S("10702030=Владивостокская таможня")});
    EXPECT_FALSE(f()->cbUseTemplate->isVisible()) << "no Excel template in TEMPLATE";
    EXPECT_FALSE(f()->bbBreak->isVisible());
    EXPECT_TRUE(f()->cbGTD->isChecked());
    EXPECT_FALSE(f()->cbTPO->isChecked());
    EXPECT_FALSE(f()->cbDKD->isChecked());
    EXPECT_EQ(window->visibleColumns().size(), 17);
    EXPECT_FALSE(window->visibleColumns().contains(QStringLiteral("CustCode")));
}

// On an 800×600 screen the window has its inputs and every button in sight, "Прервать" and the
// template box too; nothing scrolls but the grid.
TEST_F(Rep2636Window, FitsASmallScreenWithEveryInputAndButtonInSight) {
    orv::app::installKeyboardHabits(qApp);
    // A separate window, so that resizing it and forcing its hidden controls into view leaves the
    // fixture's window untouched.
    TfmRep_2636 w(att(), *settings, program.path());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    Ui::TfmRep_2636* ui = w.form();
    // As while an operation runs, with the template there.
    ui->bbBreak->show();
    ui->pbTamPredst->show();
    ui->cbUseTemplate->show();
    // The room of the smallest screen, inside the desktop's frame and title.
    const QSize room = orv::app::smallestScreenRoom();
    w.resize(room);
    QApplication::processEvents();
    // A screenFitArea scroll area would mean the window could not fit the room on its own.
    EXPECT_EQ(w.findChild<QScrollArea*>(QStringLiteral("screenFitArea")), nullptr);
    // The least size the window accepts is the larger of its hint and its set minimum, in each
    // dimension.
    const QSize least = w.minimumSizeHint().expandedTo(w.minimumSize());
    EXPECT_LE(least.width(), room.width());
    EXPECT_LE(least.height(), room.height());
    EXPECT_EQ(w.size(), room);
    const QList<QWidget*> shown = {ui->eBegDate,      ui->eEndDate,      ui->eNpp,          ui->mBrokerName,
                                   ui->eBrokerLicNum, ui->cbGTD,         ui->cbTPO,         ui->cbDKD,
                                   ui->bbRepPredst,   ui->bbUnloadExcel, ui->cbUseTemplate, ui->bbUnloadWord,
                                   ui->bbBreak,       ui->grTamPredst,   ui->pbTamPredst};
    for (QWidget* field : shown) {
        SCOPED_TRACE(field->objectName().toStdString());
        EXPECT_TRUE(field->isVisible());
        // The field's rectangle in the window's coordinates, so it can be tested against w.rect().
        const QRect at(field->mapTo(&w, QPoint(0, 0)), field->size());
        EXPECT_TRUE(w.rect().contains(at))
            << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
        // Whole, cut by no edge of what holds it.
        EXPECT_EQ(field->visibleRegion().boundingRect(), field->rect());
        // Wide enough for its text.
        if (auto* b = qobject_cast<QAbstractButton*>(field)) {
            // Checks the button's whole width against its text's advance, so a label cut short
            // fails here.
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()));
        }
    }
    // The grid keeps room for a few rows below its titles.
    EXPECT_GE(ui->grTamPredst->viewport()->height(),
              3 * ui->grTamPredst->verticalHeader()->defaultSectionSize());
}

// An empty .xlt file is enough. A second window is built after the file exists, because the
// fixture's window was created before it.
TEST_F(Rep2636Window, TemplateCheckBoxShownAndCheckedWhenTheTemplateExists) {
    QDir(program.path()).mkpath(QStringLiteral("TEMPLATE"));
    QFile file(program.filePath(QStringLiteral("TEMPLATE/2636_TAMPREDST_CUSTOM.xlt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    TfmRep_2636 other(att(), *settings, program.path());
    other.show();
    EXPECT_TRUE(other.form()->cbUseTemplate->isVisible());
    EXPECT_TRUE(other.form()->cbUseTemplate->isChecked());
}

// Each case must give exactly one warning and leave mdTamPredst inactive, which shows the build
// never started.
TEST_F(Rep2636Window, WarningsStopTheBuild) {
    struct Case {
        QDate beg, end;
        const char* npp;
        bool anyKind;
        const char* warning;
        // In the first case a valid end date is set and then overwritten by typing. The warning
        // still names the typed text, so the check reads the box's text and not only its last
        // accepted date.
        const char* typedEnd = nullptr; // typed over the end date, not taken yet
    } cases[] = {
        {QDate(2024, 1, 1), QDate(2024, 1, 31), "1", true,
         "\"31.02.2024\" не является допустимой датой. Поле \"Конечная дата\": введите дату как ДД.ММ.ГГГГ",
         "31.02.2024"},
        {{}, {}, "1", true, "Укажите дату начала и конца периода"},
        {{}, QDate(2024, 1, 31), "1", true, "Укажите дату начала периода"},
        {QDate(2024, 1, 1), {}, "1", true, "Укажите дату конца периода"},
        {QDate(2024, 1, 1), QDate(2024, 1, 31), "abc", true, "Номер для начала нумерации должен быть числом"},
        {QDate(2024, 1, 1), QDate(2024, 1, 31), "", true, "Номер для начала нумерации должен быть числом"},
        {QDate(2024, 1, 1), QDate(2024, 1, 31), "1", false,
         "Необходимо отметить типы док-ов, включаемые в отчет"},
    };
    // Every field is set again in each case, so no case depends on what the one before left
    // behind.
    for (const auto& c : cases) {
        warnings.clear();
        f()->eBegDate->setNullableDate(c.beg);
        f()->eEndDate->setNullableDate(c.end);
        if (c.typedEnd) {
            f()->eEndDate->selectAll();
            QTest::keyClicks(f()->eEndDate, QString::fromLatin1(c.typedEnd));
        }
        f()->eNpp->setText(QString::fromUtf8(c.npp));
        f()->cbGTD->setChecked(c.anyKind);
        // Calls the slot directly rather than clicking, so the button's enabled state does not
        // matter.
        window->bbRepPredstClick();
        EXPECT_EQ(warnings, QStringList{S(c.warning)});
        EXPECT_FALSE(window->mdTamPredst()->isActive()) << c.warning;
    }
}

TEST_F(Rep2636Window, BuildFillsTheGridAndGivesTheInputsBack) {
    setPeriod();
    // The numbering starts at 100, so three rows run 100, 101, 102; record 2 carries 102.
    f()->eNpp->setText(QStringLiteral("100"));
    window->bbRepPredstClick();
    EXPECT_TRUE(warnings.isEmpty());
    auto* table = window->mdTamPredst();
    ASSERT_EQ(table->recordCount(), 3);
    EXPECT_EQ(table->record(0).value(QStringLiteral("NPP")).toInt(), 100);
    EXPECT_EQ(table->record(2).value(QStringLiteral("NPP")).toInt(), 102);
    EXPECT_EQ(table->record(0).value(QStringLiteral("CustName")).toString(),
              S("10702030, Владивостокская таможня"));
    EXPECT_EQ(table->record(0).value(QStringLiteral("OrgPay")).toString(), S("ООО Альфа"));
    EXPECT_EQ(f()->grTamPredst->model()->rowCount(), 3);
    // After a build the inputs are enabled again, "Прервать" and the progress bar are hidden, and
    // the status bar is empty.
    EXPECT_TRUE(f()->bbRepPredst->isEnabled());
    EXPECT_TRUE(f()->grTamPredst->isEnabled());
    EXPECT_FALSE(f()->bbBreak->isVisible());
    EXPECT_FALSE(f()->pbTamPredst->isVisible());
    EXPECT_TRUE(f()->stMain->currentMessage().isEmpty());

    // A second build empties the table first.
    window->bbRepPredstClick();
    // Three and not six, because the table is emptied before it is refilled.
    EXPECT_EQ(table->recordCount(), 3);
}

// The row hook runs while the build is making rows. On its first call it records that the inputs
// are disabled and "Прервать" is visible, then clicks it. Only the row already made is kept.
TEST_F(Rep2636Window, BreakDuringTheBuildKeepsTheRowsMadeSoFar) {
    setPeriod();
    bool inputsDisabledWhileRunning = false;
    window->setRowHook([&] {
        inputsDisabledWhileRunning = !f()->bbRepPredst->isEnabled() && f()->bbBreak->isVisible();
        f()->bbBreak->click();
    });
    window->bbRepPredstClick();
    EXPECT_TRUE(inputsDisabledWhileRunning);
    EXPECT_EQ(window->mdTamPredst()->recordCount(), 1);
    // The break flag is cleared once the build stops, so the next build is not broken at once.
    EXPECT_FALSE(window->BreakRequested);
    EXPECT_TRUE(f()->bbRepPredst->isEnabled());
    EXPECT_TRUE(f()->eNpp->isEnabled());
    EXPECT_FALSE(f()->bbBreak->isVisible());
}

// While a build runs, Esc and the window's close button break it as "Прервать" does and the
// window stays; at rest they close it.
TEST_F(Rep2636Window, EscAndTheCloseButtonBreakARunningBuildAndCloseTheWindowAtRest) {
    // Both ways are run on the same window: once during a build, where they must break it, and
    // once at rest, where they must close it.
    const std::pair<const char*, std::function<void(TfmRep_2636&)>> ways[] = {
        {"Esc", [](TfmRep_2636& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"close button", [](TfmRep_2636& w) { w.close(); }},
    };
    setPeriod();
    for (const auto& [name, press] : ways) {
        SCOPED_TRACE(name);
        // Shown again because the previous pass ended by closing the window.
        window->show();
        bool stayedOpen = false;
        bool pressed = false;
        // press is copied into the lambda because a structured binding cannot be captured directly
        // before C++20. The pressed guard makes the hook act on the first row only.
        window->setRowHook([&, press = press] {
            if (pressed) return;
            pressed = true;
            press(*window);
            // Read right after the press, while the build is still running.
            stayedOpen = window->isVisible();
        });
        window->bbRepPredstClick();
        EXPECT_TRUE(stayedOpen);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->mdTamPredst()->recordCount(), 1) << "the rows made so far stay";
        EXPECT_FALSE(window->BreakRequested);
        EXPECT_TRUE(f()->bbRepPredst->isEnabled());
        EXPECT_TRUE(f()->bbBreak->isHidden());

        // The same press at rest closes the window and leaves it Rejected.
        press(*window);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->result(), QDialog::Rejected);
    }
}

// With no office suite found, the first warning is given. With only OpenOffice found, the missing
// template is reported with the DOTS path in native separators. The factory is never called in
// either case.
TEST_F(Rep2636Window, WordExportRefusedWithoutAnOfficeOrTemplate) {
    window->setOfficeProbe([](const QString&) { return false; });
    window->bbUnloadWordClick();
    EXPECT_EQ(warnings,
              QStringList{S("На компьютере не установлен MSWord либо OOWriter\r\nВыгрузка невозможна.")});

    warnings.clear();
    window->setOfficeProbe([](const QString& name) { return name == QLatin1String("OpenOffice"); });
    window->bbUnloadWordClick();
    EXPECT_EQ(warnings, QStringList{S("Не найден шаблон TamPredst.dot в каталоге :\r\n") +
                                    QDir::toNativeSeparators(program.filePath(QStringLiteral("DOTS"))) +
                                    S("\r\nВыгрузка невозможна.")});
    EXPECT_TRUE(log.isEmpty()) << "nothing is created";
}

// An empty TamPredst.dot is enough for the recording layer. The build runs first so there are
// three rows to export.
TEST_F(Rep2636Window, WordExportFillsTheTemplateInTheChosenMode) {
    QDir(program.path()).mkpath(QStringLiteral("DOTS"));
    QFile dot(program.filePath(QStringLiteral("DOTS/TamPredst.dot")));
    ASSERT_TRUE(dot.open(QIODevice::WriteOnly));
    dot.close();
    setPeriod();
    window->bbRepPredstClick();

    window->setOfficeProbe([](const QString& name) { return name == QLatin1String("OpenOffice"); });
    window->bbUnloadWordClick();
    EXPECT_TRUE(warnings.isEmpty());
    // The probe finds only OpenOffice, so Writer is chosen. The document is opened hidden,
    // attached, given four bookmarks, filled as table 2, made visible and released, with no SaveAs
    // or Discard.
    EXPECT_EQ(log, (QStringList{S("Writer"), S("NewDocument TamPredst.dot 1"), S("AttachDocument"),
                                S("TamPredstName=Таможенный брокер"), S("TamPredstLicNum=0123/00"),
                                S("DateBeg=01.01.2024"), S("DateEnd=31.01.2024"), S("FillTable 2"),
                                S("SetVisible 1"), S("Release")}));
    ASSERT_EQ(RecordingDocument::m_lines.size(), 3);
    // 17 tab-separated fields per line, matching the 17 visible columns checked after show.
    EXPECT_EQ(RecordingDocument::m_lines.first().split(QLatin1Char('\t')).size(), 17);
    EXPECT_EQ(f()->pbTamPredst->value(), 3);
    EXPECT_TRUE(f()->bbUnloadWord->isEnabled());
    // The export leaves the three rows in place and turns the table's controls back on.
    EXPECT_TRUE(window->mdTamPredst()->recordCount() == 3 && !window->mdTamPredst()->controlsDisabled());

    log.clear();
    // When every probe answers true, Word is picked over Writer.
    window->setOfficeProbe([](const QString&) { return true; });
    window->bbUnloadWordClick();
    EXPECT_EQ(log.value(0), S("Word")) << "Word wins when both are there";
}
