/*
 * Tests the invoice report window in issue and reprint modes, the acceptance act it makes from a
 * template, and the server's date text. The fixture seeds one invoice whose number holds '/', '*'
 * and '?', with one commission line of 1234.56, and creates an empty template file. Every act
 * document is routed to a FakeDocument through Forwarding, so the test can read what was filled
 * and saved after the window has dropped its document. Issuing runs IssueInvoice with a callback
 * that builds the window inside the transaction. Reprinting builds the window with no transaction
 * or parameters and reads only the stored copy.
 */
#include "InvoiceFixture.h"

#include "accounting/invoices/AcceptanceAct.h"
#include "accounting/invoices/InvoiceDialogs.h"
#include "accounting/invoices/InvoiceIssue.h"
#include "accounting/invoices/TfBFParams.h"
#include "accounting/invoices/TfBFReport.h"
#include "app/helpers/LzArchive.h"
#include "app/helpers/StringHelpers.h"
#include "platform/data/Query.h"
#include "platform/fb/Attachment.h"
#include "platform/report/ReportPreview.h"
#include "ui_TfBFParams.h"

#include <QDir>
#include <QFile>

using namespace orv::accounting::invoices;
using orv::accounting::invoices::test::InvoiceDb;
using orv::accounting::invoices::test::kRateDate;
using orv::accounting::invoices::test::typeInto;

