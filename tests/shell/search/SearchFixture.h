#pragma once
// A seeded database with the data module created on it (timers fired by hand), the finds'
// windows scripted, and the application's error handler recording what reaches it.
//
// On top of the data module's seed (organisations Альфа 1, Бета 2, Гамма 3; contracts D10, D11
// of Альфа and D20 of Бета; cards K10-1, K10-2, K11-1, K20-1; declarations G1 on K10-1, G3 on
// K10-2, G2 on K20-1):
//   INN 7701000001 Альфа, 6901000002 Бета;
//   responsible: K10-1 ИВАНОВ, K10-2 ИВАНЧЕНКО, K20-1 ПЕТРОВ, K11-1 ИВАНОВ (archived);
//   K11-2 on D11, archived, with declaration G4; K20-2 on D20 (01.02.2024), no declaration;
//   K11-1 released 20.01.2024;
//   G1: released 05.01.2024, declarant Сидоров, type ИМ40, one goods item, a client payment;
//   G2: released 10.02.2024, declarant О'Брайен, type ЭК10, a broker payment of 1000.50;
//   G3: invoiced (ID_STAT 7), declarant сидоров (lower case), no type;
//   G4: dated 03.01.2024, declarant Петров, type ИМ40.

#include "app/dm/DmFixture.h"
#include "app/dm/TDM.h"
#include "shell/search/SearchCommands.h"
#include "shell/search/SearchDialogs.h"
#include "shell/search/TfSearch.h"

#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace orv::search::test {

inline const QString kG4 = QStringLiteral("10001010/030124/0000004");

// Answers given in advance; every question is recorded.
class ScriptedDialogs : public SearchDialogs {
public:
    QList<std::optional<QString>> answers; // one per input box, in order; none left: Cancel
    QStringList captions, defaults, warnings;
    QString begDate, endDate; // what the period chooser holds
    int periodCalls = 0;
    int shown = 0;
    std::function<void(TfSearch&)> onShow; // runs while the results window is "shown"

    std::optional<QString> InputQuery(const QString& caption, const QString&, const QString& value) override {
        captions << caption;
        defaults << value;
        if (answers.isEmpty()) return std::nullopt;
        return answers.takeFirst();
    }
    void warning(const QString& text) override { warnings << text; }
    void choosePeriod(QString& b, QString& e) override {
        ++periodCalls;
        b = begDate;
        e = endDate;
    }
    void showResults(TfSearch& window) override {
        ++shown;
        if (onShow) onShow(window);
    }
};

class SearchDb : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The current row's value of a list of the data module (empty text for none).
    static QString current(const orv::data::Dataset* ds, const QString& field);
    // Values of one column of every row of a dataset.
    static QStringList column(const orv::data::Dataset& ds, const QString& field);
    // The titles of the grid's columns, in order.
    static QStringList titles(const TfSearch& window);
    // Moves the window's dataset to the row whose field holds the value.
    static void moveTo(TfSearch& window, const QString& field, const QString& value);

    QTemporaryDir configDir;
    QByteArray oldConfigDir;
    std::unique_ptr<orv::dmtest::DmFixture> f;
    std::unique_ptr<orv::dm::TDM> dm;
    ScriptedDialogs dialogs;
    std::unique_ptr<SearchCommands> commands;
    QStringList errors;
};

} // namespace orv::search::test
