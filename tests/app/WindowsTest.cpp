// The small windows of the base: time stamp, progress window, help.
#include "app/HelpViewer.h"
#include "app/LogProtocol.h"
#include "app/ProgramPaths.h"
#include "app/TFormProgress.h"
#include "app/TTimeStamp.h"
#include "app/VersionInfo.h"
#include "platform/settings/SettingsIni.h"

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

namespace {

template <typename T = QLabel> T* child(QWidget& w, const char* name) {
    return w.findChild<T*>(QString::fromLatin1(name));
}

} // namespace

TEST(TimeStamp, PackedFileDateIsTheDosDateAndTime) {
    struct Case {
        QDateTime moment;
        quint32 packed;
    };
    const Case cases[] = {
        {QDateTime(QDate(2012, 3, 30), QTime(14, 25, 36)), 1082028850u},
        {QDateTime(QDate(1980, 1, 1), QTime(0, 0, 0)), 2162688u},
        {QDateTime(QDate(2107, 12, 31), QTime(23, 59, 59)), 4288659325u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TTimeStamp::packedFileDate(c.moment), c.packed);

    TTimeStamp stamp;
    EXPECT_EQ(stamp.Display(), TTimeStamp::dtString);
    EXPECT_TRUE(QDateTime::fromString(stamp.text(), QStringLiteral("dd.MM.yyyy H:mm:ss")).isValid())
        << stamp.text().toStdString();
    stamp.setDisplay(TTimeStamp::dtNumber);
    bool ok = false;
    stamp.text().toUInt(&ok);
    EXPECT_TRUE(ok);
}

TEST(ProgressWindow, IsAPlainWindowWithOneBar) {
    TFormProgress progress;
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("FormProgress"));
    EXPECT_EQ(progress.ProgressBar()->minimum(), 0);
    EXPECT_EQ(progress.ProgressBar()->maximum(), 100);
    EXPECT_FALSE(progress.isVisible());
}

// Every help context of the program's windows and messages opens a page of the shipped help
// that explains it (its own page, not the contents), at its own anchor; every link of the
// contents leads to a page and anchor that exist.
TEST(Help, EveryContextOpensItsPageOfTheShippedHelp) {
    const QDir help(QDir(orv::app::ProgramPaths::resourcesDir()).filePath(QStringLiteral("help")));
    const QString file = help.filePath(QStringLiteral("ORV.html"));
    ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
    orv::app::setHelpFile(file);
    auto read = [&](const QString& page) {
        QFile f(help.filePath(page));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    // Main window and its pages, the main menu, the settings dialog's pages, the rate windows,
    // merging, the messages and the load protocol.
    const QList<int> contexts = {17, 22, 23, 24, 25, 26, 27, 28, 43, 50,  51,  52, 53,
                                 54, 55, 56, 57, 59, 68, 73, 74, 75, 101, 260, 270};
    for (int context : contexts)
        EXPECT_TRUE(orv::app::helpContexts().contains(context)) << context;
    for (int context : orv::app::helpContexts()) {
        SCOPED_TRACE(context);
        const QString page = orv::app::helpPage(context);
        EXPECT_NE(page, QStringLiteral("ORV.html"));
        const QString html = read(page);
        ASSERT_FALSE(html.isEmpty()) << page.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("id=\"%1\"").arg(orv::app::helpAnchor(context))));
        ASSERT_TRUE(orv::app::showHelpContext(context));
        orv::app::HelpViewer* viewer = orv::app::HelpViewer::instance();
        EXPECT_TRUE(viewer->isVisible());
        EXPECT_EQ(viewer->source().fileName(), page);
        EXPECT_EQ(viewer->source().fragment(), orv::app::helpAnchor(context));
        EXPECT_FALSE(viewer->toPlainText().isEmpty());
    }
    // The contents: context 0 and the topic "Scribble10"; each link resolves.
    const QString contents = read(QStringLiteral("ORV.html"));
    EXPECT_TRUE(contents.contains(QStringLiteral("id=\"Scribble10\"")));
    const QRegularExpression link(QStringLiteral("href=\"([a-z]+\\.html)#(\\w+)\""));
    int links = 0;
    for (auto it = link.globalMatch(contents); it.hasNext(); ++links) {
        const auto m = it.next();
        EXPECT_TRUE(read(m.captured(1)).contains(QStringLiteral("id=\"%1\"").arg(m.captured(2))))
            << m.captured(0).toStdString();
    }
    EXPECT_GE(links, 16);
    orv::app::HelpViewer::instance()->close();

    orv::app::setHelpFile(QStringLiteral("/nonexistent/ORV.html"));
    EXPECT_FALSE(orv::app::showHelpContext(50));
}

// Each page explains its window: the page a context opens names that window's fields and
// commands, not only its title.
TEST(Help, EachPageExplainsTheFieldsAndCommandsOfItsWindow) {
    const QDir help(QDir(orv::app::ProgramPaths::resourcesDir()).filePath(QStringLiteral("help")));
    const struct {
        int context;
        QStringList texts;
    } cases[] = {
        {50, {"Организации", "Добавить", "Поиск по ИНН"}},
        {51, {"Договоры", "Действующие по организации", "Слияние"}},
        {52, {"Учетная карточка", "Действующие", "Товары и документы"}},
        {53, {"ГТД-Платежи", "Товары", "Рублевые"}},
        {55, {"Услуги стор. орг.", "Добавление платежа сторонней организации"}},
        {56, {"Платежные поручения", "Заявления на перевод", "С остатком"}},
        {57, {"Дебет", "Кредит", "Кандидаты"}},
        {24, {"Основные", "Запрашивать курс доллара при загрузке"}},
        {73,
         {"На дату", "Ручной ввод", "Из файлов", "Из интернет", "Статистика", "Показ валют", "Сброс модема"}},
        {74, {"Куда лить", "Что лить", "Слить", "Ctrl-A", "Закрыть"}},
        {101, {"Код ошибки", "Номер ГТД", "№ товара", "Описание ошибки", "=1000", "Печать"}},
        {59, {"Счет-фактура еще не выставлен!", "ГТД не найдена в базе УЛМЕКС"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.context);
        QFile f(help.filePath(orv::app::helpPage(c.context)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(f.readAll());
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
        for (const QString& t : c.texts)
            EXPECT_TRUE(text.contains(t)) << t.toStdString();
    }
}

// An error with a help topic reports it to the error box; other errors have none.
TEST(Help, ErrorsCarryTheirHelpTopic) {
    struct Helpful : std::runtime_error, orv::app::ErrorWithHelp {
        Helpful() : std::runtime_error("x") {}
        int helpContext() const override { return 59; }
    };
    EXPECT_EQ(orv::app::helpContextOf(std::make_exception_ptr(Helpful())), 59);
    EXPECT_EQ(orv::app::helpContextOf(std::make_exception_ptr(std::runtime_error("y"))), 0);
    EXPECT_EQ(orv::app::helpContextOf(nullptr), 0);
}
