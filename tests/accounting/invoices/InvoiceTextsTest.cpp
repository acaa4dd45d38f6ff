#include "accounting/invoices/InvoiceTexts.h"

#include "accounting/UserQuestions.h"
#include "accounting/invoices/AcceptanceAct.h"
#include "app/helpers/NumberParsing.h"
#include "platform/core/OwnFile.h"
#include "support/OtherAccount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include <sys/mount.h>

using namespace orv::accounting::invoices;

TEST(InvoiceTexts, ReadsTotalsBackFromTheirDisplayTexts) {
    const QString nbsp = QString(QChar(0x00A0));
    EXPECT_EQ(StripBlanks(QStringLiteral("1 234") + nbsp + QStringLiteral("567,89")),
              QStringLiteral("1234567,89"));
    EXPECT_EQ(StrToFloatAnySeparator(StripBlanks(QStringLiteral("1") + nbsp + QStringLiteral("234,56"))),
              orv::Decimal(123456, 2));
    EXPECT_EQ(StrToFloatAnySeparator(QStringLiteral("12.5")), orv::Decimal(125, 1));
    // Any character that is not a digit is a separator: two of them are no number.
    EXPECT_THROW(StrToFloatAnySeparator(QStringLiteral("1 234,56")), orv::NumberConversionError);
    EXPECT_THROW(StrToFloatAnySeparator(QString()), orv::NumberConversionError);
}

TEST(InvoiceTexts, SplitsAnAmountTextIntoRoublesAndKopecks) {
    struct Case {
        const char* text;
        const char* whole;
        const char* kopecks;
    };
    const Case cases[] = {
        {"1 234,56", "1 234", "56"}, {"1234.50", "1234", "50"},
        {"1.234,56", "1", "23"}, // the first "." counts, as the act reads it
        {"700", "700", "00"},        {"", "00", "00"},
        {"5,7", "5", "7"},
    };
    for (const Case& c : cases) {
        const QString t = QString::fromUtf8(c.text);
        EXPECT_EQ(AmountWholePart(t), QString::fromUtf8(c.whole)) << c.text;
        EXPECT_EQ(AmountKopecks(t), QString::fromUtf8(c.kopecks)) << c.text;
    }
}

TEST(InvoiceTexts, SeparatesTheCustomersTitleFromTheName) {
    const QString customer = QStringLiteral("Генеральный директор Иванов И.И.");
    EXPECT_EQ(TitleBeforeName(customer), QStringLiteral("Генеральный директор "));
    EXPECT_EQ(NameFromTitle(customer), QStringLiteral("Иванов И.И."));
    // The first letter does not count; no capital after it: no title, the whole text is the name.
    EXPECT_EQ(TitleBeforeName(QStringLiteral("директор")), QString());
    EXPECT_EQ(NameFromTitle(QStringLiteral("директор")), QStringLiteral("директор"));
    EXPECT_EQ(TitleBeforeName(QStringLiteral("Д")), QString());
    EXPECT_EQ(NameFromTitle(QStringLiteral("Д")), QStringLiteral("Д"));
    // Ё is a capital too; Latin capitals are not.
    EXPECT_EQ(TitleBeforeName(QStringLiteral("глава Ёлкин")), QStringLiteral("глава "));
    EXPECT_EQ(TitleBeforeName(QStringLiteral("CEO Smith")), QString());
}