namespace {

// Records what the act writes; its saves can be made to fail.
struct FakeDocument : ActDocument {
    // Paths passed to createFrom, in order, one entry per document built.
    QStringList created;
    // Bookmark name and text pairs in fill order, so a test can check both the content and which
    // bookmark came first.
    QList<QPair<QString, QString>> filled;
    QStringList saved;
    QStringList missing; // bookmarks the template lacks
    // Number of coming saves that throw; each failing save uses one, so 1 makes the first save
    // fail and a retry succeed.
    int failSaves = 0;
    void createFrom(const QString& path) override { created << path; }
    // Returns false for names listed in missing and records nothing, which is how a template
    // lacking a bookmark looks to the act.
    bool fillBookmark(const QString& name, const QString& text) override {
        if (missing.contains(name)) return false;
        filled << qMakePair(name, text);
        return true;
    }
    void saveAs(const QString& path) override {
        if (failSaves > 0) {
            --failSaves;
            // The act's retry question is expected to carry this text.
            throw std::runtime_error("file is locked");
        }
        saved << path;
        QFile f(path);
        // A real file is written so the act file exists on disk afterwards; an open failure is
        // ignored.
        if (f.open(QIODevice::WriteOnly)) f.write("act");
    }
    QString text(const QString& name) const {
        for (const auto& [n, t] : filled)
            if (n == name) return t;
        return QStringLiteral("<none>");
    }
};

// Hands the window a document that writes into the test's fake.
struct Forwarding : ActDocument {
    // The factory in reportContext hands each document to the window as a unique_ptr, so this
    // wrapper is what the window destroys, while the fixture's fake and its records outlive the
    // window.
    explicit Forwarding(FakeDocument* t) : target(t) {}
    FakeDocument* target;
    void createFrom(const QString& path) override { target->createFrom(path); }
    bool fillBookmark(const QString& name, const QString& text) override {
        return target->fillBookmark(name, text);
    }
    void saveAs(const QString& path) override { target->saveAs(path); }
};

class TfBFReportTest : public InvoiceDb {
protected:
    void SetUp() override {
        InvoiceDb::SetUp();
        addInvoice(QStringLiteral("A/1*2?3"), kRateDate);
        // The long number gets the same text, so the act file name is built from a number
        // containing '/', '*' and '?'.
        exec(QStringLiteral("UPDATE BF SET NUM_BF20 = 'A/1*2?3' WHERE DATE_BF = :D"), {{"D", kRateDate}});
        // One commission line of 1234.56 with status 3 and no VAT; the sum bookmarks in the first
        // test are derived from it.
        exec(QStringLiteral(
                 "INSERT INTO BF_SOSTAV (NUM_BF, DATE_BF, STATIA, SUM_RUB, STATUS, ID_STAT, ID_COMISSION)"
                 " VALUES ('A/1*2?3', :D, 'Склад, УК № K10-2', 1234.56, 3, 7001, 2)"),
             {{"D", kRateDate}});
        templ = QDir(dir.path()).filePath(QStringLiteral("BF_Act.dot"));
        QFile t(templ);
        // Opening for writing creates the empty template file; docs is only a path and is not
        // created here.
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        docs = QDir(dir.path()).filePath(QStringLiteral("DOCS"));
    }
    // Fills everything TfBFReport reads; tx and params are null for reprints, which rely on the
    // stored copy alone.
    BFReportContext reportContext(ReportMode mode, orv::fb::Transaction* tx, TfBFParams* params) {
        BFReportContext c;
        c.db = &att();
        c.settings = settings.get();
        c.questions = &answers;
        c.qDoBF = dm->qDoBF;
        c.mode = mode;
        c.invoice = key;
        c.numBf20 = QStringLiteral("A/1*2?3");
        c.idDog = 10;
        c.tx = tx;
        c.params = params;
        // Each call gives a fresh Forwarding that writes into the same fake.
        c.actDocument = [this] { return std::unique_ptr<ActDocument>(new Forwarding(&fake)); };
        c.actTemplate = templ;
        c.actDefaultFolder = docs;
        return c;
    }
    // Builds the parameters dialog for the seeded invoice with a customer name, address and
    // representative; Edit1 gets the payment document, and act sets whether the act is wanted.
    std::unique_ptr<TfBFParams> params(bool act) {
        BFParamsInput in;
        in.invoice = key;
        in.idDog = 10;
        in.organizName = QStringLiteral("Альфа ЗАО");
        in.organizAddress = QStringLiteral("Тверь");
        in.organizAdrAdd = QStringLiteral("Генеральный директор Петров П.П.");
        auto p = std::make_unique<TfBFParams>(att(), *settings, in, nullptr);
        p->prepare();
        typeInto(p->ui()->Edit1, QStringLiteral("п/п 15"));
        p->setNeedAct(act);
        return p;
    }
    // Issues the invoice with the report window, as the invoice dialog does.
    orv::report::ReportPages issue(bool act) {
        // p must outlive the callback, because the window reads the parameters inside the
        // transaction.
        auto p = params(act);
        orv::report::ReportPages shown;
        IssueInvoice(att(), *dm->qDoBF, key, p->issueParams(), [&](orv::fb::Transaction& tx) {
            TfBFReport w(reportContext(ReportMode::Issue, &tx, p.get()), nullptr);
            shown = w.pages();
            // When issuing, the window's act flag follows the parameters' choice.
            EXPECT_EQ(w.actFlag(), act);
        });
        return shown;
    }
    const InvoiceKey key{QStringLiteral("A/1*2?3"), kRateDate};
    QString templ, docs;
    FakeDocument fake;
    // Points at fake, so reads through doc see whatever fake currently holds, even after fake is
    // reassigned.
    FakeDocument* doc = &fake;
};

} // namespace

