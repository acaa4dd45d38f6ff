#pragma once
// The filter drop-downs of the main window: each item sets a macro of a browsing query to a
// fixed text. The items of one drop-down exclude each other; the ticked one is the filter in
// force. The texts below are the only ones the filters give the macros.

#include <QList>
#include <QString>
#include <QStringList>

namespace orv::app {

struct FilterItem {
    QString caption;
    QString macroText;
    bool initial = false; // ticked at start
};

struct FilterGroupDef {
    QString dropDown; // the drop-down menu's name ("pmddfltDogovor")
    QString query;    // the browsing query ("qDogovor")
    QString macro;    // "WHERECONDITION" or "FROMCONDITION"
    QList<FilterItem> items;
    // The invoice filters replace the statement and reopen even when the text is unchanged.
    bool alwaysReopen = false;
};

// Every drop-down, in the order of the pages.
const QList<FilterGroupDef>& filterGroups();
// The group of a drop-down; nullptr for an unknown name.
const FilterGroupDef* filterGroup(const QString& dropDown);
// The index of the item ticked at start.
int initialFilterItem(const FilterGroupDef& group);
// Every text a group gives its macro.
QStringList filterTexts(const FilterGroupDef& group);

// The invoice list's statement that its filters put in place.
QString virtBillCreditFilterSql();

// The caption above the combined payments grid for the payments filter `item` (0 organisation,
// 1 contract, 2 card, 3 declaration).
QString gtdPaysFilterCaption(int item, const QString& nameOrganiz, const QString& numDog,
                             const QString& idUchCard, const QString& idGtd);

} // namespace orv::app

namespace orv::data {
class Dataset;
}

namespace orv::app {
// The footer of the combined payments grid: "Количество ГТД платежей :" with the number of
// payments that name a payment order, then the sums of the nine rouble amounts.
QString gtdPaysFooter(const orv::data::Dataset& paysRub);
} // namespace orv::app
