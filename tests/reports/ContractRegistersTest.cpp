// The registers of contracts: which contracts they list by their declarations' kinds, state,
// term and type, and how the rows are numbered.

#include "ReportsFixture.h"

#include "reports/Order392Reports.h"

namespace orv::reports::test {
namespace {

TEST(ContractKinds, ConditionOfTheIncludeFlags) {
    const struct {
        bool gtd, tpo, dkd;
        const char* condition;
    } cases[] = {
        {true, true, true, "((G.TPO is Null)OR (G.TPO = '1')OR (G.TPO = '2'))"},
        {true, false, false, "((G.TPO is Null))"},
        {false, true, false, "( (G.TPO = '1'))"},
        {false, true, true, "( (G.TPO = '1')OR (G.TPO = '2'))"},
        {false, false, true, "( (G.TPO = '2'))"},
        {false, false, false, "((G.TPO is Null) OR (G.TPO = '1') OR (G.TPO = '2'))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(contractKindsCondition(c.gtd, c.tpo, c.dkd), QString::fromLatin1(c.condition))
            << c.gtd << c.tpo << c.dkd;
}

class ContractRegisters : public ReportsDb {
protected:
    // A contract of `type` in `state` running from `from` to `to` with one declaration of the
    // given kind (TPO null, "1", "2") dated in the period, and goods of the given codes.
    int contract(const char* org, const char* type, const char* state, const QDate& from, const QDate& to,
                 const char* kind, const QStringList& codes = {}) {
        const int dog = addDogovor(addOrganiz(S(org)), QString::fromLatin1(type));
        exec(QStringLiteral(
                 "UPDATE DOGOVOR SET STATE = :S, DOG_DATE = :F, SROK = :T, NUM_DOG = :N WHERE ID_DOG = :ID"),
             {{"S", state}, {"F", from}, {"T", to}, {"N", S(org)}, {"ID", dog}});
        const QString gtd = QStringLiteral("10130010/010224/%1").arg(dog, 7, 10, QLatin1Char('0'));
        addGtd(gtd, QDate(2024, 2, 1), dog);
        if (kind) setGtd(gtd, "TPO", kind);
        int n = 0;
        for (const QString& code : codes)
            addGoods(gtd, ++n, {{"T_TNVED", code}});
        return dog;
    }

    QStringList numbers() const {
        QStringList out;
        for (const auto& r : rows(session->qReport(), {"NUM_DOG"}))
            out << r[0].toString();
        return out;
    }

    void SetUp() override {
        ReportsDb::SetUp();
        contract("A-gtd", "01", "02", QDate(2023, 1, 1), QDate(2025, 1, 1), nullptr,
                 {"8471000000", "8528000000"});
        contract("B-tpo", "02", "02", QDate(2023, 6, 1), QDate(2024, 1, 15), "1");
        contract("C-dkd", "03", "02", QDate(2024, 3, 1), QDate(2024, 12, 31), "2");
        contract("D-closed", "01", "03", QDate(2022, 1, 1), QDate(2023, 12, 31), nullptr);
        contract("E-notype", nullptr, "02", QDate(2024, 4, 1), QDate(2024, 5, 1), nullptr);
        exec(QStringLiteral("UPDATE DOGOVOR SET DOG_TYPE = NULL WHERE NUM_DOG = 'E-notype'"));
    }
};

TEST_F(ContractRegisters, InForceListsStateTwoWithDeclarationsOfIncludedKinds) {
    PreparePril7(*session); // ГТД and ТПО by default
    EXPECT_EQ(numbers(), (QStringList{"A-gtd", "B-tpo", "E-notype"}));
    EXPECT_EQ(session->layout()->component(QStringLiteral("ppPril7CaptionLabel"))->text,
              S("Реестр действующих договоров"));
    settings->writeBool(QStringLiteral("Reports"), QStringLiteral("PrilIncludeDKD"), true);
    settings->writeBool(QStringLiteral("Reports"), QStringLiteral("PrilIncludeGTD"), false);
    PreparePril7(*session);
    EXPECT_EQ(numbers(), (QStringList{"B-tpo", "C-dkd"}));
    // No kind at all: all three.
    for (const char* k : {"PrilIncludeGTD", "PrilIncludeTPO", "PrilIncludeDKD"})
        settings->writeBool(QStringLiteral("Reports"), QString::fromLatin1(k), false);
    PreparePril7(*session);
    EXPECT_EQ(numbers(), (QStringList{"A-gtd", "B-tpo", "C-dkd", "E-notype"}));
}

TEST_F(ContractRegisters, ExcludedTypesLeaveOutTheirContractsButKeepThoseWithoutAType) {
    settings->writeString(QStringLiteral("ExcludeFromPril7"), QStringLiteral("1"), QStringLiteral("01"));
    settings->writeString(QStringLiteral("ExcludeFromPril7"), QStringLiteral("2"), QStringLiteral("02"));
    PreparePril7(*session);
    EXPECT_EQ(numbers(), (QStringList{"E-notype"}));
    setPeriod(QStringLiteral("01.01.2023"), QStringLiteral("31.12.2024"));
    PreparePril7Period(*session, 0);
    EXPECT_EQ(numbers(), (QStringList{"E-notype"}));
    // A type with a quote in it is a value, not statement text.
    settings->writeString(QStringLiteral("ExcludeFromPril7"), QStringLiteral("3"),
                          QStringLiteral("0') OR (1=1"));
    PreparePril7(*session);
    EXPECT_EQ(numbers(), (QStringList{"E-notype"}));
}

TEST_F(ContractRegisters, PeriodKeepsContractsWhoseTermMeetsIt) {
    // Q1 2024: B ended 15.01.2024, C starts in March, E only in April; D is closed but met
    // the period? It ended 31.12.2023, before it.
    PreparePril7Period(*session, 0);
    EXPECT_EQ(numbers(), (QStringList{"A-gtd", "B-tpo"})); // ГТД and ТПО; by contract date
    EXPECT_EQ(session->layoutName(), QStringLiteral("ppPril7"));
    EXPECT_EQ(session->layout()->component(QStringLiteral("ppPril7CaptionLabel"))->text,
              S("Реестр договоров за период: 01.01.2024-31.03.2024"));
    // The state plays no part: the closed contract of 2023 is listed for 2023.
    setPeriod(QStringLiteral("01.06.2023"), QStringLiteral("31.12.2023"));
    PreparePril7Period(*session, 0);
    EXPECT_EQ(numbers(), (QStringList{"D-closed", "A-gtd", "B-tpo"}));
}

TEST_F(ContractRegisters, WithInnAndGoodsCodesOneRowPerContractAndCode) {
    PreparePril7Period(*session, 1);
    EXPECT_EQ(session->layoutName(), QStringLiteral("ppPril7Dop"));
    EXPECT_EQ(session->layout()->orientation, orv::report::Report::Orientation::Landscape);
    EXPECT_EQ(rows(session->qReport(), {"NUM_DOG", "T_TNVED"}),
              (QList<QVariantList>{{"A-gtd", "8471000000"}, {"A-gtd", "8528000000"}}));
    // The organisation names print (the register shows them in every variant).
    const QStringList t = texts(session->generate());
    EXPECT_TRUE(t.contains(QStringLiteral("8528000000")));
    EXPECT_TRUE(t.contains(S("A-gtd")));
    EXPECT_EQ(session->layout()->component(QStringLiteral("ppPril7DopChiefLabel"))->text, S("Директор: "));
}

} // namespace
} // namespace orv::reports::test