TEST_F(TfBFReportTest, IssueStoresTheShownPagesAndMakesTheActFromTheTemplate) {
    QStringList filled;
    QString file;
    {
        auto p = params(true);
        // The customer's representative follows the customer in the genitive.
        EXPECT_EQ(p->ui()->Edit6->text(), QStringLiteral("Генеральный директор Петров П.П."));
        // Edit7 is filled from Edit6 with its first word in the genitive.
        EXPECT_EQ(p->ui()->Edit7->text(), orv::FirstWordGenitive(p->ui()->Edit6->text()));
        typeInto(p->ui()->Edit8, QStringLiteral("Директор Сидоров С.С."));
        // Typing the contractor's post gives the genitive "Директора"; the rest of the text is
        // unchanged.
        EXPECT_EQ(p->ui()->Edit9->text(), QStringLiteral("Директора Сидоров С.С."));
        EXPECT_EQ(p->actFields().workMonth, QStringLiteral("март 2026"));
        // setMonthIn switches the month text from "март 2026" to "марте 2026", and that is what
        // the WorkMonth bookmark gets.
        p->setMonthIn(true);
        EXPECT_EQ(p->actFields().workMonth, QStringLiteral("марте 2026"));
        orv::report::ReportPages shown;
        IssueInvoice(att(), *dm->qDoBF, key, p->issueParams(), [&](orv::fb::Transaction& tx) {
            TfBFReport w(reportContext(ReportMode::Issue, &tx, p.get()), nullptr);
            shown = w.pages();
            EXPECT_EQ(w.preview()->pageCount(), int(shown.size()));
            EXPECT_EQ(w.data().number, QStringLiteral("A/1*2?3"));
            EXPECT_EQ(w.data().dateText, QStringLiteral("10 марта 2026 г."));
            EXPECT_EQ(w.data().paymentDocument, QStringLiteral("п/п 15"));
            // The contract number and the rate of 90,5 on the rate date form one line that starts
            // with a space.
            EXPECT_EQ(w.data().dogNum, QStringLiteral(" D10; курс $ на 10.03.2026=90,5р."));
            // FormDestroy makes the act; the fake is read inside the callback, before the
            // transaction ends.
            w.FormDestroy();
            filled.clear();
            for (const auto& [n, t] : doc->filled)
                filled << n + QLatin1Char('=') + t;
            file = doc->saved.value(0);
            // The document is based on the fixture's template, exactly once.
            EXPECT_EQ(doc->created, QStringList{templ});
        });
        ASSERT_FALSE(shown.empty());
        // The copy read back from BF_REPORT unpacks to exactly the pages shown, so a reprint shows
        // the same invoice.
        EXPECT_EQ(UnpackReportCopy(ReadReportCopy(att(), key)), shown);
    }
    ASSERT_TRUE(errors->messages.isEmpty()) << errors->messages.join('\n').toStdString();
    // "*" and "?" replaced besides the "/": the plain name is another number's, so the digest name.
    EXPECT_EQ(file, ActFileNamesOf(QString(), docs, QStringLiteral("A/1*2?3")).digest);
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("AKT_A_1_2_3_"))) << file.toStdString();
    // Sums use a no-break space (U+00A0) as the thousands separator: 1234.56 gives "1 234,56", its
    // whole part "1 234" and kopecks "56".
    EXPECT_TRUE(filled.contains(QStringLiteral("SumCyph=1 234,56").replace(' ', QChar(0x00A0))));
    EXPECT_TRUE(filled.contains(QStringLiteral("SumCyph0=1 234").replace(' ', QChar(0x00A0))));
    EXPECT_TRUE(filled.contains(QStringLiteral("SumKop=56")));
    // No VAT: empty tax text, "00" for its parts.
    EXPECT_TRUE(filled.contains(QStringLiteral("NDSCyph=")));
    EXPECT_TRUE(filled.contains(QStringLiteral("NDSCyph0=00")));
    EXPECT_TRUE(filled.contains(QStringLiteral("NDSKop=00")));
    // The representative "Генеральный директор Петров П.П." is split into the post, which keeps a
    // trailing space, and the name.
    EXPECT_TRUE(filled.contains(QStringLiteral("ZakazchikDolgnost=Генеральный директор ")));
    EXPECT_TRUE(filled.contains(QStringLiteral("ZakazchikFIO0=Петров П.П.")));
    // "Альфа ЗАО" becomes the form of company in front followed by the quoted name.
    EXPECT_TRUE(filled.contains(QStringLiteral("ZakazchikNaim=ЗАО \"Альфа\"")));
    EXPECT_TRUE(filled.contains(QStringLiteral("ActDate=10 марта 2026 г.")));
    EXPECT_TRUE(filled.contains(QStringLiteral("DogNum=D10")));
    EXPECT_TRUE(filled.contains(QStringLiteral("DogDate=01.12.2025")));
    EXPECT_TRUE(filled.contains(QStringLiteral("WorkMonth=марте 2026")));
    EXPECT_EQ(filled.first(), QStringLiteral("IspolnitelNaim0=ООО \"Брокер\""));
    // Issuing marks the invoice closed.
    EXPECT_EQ(scalar(QStringLiteral("SELECT CLOSED FROM BF WHERE DATE_BF = :D"), {{"D", kRateDate}}).toInt(),
              1);
}

