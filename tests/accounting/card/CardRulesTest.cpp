// The quarters of the archive's period buttons, the moment of a warehouse operation, and the
// code-group menu built from a list of groups.
#include "accounting/card/CardRules.h"
#include "platform/data/MemoryDataset.h"

#include <gtest/gtest.h>

namespace orv::card {
namespace {

TEST(CardRules, QuartersOfTheYear) {
    struct Case {
        int quarter;
        QDate first, last;
    } const cases[] = {
        {1, QDate(2024, 1, 1), QDate(2024, 3, 31)},
        {2, QDate(2024, 4, 1), QDate(2024, 6, 30)},
        {3, QDate(2024, 7, 1), QDate(2024, 9, 30)},
        {4, QDate(2024, 10, 1), QDate(2024, 12, 31)},
    };
    for (const Case& c : cases) {
        const auto period = quarterDates(c.quarter, 2024);
        EXPECT_EQ(period.first, c.first) << c.quarter;
        EXPECT_EQ(period.second, c.last) << c.quarter;
    }
}

TEST(CardRules, OperationMomentAndItsTime) {
    // An empty date box stores the operation on day zero at the picker's time.
    EXPECT_EQ(operationMoment(QDate(), QTime(10, 15, 30)), QDateTime(QDate(1899, 12, 30), QTime(10, 15, 30)));
    // Milliseconds of the picker are not kept.
    EXPECT_EQ(operationMoment(QDate(2026, 3, 2), QTime(8, 0, 5, 700)),
              QDateTime(QDate(2026, 3, 2), QTime(8, 0, 5)));
    // An operation at midnight, or without a moment, shows midnight in the picker.
    EXPECT_EQ(operationTime(QDateTime(QDate(2026, 3, 2), QTime(0, 0))), QTime(0, 0));
    EXPECT_EQ(operationTime(QVariant()), QTime(0, 0));
    EXPECT_EQ(operationTime(QDateTime(QDate(2026, 3, 2), QTime(17, 45, 12))), QTime(17, 45, 12));
}

TEST(CardRules, GroupMenuListsAllFirstThenEveryGroup) {
    orv::data::MemoryDataset groups;
    groups.addField(QStringLiteral("ID"), orv::data::FieldType::Integer);
    groups.addField(QStringLiteral("NAME"), orv::data::FieldType::Text, 50);
    groups.open();
    for (const auto& [id, name] : {std::pair{7, "Опасные"}, std::pair{2, "Скоропортящиеся"}}) {
        groups.append();
        groups.fieldByName(QStringLiteral("ID")).setValue(id);
        groups.fieldByName(QStringLiteral("NAME")).setValue(QString::fromUtf8(name));
        groups.post();
    }
    const auto items = codeGroupItems(groups);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], qMakePair(QStringLiteral("0   Все"), kAllGroupsTag));
    EXPECT_EQ(items[1], qMakePair(QStringLiteral("7   Опасные"), 7));
    EXPECT_EQ(items[2], qMakePair(QStringLiteral("2   Скоропортящиеся"), 2));
}

} // namespace
} // namespace orv::card
