// The reports on declarations that came in through the loaders: a ULMEX table set of two
// customs offices is loaded (and the same declarations from a Мирдекс database), and the split-by-office
// reports, Приложение 6 and 8-1 and the use of payment orders are run on what was loaded. A database made
// before declarations carried their office (CUSTOMS_CODE empty) gives the same reports.

#include "ReportsFixture.h"

#include "MirdexFixture.h"
#include "UlmexFixture.h"

#include "import/framework/NsiTables.h"
#include "import/framework/PaymentClass.h"
#include "import/mirdex/MirdexNLoader.h"
#include "import/ulmex/UlmexNLoader.h"
#include "reports/AnnualReports.h"
#include "reports/Order392Reports.h"
#include "reports/PaymentReports.h"
#include "support/import/ScriptedLoadUi.h"

#include <QDir>

#include <algorithm>

namespace orv::reports::test {
namespace {

using orv::test::UlmexDecl;

// Rows as "a|b|c" texts, so that a difference reads plainly.
QStringList lines(const QList<QVariantList>& rows) {
    QStringList out;
    for (const QVariantList& r : rows) {
        QStringList cells;
        for (const QVariant& v : r)
            cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

class LoadedReports : public ReportsDb {
protected:
    void SetUp() override {
        ReportsDb::SetUp();
        setPeriod(QStringLiteral("01.01.2004"), QStringLiteral("31.12.2004"));
        const QString nsi = dir.filePath(QStringLiteral("NSI"));
        QDir().mkpath(nsi);
        orv::load::nsi::writeNsiTables(nsi);
        orv::load::setNsiFolder(nsi);
        addRate(QStringLiteral("840"), QDate(2004, 1, 1), "30");
        addOffice(QStringLiteral("10130010"), S("Московская"));
        addOffice(QStringLiteral("10216100"), S("Балтийская"));
        settings->writeString(S("Settings"), S("License"), S("0123/00"));
        exec(S("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA) VALUES ('15', '2004-03-16', 10000)"));
    }

    orv::ulmex::UlmexContext environment() {
        orv::ulmex::UlmexContext env;
        env.db = &att();
        env.settings = settings.get();
        env.questions = &ui;
        env.messageList = &ui;
        env.today = [] { return QDate(2004, 3, 20); };
        return env;
    }

    static UlmexDecl decl(const char* office, int n) {
        return UlmexDecl{.g071 = QString::fromLatin1(office),
                         .g073 = QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0'))};
    }

    // Three import declarations (ИМ40), two at Moscow and one at the Baltic office, each with one
    // goods item, loaded as a batch; then their payments from a second table set, paid by the
    // broker from payment order 15.
    void load() {
        const QList<UlmexDecl> decls{decl("10130010", 1), decl("10216100", 2), decl("10130010", 3)};
        orv::test::UlmexFolder heads(dir.filePath(QStringLiteral("heads")));
        orv::test::UlmexFolder bodies(dir.filePath(QStringLiteral("bodies")));
        int value = 0;
        for (const UlmexDecl& d : decls) {
            heads.head(d);
            value += 1000;
            const QByteArray v = QByteArray::number(value) + ".00";
            bodies.head(d)
                .goods(d, 1, S("8458110000"), v.constData(), {{S("G46"), orv::test::dec(v.constData())}})
                .boxB(d, S("1010"), "100", S("643"));
            bodies.box47(d, 1, S("1010"), S("*"), "0", "100", S("643"));
        }
        heads.write();
        bodies.write();
        orv::ulmex::UlmexNLoader loader(environment());
        ASSERT_EQ(loader.LoadUlmexNBatch(heads.folder(), false).loaded, 3);
        settings->writeString(S("Decl"), S("ULMEX"), bodies.folder());
        orv::load::WriteOffChoice choice;
        choice.PPNumber = S("15");
        choice.PPDate = S("16.03.2004");
        for (const UlmexDecl& d : decls)
            ASSERT_EQ(loader.LoadUlmexNSingle(d.number(), false, choice).loaded, 1);
    }

    // The same three declarations from a Мирдекс database: their headers as a batch from one
    // folder, then their payments and goods from a second one, paid from payment order 15.
    void loadFromMirdex() {
        const QStringList numbers{S("10130010/150304/0000001"), S("10216100/150304/0000002"),
                                  S("10130010/150304/0000003")};
        mirdextest::MirdexFolder heads(dir.filePath(QStringLiteral("mirdexHeads")));
        mirdextest::MirdexFolder bodies(dir.filePath(QStringLiteral("mirdexBodies")));
        double value = 0;
        for (const QString& n : numbers) {
            // Without goods the header names its procedure itself.
            heads.decl(n, {{S("G012"), S("40")}});
            value += 1000;
            bodies.decl(n).goods(n, 1, S("8458110000"), value).boxB(n, S("10"), 100, S("643"));
            bodies.box47(n, 1, S("10"), S("*"), 0, 100, S("643"));
        }
        heads.write();
        bodies.write();
        orv::mirdex::MirdexContext env;
        env.db = &att();
        env.settings = settings.get();
        env.questions = &ui;
        env.messageList = &ui;
        env.today = [] { return QDate(2004, 3, 20); };
        orv::mirdex::MirdexNLoader loader(env);
        const auto batch = loader.LoadDeclNBatch(numbers, heads.folder(), false);
        ASSERT_EQ(batch.loaded, 3) << batch.messages.join(QLatin1Char('\n')).toStdString();
        settings->writeString(S("Decl"), S("Path"), bodies.folder());
        orv::load::WriteOffChoice choice;
        choice.PPNumber = S("15");
        choice.PPDate = S("16.03.2004");
        for (const QString& n : numbers) {
            const auto single = loader.LoadDeclNSingle(n, false, choice);
            ASSERT_EQ(single.loaded, 1) << single.messages.join(QLatin1Char('\n')).toStdString();
        }
    }

    void setReports(const char* name, int value) {
        settings->writeInteger(QStringLiteral("Reports"), QString::fromLatin1(name), value);
    }

    // What the reports show, split by office.
    QList<QStringList> splitReports() {
        QList<QStringList> out;
        setReports("PrilChopCust", 1);
        settings->writeBool(QStringLiteral("Reports"), QStringLiteral("SZTUYear"), false);
        PrepareSZTUYear(*session);
        out << lines(rows(session->qReport(),
                          {"R_CUSTOMS_CODE", "CUSTOMS_NAME", "GTD_COUNT", "GTD_NACHSL", "GTD_UPLACH"}));
        settings->writeBool(QStringLiteral("Reports"), QStringLiteral("SZTUYear"), true);
        PrepareSZTUYear(*session);
        out << lines(rows(session->qReport(), {"R_CUSTOMS_CODE", "GTD_COUNT", "GTD_NACHSL", "GTD_UPLACH"}));
        PreparePPZPUse(*session, true);
        // Within an office the list keeps no particular order.
        QList<QVariantList> use = rows(session->qReport(), {"CUSTOMS_CODE", "NUM", "ID_GTD", "SUM_GTD_BR"});
        std::sort(use.begin(), use.end(), [](const QVariantList& a, const QVariantList& b) {
            return a.value(0).toString() + a.value(2).toString() <
                   b.value(0).toString() + b.value(2).toString();
        });
        out << lines(use);
        PreparePPZPUseDetail(*session, true);
        out << lines(rows(session->qReport(), {"COD", "ID_GTD", "TAMPROC"}));
        PreparePril6(*session, 0);
        out << lines(rows(session->qReport(), {"R_CUSTOMS_CODE", "R_TAMORG", "R_IDGTD", "R_STATCOST"}));
        PreparePril81(*session, 0);
        out << lines(rows(session->qReport(), {"R_CUSTOMS_CODE", "R_REZIM", "R_COUNT", "R_STATCOST"}));
        return out;
    }

    orv::test::ScriptedLoadUi ui;
};

// What the split-by-office reports show for the three declarations, whichever loader brought them.
QList<QList<QVariantList>> expectedSplitRows() {
    const QString m1 = S("10130010/150304/0000001"), b2 = S("10216100/150304/0000002"),
                  m3 = S("10130010/150304/0000003");
    const QList<QList<QVariantList>> expectedRows{
        {{"10130010", S("Московская"), "2", "200.00", "200.00"},
         {"10216100", S("Балтийская"), "1", "100.00", "100.00"}},
        {{"10130010", "2", "200.00", "200.00"}, {"10216100", "1", "100.00", "100.00"}},
        {{"10130010", "15", m1, "100.00"},
         {"10130010", "15", m3, "100.00"},
         {"10216100", "15", b2, "100.00"}},
        {{"10130010", m1, "100.00"}, {"10130010", m3, "100.00"}, {"10216100", b2, "100.00"}},
        {{"10130010", "10130010", m1, "1000.00"},
         {"10130010", "10130010", m3, "3000.00"},
         {"10216100", "10216100", b2, "2000.00"}},
        {{"10130010", S("ИМ40"), "2", "4000.00"}, {"10216100", S("ИМ40"), "1", "2000.00"}},
    };
    return expectedRows;
}

TEST_F(LoadedReports, SplitByOfficeReportsGroupTheLoadedDeclarationsByTheirOffices) {
    load();
    const auto expectedRows = expectedSplitRows();
    const auto got = splitReports();
    ASSERT_EQ(got.size(), expectedRows.size());
    for (int i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], lines(expectedRows[i])) << "report " << i;

    // A database made before declarations carried their office gives the same reports.
    exec(S("UPDATE GTD SET CUSTOMS_CODE = NULL"));
    ASSERT_EQ(att().scalar(S("SELECT COUNT(*) FROM GTD WHERE CUSTOMS_CODE IS NOT NULL")).toInt(), 0);
    EXPECT_EQ(splitReports(), got);
}

TEST_F(LoadedReports, DeclarationsLoadedFromMirdexGroupByTheirOfficesToo) {
    loadFromMirdex();
    const auto expectedRows = expectedSplitRows();
    const auto got = splitReports();
    ASSERT_EQ(got.size(), expectedRows.size());
    for (int i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], lines(expectedRows[i])) << "report " << i;
}

TEST_F(LoadedReports, Pril81CountsEachProcedureOnceWhateverTheKindsOfItsDeclarations) {
    load();
    // The Baltic declaration is a ТПО of the same procedure.
    exec(S("UPDATE GTD SET TPO = '1' WHERE ID_GTD = '10216100/150304/0000002'"));
    setReports("PrilChopCust", 0);
    PreparePril81(*session, 0);
    EXPECT_EQ(lines(rows(session->qReport(), {"R_REZIM", "R_COUNT", "R_STATCOST", "R_TAMPROC"})),
              lines({{S("ИМ40"), "3", "6000.00", "300.00"}}));
    // The kind variants still name the kind when a procedure has one kind only.
    PreparePril81(*session, 4);
    EXPECT_EQ(lines(rows(session->qReport(), {"R_REZIM", "R_COUNT", "R_TPO"})),
              lines({{S("ИМ40"), "3", QVariant()}}));
    PreparePril81(*session, 2);
    EXPECT_EQ(lines(rows(session->qReport(), {"R_REZIM", "R_COUNT", "R_TPO"})),
              lines({{S("ИМ40"), "1", "1"}}));
}

} // namespace
} // namespace orv::reports::test