TEST_F(TfBFReportTest, ReprintShowsTheStoredCopyAndOffersTheActAgain) {
    // Issued without the act, so no act file exists yet.
    const orv::report::ReportPages shown = issue(false);
    // Yes to the act question, so the reprint tries to make the act.
    answers.yesNoAnswer = true;
    {
        TfBFReport w(reportContext(ReportMode::Reprint, nullptr, nullptr), nullptr);
        EXPECT_EQ(w.pages(), shown);
        EXPECT_EQ(answers.questions, QStringList{QStringLiteral("Печатать АКТ приемки выполненных работ?")});
        EXPECT_TRUE(w.actFlag());
        // The act file was never made: only the message, no document.
        w.FormDestroy();
        EXPECT_TRUE(doc->created.isEmpty());
    }
    ASSERT_EQ(answers.messages.size(), 1);
    // One message about the missing act file, with the file name in its middle.
    EXPECT_TRUE(answers.messages.first().startsWith(QStringLiteral("АКТ приемки ")));
    EXPECT_TRUE(answers.messages.first().endsWith(QStringLiteral(
        " не найден.\nВозможно файл был удален.\nДля формирования акта заново выставьте Счет-Фактуру.")));

    // With the act file there, a new document based on it is saved over it.
    QDir().mkpath(docs);
    // The reprint looks for the act under this name, so a file created here is found and used.
    const QString act = QDir(docs).filePath(QStringLiteral("AKT_A_1_2_3_9e8e00e1.doc"));
    QFile(act).open(QIODevice::WriteOnly);
    // Clears the first reprint's records; doc still points at fake, so second reads the new ones.
    fake = FakeDocument{};
    FakeDocument* second = doc;
    QStringList created, saved;
    {
        TfBFReport w(reportContext(ReportMode::Reprint, nullptr, nullptr), nullptr);
        w.FormDestroy();
        created = second->created;
        saved = second->saved;
    }
    // The existing file is both the base of the new document and its save target.
    EXPECT_EQ(created, QStringList{act});
    EXPECT_EQ(saved, QStringList{act});
    EXPECT_TRUE(errors->messages.isEmpty()) << errors->messages.join('\n').toStdString();
}