TEST(InvoiceTexts, MakesTheActFileNamesOnePlainNameInItsFolder) {
    struct Case {
        const char* what;
        QString number;
        QString plain, digest; // the two file names in the act folder
    };
    const QString longCyrillic = QString(200, QChar(0x0416));   // "Ж": two bytes each
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // four bytes, a surrogate pair
    const Case cases[] = {
        {"plain", QStringLiteral("145"), QStringLiteral("AKT_145.doc"),
         QStringLiteral("AKT_145_50336bc6.doc")},
        {"every slash", QStringLiteral("12/34/56"), QStringLiteral("AKT_12_34_56.doc"),
         QStringLiteral("AKT_12_34_56_407f9c29.doc")},
        {"every other forbidden character", QStringLiteral("1\\2\\3*4*5?6?7:8:9"),
         QStringLiteral("AKT_1_2_3_4_5_6_7_8_9.doc"), QStringLiteral("AKT_1_2_3_4_5_6_7_8_9_0f272b2e.doc")},
        {"a way out of the folder", QStringLiteral("a/../../x"), QStringLiteral("AKT_a_.._.._x.doc"),
         QStringLiteral("AKT_a_.._.._x_d8852612.doc")},
        {"only dots", QStringLiteral(".."), QStringLiteral("AKT_...doc"),
         QStringLiteral("AKT_.._9d891e73.doc")},
        {"line breaks and a tab", QStringLiteral("1\r\n2\n3\t4") + QChar(0x2028),
         QStringLiteral("AKT_1__2_3_4_.doc"), QStringLiteral("AKT_1__2_3_4__4251256a.doc")},
        {"a leading minus", QStringLiteral("-5-6"), QStringLiteral("AKT__5-6.doc"),
         QStringLiteral("AKT__5-6_194bf16f.doc")},
        {"Cyrillic stays", QStringLiteral("СФ-12"), QStringLiteral("AKT_СФ-12.doc"),
         QStringLiteral("AKT_СФ-12_af40b800.doc")},
        {"empty", QString(), QStringLiteral("AKT_.doc"), QStringLiteral("AKT__da39a3ee.doc")},
        // 255 bytes in all: "AKT_" and ".doc" leave 247, that is 123 two-byte letters; the
        // digest's 9 leave 238, 119 letters.
        {"too long", longCyrillic, QStringLiteral("AKT_") + longCyrillic.left(123) + QStringLiteral(".doc"),
         QStringLiteral("AKT_") + longCyrillic.left(119) + QStringLiteral("_f768bf80.doc")},
        {"too long, cut before a pair", QString(246, QLatin1Char('1')) + clef,
         QStringLiteral("AKT_") + QString(246, QLatin1Char('1')) + QStringLiteral(".doc"),
         QStringLiteral("AKT_") + QString(238, QLatin1Char('1')) + QStringLiteral("_1bb062f7.doc")},
        // Numbers that read alike share the plain name, never the digest name.
        {"backslashes", QStringLiteral("a\\b\\c"), QStringLiteral("AKT_a_b_c.doc"),
         QStringLiteral("AKT_a_b_c_034d1822.doc")},
        {"a star and a question mark", QStringLiteral("a*b?c"), QStringLiteral("AKT_a_b_c.doc"),
         QStringLiteral("AKT_a_b_c_89fed31d.doc")},
        {"underscores as typed", QStringLiteral("a_b_c"), QStringLiteral("AKT_a_b_c.doc"),
         QStringLiteral("AKT_a_b_c_1680e5e1.doc")},
        {"a pair that fits", QString(243, QLatin1Char('1')) + clef,
         QStringLiteral("AKT_") + QString(243, QLatin1Char('1')) + clef + QStringLiteral(".doc"),
         QStringLiteral("AKT_") + QString(238, QLatin1Char('1')) + QStringLiteral("_f5c4c719.doc")},
    };
    const QString docs = QStringLiteral("/opt/orv/DOCS/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ActFileNames names = ActFileNamesOf(QString(), docs, c.number);
        EXPECT_EQ(names.plain, docs + c.plain);
        EXPECT_EQ(names.digest, docs + c.digest);
        for (const QString& file : {names.plain, names.digest}) {
            EXPECT_EQ(QFileInfo(file).path() + QLatin1Char('/'), docs);
            EXPECT_LE(QFileInfo(file).fileName().toUtf8().size(), MaxFileNameBytes);
        }
        // The act folder of the settings, without its separator, takes the same names.
        const ActFileNames inSettings = ActFileNamesOf(QStringLiteral("/acts"), docs, c.number);
        EXPECT_EQ(inSettings.plain, QStringLiteral("/acts/") + c.plain);
        EXPECT_EQ(inSettings.digest, QStringLiteral("/acts/") + c.digest);
    }
    EXPECT_EQ(ReplaceFirst(QStringLiteral("a-b-c"), QStringLiteral("-"), QStringLiteral("+")),
              QStringLiteral("a+b-c"));
}

