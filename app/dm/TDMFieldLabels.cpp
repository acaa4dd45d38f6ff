/*
 * Builds, once per process, a map from each data-module dataset's object name to the labels of its
 * fields, then serves and applies those labels. The helpers text, money, date, dateTime, number
 * and hidden differ only in the format string and the visible flag they put into a FieldLabel.
 * buildTables fills the map, and tables() keeps it in a function-local static that FieldLabelsOf
 * and ColumnTitleOf read. AttachFieldLabels finds a module's direct Dataset children, applies each
 * one's list right away, and applies it again on afterOpen, so columns that opening creates get
 * the same titles, formats, code texts and visibility.
 */
#include "app/dm/TDMFieldLabels.h"

#include "platform/data/Dataset.h"

#include <QHash>
#include <QObject>

namespace orv::dm {

namespace {

// Grouped thousands with exactly two decimals. money() and the payment amounts both use it, so
// every sum in the module shows alike.
const QString kMoney = QStringLiteral("#,0.00");
const QString kDate = QStringLiteral("dd.MM.yyyy");
const QString kDateTime = QStringLiteral("dd.MM.yyyy hh:mm");

// Field names are plain Latin-1 column names, but titles are Cyrillic UTF-8 literals and need
// fromUtf8. An empty format leaves the field's own display in place.
FieldLabel text(const char* field, const char* title) {
    return {QString::fromLatin1(field), QString::fromUtf8(title), QString(), true};
}
FieldLabel money(const char* field, const char* title) {
    return {QString::fromLatin1(field), QString::fromUtf8(title), kMoney, true};
}
FieldLabel date(const char* field, const char* title) {
    return {QString::fromLatin1(field), QString::fromUtf8(title), kDate, true};
}
FieldLabel dateTime(const char* field, const char* title) {
    return {QString::fromLatin1(field), QString::fromUtf8(title), kDateTime, true};
}
// Takes its own pattern for columns that need other decimals than money, for example "0.00" with
// no grouping, or "#,0.######" with up to six optional places.
FieldLabel number(const char* field, const char* title, const char* format) {
    return {QString::fromLatin1(field), QString::fromUtf8(title), QString::fromLatin1(format), true};
}
// A key or code of another table that a clerk never reads.
FieldLabel hidden(const char* field, const char* title) {
    return {QString::fromLatin1(field), QString::fromUtf8(title), QString(), false};
}

// The nine amounts of a rouble payment (R_) or eight of a currency payment (V_).
QList<FieldLabel> paymentAmounts(char prefix) {
    // p is "R_" or "V_" and goes in front of every base name, so prefix 'R' with "NDS" gives the
    // field "R_NDS".
    const QString p = QString(QLatin1Char(prefix)) + QLatin1Char('_');
    QList<FieldLabel> out;
    // Eight amounts shared by both kinds of payment. The rouble kind adds R_KTS below, which makes
    // the nine the comment above counts.
    const QList<QPair<const char*, const char*>> amounts = {
        {"TAMPROC", "Там. сборы"},      {"IMPPOSHL", "Пошлина"}, {"AKCIZ", "Акциз"}, {"NDS", "НДС"},
        {"SPECPOSHL", "Спец. пошлина"}, {"DOP3", "Доп. 3%"},     {"PENI", "Пени"},   {"DOPLATA", "Доплата"},
    };
    // Each entry is built in place rather than through money(), because the field name here is a
    // runtime QString, not a literal.
    for (const auto& [name, title] : amounts)
        out << FieldLabel{p + QString::fromLatin1(name), QString::fromUtf8(title), kMoney, true};
    if (prefix == 'R') out << money("R_KTS", "КТС");
    // The payer column stays visible and has no format string; its display comes only from
    // codeText.
    FieldLabel payer = text(prefix == 'R' ? "R_WHOPAID" : "V_WHOPAID", "Кто платил");
    // 1: the client pays the customs himself; 0: the broker pays from its order.
    payer.codeText = [](const QVariant& v) -> QString {
        // A null value shows empty instead of naming a party. Any nonzero integer shows as the
        // client, and a value that toInt reads as 0 shows as the broker.
        if (v.isNull()) return {};
        return v.toInt() == 0 ? QStringLiteral("Брокер") : QStringLiteral("Клиент");
    };
    out << payer;
    return out;
}

// Keys must equal a dataset's objectName exactly, because QHash lookup is case-sensitive. Field
// names inside each list are matched by Dataset::findField. Within a list, order only decides
// which entry ColumnTitleOf takes when a field name repeats.
QHash<QString, QList<FieldLabel>> buildTables() {
    QHash<QString, QList<FieldLabel>> t;

    t[QStringLiteral("qOrganiz")] = {
        hidden("ID_ORGANIZ", "Код организации"),
        text("NAME_ORGANIZ", "Наименование"),
        text("ADR_ORGANIZ", "Адрес"),
        text("PHONE_ORGANIZ", "Телефоны"),
        text("INN", "ИНН"),
        text("OKONX", "ОКОНХ"),
        text("OKPO", "ОКПО"),
        text("BANK", "Банк"),
        text("BANK_FIL", "Филиал банка"),
        text("BANK_RS", "Р/с в банке"),
        text("BANK_KS", "К/с банка"),
        text("BANK_BIK", "БИК"),
        text("BANK_CITY", "Город банка"),
        text("KPP", "КПП"),
        text("ADR_FACT", "Адрес фактический"),
        text("ADR_ADD", "Примечание"),
        text("BR_DOG", "Брокерский договор"),
    };
    // Only three fields, so a dataset opened with more columns keeps its own titles for the rest.
    t[QStringLiteral("qOrganizVB")] = {
        hidden("ID_ORGANIZ", "Код организации"),
        text("NAME_ORGANIZ", "Организация"),
        money("VIRT_SUMMA", "Сумма на виртуальном счете"),
    };
    t[QStringLiteral("qDogovor")] = {
        text("NAME_ORGANIZ", "Организация"),
        hidden("ID_DOG", "Код договора"),
        hidden("ID_ORGANIZ", "Код организации"),
        text("NUM_DOG", "Номер договора"),
        hidden("DOG_TYPE", "Код типа договора"),
        text("NAME_DOGTYPE", "Тип договора"),
        date("DOG_DATE", "Дата договора"),
        date("SROK", "Срок действия"),
        text("KOD_CENTRA", "Код центра затрат"),
        text("STATE", "Состояние"),
        hidden("TRANSPORT", "Код вида транспорта"),
        text("NAME_TRANSPORT", "Вид транспорта"),
        text("SOTRUDNIK", "Сотрудник"),
        text("RESURS", "Ресурс"),
        hidden("PAY_TYPE", "Код вида оплаты"),
        text("NAME_PAYTYPE", "Вид оплаты"),
        text("PAY_DAYS", "Отсрочка платежа, дн."),
        text("TEXT_DOG_FILE", "Файл договора"),
        text("BR_DOG", "Брокерский договор"),
        hidden("TARIF_ID", "Код тарифа"),
        text("UCHCNT", "Кол-во УК"),
    };
    // ID_UCHCARD stays visible with the title "№ УК", because it is the card number a clerk reads.
    // ID_DOG and the party codes are hidden.
    t[QStringLiteral("qUchCard")] = {
        text("ID_UCHCARD", "№ УК"),
        hidden("ID_DOG", "Код договора"),
        hidden("GRUZ_FROM", "Код отправителя"),
        hidden("PEREVOZ", "Код перевозчика"),
        hidden("GRUZ_TO", "Код получателя"),
        date("UCHCARD_DATE", "Дата УК"),
        text("NUM_POST", "Номер поста"),
        text("CARNET", "№ CARNET TIR"),
        text("VTT", "№ ВТТ"),
        text("TRANSP_DOC", "Трансп. документы"),
        text("TRANSP_SRED", "Транспортные средства"),
        text("TRANSP_COL", "Кол-во ТС"),
        text("WEIGTH", "Вес груза, кг"),
        text("PLACES", "Кол-во мест"),
        text("REZIM", "Режим"),
        text("INVOICE", "Инвойс"),
        text("NUM_KD", "№ КД"),
        text("ARCHIVED", "В архиве"),
        text("SURNAME", "Ответственный"),
        date("UCHCARD_OUT", "Дата выпуска"),
        text("ADDITIONAL", "Примечания"),
        text("ADDR_DOST", "Адрес доставки"),
        // Columns the database computes for the traffic chart.
        hidden("UCHCARD_DATE_WOTIME", "Дата УК без времени"),
        hidden("UCHCARD_NUM_WEEK", "Неделя"),
        hidden("UCHCARD_MONTH", "Месяц"),
        hidden("UCHCARD_YEAR", "Год"),
        hidden("UCHCARD_WEEK_YEAR", "Год недели"),
    };
    // ID_TOV is hidden here, while qGTDTov shows a column of the same name as "№ товара". The
    // table therefore decides per dataset, and ColumnTitleOf has to choose between them.
    t[QStringLiteral("qTovUchCard")] = {
        hidden("ID_TOV", "Код товара"),         text("ID_UCHCARD", "№ УК"),
        text("NAME_TOV", "Название товара"),    text("COL_MEST", "Начальное кол-во"),
        text("COL_MEST_CUR", "Текущее кол-во"),
    };
    t[QStringLiteral("qDocUchCard")] = {
        hidden("ID_DOCS", "Код документа"),
        text("ID_UCHCARD", "№ УК"),
        text("NAMES_DOCS", "Наименование документа"),
        text("COUNT_DOCS", "Количество"),
    };
    // Three values with two fixed decimals and no thousands grouping, unlike kMoney.
    t[QStringLiteral("qTovSklad")] = {
        text("ID_UCHCARD", "№ УК"),      dateTime("OPERDATETIME", "Дата и время"),
        number("SVX_SQ", "СВХ", "0.00"), number("TSK_SQ", "ТСК", "0.00"),
        number("SSK_SQ", "ССК", "0.00"),
    };
    // The row ID and the code ID are hidden; DATA is a timestamp shown to the minute through
    // kDateTime.
    t[QStringLiteral("qUchCardCodes")] = {
        hidden("ID", "Код строки"), text("ID_UCHCARD", "№ УК"),
        hidden("ID_CODE", "Код"),   dateTime("DATA", "Время вставки кода"),
        text("NAME", "Название"),
    };
    t[QStringLiteral("qGetGTD")] = {
        text("ID_GTD", "№ ГТД"),
        text("ID_UCHCARD", "№ УК"),
        date("GTD_DATE", "Дата ГТД"),
        text("GTD_TYPE", "Тип ГТД"),
        // The three sums come as text and are shown by their own display routine.
        text("SUM_GTD_BR", "Брокер (руб.)"),
        text("SUM_GTD_KL", "Клиент (руб.)"),
        text("SUM_GTD_ALL", "Всего (руб.)"),
        hidden("ID_STAT", "Строка счета-фактуры"),
        text("DECL_FIO", "Декларант"),
        text("NUM_DOG", "Номер договора"),
        hidden("ID_DOG", "Код договора"),
        hidden("ID_ORG", "Код организации"),
        text("NAME_ORG", "Организация"),
    };

    // payRub is built before being stored because qPaysRub extends it.
    QList<FieldLabel> payRub = {
        text("ID_GTD", "№ ГТД"),     hidden("ID_RPAY", "Код платежа"), text("PP_NUMBER", "№ П/П"),
        date("PP_DATE", "Дата П/П"), text("KOD_TAM", "Код таможни"),
    };
    payRub << paymentAmounts('R');
    t[QStringLiteral("qPayRub")] = payRub;
    // QList copies by value, so appending to paysRub leaves the list already stored under qPayRub
    // unchanged. qPaysRub thus gets the payment columns followed by the declaration, card,
    // contract and organisation columns.
    QList<FieldLabel> paysRub = payRub;
    paysRub << date("GTD_DATE", "Дата ГТД") << text("GTD_TYPE", "Тип ГТД") << text("ID_UCHCARD", "№ УК")
            << hidden("ID_DOG", "Код договора") << text("NUM_DOG", "Номер договора")
            << hidden("ID_ORGANIZ", "Код организации") << text("NAME_ORGANIZ", "Организация");
    t[QStringLiteral("qPaysRub")] = paysRub;
    // The currency payment has no KTS amount, so paymentAmounts('V') adds eight amounts plus the
    // payer.
    QList<FieldLabel> payVal = {
        text("ID_GTD", "№ ГТД"),     hidden("ID_VPAY", "Код платежа"), text("ZP_NUMBER", "№ З/П"),
        date("ZP_DATE", "Дата З/П"), text("KOD_TAM", "Код таможни"),
    };
    payVal << paymentAmounts('V');
    t[QStringLiteral("qPayVal")] = payVal;

    // Per-item amounts with a T_ prefix. The U_T_ columns carry the conditional amounts as money,
    // while the _U flags below stay hidden.
    t[QStringLiteral("qGTDTov")] = {
        text("ID_TOV", "№ товара"),
        text("ID_GTD", "№ ГТД"),
        text("NAME_TOV", "Наименование товара"),
        text("T_TNVED", "Код ТН ВЭД"),
        text("T_TRANSPORT", "Вид транспорта"),
        money("T_STATCOST", "Стат. стоимость"),
        money("T_CUSTCOST", "Там. стоимость"),
        number("T_NETTO", "Вес нетто", "#,0.######"),
        money("T_TAMPROC", "Там. сборы"),
        money("T_IMPPOSHL", "Пошлина"),
        money("T_AKCIZ", "Акциз"),
        money("T_NDS", "НДС"),
        money("T_SPECPOSHL", "Спец. пошлина"),
        money("T_DOP3", "Доп. 3%"),
        money("T_PENI", "Пени"),
        money("T_DOPLATA", "Доплата"),
        money("T_OTSR", "Отсрочка"),
        // The conditional-payment flags colour their amounts instead of showing.
        hidden("T_TAMPROC_U", "Там. сборы условно"),
        hidden("T_IMPPOSHL_U", "Пошлина условно"),
        hidden("T_AKCIZ_U", "Акциз условно"),
        hidden("T_NDS_U", "НДС условно"),
        money("U_T_TAMPROC", "Усл. там. сборы"),
        money("U_T_IMPPOSHL", "Усл. пошлина"),
        money("U_T_AKCIZ", "Усл. акциз"),
        money("U_T_NDS", "Усл. НДС"),
    };

    // qPP and qPPLookup list the same six fields. qZPLookup leaves out PRIM, which qZP has.
    t[QStringLiteral("qPP")] = {
        text("PP_NUMBER", "№ П/П"),      date("PP_DATE", "Дата П/П"),    money("SUMMA", "Сумма"),
        money("OSTATOK_RUB", "Остаток"), text("KOD_TAM", "Код таможни"), text("PRIM", "Примечание"),
    };
    t[QStringLiteral("qZP")] = {
        text("ZP_NUMBER", "№ З/П"),      date("ZP_DATE", "Дата З/П"),    money("SUMMA", "Сумма"),
        money("OSTATOK_VAL", "Остаток"), text("KOD_TAM", "Код таможни"), text("PRIM", "Примечание"),
    };

    // The choosers of a payment's order or application show its sums as money too.
    t[QStringLiteral("qPPLookup")] = {
        text("PP_NUMBER", "№ П/П"),      date("PP_DATE", "Дата П/П"),    money("SUMMA", "Сумма"),
        money("OSTATOK_RUB", "Остаток"), text("KOD_TAM", "Код таможни"), text("PRIM", "Примечание"),
    };
    t[QStringLiteral("qZPLookup")] = {
        text("ZP_NUMBER", "№ З/П"),      date("ZP_DATE", "Дата З/П"),    money("SUMMA", "Сумма"),
        money("OSTATOK_VAL", "Остаток"), text("KOD_TAM", "Код таможни"),
    };

    // Debits of the virtual account: the document number, date and amount, with a reversal amount
    // in STORNO.
    t[QStringLiteral("qVirtBillDebit")] = {
        text("NUM_PP_PKO", "№ П/П, ПКО"),
        date("DATE_PP_PKO", "Дата"),
        hidden("ID_ORGANIZ", "Код организации"),
        money("SUMMA_PP_PKO", "Сумма"),
        money("STORNO", "Сторно"),
        text("ATTR_PP_PKO", "Вид документа"),
        text("DOC_OPER", "№ документа"),
        text("PRIM", "Примечание"),
    };
    // Credits of the virtual account are invoices. BEZNAL shows one decimal place, and ID_DOG is
    // hidden while NUM_DOG is shown.
    t[QStringLiteral("qVirtBillCredit")] = {
        text("NUM_BF", "№ счета-фактуры"),
        // The long number is edited in the invoice dialog, where it is hidden too.
        hidden("NUM_BF20", "Полный № счета-фактуры"),
        date("DATE_BF", "Дата"),
        money("SUM_FACT", "Сумма (руб)"),
        text("DOC_OPER", "№ документа"),
        hidden("ID_DOG", "Код договора"),
        date("DATE_CLIENT", "Дата получения"),
        text("CLOSED", "Оплачен"),
        number("BEZNAL", "Безнал, %", "0.0"),
        text("PRIM", "Примечание"),
        text("NUM_DOG", "Номер договора"),
    };

    // Bills of outside organisations: the organisation, service and invoice-row codes are hidden,
    // and their names and the card number are shown.
    t[QStringLiteral("qStorOrg")] = {
        hidden("ID_STOR_ORGANIZ", "Код организации"),
        text("NUM_BF_STORG", "№ счета"),
        date("DATE_BF_STORG", "Дата счета"),
        money("SUMMA_BF_STORG", "Сумма"),
        hidden("ID_POSSIB_USL", "Код услуги"),
        text("NAME_STOR_ORGANIZ", "Организация"),
        text("NAME_POSSIB_USL", "Услуга"),
        hidden("ID_STAT", "Строка счета-фактуры"),
        text("ID_UCHCARD", "№ УК"),
    };
    // Here the generic column ID means the service code; ColumnTitleOf resolves ID through the
    // first table by sorted name.
    t[QStringLiteral("qComiss")] = {
        hidden("ID_COMISSION", "Код"), text("ID_UCHCARD", "№ УК"),
        hidden("ID", "Код услуги"),    money("SUM_VAL", "Сумма в USD"),
        text("COL_USL", "Количество"), hidden("ID_STAT", "Строка счета-фактуры"),
        text("TEXT", "Услуга"),        hidden("ID_VAL", "Код валюты"),
        text("NAME_VAL", "Валюта"),
    };
    return t;
}

// C++ initialises the static once, on the first call, even with concurrent callers. Every reader
// then shares one read-only map.
const QHash<QString, QList<FieldLabel>>& tables() {
    static const QHash<QString, QList<FieldLabel>> t = buildTables();
    return t;
}

} // namespace

// value() returns an empty list for an unknown name, which AttachFieldLabels takes to mean the
// dataset has no table.
QList<FieldLabel> FieldLabelsOf(const QString& datasetName) {
    return tables().value(datasetName);
}

QString ColumnTitleOf(const QString& column) {
    // The reverse index is built once. Table names are sorted first, because QHash key order is
    // unspecified and the title chosen must not depend on it.
    static const QHash<QString, QString> titles = [] {
        QHash<QString, QString> out;
        QStringList names = tables().keys();
        names.sort();
        // The first table in sorted order, and the first entry within it, wins each upper-cased
        // field. Example: ID_TOV appears in qGTDTov and qTovUchCard; "qGTDTov" sorts first, so the
        // title is "№ товара".
        for (const QString& name : names)
            for (const FieldLabel& l : tables().value(name))
                if (!out.contains(l.field.toUpper())) out.insert(l.field.toUpper(), l.title);
        return out;
    }();
    // Both the stored keys and the argument are upper-cased, so "id_tov" and "ID_TOV" find the
    // same title. An unknown column gives an empty string.
    return titles.value(column.toUpper());
}

QString KeyColumnTitleOf(const QString& table, const QString& column) {
    // Keys have the form TABLE.COLUMN in upper case. Only these key columns have titles; any other
    // pair returns empty.
    static const QHash<QString, QString> titles = {
        {QStringLiteral("KURS.DATE_KURS"), QStringLiteral("Дата курса")},
        {QStringLiteral("KURS.ID_VAL"), QStringLiteral("Код валюты")},
        {QStringLiteral("VALUTA.ID_VAL"), QStringLiteral("Код валюты")},
        {QStringLiteral("ZZTAM.KOD"), QStringLiteral("Код таможни")},
        {QStringLiteral("ZZDOGTYPE.ID"), QStringLiteral("Код")},
        {QStringLiteral("ZZTRANSPORT.ID"), QStringLiteral("Код")},
        {QStringLiteral("ZZPAYTYPE.ID"), QStringLiteral("Код")},
        {QStringLiteral("ZZDOGSTATE.ID"), QStringLiteral("Код")},
        {QStringLiteral("ZZGTDTYPES.NAME"), QStringLiteral("Тип ГТД")},
        {QStringLiteral("BLANKS.ID_BLANK"), QStringLiteral("Тип бланка")},
        {QStringLiteral("BLANKS.NUM_BLANK"), QStringLiteral("Номер бланка")},
    };
    // Example: ("kurs", "id_val") becomes "KURS.ID_VAL", which gives "Код валюты".
    return titles.value(table.toUpper() + QLatin1Char('.') + column.toUpper());
}

// Goes through the label list, not the dataset's fields, so dataset fields that no label names
// keep their settings.
void ApplyFieldLabels(orv::data::Dataset& ds, const QList<FieldLabel>& labels) {
    for (const FieldLabel& l : labels) {
        orv::data::Field* f = ds.findField(l.field);
        // A label naming a field the dataset does not have yet is skipped. This lets the same list
        // be applied before open and again after it.
        if (!f) continue;
        f->setDisplayLabel(l.title);
        // An empty format leaves any format the field already has, rather than clearing it.
        if (!l.format.isEmpty()) f->setDisplayFormat(l.format);
        // The wrapper adapts the one-argument codeText to the display-function signature, which
        // also receives the Field. It captures a copy of the std::function, so the field keeps it
        // after the label list is gone.
        if (l.codeText)
            f->setDisplayFunction(
                [code = l.codeText](const QVariant& v, const orv::data::Field&) { return code(v); });
        // Visibility is set on every matched field, so a hidden label overrides whatever the
        // dataset declared.
        f->setVisible(l.visible);
    }
}

void AttachFieldLabels(QObject& module) {
    // Only direct children are searched; a dataset nested under another child object gets no
    // labels.
    const auto children = module.findChildren<orv::data::Dataset*>(QString(), Qt::FindDirectChildrenOnly);
    for (orv::data::Dataset* ds : children) {
        const QList<FieldLabel> labels = FieldLabelsOf(ds->objectName());
        // Datasets without a table are left untouched and get no afterOpen connection.
        if (labels.isEmpty()) continue;
        ApplyFieldLabels(*ds, labels);
        // Before the dataset tells its grids to rebuild.
        QObject::connect(ds, &orv::data::Dataset::afterOpen, ds,
                         [ds, labels] { ApplyFieldLabels(*ds, labels); });
    }
}

} // namespace orv::dm
