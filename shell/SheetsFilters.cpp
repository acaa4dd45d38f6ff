/*
 * Static definitions of the filter drop-downs, helpers over them, and two texts for the combined
 * payments grid. Each group names its drop-down, its query and the macro that every item's text
 * replaces; filterGroup finds a group by drop-down name, initialFilterItem picks the item ticked
 * at start, and filterTexts gives the texts in item order. gtdPaysFooter walks the payments
 * dataset's rows to count and sum them.
 */
#include "shell/SheetsFilters.h"

namespace orv::app {

const QList<FilterGroupDef>& filterGroups() {
    // Built once and returned by reference, so pointers from filterGroup stay valid while the
    // program runs. Only the invoice-list group sets alwaysReopen, through its trailing true; the
    // GTD group fills FROMCONDITION with a function call rather than a condition.
    static const QList<FilterGroupDef> groups = {
        {"pmddfltDogovor",
         "qDogovor",
         "WHERECONDITION",
         {{"Все по организации", "(ID_Organiz = :ID_Organiz)"},
          {"Действующие по организации", "(ID_Organiz = :ID_Organiz) AND (STATE = 2)", true},
          {"Все по всем организациям", "(0 = 0)"}}},
        {"pmddfltUchcard",
         "qUchCard",
         "WHERECONDITION",
         {{"Все", "(ID_DOG = :ID_DOG)"}, {"Действующие", "(ID_DOG = :ID_DOG) AND (ARCHIVED = 0)", true}}},
        {"pmddfltGTD",
         "qGetGTD",
         "FROMCONDITION",
         {{"Все ГТД по организации", "Get_GTD_Org(:ID_Organiz)"},
          {"Все ГТД по текущему договору", "Get_GTD_Dog(:ID_Dog)"},
          {"Только по текущей УК", "Get_GTD(:ID_Uchcard)", true}}},
        {"pmFltGTDPays",
         "qPaysRub",
         "WHERECONDITION",
         {{"Все ГТД платежи по организации", "ID_ORGANIZ = :ID_ORG"},
          {"ГТД платежи по текущему договору", "ID_DOG = :ID_DOG"},
          {"ГТД платежи по текущей УК", "ID_UCHCARD = :ID_UCHCARD"},
          {"Только по текущей ГТД", "ID_GTD = :ID_GTD", true}}},
        {"pmddfltPP",
         "qPP",
         "WHERECONDITION",
         {{"Все", "(0=0)"}, {"С остатком", "OSTATOK_RUB > 0.009", true}}},
        {"pmddfltZP",
         "qZP",
         "WHERECONDITION",
         {{"Все", "(0=0)"}, {"С остатком", "OSTATOK_VAL > 0.009", true}}},
        {"pmddfltVirtBillDebit",
         "qVirtBillDebit",
         "WHERECONDITION",
         {{"Все", "(OI.ID_Organiz = :ID_Organiz)", true},
          {"Только П/П", "(OI.ID_Organiz = :ID_Organiz) AND (ATTR_PP_PKO = 'П/П')"},
          {"Только ПКО", "(OI.ID_Organiz = :ID_Organiz) AND (ATTR_PP_PKO = 'ПКО')"}}},
        {"pmddfltVirtBillCredit",
         "qVirtBillCredit",
         "WHERECONDITION",
         {{"Неоплаченные по договору", "(BF.ID_Dog = :ID_Dog) AND (CLOSED<>2)", true},
          {"Все по договору", "(BF.ID_Dog = :ID_Dog)"},
          {"Все по организации", "ID_DOG IN (SELECT ID_DOG FROM DOGOVOR WHERE ID_ORGANIZ = :ID_ORGANIZ)"}},
         true},
    };
    return groups;
}

const FilterGroupDef* filterGroup(const QString& dropDown) {
    // Linear search by exact drop-down name; the first match wins.
    for (const FilterGroupDef& g : filterGroups())
        if (g.dropDown == dropDown) return &g;
    return nullptr;
}

int initialFilterItem(const FilterGroupDef& group) {
    // The first item marked initial; 0 when none is marked, which is also what a group without
    // items gives.
    for (int i = 0; i < group.items.size(); ++i)
        if (group.items[i].initial) return i;
    return 0;
}

QStringList filterTexts(const FilterGroupDef& group) {
    QStringList texts;
    for (const FilterItem& item : group.items)
        texts << item.macroText;
    return texts;
}

QString virtBillCreditFilterSql() {
    return QStringLiteral("select bf.* from bf where %WHERECONDITION ORDER BY %ORDERFIELD");
}

QString gtdPaysFilterCaption(int item, const QString& nameOrganiz, const QString& numDog,
                             const QString& idUchCard, const QString& idGtd) {
    // Each higher item adds one more part: item 2 with name N, contract 17 and card 5 gives "N
    // Договор № 17  УК № 5". A negative item gives the organisation name alone.
    QString text = nameOrganiz;
    if (item >= 1) text += QStringLiteral("  Договор № ") + numDog;
    if (item >= 2) text += QStringLiteral("  УК № ") + idUchCard;
    if (item >= 3) text += QStringLiteral("  ГТД ") + idGtd;
    return text;
}

} // namespace orv::app

#include "platform/core/Decimal.h"
#include "platform/data/Dataset.h"

namespace orv::app {

QString gtdPaysFooter(const orv::data::Dataset& paysRub) {
    static const char* const amounts[] = {"R_TAMPROC", "R_IMPPOSHL", "R_AKCIZ",   "R_NDS", "R_SPECPOSHL",
                                          "R_DOP3",    "R_PENI",     "R_DOPLATA", "R_KTS"};
    int count = 0;
    // One running sum per amount column, each default-constructed before any row is read.
    QList<orv::Decimal> sums(std::size(amounts));
    // An inactive dataset leaves the count at 0 and every sum at its initial value, but the labels
    // below are still looked up.
    if (paysRub.isActive()) {
        const bool hasNumber = paysRub.findField(QStringLiteral("PP_NUMBER")) != nullptr;
        for (int r = 0; r < paysRub.recordCount(); ++r) {
            const orv::data::Record rec = paysRub.record(r);
            // A row counts only when the PP_NUMBER field exists and holds a value.
            if (hasNumber && !rec.value(QStringLiteral("PP_NUMBER")).isNull()) ++count;
            for (size_t i = 0; i < std::size(amounts); ++i) {
                const QString name = QString::fromLatin1(amounts[i]);
                // A column the dataset lacks is skipped; a text value that does not parse adds a
                // default Decimal.
                if (!paysRub.findField(name)) continue;
                const QVariant v = rec.value(name);
                if (v.metaType() == QMetaType::fromType<orv::Decimal>())
                    sums[int(i)] += v.value<orv::Decimal>();
                else if (!v.isNull())
                    sums[int(i)] += orv::Decimal::tryParse(v.toString()).value_or(orv::Decimal());
            }
        }
    }
    QString text = QStringLiteral("Количество ГТД платежей : ") + QString::number(count);
    for (size_t i = 0; i < std::size(amounts); ++i) {
        const orv::data::Field* f = paysRub.findField(QString::fromLatin1(amounts[i]));
        // The field's display label, or the bare column name when the field is absent; each sum is
        // rescaled to two decimal places and printed with a comma as separator.
        const QString label = f ? f->displayLabel() : QString::fromLatin1(amounts[i]);
        text += QStringLiteral("   ") + label + QStringLiteral(": ") +
                sums[int(i)].rescaled(2).toString(QLatin1Char(','));
    }
    return text;
}

} // namespace orv::app