namespace {

// A document whose content is the act's number, or the act it was made from.
struct NumberDocument : ActDocument {
    QByteArray content;
    QStringList saved;
    void createFrom(const QString& path) override {
        QFile f(path);
        content = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool fillBookmark(const QString& name, const QString& text) override {
        if (name == QLatin1String("BFNum")) content = text.toUtf8();
        return true;
    }
    void saveAs(const QString& path) override {
        // Written anew, as the office suite does: a record on the old file goes with it.
        QFile::remove(path);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot save");
        f.write(content);
        saved << QFileInfo(path).fileName();
    }
};
struct Answers : orv::accounting::UserQuestions {
    QStringList said;
    bool ConfirmAction(const QString& what) override {
        said << what;
        return false;
    }
    bool askYesNo(const QString& question) override {
        said << question;
        return false;
    }
    void message(const QString& text) override { said << text; }
};

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// An act of a number with slashes is saved as one file in the DOCS folder, and a reprint finds it.
TEST(InvoiceTexts, AnActOfANumberWithSlashesIsSavedInItsFolder) {
    QTemporaryDir dir;
    const QString templ = dir.filePath(QStringLiteral("BF_Act.dot"));
    QFile(templ).open(QIODevice::WriteOnly);
    const QString docs = dir.filePath(QStringLiteral("DOCS"));
    // "a\\b\\c" and "a*b?c" read alike: the second act keeps off the first one's file.
    const char* const numbers[] = {"12/34/56", "a/../../x", "a\\b\\c", "a*b?c"};
    for (const char* number : numbers) {
        SCOPED_TRACE(number);
        TfmBFAct act;
        act.number = QString::fromUtf8(number);
        NumberDocument document;
        Answers answers;
        MakeAcceptanceAct(act, document, answers, templ, docs);
        act.reprint = true;
        MakeAcceptanceAct(act, document, answers, templ, docs);
        EXPECT_TRUE(answers.said.isEmpty()) << answers.said.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(document.saved.size(), 2);
        EXPECT_EQ(document.saved.value(0), document.saved.value(1));
    }
    EXPECT_EQ(
        QDir(docs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        (QStringList{QStringLiteral("AKT_12_34_56.doc"), QStringLiteral("AKT_a_.._.._x.doc"),
                     QStringLiteral("AKT_a_b_c_034d1822.doc"), QStringLiteral("AKT_a_b_c_89fed31d.doc")}));
    for (const char* number : numbers) {
        const QString file = ExistingActFile(QString(), docs, QString::fromUtf8(number));
        EXPECT_EQ(readAll(file), QByteArray(number)) << number;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("BF_Act.dot"), QStringLiteral("DOCS")}));
}

// Acts that earlier builds saved (with the number recorded on the file, or none): a reprint
// finds them under either name; an issue moves another number's act off the plain name to where
// that number's acts go now, and takes the place of the number's own earlier issue.
TEST(InvoiceTexts, ActsOfEarlierBuildsAreFoundAndMovedOffTheOwnersName) {
    QTemporaryDir probe;
    QFile(probe.filePath(QStringLiteral("f"))).open(QIODevice::WriteOnly);
    if (!RecordActFileNumber(probe.filePath(QStringLiteral("f")), QStringLiteral("1")))
        GTEST_SKIP() << "the test folder's file system keeps no user attributes";
    struct File {
        const char* name;
        const char* number; // recorded on it; null: none (an earlier build's act)
    };
    struct Case {
        const char* what;
        const char* number;
        bool reprint;
        QList<File> before;
        const char* used;              // the file opened and saved; null: none, the act is reported missing
        const char* gone = nullptr;    // a file of `before` that goes: an earlier issue
        const char* movedTo = nullptr; // where the act under the plain name goes
    };
    const Case cases[] = {
        {"issued into an empty folder", "15/1", false, {}, "AKT_15_1.doc"},
        {"issued again", "15/1", false, {{"AKT_15_1.doc", "15/1"}}, "AKT_15_1.doc"},
        {"issued over an earlier build's act", "15/1", false, {{"AKT_15_1.doc", nullptr}}, "AKT_15_1.doc"},
        {"issued where an earlier build left another number's act",
         "15/1",
         false,
         {{"AKT_15_1.doc", "15_1"}},
         "AKT_15_1.doc",
         nullptr,
         "AKT_15_1_4c7be9d9.doc"},
        {"issued where that number's act is",
         "15/1",
         false,
         {{"AKT_15_1.doc", "15_1"}, {"AKT_15_1_4c7be9d9.doc", "15_1"}},
         "AKT_15_1.doc"},
        {"issued where an earlier build gave it the plain name",
         "15_1",
         false,
         {{"AKT_15_1.doc", "15_1"}},
         "AKT_15_1_4c7be9d9.doc",
         "AKT_15_1.doc"},
        {"issued where another number's act is",
         "15_1",
         false,
         {{"AKT_15_1.doc", "15/1"}},
         "AKT_15_1_4c7be9d9.doc"},
        {"issued where an earlier build gave it the digest name",
         "15/1",
         false,
         {{"AKT_15_1.doc", "15_1"}, {"AKT_15_1_fc0b7690.doc", nullptr}},
         "AKT_15_1.doc",
         "AKT_15_1_fc0b7690.doc",
         "AKT_15_1_4c7be9d9.doc"},
        {"a number no other reads as", "145", false, {{"AKT_145.doc", nullptr}}, "AKT_145.doc"},
        {"reprint of an earlier build's act", "15/1", true, {{"AKT_15_1.doc", nullptr}}, "AKT_15_1.doc"},
        {"reprint of its own plain-named act", "15/1", true, {{"AKT_15_1.doc", "15/1"}}, "AKT_15_1.doc"},
        {"reprint of a digest-named act",
         "15/1",
         true,
         {{"AKT_15_1.doc", "15_1"}, {"AKT_15_1_fc0b7690.doc", nullptr}},
         "AKT_15_1_fc0b7690.doc"},
        {"reprint where only another number's act is", "15/1", true, {{"AKT_15_1.doc", "15_1"}}, nullptr},
        {"reprint of an act that is gone", "15/1", true, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString templ = dir.filePath(QStringLiteral("BF_Act.dot"));
        QFile(templ).open(QIODevice::WriteOnly);
        const QDir docs(dir.filePath(QStringLiteral("DOCS")));
        QDir().mkpath(docs.path());
        for (const File& f : c.before) {
            QFile file(docs.filePath(QString::fromUtf8(f.name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("old ") + f.name);
            file.close();
            if (f.number) {
                ASSERT_TRUE(RecordActFileNumber(file.fileName(), QString::fromUtf8(f.number)));
            }
        }
        TfmBFAct act;
        act.reprint = c.reprint;
        act.number = QString::fromUtf8(c.number);
        NumberDocument document;
        Answers answers;
        MakeAcceptanceAct(act, document, answers, templ, docs.path());
        if (!c.used) {
            EXPECT_TRUE(document.saved.isEmpty());
            ASSERT_EQ(answers.said.size(), 1);
            EXPECT_EQ(answers.said.first(),
                      QStringLiteral("АКТ приемки ") + docs.filePath(QStringLiteral("AKT_15_1.doc")) +
                          QStringLiteral(" не найден.\nВозможно файл был удален.\nДля "
                                         "формирования акта заново выставьте Счет-Фактуру."));
        } else {
            EXPECT_TRUE(answers.said.isEmpty());
            EXPECT_EQ(document.saved, QStringList{QString::fromUtf8(c.used)});
        }
        // Every other file is as it was, with the number it recorded; the act holds its number
        // (a reprint: the act it was made from, with the number that one recorded, or none).
        for (const File& f : c.before) {
            QString path = docs.filePath(QString::fromUtf8(f.name));
            const bool used = c.used && qstrcmp(f.name, c.used) == 0;
            if (c.gone && qstrcmp(f.name, c.gone) == 0) {
                EXPECT_FALSE(QFileInfo::exists(path)) << f.name;
                continue;
            }
            // Another number's act, moved off the plain name.
            if (c.movedTo && qstrcmp(f.name, "AKT_15_1.doc") == 0)
                path = docs.filePath(QString::fromUtf8(c.movedTo));
            const std::optional<QString> recorded = ActFileNumber(path);
            if (used && !c.reprint && !c.movedTo) {
                EXPECT_EQ(readAll(path), QByteArray(c.number));
                EXPECT_EQ(recorded, act.number);
                continue;
            }
            EXPECT_EQ(readAll(path), QByteArray("old ") + f.name) << f.name;
            EXPECT_EQ(recorded.has_value(), f.number != nullptr) << f.name;
            if (f.number) {
                EXPECT_EQ(recorded.value_or(QString()), QString::fromUtf8(f.number)) << f.name;
            }
        }
        if (c.used && !c.reprint) {
            const QString path = docs.filePath(QString::fromUtf8(c.used));
            EXPECT_EQ(readAll(path), QByteArray(c.number));
            EXPECT_EQ(ActFileNumber(path), act.number);
        }
    }
}

TEST(InvoiceTexts, TextAfterAMarker) {
    EXPECT_EQ(TextAfter(QStringLiteral("Договор № 15/2; курс $"), QStringLiteral("Договор №")),
              QStringLiteral(" 15/2; курс $"));
    EXPECT_EQ(TextAfter(QStringLiteral("без договора"), QStringLiteral("Договор №")),
              QStringLiteral("без договора"));
}

TEST(InvoiceTexts, HeadingOfTheBlanks) {
    EXPECT_EQ(InvoiceHeading(1), QStringLiteral("Счет №"));
    EXPECT_EQ(InvoiceHeading(-1), QStringLiteral("СЧЕТ-ФАКТУРА №"));
    EXPECT_EQ(InvoiceHeading(0), QStringLiteral("СЧЕТ-ФАКТУРА №"));
}

namespace {

// A folder on a file system that keeps no user attributes (ramfs), for as long as it lives;
// empty when the system does not let this process mount one.
class NoRecordsFolder {
public:
    NoRecordsFolder() {
        if (::mount("ramfs", QFile::encodeName(m_dir.path()).constData(), "ramfs", MS_NOSUID | MS_NODEV,
                    "mode=0700") == 0)
            m_mounted = true;
    }
    ~NoRecordsFolder() {
        if (m_mounted) ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    QString path() const { return m_mounted ? m_dir.path() : QString(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

} // namespace

// One file per act, whether or not the file system records numbers on files: numbers that read
// alike each keep their own act, issued again in its place, and a reprint opens each one's.
TEST(InvoiceTexts, OneFilePerActOnEveryFileSystem) {
    QTemporaryDir plainDir;
    NoRecordsFolder noRecords;
    QStringList folders{plainDir.path()};
    if (!noRecords.path().isEmpty()) folders << noRecords.path();
    const QString numbers[] = {QStringLiteral("15/1"), QStringLiteral("15\\1"), QStringLiteral("15_1"),
                               QStringLiteral("145")};
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        const QString templ = QDir(folder).filePath(QStringLiteral("BF_Act.dot"));
        QFile(templ).open(QIODevice::WriteOnly);
        const QString acts = QDir(folder).filePath(QStringLiteral("Акты"));
        if (folder == noRecords.path()) {
            QFile probe(QDir(folder).filePath(QStringLiteral("probe")));
            ASSERT_TRUE(probe.open(QIODevice::WriteOnly));
            ASSERT_FALSE(RecordActFileNumber(probe.fileName(), QStringLiteral("1")));
        }
        for (int issue = 1; issue <= 2; ++issue) {
            for (const QString& number : numbers) {
                TfmBFAct act;
                act.actFolder = acts;
                act.number = number;
                NumberDocument document;
                Answers answers;
                MakeAcceptanceAct(act, document, answers, templ, QString());
                EXPECT_TRUE(answers.said.isEmpty()) << answers.said.join(QLatin1Char('\n')).toStdString();
            }
        }
        EXPECT_EQ(QDir(acts).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  (QStringList{QStringLiteral("AKT_145.doc"), QStringLiteral("AKT_15_1.doc"),
                               QFileInfo(ActFileNamesOf(acts, QString(), numbers[1]).digest).fileName(),
                               QStringLiteral("AKT_15_1_4c7be9d9.doc")}));
        for (const QString& number : numbers) {
            SCOPED_TRACE(number.toStdString());
            EXPECT_EQ(readAll(ExistingActFile(acts, QString(), number)), number.toUtf8());
            TfmBFAct act;
            act.actFolder = acts;
            act.number = number;
            act.reprint = true;
            NumberDocument document;
            Answers answers;
            MakeAcceptanceAct(act, document, answers, templ, QString());
            EXPECT_EQ(document.content, number.toUtf8());
            EXPECT_EQ(document.saved.size(), 1);
        }
    }
}

namespace {

// A document saved as the office's saves reach the act folder: a new file of the user's in place
// of what was there.
struct OwnFileDocument : NumberDocument {
    void saveAs(const QString& path) override {
        QFile f;
        QString error;
        if (!orv::createOwnFile(f, path, &error, orv::FileUse::Document) ||
            f.write(content) != content.size())
            throw std::runtime_error(error.toStdString());
        saved << QFileInfo(path).fileName();
    }
};

} // namespace

// Two clerks share the act folder of the settings: the second prints the first one's act again,
// which opens it and saves it anew under its name as his own, and the act folder the first one's
// program made is open to the office's group as his mask says.
TEST(InvoiceTexts, AColleaguesActIsPrintedAgainInASharedFolder) {
    if (!orv::test::canSwitchAccounts()) GTEST_SKIP() << "only the system's administrator switches accounts";
    const uid_t first = 64121, second = 64122;
    const gid_t office = 64120;
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString templ = dir.filePath(QStringLiteral("BF_Act.dot"));
    QFile(templ).open(QIODevice::WriteOnly);
    const QString shared = dir.filePath(QStringLiteral("BF"));
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 0, office), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 02775), 0);
    const QString acts = shared + QStringLiteral("/Акты");
    const auto makeAct = [&](bool reprint, QByteArray* opened) {
        return [&, reprint, opened] {
            TfmBFAct act;
            act.actFolder = acts;
            act.number = QStringLiteral("15/1");
            act.reprint = reprint;
            OwnFileDocument document;
            Answers answers;
            MakeAcceptanceAct(act, document, answers, templ, QString());
            if (opened) *opened = document.content;
            return answers.said.join(QLatin1Char('\n')) +
                   (document.saved.size() == 1 ? QString() : QStringLiteral("not saved"));
        };
    };
    EXPECT_EQ(orv::test::runAs(first, office, 002, makeAct(false, nullptr)), QString());
    const QString file = acts + QStringLiteral("/AKT_15_1.doc");
    EXPECT_EQ(QFileInfo(acts).permissions() & QFileDevice::WriteGroup, QFileDevice::WriteGroup);
    EXPECT_EQ(QFileInfo(file).ownerId(), first);

    EXPECT_EQ(orv::test::runAs(second, office, 002,
                               [&] {
                                   QByteArray opened;
                                   const QString said = makeAct(true, &opened)();
                                   return opened == "15/1"
                                              ? said
                                              : QStringLiteral("the colleague's act was not opened");
                               }),
              QString());
    EXPECT_EQ(QFileInfo(file).ownerId(), second);
    EXPECT_EQ(readAll(file), QByteArray("15/1"));
    EXPECT_EQ(QDir(acts).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("AKT_15_1.doc")});
}
