/*
 * Holds the NSI reference data as fixed lists and writes them out as files. currentPaymentKinds
 * feeds Tamplat.db. paymentKindsOfEdition gives the two editions written together into
 * TAMPLAT.DBF: 1997 is its own list, and 2003 is the two-character codes of the current list.
 * customsOffices feeds Ktam.DB, and declarationTypes feeds both Types.db and PTypes.db. Each
 * Paradox table is keyed on its first field, so its rows are sorted on that field before writing.
 */
#include "import/framework/NsiTables.h"

#include "platform/dbf/DbfWriter.h"
#include "platform/paradox/ParadoxTable.h"

#include <QDir>
#include <algorithm>

namespace orv::load::nsi {

namespace {

// Keyed Paradox tables keep their rows in key order.
void sortByFirst(std::vector<std::vector<OutsideValue>>& rows) {
    // The sort order is whatever compareOutsideValues gives for the first values. A stable sort
    // keeps list order among equal keys, and every row here has at least one value for front().
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return compareOutsideValues(a.front(), b.front()) < 0;
    });
}

// The literals are read as UTF-8, so the Cyrillic names keep their letters.
PaymentKind kind(const char* code, const char* name, int cls) {
    return {QString::fromUtf8(code), QString::fromUtf8(name), cls};
}

} // namespace

QDate edition1997() {
    return QDate(1997, 1, 1);
}
QDate edition2003() {
    return QDate(2003, 4, 22);
}

// Classes: 1 customs fees, 2 import duties, 3 excise, 4 VAT, 5 export duties, 7 payments at
// single rates (refined by their code), 8 penalties.
QList<PaymentKind> currentPaymentKinds() {
    return {
        kind("10", "Таможенные сборы за таможенное оформление", 1),
        kind("11", "Таможенные сборы за хранение", 1),
        kind("12", "Таможенные сборы за таможенное сопровождение", 1),
        kind("20", "Ввозная таможенная пошлина", 2),
        kind("21", "Вывозная таможенная пошлина на нефть сырую", 5),
        kind("23", "Вывозная таможенная пошлина на газ природный", 5),
        kind("24", "Специальная пошлина", 2),
        kind("25", "Прочие вывозные таможенные пошлины", 5),
        kind("26", "Вывозная таможенная пошлина на товары, выработанные из нефти", 5),
        kind("28", "Антидемпинговая пошлина", 2),
        kind("29", "Компенсационная пошлина", 2),
        kind("40", "Налог на добавленную стоимость", 4),
        kind("50", "Пени", 8),
        kind("61", "Таможенная пошлина по единой ставке", 7),
        kind("62", "Налог на добавленную стоимость по единой ставке", 7),
        kind("63", "Акциз по единой ставке", 7),
        kind("81", "Акциз на этиловый спирт", 3),
        kind("82", "Акциз на спиртосодержащую продукцию", 3),
        kind("83", "Акциз на табачные изделия", 3),
        kind("84", "Акциз на бензин автомобильный", 3),
        kind("85", "Акциз на легковые автомобили", 3),
        kind("1010", "Таможенные сборы за таможенные операции", 1),
        kind("1020", "Таможенные сборы за таможенное сопровождение", 1),
        kind("2010", "Ввозная таможенная пошлина", 2),
        kind("5010", "Налог на добавленную стоимость", 4),
    };
}

QList<PaymentKind> paymentKindsOfEdition(const QDate& edition) {
    // Editions are matched by exact date; any other date gives an empty list.
    if (edition == edition1997()) {
        return {
            kind("10", "Таможенные сборы за таможенное оформление", 1),
            kind("11", "Таможенные сборы за хранение", 1),
            kind("12", "Таможенные сборы за таможенное сопровождение", 1),
            kind("13", "Таможенные сборы за выдачу лицензий", 1),
            kind("20", "Ввозная таможенная пошлина", 2),
            kind("23", "Специальная пошлина", 2),
            kind("30", "Акциз", 3),
            kind("32", "Налог на добавленную стоимость", 4),
            kind("37", "Акциз по подакцизным товарам", 3),
            kind("38", "Налог на добавленную стоимость по подакцизным товарам", 4),
            kind("40", "Вывозная таможенная пошлина", 5),
            kind("41", "Вывозная таможенная пошлина на нефть", 5),
            kind("44", "Вывозная таможенная пошлина на газ", 5),
            kind("45", "Прочие вывозные таможенные пошлины", 5),
            kind("95", "Пени", 8),
        };
    }
    if (edition == edition2003()) {
        QList<PaymentKind> kinds;
        // This drops the four-character codes 1010, 1020, 2010 and 5010, leaving 21 kinds. The
        // same code can differ between editions: "23" is the special duty in 1997 but the export
        // duty on gas in 2003. DATBEG keeps such rows apart.
        for (const auto& k : currentPaymentKinds())
            if (k.code.size() == 2) kinds.append(k);
        return kinds;
    }
    return {};
}

