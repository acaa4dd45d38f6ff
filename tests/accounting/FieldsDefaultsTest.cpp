// Field defaults of new records from the FieldsDefaults section.
#include "accounting/FieldsDefaults.h"
#include "platform/data/MemoryDataset.h"
#include "platform/settings/SettingsIni.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using orv::data::FieldType;
using orv::data::MemoryDataset;

struct DefaultsCase {
    const char* name;
    QStringList lines;
    const char* tableWord;
    // expected field values after applying (null QVariant: left null)
    QList<QPair<QString, QVariant>> expected;
};
// Shown by the test runner (and in the test names ctest lists) by the case name.
void PrintTo(const DefaultsCase& c, std::ostream* os) {
    *os << c.name;
}

class FieldsDefaultsCases : public ::testing::TestWithParam<DefaultsCase> {};

TEST_P(FieldsDefaultsCases, SetTheFieldsTheirTableWordNames) {
    const DefaultsCase& c = GetParam();
    MemoryDataset ds;
    ds.addField(QStringLiteral("ID_DOG"), FieldType::Integer);
    ds.addField(QStringLiteral("STATE"), FieldType::Text, 2);
    ds.addField(QStringLiteral("NUM_POST"), FieldType::Text, 8);
    ds.addField(QStringLiteral("KOD_CENTRA"), FieldType::SmallInt);
    ds.addField(QStringLiteral("DOG_DATE"), FieldType::Date);
    ds.open();
    ds.append();
    // The key the prepare operation set before the defaults.
    ds.fieldByName(QStringLiteral("ID_DOG")).setValue(-1);
    orv::accounting::ApplyFieldsDefaults(ds, c.lines, QString::fromLatin1(c.tableWord));
    for (const auto& [field, value] : c.expected) {
        const QVariant actual = ds.fieldByName(field).value();
        SCOPED_TRACE(field.toStdString());
        EXPECT_EQ(actual.isNull(), value.isNull());
        if (!value.isNull()) {
            EXPECT_EQ(actual.toString(), value.toString());
        }
    }
}

const QVariant null;

INSTANTIATE_TEST_SUITE_P(
    Table, FieldsDefaultsCases,
    ::testing::Values(
        DefaultsCase{"StateMakesNewContractsActive", {"DOGOVOR.STATE=2"}, "DOGOVOR", {{"STATE", "2"}}},
        DefaultsCase{"UnknownFieldIsSkippedAndTheNextLineApplies",
                     {"DOGOVOR.NO_SUCH_FIELD=1", "DOGOVOR.STATE=02"},
                     "DOGOVOR",
                     {{"STATE", "02"}}},
        DefaultsCase{"TableWordDiffersInCase", {"dogovor.STATE=2"}, "DOGOVOR", {{"STATE", null}}},
        DefaultsCase{"OtherTableIgnored", {"UCHCARD.NUM_POST=10"}, "DOGOVOR", {{"NUM_POST", null}}},
        DefaultsCase{"EmptyTextSetsTheEmptyText", {"UCHCARD.NUM_POST="}, "UCHCARD", {{"NUM_POST", ""}}},
        DefaultsCase{"ValueEndsAtTheFirstPoint", {"UCHCARD.NUM_POST=10.1"}, "UCHCARD", {{"NUM_POST", "10"}}},
        DefaultsCase{"RunOfSeparatorsIsOne", {"DOGOVOR..STATE==03"}, "DOGOVOR", {{"STATE", "03"}}},
        DefaultsCase{"LaterLineWins", {"DOGOVOR.STATE=01", "DOGOVOR.STATE=03"}, "DOGOVOR", {{"STATE", "03"}}},
        DefaultsCase{"TextTheFieldCannotTakeIsSkipped",
                     {"DOGOVOR.KOD_CENTRA=abc", "DOGOVOR.DOG_DATE=31", "DOGOVOR.STATE=02"},
                     "DOGOVOR",
                     {{"KOD_CENTRA", null}, {"DOG_DATE", null}, {"STATE", "02"}}},
        DefaultsCase{"NumberParsed", {"DOGOVOR.KOD_CENTRA=12"}, "DOGOVOR", {{"KOD_CENTRA", 12}}},
        DefaultsCase{"SwitchesOfTheSectionMatchNoTable",
                     {"Dogovor_SHOW_ALL=1", "UCHCARD_SHOW_ALL=1"},
                     "DOGOVOR",
                     {{"STATE", null}, {"ID_DOG", -1}}},
        DefaultsCase{"DefaultReplacesTheKeySetBefore", {"DOGOVOR.ID_DOG=7"}, "DOGOVOR", {{"ID_DOG", 7}}}),
    [](const ::testing::TestParamInfo<DefaultsCase>& info) { return std::string(info.param.name); });

// The section is read whole from the store, in the store's order, with names of any case.
TEST(FieldsDefaultsStore, ReadsTheWholeSection) {
    QTemporaryDir dir;
    orv::SettingsIni settings(dir.filePath(QStringLiteral("ORV.ini")));
    settings.writeString(QStringLiteral("FieldsDefaults"), QStringLiteral("DOGOVOR.STATE"),
                         QStringLiteral("02"));
    settings.writeString(QStringLiteral("FieldsDefaults"), QStringLiteral("UCHCARD.NUM_POST"),
                         QStringLiteral("10"));
    settings.writeBool(QStringLiteral("FieldsDefaults"), QStringLiteral("Dogovor_SHOW_ALL"), true);

    MemoryDataset ds;
    ds.addField(QStringLiteral("STATE"), FieldType::Text, 2);
    ds.addField(QStringLiteral("NUM_POST"), FieldType::Text, 8);
    ds.open();
    ds.append();
    EXPECT_EQ(orv::accounting::ApplyFieldsDefaults(ds, settings, QStringLiteral("DOGOVOR")), 1);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("STATE")).asString(), QStringLiteral("02"));
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("NUM_POST")).isNull());
}

// The program ships its own defaults: with nothing in the store a new contract is in force; a
// value the user keeps replaces the program's.
TEST(FieldsDefaultsStore, ProgramDefaultsComeFirstAndGiveWayToTheStore) {
    struct Case {
        const char* name;
        const char* stored; // DOGOVOR.STATE in the store under this name, or none
        const char* state;  // STATE of the new contract
    };
    const Case cases[] = {{"empty store", nullptr, "02"}, {"user's state", "DOGOVOR.STATE", "01"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        orv::SettingsIni settings(dir.filePath(QStringLiteral("ORV.ini")));
        settings.writeBool(QStringLiteral("FieldsDefaults"), QStringLiteral("Dogovor_SHOW_ALL"), true);
        if (c.stored)
            settings.writeString(QStringLiteral("FieldsDefaults"), QString::fromLatin1(c.stored),
                                 QStringLiteral("01"));
        MemoryDataset ds;
        ds.addField(QStringLiteral("STATE"), FieldType::Text, 2);
        ds.open();
        ds.append();
        orv::accounting::ApplyFieldsDefaults(ds, settings, QStringLiteral("DOGOVOR"));
        EXPECT_EQ(ds.fieldByName(QStringLiteral("STATE")).asString(), QString::fromLatin1(c.state));
        // Cards and declarations get no state from it.
        EXPECT_EQ(orv::accounting::ApplyFieldsDefaults(ds, settings, QStringLiteral("UCHCARD")), 0);
    }
}

} // namespace
