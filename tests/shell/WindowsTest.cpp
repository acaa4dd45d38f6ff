// The small windows of start-up: splash, About box, version history, ULMEX folder dialog.
#include "app/HelpViewer.h"
#include "app/LogProtocol.h"
#include "app/ProgramPaths.h"
#include "app/TFormProgress.h"
#include "app/TTimeStamp.h"
#include "app/VersionInfo.h"
#include "platform/settings/SettingsIni.h"
#include "shell/TWhatsNewFrm.h"
#include "shell/TfAbout.h"
#include "shell/TfmTitle.h"
#include "shell/Tfulmexload.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// Looks up a child by object name and type, so it returns nullptr when no child has that name or
// the one found is not a T; the type defaults to QLabel because most lookups here are labels.
template <typename T = QLabel> T* child(QWidget& w, const char* name) {
    return w.findChild<T*>(QString::fromLatin1(name));
}

} // namespace

// The splash has a fixed size, and its bar starts at 0; after SetProgressMax(45), exactly 45
// StepProgress calls must leave the bar full, at value equal to maximum.
TEST(Splash, ShowsTheVersionAndCountsItsSteps) {
    TfmTitle title;
    EXPECT_EQ(title.size(), QSize(419, 295));
    EXPECT_EQ(title.lFileVersion()->text(), QStringLiteral("Версия ") + orv::app::productVersion());
    EXPECT_EQ(title.ProgressBar1()->value(), 0);
    title.SetProgressMax(45);
    for (int i = 0; i < 45; ++i)
        title.StepProgress();
    EXPECT_EQ(title.ProgressBar1()->maximum(), 45);
    EXPECT_EQ(title.ProgressBar1()->value(), 45);
}

// The steps come faster than the bar is redrawn (no event loop runs between them): the bar is
// drawn at the first step and, whatever was skipped, at the last.
TEST(Splash, DrawsItsFirstAndLastStepWithoutAnEventLoop) {
    // Records the bar's value at each paint it receives; returning false lets the paint go on, so
    // recording does not change what is drawn.
    struct PaintedValues : QObject {
        QProgressBar* bar = nullptr;
        std::vector<int> values;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (watched == bar && event->type() == QEvent::Paint) values.push_back(bar->value());
            return false;
        }
    } painted;
    // The window is shown and exposed before the filter is installed, so paints from showing it
    // are not recorded and only those caused by the steps count.
    TfmTitle title;
    title.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&title));
    painted.bar = title.ProgressBar1();
    painted.bar->installEventFilter(&painted);
    title.SetProgressMax(45);
    for (int i = 0; i < 45; ++i)
        title.StepProgress();
    // A first recorded value of 1 shows the bar was redrawn at once on the first step; a last
    // value of 45 shows the final step was drawn even though the steps in between may not have
    // been.
    ASSERT_FALSE(painted.values.empty());
    EXPECT_EQ(painted.values.front(), 1);
    EXPECT_EQ(painted.values.back(), 45);
}

TEST(AboutBox, ShowsProductVersionCopyrightMemoryAndDatabaseVersion) {
    // The lambda supplies the database version; the label adds the "Версия БД: " prefix to
    // whatever it returns, here "12".
    TfAbout about([] { return QStringLiteral("12"); });
    EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе \"Ливорт\""));
    EXPECT_EQ(child(about, "lbProductName")->text(), orv::app::productName());
    EXPECT_EQ(child(about, "lbProductVersion")->text(),
              QStringLiteral("Версия ") + orv::app::productVersion());
    EXPECT_EQ(child(about, "lbLegalCopyright")->text(), orv::app::legalCopyright());
    EXPECT_EQ(child(about, "lbDBVersion")->text(), QStringLiteral("Версия БД: 12"));
    // The memory label is compared with the class's own formatter, so this checks that the label
    // uses the real total; the next check keeps that total above zero.
    EXPECT_EQ(child(about, "lbPhysMem")->text(), TfAbout::physMemText(TfAbout::totalPhysicalMemoryKb()));
    EXPECT_GT(TfAbout::totalPhysicalMemoryKb(), 0);
    EXPECT_EQ(child(about, "lbBuilt")->text(), QStringLiteral("Версия собрана"));
    // The build time stamp differs per build, so only its presence is checked, not its text.
    EXPECT_FALSE(child<TTimeStamp>(about, "tsBuilt")->text().isEmpty());
}

// The maker's page is linked only when the build names one; no made-up address is shown.
TEST(AboutBox, LinksTheMakersPageOnlyWhenTheBuildNamesOne) {
    // An empty or whitespace-only address gives no link; otherwise each '&' is escaped to "&amp;"
    // in both the href and the visible text.
    EXPECT_EQ(TfAbout::linkText(QString()), QString());
    EXPECT_EQ(TfAbout::linkText(QStringLiteral("  ")), QString());
    EXPECT_EQ(TfAbout::linkText(QStringLiteral("https://velmaro.ru/orv?a=1&b=2")),
              QStringLiteral(
                  "<a href=\"https://velmaro.ru/orv?a=1&amp;b=2\">https://velmaro.ru/orv?a=1&amp;b=2</a>"));
    TfAbout about([] { return QStringLiteral("1"); });
    QLabel* link = child(about, "lbLink");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), TfAbout::linkText(orv::app::homePage()));
    // The label is hidden exactly when the build has no home page, and the text then is the empty
    // link.
    EXPECT_EQ(link->isHidden(), orv::app::homePage().isEmpty());
    EXPECT_FALSE(link->text().contains(QStringLiteral(".example")));
}

