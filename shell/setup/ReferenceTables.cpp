/*
 * Holds the fixed list of editable reference tables, and builds the grid columns for each list
 * index from the fields a dataset actually has. spravTables() returns one static list, built on
 * its first call. spravColumns() starts with one untitled column per field, then titles, widens,
 * moves or drops columns by the chosen index. The index is the position in spravTables().
 */
#include "shell/setup/ReferenceTables.h"

namespace orv::setup {

const QList<SpravTable>& spravTables() {
    static const QList<SpravTable> tables{
        {QStringLiteral("Состояние договора"), QStringLiteral("ZZDOGSTATE"), QStringLiteral("ID")},
        {QStringLiteral("Тип договора"), QStringLiteral("ZZDOGTYPE"), QStringLiteral("ID")},
        {QStringLiteral("Вид транспорта"), QStringLiteral("ZZTRANSPORT"), QStringLiteral("ID")},
        {QStringLiteral("Вид платежа"), QStringLiteral("ZZPAYTYPE"), QStringLiteral("ID")},
        {QStringLiteral("Тип груза"), QString(), QString()},
        {QStringLiteral("Валюты"), QStringLiteral("VALUTA"), QStringLiteral("ID_VAL")},
        {QStringLiteral("Таможни"), QStringLiteral("ZZTAM"), QStringLiteral("KOD")},
        {QStringLiteral("Декларанты"), QStringLiteral("ZZDECLARANTS"), QStringLiteral("ID")},
        {QStringLiteral("Типы  груза по категориям"), QStringLiteral("ZZUCTYPETREE"), QStringLiteral("ID")},
        {QStringLiteral("Типы ГТД"), QStringLiteral("ZZGTDTYPES"), QStringLiteral("NAME")},
    };
    return tables;
}

namespace {

// A column past the end is skipped, so a dataset with fewer fields gets only the titles it has. A
// negative width keeps the current one.
void title(QList<SpravColumn>& columns, int column, const QString& text, int width = -1) {
    if (column >= columns.size()) return;
    columns[column].title = text;
    if (width >= 0) columns[column].width = width;
}

} // namespace

QList<SpravColumn> spravColumns(int choice, const QStringList& fields) {
    QList<SpravColumn> columns;
    for (const QString& f : fields)
        columns << SpravColumn{f, QString(), -1};
    switch (choice) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 8:
    case 9:
        title(columns, 0, QStringLiteral("Номер"));
        title(columns, 1, QStringLiteral("Название"));
        // With exactly three fields, the third is titled as the reward type and the name column is
        // widened to 250.
        if (columns.size() == 3) {
            title(columns, 2, QStringLiteral("Тип вознаграждения"));
            columns[1].width = 250;
        }
        break;
    case kCardCodesChoice:
        title(columns, 0, QStringLiteral("Номер"));
        title(columns, 1, QStringLiteral("Наименование"), 120);
        // The category's name (the fourth field) takes the third column; the fourth goes.
        if (columns.size() >= 4) {
            // Example: fields A, B, C, D become A, B, D, with D titled as the category at width
            // 120.
            columns[2] = SpravColumn{columns[3].field, QStringLiteral("Категория"), 120};
            columns.removeAt(3);
        }
        break;
    case 5:
    case 6:
        title(columns, 0, QStringLiteral("Идентификатор"));
        title(columns, 1, QStringLiteral("Название"));
        // Choice 5 keeps only two columns. Choice 6 keeps any further fields, untitled.
        if (choice == 5 && columns.size() > 2) columns.removeAt(2);
        break;
    case 7: {
        title(columns, 0, QStringLiteral("Номер"));
        title(columns, 1, QStringLiteral("Фамилия"));
        if (columns.size() > 2) {
            const QStringList more{QStringLiteral("Имя"),
                                   QStringLiteral("Отчество"),
                                   QStringLiteral("ДУЛ серия"),
                                   QStringLiteral("ДУЛ номер"),
                                   QStringLiteral("Номер аттестата"),
                                   QStringLiteral("Дата аттестата")};
            for (int i = 0; i < more.size(); ++i)
                title(columns, 2 + i, more.at(i));
        }
        break;
    }
    default:
        break;
    }
    return columns;
}

} // namespace orv::setup