QList<CustomsOffice> customsOffices() {
    auto office = [](const char* code, const char* name) {
        return CustomsOffice{QString::fromUtf8(code), QString::fromUtf8(name)};
    };
    return {
        office("10000000", "Федеральная таможенная служба"),
        office("10100000", "Центральное таможенное управление"),
        office("10200000", "Северо-Западное таможенное управление"),
        office("10300000", "Южное таможенное управление"),
        office("10400000", "Приволжское таможенное управление"),
        office("10500000", "Уральское таможенное управление"),
        office("10600000", "Сибирское таможенное управление"),
        office("10700000", "Дальневосточное таможенное управление"),
    };
}

QList<DeclarationType> declarationTypes() {
    auto type = [](const char* t, const char* abbr, int cond) {
        return DeclarationType{QString::fromUtf8(t), QString::fromUtf8(abbr), cond};
    };
    return {
        type("10", "ЭК10", 1), type("21", "ЭК21", 2), type("23", "ЭК23", 3), type("31", "ЭК31", 1),
        type("40", "ИМ40", 1), type("51", "ИМ51", 2), type("53", "ИМ53", 3), type("60", "ИМ60", 1),
        type("70", "ИМ70", 4), type("80", "ТР80", 5), type("ДК", "ДКД", 7),
    };
}

void writeNsiTables(const QString& folder) {
    // Creates the folder along with any missing parents before any table is written.
    QDir().mkpath(folder);
    const QDir dir(folder);

    {
        std::vector<std::vector<OutsideValue>> rows;
        for (const auto& k : currentPaymentKinds())
            rows.push_back({k.code, k.name, qint64(k.paymentClass)});
        sortByFirst(rows);
        ParadoxWriteOptions opt;
        // The first field, Code, is the key, which is why the rows were sorted.
        opt.primaryKeyFields = 1;
        ParadoxTable::write(dir.filePath(QStringLiteral("Tamplat.db")),
                            {{QStringLiteral("Code"), ParadoxFieldType::Alpha, 4},
                             {QStringLiteral("NAME"), ParadoxFieldType::Alpha, 120},
                             {QStringLiteral("PR_PLAT"), ParadoxFieldType::Short, 0}},
                            rows, opt);
    }
    {
        const QString path = dir.filePath(QStringLiteral("TAMPLAT.DBF"));
        // The column types C, D and N are dBASE character, date and numeric.
        DbfWriter w(path,
                    {{QStringLiteral("SHIFR"), 'C', 4, 0},
                     {QStringLiteral("NAME"), 'C', 120, 0},
                     {QStringLiteral("DATBEG"), 'D', 8, 0},
                     {QStringLiteral("PR_PLAT"), 'N', 2, 0}},
                    0x65);
        // The 15 rows of 1997 are written first, then the 21 rows of 2003, in list order and
        // unsorted, for 36 rows in all.
        for (const QDate& edition : {edition1997(), edition2003()})
            for (const auto& k : paymentKindsOfEdition(edition))
                w.append({{QStringLiteral("SHIFR"), k.code},
                          {QStringLiteral("NAME"), k.name},
                          {QStringLiteral("DATBEG"), edition},
                          {QStringLiteral("PR_PLAT"), qint64(k.paymentClass)}});
    }
    {
        std::vector<std::vector<OutsideValue>> rows;
        // The eight offices are written as code and name pairs, keyed on the code.
        for (const auto& o : customsOffices())
            rows.push_back({o.code, o.name});
        sortByFirst(rows);
        ParadoxWriteOptions opt;
        opt.primaryKeyFields = 1;
        ParadoxTable::write(dir.filePath(QStringLiteral("Ktam.DB")),
                            {{QStringLiteral("CODE"), ParadoxFieldType::Alpha, 8},
                             {QStringLiteral("NAMT"), ParadoxFieldType::Alpha, 100}},
                            rows, opt);
    }
    {
        std::vector<std::vector<OutsideValue>> types;
        std::vector<std::vector<OutsideValue>> ptypes;
        // One pass fills both tables from the same list. Both are sorted on the same type key, so
        // their rows stay in matching order.
        for (const auto& t : declarationTypes()) {
            types.push_back({t.type, t.abbreviation});
            ptypes.push_back({t.type, qint64(t.condition)});
        }
        sortByFirst(types);
        sortByFirst(ptypes);
        ParadoxWriteOptions opt;
        opt.primaryKeyFields = 1;
        ParadoxTable::write(dir.filePath(QStringLiteral("Types.db")),
                            {{QStringLiteral("Type"), ParadoxFieldType::Alpha, 4},
                             {QStringLiteral("ABBR"), ParadoxFieldType::Alpha, 10}},
                            types, opt);
        // The same options are reused, so PTypes.db is also keyed on its first field, TYPE.
        ParadoxTable::write(dir.filePath(QStringLiteral("PTypes.db")),
                            {{QStringLiteral("TYPE"), ParadoxFieldType::Alpha, 4},
                             {QStringLiteral("IDCOND"), ParadoxFieldType::Short, 0}},
                            ptypes, opt);
    }
}

} // namespace orv::load::nsi