TEST(AboutBox, ADatabaseErrorLeavesTheVersionLabelEmpty) {
    // The version provider throws here; constructing the box must not let the exception out, and
    // the label stays empty.
    TfAbout about([]() -> QString { throw std::runtime_error("database unavailable"); });
    EXPECT_TRUE(child(about, "lbDBVersion")->text().isEmpty());
}

TEST(AboutBox, SaysWhereTheLogsAreWritten) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder is restored right after construction, so the label's text must have been taken
    // from the folder set at that moment.
    const QString previous = orv::app::logFolder();
    orv::app::setLogFolder(dir.path());
    TfAbout about([] { return QStringLiteral("1"); });
    orv::app::setLogFolder(previous);
    EXPECT_EQ(child(about, "lbDataFolder")->text(), QStringLiteral("Журналы и документы: ") + dir.path());
}

TEST(AboutBox, MemoryIsInKilobytesWithThousandsSeparators) {
    // The separator comes from the Russian locale, so the expected text follows whatever character
    // that locale groups digits with.
    const QString sep = QLocale(QLocale::Russian).groupSeparator();
    struct Case {
        qint64 kb;
        QString text;
    };
    // Digits are grouped in threes from the right: 999 stays ungrouped, 1000 becomes "1", sep,
    // "000", and 16314000 gets two separators.
    const Case cases[] = {
        {0, QStringLiteral("0")},
        {999, QStringLiteral("999")},
        {1000, QStringLiteral("1") + sep + QStringLiteral("000")},
        {16314000, QStringLiteral("16") + sep + QStringLiteral("314") + sep + QStringLiteral("000")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TfAbout::physMemText(c.kb),
                  QStringLiteral("Доступная физическая память: ") + c.text + QStringLiteral(" КБ"));
}

TEST(AboutBox, TheKeyChordShowsTheCreditsAndADoubleClickBringsTheLabelsBack) {
    TfAbout about([] { return QStringLiteral("1"); });
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_FALSE(about.creditsShown());
    // Ctrl+Alt+A alone does nothing; the credits need Shift as well.
    QTest::keyClick(&about, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(about.creditsShown());
    QTest::keyClick(&about, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(about.creditsShown());
    EXPECT_FALSE(child(about, "lbProductName")->isVisible());
    // A double-click on the credits panel hides it and shows the ordinary labels again.
    QTest::mouseDClick(child<QWidget>(about, "pnCredits"), Qt::LeftButton);
    EXPECT_FALSE(about.creditsShown());
    EXPECT_TRUE(child(about, "lbProductName")->isVisible());
}

TEST(VersionHistory, HeadsTheHistoryNewestFirst) {
    TWhatsNewFrm history;
    EXPECT_EQ(history.windowTitle(), QStringLiteral("Что нового в программе?"));
    EXPECT_EQ(child(history, "lHeader")->text(), QStringLiteral("Что нового в программе \"Ливорт\"."));
    const QString text = child<QTextBrowser>(history, "reHistory")->toPlainText();
    // The history's first line is the current product version, so the newest entry comes first,
    // and an older entry is still present further down.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Версия ") + orv::app::productVersion()))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Версия 2.28 (30.03.2012)")));
}

TEST(UlmexFolderDialog, OffersTheFolderOfTheSettingsOnShow) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The settings file lives in a temporary folder, so nothing here touches the real
    // configuration.
    orv::SettingsIni settings(QDir(dir.path()).filePath(QStringLiteral("ORV.ini")));
    settings.writeString(QStringLiteral("Decl"), QStringLiteral("ULMEX"), QStringLiteral("/data/ulmex/out"));

    Tfulmexload dialog(settings);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Пакетная загрузка из УЛМЕКС"));
    EXPECT_EQ(child(dialog, "Label1")->text(),
              QStringLiteral("Будет произведена пакетная загрузка из формата УЛМЕКС"));
    // The folder field is empty after construction and filled only on show, so the setting is read
    // when the dialog is shown.
    EXPECT_TRUE(dialog.DirectoryEdit1()->text().isEmpty());
    dialog.show();
    EXPECT_EQ(dialog.DirectoryEdit1()->text(), QStringLiteral("/data/ulmex/out"));

    // A value written later is offered at the next show (case of the names does not matter).
    dialog.hide();
    // The section and key are written in other cases than before, and the dialog still finds the
    // new value when shown again.
    settings.writeString(QStringLiteral("DECL"), QStringLiteral("ulmex"), QStringLiteral("/data/ulmex/new"));
    dialog.show();
    EXPECT_EQ(dialog.DirectoryEdit1()->text(), QStringLiteral("/data/ulmex/new"));
}