// A copy that is missing, not compressed as stored, or no page archive inside: the clerk reads
// that the invoice's copy is missing or damaged; the preview stays empty and the act is not offered.
TEST_F(TfBFReportTest, AMissingOrDamagedCopyIsNamedWithAnEmptyPreviewAndNoQuestion) {
    // Issues once to get a stored copy; each case below then spoils it.
    issue(false);
    // The issued copy with one digit of its date changed (texts are stored as UTF-16, high byte
    // first), in a sound container: it would read back as other text.
    QByteArray altered =
        orv::LzArchive::expand(scalar(QStringLiteral("SELECT REPORT FROM BF_REPORT")).toBytes());
    QByteArray date;
    for (const QChar ch : QStringLiteral("10.03.2026"))
        date.append(char(ch.unicode() >> 8)).append(char(ch.unicode() & 0xFF));
    const qsizetype at = altered.indexOf(date);
    ASSERT_GT(at, 0);
    // at is the zero high byte of '1', so at+1 is '1' itself and "10.03.2026" turns into
    // "70.03.2026"; ASSERT_GT ensures the date was found.
    altered[at + 1] = '7';
    // The cases are: a copy that expands to other text; bytes that are too short or carry an
    // unknown mark; a compressed stream that is no page archive; one cut to its first 14 bytes; a
    // NULL copy; and no row at all.
    const struct {
        const char* name;
        const char* sql;
        QByteArray report;
    } cases[] = {
        // One after another on the same row, the row's removal last.
        {"altered text", "UPDATE BF_REPORT SET REPORT = :R", orv::LzArchive::compress(altered)},
        {"short", "UPDATE BF_REPORT SET REPORT = :R", QByteArray("broken")},
        {"unknown mark", "UPDATE BF_REPORT SET REPORT = :R", QByteArray("XXXXXXXXXXXXXXXX")},
        {"not an archive", "UPDATE BF_REPORT SET REPORT = :R",
         orv::LzArchive::compress("not a page archive")},
        {"cut short", "UPDATE BF_REPORT SET REPORT = :R",
         orv::LzArchive::compress(QByteArray(4000, 'a') + QByteArray("bcd")).left(14)},
        {"no copy", "UPDATE BF_REPORT SET REPORT = NULL", {}},
        {"no row", "DELETE FROM BF_REPORT", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A null report marks the cases with no bound value, whose SQL has no :R parameter.
        if (c.report.isNull())
            exec(QString::fromUtf8(c.sql));
        else
            exec(QString::fromUtf8(c.sql), {{"R", c.report}});
        // Cleared so that each case must produce exactly one message.
        errors->messages.clear();
        {
            TfBFReport w(reportContext(ReportMode::Reprint, nullptr, nullptr), nullptr);
            // A damaged copy gives no pages and leaves the act flag off, so the act question is
            // never asked.
            EXPECT_EQ(w.preview()->pageCount(), 0);
            EXPECT_FALSE(w.actFlag());
        }
        EXPECT_EQ(errors->messages, QStringList{QStringLiteral(
                                        "Сохраненная копия счета-фактуры № A/1*2?3 от 10.03.2026 отсутствует "
                                        "или повреждена.\nДля печати выставьте Счет-Фактуру заново.")});
        EXPECT_TRUE(answers.questions.isEmpty());
    }
}

// A copy that cannot be stored stops the issue: the error passes on, the transaction rolls back,
// the invoice stays composed without a copy, and no act is made.
TEST_F(TfBFReportTest, AnInvoiceWhoseCopyCannotBeStoredIsNotIssued) {
    // The check admits only NULL, so storing any copy fails inside the issue's transaction.
    exec(QStringLiteral("ALTER TABLE BF_REPORT ADD CONSTRAINT CHK_TEST_NO_COPY CHECK (REPORT IS NULL)"));
    auto p = params(true);
    bool opened = false;
    QString error;
    try {
        IssueInvoice(att(), *dm->qDoBF, key, p->issueParams(), [&](orv::fb::Transaction& tx) {
            TfBFReport w(reportContext(ReportMode::Issue, &tx, p.get()), nullptr);
            opened = true;
        });
    } catch (...) {
        // rawMessage gives the text of whatever was thrown, so the constraint's name can be
        // matched.
        error = orv::app::rawMessage(std::current_exception());
    }
    EXPECT_TRUE(error.contains(QStringLiteral("CHK_TEST_NO_COPY"))) << error.toStdString();
    // The copy is stored before the window is built, so the failure keeps the window from opening.
    EXPECT_FALSE(opened);
    EXPECT_TRUE(errors->messages.isEmpty()) << "the error passes on to the issuing command, once";
    EXPECT_EQ(scalar(QStringLiteral("SELECT CLOSED FROM BF WHERE DATE_BF = :D"), {{"D", kRateDate}}).toInt(),
              0);
    // The rollback leaves no copy row and the invoice not closed.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM BF_REPORT")).toInt(), 0);
    EXPECT_TRUE(doc->created.isEmpty());
    EXPECT_TRUE(doc->saved.isEmpty());
}

TEST_F(TfBFReportTest, TheActStopsWithoutItsTemplateAndAsksWhenASaveFails) {
    TfmBFAct act;
    act.number = QStringLiteral("7");
    FakeDocument d;
    try {
        // The template path does not exist, so the act throws ActError before any document is
        // made.
        MakeAcceptanceAct(act, d, answers, templ + QStringLiteral(".missing"), docs);
        ADD_FAILURE() << "no template";
    } catch (const ActError& e) {
        EXPECT_EQ(QString::fromStdString(e.what()),
                  QStringLiteral("Не найден шаблон Акта приемки : ") + templ + ".missing");
    }
    // A folder that cannot be made (a file stands in its way).
    const QString blocker = QDir(dir.path()).filePath(QStringLiteral("blocker"));
    // A plain file stands in place of the act folder's parent, so creating blocker/acts fails; the
    // message shows the folder with a trailing "/".
    QFile(blocker).open(QIODevice::WriteOnly);
    act.actFolder = blocker + QStringLiteral("/acts");
    try {
        MakeAcceptanceAct(act, d, answers, templ, docs);
        ADD_FAILURE() << "no folder";
    } catch (const ActError& e) {
        EXPECT_EQ(QString::fromStdString(e.what()),
                  QStringLiteral("Невозможно создать папку : ") + act.actFolder + "/");
    }
    // Missing bookmarks are passed over; a failed save is tried again on Yes.
    act.actFolder.clear();
    // ActDate is missing from the template, so it is skipped and filled ends up one short of
    // ActBookmarks.
    d.missing << QStringLiteral("ActDate");
    // The first save throws, Yes retries it and the retry succeeds, leaving one question that
    // holds the exception text.
    d.failSaves = 1;
    answers.yesNoAnswer = true;
    MakeAcceptanceAct(act, d, answers, templ, docs);
    EXPECT_EQ(d.saved, QStringList{QDir(docs).filePath(QStringLiteral("AKT_7.doc"))});
    ASSERT_EQ(answers.questions.size(), 1);
    EXPECT_TRUE(answers.questions.first().contains(QStringLiteral("file is locked")));
    EXPECT_EQ(d.filled.size(), ActBookmarks(act).size() - 1);
    // No: the document stays unsaved.
    FakeDocument d2;
    // Every save throws; answering No stops after the first question, so the count goes only from
    // one to two.
    d2.failSaves = 5;
    answers.yesNoAnswer = false;
    MakeAcceptanceAct(act, d2, answers, templ, docs);
    EXPECT_TRUE(d2.saved.isEmpty());
    EXPECT_EQ(answers.questions.size(), 2);
}

// The server writes a date out for the invoice's date line: two-digit day, the month in the
// genitive, the year; an empty text for no date.
TEST_F(TfBFReportTest, TheServerWritesTheInvoiceDateOut) {
    // An invalid QDate is the no-date case and must give an empty text.
    const struct {
        QDate date;
        const char* text;
    } cases[] = {
        {QDate(2026, 3, 5), "05 марта 2026 г."},    {QDate(2025, 1, 31), "31 января 2025 г."},
        {QDate(2024, 5, 1), "01 мая 2024 г."},      {QDate(2024, 8, 15), "15 августа 2024 г."},
        {QDate(2023, 12, 9), "09 декабря 2023 г."}, {QDate(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scalar(QStringLiteral("SELECT C FROM DATETOSTR(:D)"), {{"D", c.date}}).toString(),
                  QString::fromUtf8(c.text))
            << c.date.toString(Qt::ISODate).toStdString();
    // The 2nd of each month of 2024 checks every month's genitive name against MonthNameGenitive.
    for (int m = 1; m <= 12; ++m)
        EXPECT_TRUE(scalar(QStringLiteral("SELECT C FROM DATETOSTR(:D)"), {{"D", QDate(2024, m, 2)}})
                        .toString()
                        .contains(orv::MonthNameGenitive(QDate(2024, m, 2))))
            << m;
}
