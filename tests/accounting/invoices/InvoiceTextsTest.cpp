#include "accounting/invoices/InvoiceTexts.h"

#include "accounting/UserQuestions.h"
#include "accounting/invoices/AcceptanceAct.h"
#include "app/helpers/NumberParsing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

TEST(InvoiceTexts, MakesTheActFileNameOnePlainNameInItsFolder) {
    struct Case {
        const char* what;
        QString number;
        QString name; // the file name in the act folder
    };
    const QString longCyrillic = QString(200, QChar(0x0416));   // "Ж": two bytes each
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // four bytes, a surrogate pair
    const Case cases[] = {
        {"plain", QStringLiteral("145"), QStringLiteral("AKT_145.doc")},
        {"every slash", QStringLiteral("12/34/56"), QStringLiteral("AKT_12_34_56_407f9c29.doc")},
        {"every other forbidden character", QStringLiteral("1\\2\\3*4*5?6?7:8:9"),
         QStringLiteral("AKT_1_2_3_4_5_6_7_8_9_0f272b2e.doc")},
        {"a way out of the folder", QStringLiteral("a/../../x"),
         QStringLiteral("AKT_a_.._.._x_d8852612.doc")},
        {"only dots", QStringLiteral(".."), QStringLiteral("AKT_...doc")},
        {"line breaks and a tab", QStringLiteral("1\r\n2\n3\t4") + QChar(0x2028),
         QStringLiteral("AKT_1__2_3_4__4251256a.doc")},
        {"a leading minus", QStringLiteral("-5-6"), QStringLiteral("AKT__5-6_194bf16f.doc")},
        {"Cyrillic stays", QStringLiteral("СФ-12"), QStringLiteral("AKT_СФ-12.doc")},
        {"empty", QString(), QStringLiteral("AKT_.doc")},
        // 255 bytes in all: "AKT_", the digest's 9 and ".doc" leave 238, that is 119 two-byte
        // letters.
        {"too long", longCyrillic,
         QStringLiteral("AKT_") + longCyrillic.left(119) + QStringLiteral("_f768bf80.doc")},
        {"too long, cut before a pair", QString(246, QLatin1Char('1')) + clef,
         QStringLiteral("AKT_") + QString(238, QLatin1Char('1')) + QStringLiteral("_1bb062f7.doc")},
        // Numbers that read alike keep apart.
        {"backslashes", QStringLiteral("a\\b\\c"), QStringLiteral("AKT_a_b_c_034d1822.doc")},
        {"a star and a question mark", QStringLiteral("a*b?c"), QStringLiteral("AKT_a_b_c_89fed31d.doc")},
        {"underscores as typed", QStringLiteral("a_b_c"), QStringLiteral("AKT_a_b_c.doc")},
        {"a pair that fits", QString(243, QLatin1Char('1')) + clef,
         QStringLiteral("AKT_") + QString(243, QLatin1Char('1')) + clef + QStringLiteral(".doc")},
    };
    const QString docs = QStringLiteral("/opt/orv/DOCS/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = ActFileName(QString(), docs, c.number);
        EXPECT_EQ(file, docs + c.name);
        EXPECT_EQ(QFileInfo(file).path() + QLatin1Char('/'), docs);
        EXPECT_LE(QFileInfo(file).fileName().toUtf8().size(), MaxFileNameBytes);
        // The act folder of the settings, without its separator, takes the same name.
        EXPECT_EQ(ActFileName(QStringLiteral("/acts"), docs, c.number), QStringLiteral("/acts/") + c.name);
    }
    EXPECT_EQ(ReplaceFirst(QStringLiteral("a-b-c"), QStringLiteral("-"), QStringLiteral("+")),
              QStringLiteral("a+b-c"));
}

// An act of a number with slashes is saved as one file in the DOCS folder, and a reprint finds it.
TEST(InvoiceTexts, AnActOfANumberWithSlashesIsSavedInItsFolder) {
    struct Document : ActDocument {
        QByteArray content; // the act's number, or the act it was made from
        void createFrom(const QString& path) override {
            QFile f(path);
            content = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }
        bool fillBookmark(const QString& name, const QString& text) override {
            if (name == QLatin1String("BFNum")) content = text.toUtf8();
            return true;
        }
        void saveAs(const QString& path) override {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot save");
            f.write(content);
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
        Document document;
        Answers answers;
        MakeAcceptanceAct(act, document, answers, templ, docs);
        act.reprint = true;
        MakeAcceptanceAct(act, document, answers, templ, docs);
        EXPECT_TRUE(answers.said.isEmpty()) << answers.said.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(QDir(docs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{
                  QStringLiteral("AKT_12_34_56_407f9c29.doc"), QStringLiteral("AKT_a_.._.._x_d8852612.doc"),
                  QStringLiteral("AKT_a_b_c_034d1822.doc"), QStringLiteral("AKT_a_b_c_89fed31d.doc")}));
    for (const char* number : numbers) {
        QFile f(ActFileName(QString(), docs, QString::fromUtf8(number)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << number;
        EXPECT_EQ(f.readAll(), QByteArray(number));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("BF_Act.dot"), QStringLiteral("DOCS")}));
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
