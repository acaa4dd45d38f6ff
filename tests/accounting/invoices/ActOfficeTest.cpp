// The acceptance act in a real LibreOffice, from the template shipped with the program.
#include "accounting/UserQuestions.h"
#include "accounting/invoices/AcceptanceAct.h"
#include "platform/office/OfficeInstance.h"
#include "platform/office/TextDocument.h"
#include "support/db/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace orv::accounting::invoices;

namespace {

// Plays the user without a screen: it confirms any action, answers no to every yes/no question,
// and records each question and message so the tests can require none, or exactly one.
struct NoQuestions : orv::accounting::UserQuestions {
    QStringList asked;
    bool ConfirmAction(const QString&) override { return true; }
    bool askYesNo(const QString& q) override {
        asked << q;
        return false;
    }
    void message(const QString& text) override { asked << text; }
};

} // namespace

TEST(ActOffice, TheShippedTemplateGetsEveryBookmarkFilledAndIsSavedAsAWordDocument) {
    if (!orv::office::OfficeInstance::isInstalled()) GTEST_SKIP() << "LibreOffice is not installed";
    const QString templ =
        QDir(orv::test::TestDatabase::sourceDir()).filePath(QStringLiteral("resources/DOTS/BF_Act.dot"));
    ASSERT_TRUE(QFileInfo::exists(templ));
    QTemporaryDir dir;
    // One office instance serves both the template probe and the reopening of the saved act.
    auto office = orv::office::OfficeInstance::acquire(orv::office::OfficeInstance::Mode::ForUser);

    // Every bookmark the act fills is in the template.
    {
        // Opened in its own scope and closed before the act is made from the same template.
        auto t = orv::office::TextDocument::open(office, templ);
        TfmBFAct probe;
        // A default act is enough here: only the bookmark names are checked, not the texts.
        for (const auto& [name, text] : ActBookmarks(probe))
            EXPECT_TRUE(t.hasBookmark(name)) << name.toStdString();
        t.close();
    }

    TfmBFAct act;
    act.number = QStringLiteral("15/1");
    act.invoiceDate = act.actDate = QDate(2026, 3, 10);
    act.customerOrg = QStringLiteral("ЗАО \"Альфа\"");
    act.customer = QStringLiteral("Генеральный директор Петров П.П.");
    act.executorOrg = QStringLiteral("ООО \"Брокер\"");
    // The total uses a no-break space between thousands and the rest, as a formatted amount would.
    act.totalText = QStringLiteral("1") + QChar(0x00A0) + QStringLiteral("234,56");
    act.totalWords = QStringLiteral("(Одна тысяча двести тридцать четыре рубля 56 копеек)");
    act.workMonth = QStringLiteral("март 2026");
    NoQuestions questions;
    {
        // The document object is created and released inside this block, so it is gone before the
        // saved file is checked.
        auto doc = OfficeActDocument();
        MakeAcceptanceAct(act, *doc, questions, templ, dir.path());
    }
    // Any question or message fails the test, and the joined texts are printed.
    EXPECT_TRUE(questions.asked.isEmpty()) << questions.asked.join('\n').toStdString();
    // Under its plain name, which records the number it holds.
    const QString file = QDir(dir.path()).filePath(QStringLiteral("AKT_15_1.doc"));
    ASSERT_TRUE(QFileInfo::exists(file));
    // The slash of "15/1" became an underscore in "AKT_15_1.doc"; ActFileNumber must turn that
    // name back into "15/1".
    EXPECT_EQ(ActFileNumber(file), act.number);

    // The texts stand where the bookmarks are, as typed at them.
    auto saved = orv::office::TextDocument::open(office, file);
    const QString text = saved.text();
    EXPECT_TRUE(
        text.contains(QStringLiteral("руб. 56 коп.) (Одна тысяча двести тридцать четыре рубля 56 копеек)")))
        << text.toStdString();
    // The VAT bookmark is given no text, so only the template's own wording surrounds the gap.
    EXPECT_TRUE(text.contains(QStringLiteral("в том числе НДС  руб. (00 руб. 00 коп.)")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("От Заказчика: Генеральный директор  ______________ Петров П.П.")));
    EXPECT_TRUE(text.contains(QStringLiteral("счету-фактуре № 15/1 от 10.03.2026")));
    EXPECT_TRUE(text.contains(QStringLiteral("10 марта 2026 г."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ЗАО \"Альфа\"")));
    saved.close();
}

// An acts folder other accounts may write to, with a link planted where the act goes (to the
// user's database): the act is not written through it; the user is told, by the file's name, that
// it is a link.
TEST(ActOffice, ALinkPlantedWhereTheActGoesIsNotFollowed) {
    if (!orv::office::OfficeInstance::isInstalled()) GTEST_SKIP() << "LibreOffice is not installed";
    const QString templ =
        QDir(orv::test::TestDatabase::sourceDir()).filePath(QStringLiteral("resources/DOTS/BF_Act.dot"));
    QTemporaryDir home;
    QTemporaryDir shared;
    // Mode 01777 makes the folder writable by every account, with the sticky bit, like a shared
    // temporary folder.
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    const QString database = home.filePath(QStringLiteral("ORV.fdb"));
    {
        QFile db(database);
        ASSERT_TRUE(db.open(QIODevice::WriteOnly));
        db.write("the user's database");
    }
    TfmBFAct act;
    act.number = QStringLiteral("16");
    act.invoiceDate = act.actDate = QDate(2026, 3, 10);
    act.actFolder = shared.path();
    // Named by the same ActFileName rule the act uses, so the link sits exactly where the act
    // would be written.
    const QString file = ActFileName(act.actFolder, QString(), act.number);
    ASSERT_TRUE(QFile::link(database, file));

    NoQuestions questions;
    {
        auto doc = OfficeActDocument();
        MakeAcceptanceAct(act, *doc, questions, templ, home.path());
    }
    // Exactly one message, naming the file, saying it is a link and naming its target.
    ASSERT_EQ(questions.asked.size(), 1);
    EXPECT_TRUE(questions.asked[0].contains(file + QStringLiteral(" является ссылкой на ") + database))
        << questions.asked[0].toStdString();
    QFile db(database);
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    // The database keeps its bytes and the link is left in place, so nothing was written through
    // it or over it.
    EXPECT_EQ(db.readAll(), "the user's database");
    EXPECT_TRUE(QFileInfo(file).isSymLink());
}
