/*
 * Defines the fixed table of licence fields and the record that keeps values by it, and saves and
 * loads that record as a JSON document. makeFields builds the table once for LicenceFields, and
 * FindField and LicenceField resolve names in it case-insensitively. NormalizeValue turns an
 * incoming value into the form its field keeps, and LicenceRecord stores top-level values and list
 * rows under the table's upper-case names after that normalisation. SaveLicenceRecord writes every
 * field of the table with toJson. LoadLicenceRecord walks the same table and rebuilds values with
 * fromJson, so the table's names tie both directions together.
 */
#include "accounting/licence/LicenceRecord.h"

#include "platform/core/Decimal.h"
#include "platform/core/OwnFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

namespace orv::accounting::licence {

namespace {

// Text fields default to 255 characters; the other helpers set size 0 because only text fields are
// cut, and only list gives nested fields.
FieldDef text(const char* name, const char* label, QStringList picks = {}, int size = 255) {
    return FieldDef{
        QString::fromLatin1(name), FieldKind::Text, QString::fromUtf8(label), std::move(picks), size, {}};
}
FieldDef memo(const char* name, const char* label) {
    return FieldDef{QString::fromLatin1(name), FieldKind::Memo, QString::fromUtf8(label), {}, 0, {}};
}
FieldDef number(const char* name, const char* label) {
    return FieldDef{QString::fromLatin1(name), FieldKind::Float, QString::fromUtf8(label), {}, 0, {}};
}
FieldDef date(const char* name, const char* label) {
    return FieldDef{QString::fromLatin1(name), FieldKind::Date, QString::fromUtf8(label), {}, 0, {}};
}
FieldDef list(const char* name, const char* label, QList<FieldDef> fields) {
    return FieldDef{QString::fromLatin1(name), FieldKind::List, QString::fromUtf8(label), {}, 0,
                    std::move(fields)};
}
// Converts each UTF-8 literal to a QString, keeping the order in which the pick list offers them.
QStringList picks(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// The order here is the order of the saved file's record, lists and fields sections. Top-level
// names must be unique because FindField returns the first match. Inside a list, names may repeat
// top-level ones (URADR, KODVAL, BLANK) because each list's fields are searched on their own.
QList<FieldDef> makeFields() {
    // DATEZ is built as a date and then switched to DateOnly, which the file names "dateonly";
    // both date kinds hold a QDate.
    FieldDef datez = date("DATEZ", "Дата подачи заявления о выдаче лицензии");
    datez.kind = FieldKind::DateOnly;
    return {
        text("INN", "ИНН"),
        text("OKPO", "ОКПО"),
        text("NAIMTB", "Наименование таможенного брокера"),
        text("URADR", "Юридический адрес"),
        text("FADR", "Фактический адрес"),
        text("STATUS", "Принятое решение", picks({"Выдать", "Не принято", "Отказать"})),
        datez,
        memo("DOP", "Дополнительные сведения"),
        text("LINK", "Документ"),
        list("CONNECTIONS", "Средства связи",
             {text("KODCOM", "Вид ср-ва связи", picks({"Телефон", "Факс", "Телекс", "Телеграф", "E-mail"})),
              text("NUMCOM", "Номер ср-ва связи"), text("NLICCOPY", "Копия лиц.")}),
        list("OTKAZS", "Письма об отказе в выдаче лицензии",
             {text("NOTK", "Номер письма"), date("DATEOTK", "Дата письма")}),
        list("SCHETS", "Счета",
             {text("VIDSCH", "Вид счета", picks({"Расчетный", "Текущий", "Транзитный", "Спец. транзитный"})),
              text("SCHET", "Номер счета"), text("KODVAL", "Валюта"), text("NAMEBANK", "Наименование банка"),
              text("OKPOBANK", "ОКПО банка"), date("ENDSCHET", "Дата закрытия счета"),
              text("NLICCOPY", "Копия лиц.")}),
        list("FILIALS", "Филиалы", {text("URADR", "Юридический адрес"), text("FADR", "Фактический адрес")}),
        text("STRAH", "Страховая компания"),
        text("INNSTRAH", "ИНН страховой компании"),
        text("NSTRAH", "Номер договора страхования"),
        date("DESTRAH", "Дата окончания действия"),
        memo("USTRAH", "Условия по договору"),
        number("SSTRAH", "Сумма возмещения"),
        text("KTAM", "Код таможенного органа"),
        text("NLIC", "Номер лицензии"),
        text("NPRIK", "Номер приказа о выдаче"),
        date("DATELIC", "Дата выдачи"),
        date("DATEELIC", "Дата окончания действия"),
        text("BLANK", "Серия и номер бланка"),
        text("STATUSL", "Статус",
             picks({"Действующая", "Аннулирована", "Отозвана", "Приостановлена", "Истек срок действия"})),
        text("PRICH", "Причина отзыва/приостановки", {}, 20),
        date("DATERESH", "Дата принятия решения"),
        date("DATEB", "Приостановлена с"),
        date("DATEE", "по"),
        text("STATUSTB", "Статус таможенного брокера",
             picks({"Зональный", "Региональный", "Общероссийский"})),
        text("KODTAM", "Код там. органа, где действует"),
        list("LICTRANSES", "Вид транспорта",
             {text("VIDTRANS", "Вид транспорта",
                   picks({"Морской", "Ж/д вагон на мор. судне", "Самоход. дор. ср-во на мор. судне",
                          "Ж/д транспорт", "Автодорожный", "Воздушный", "Почта", "Стационар. трансп. ср-ва",
                          "Внутр. водный", "Самодвиж, ср-ва"}))}),
        list("LICTNVEDS", "Диапазон кодов ТНВЭД", {text("KODBEG", "Начало"), text("KODEND", "Конец")}),
        list("LICCOPYS", "Копии лицензий",
             {text("NLICCOPY", "Номер копии лицензии"), date("DATELIC", "Дата выдачи"),
              text("KODTAM", "Код таможни, где действует лиц.")}),
        text("KODB", "Вид обеспечения", picks({"ГБ", "ДТ", "ЗТ"})),
        text("KODVAL", "Валюта обеспечения"),
        number("SUMMA", "Сумма обеспечения"),
        text("INNPL", "ИНН плательщика"),
        date("DATEPL", "Дата платежа"),
        date("DATEGTK", "Дата поступления на счет ГТК"),
        text("BANKGB", "Наименование банка"),
        text("OKPOGB", "Код ОКПО банка", {}, 20),
        text("NOMGB", "Номер гарантии"),
        date("DATEGB", "Дата гарантии"),
        date("DATEEGB", "Дата окончания гарантии"),
        text("ZALOG", "Предмет залога"),
        text("NZALOG", "Номер договора залога"),
        date("DZALOG", "Дата договора залога"),
        date("DEZALOG", "Дата окончания действия"),
        list("SPECS", "Специалисты",
             {text("FIO", "ФИО специалиста"), text("YEAR", "Год рождения"),
              date("DATEC", "Дата внесения в уч. карт."),
              text("DOGTR", "Трудовой договор", picks({"Постоянно", "Временно"}), 20),
              date("DATEDOG", "Дата окончания труд. договора"), text("KATEG", "Категория специалиста"),
              text("NATT", "Номер аттестата"), text("BLANK", "Серия и номер бланка"),
              date("DATEEATT", "Дата окончания действия аттестата"),
              date("DATEISKL", "Дата исключения из трудовой карточки"), text("NLICCOPY", "Копия лицензии")}),
        number("IFR", "Индивидуальный фин. рейтинг ТБ"),
        number("USTKAP", "Уставной капитал"),
        number("FONDS", "Размер основных фондов"),
        number("ACTIVES", "Размер чистых активов"),
        number("PLAT", "Среднемесячная сумма платежей"),
        date("DATEPLAT", "по состоянию на"),
        date("DATEFHD", "Последняя проверка ФХД"),
        memo("REZFHD", "Результаты последней проверки ФХД"),
        list("PREDLICS", "Представляемые лица",
             {text("INNFIRM", "ИНН представляемого лица"),
              text("NAMEFIRM", "Наименование представляемого лица"), text("NDOG", "Номер договора"),
              text("DATEDOG", "Срок действия договора")}),
    };
}

// Gives the kind name written into the file's field table; every enumerator has a case, so the
// empty text after the switch is reached only for a value outside the enum.
const char* kindName(FieldKind kind) {
    switch (kind) {
    case FieldKind::Text:
        return "text";
    case FieldKind::Memo:
        return "memo";
    case FieldKind::Float:
        return "float";
    case FieldKind::Date:
        return "date";
    case FieldKind::DateOnly:
        return "dateonly";
    case FieldKind::Integer:
        return "integer";
    case FieldKind::List:
        return "list";
    }
    return "";
}

// Null becomes JSON null. Dates are written as ISO text, integers as numbers, and everything else
// as strings, so a float kept as decimal text is stored exactly rather than as a JSON double.
QJsonValue toJson(const FieldDef& field, const QVariant& value) {
    if (value.isNull()) return QJsonValue(QJsonValue::Null);
    switch (field.kind) {
    case FieldKind::Date:
    case FieldKind::DateOnly:
        return value.toDate().toString(Qt::ISODate);
    case FieldKind::Integer:
        return value.toInt();
    default:
        return value.toString();
    }
}

// Reverses toJson: null or missing becomes a null QVariant and a date that is not valid ISO text
// throws. Other kinds go through NormalizeValue, which cuts texts and can throw on a float that is
// no number; LoadLicenceRecord turns these throws into its damaged-file error.
QVariant fromJson(const FieldDef& field, const QJsonValue& json) {
    if (json.isNull() || json.isUndefined()) return QVariant();
    switch (field.kind) {
    case FieldKind::Date:
    case FieldKind::DateOnly: {
        const QDate d = QDate::fromString(json.toString(), Qt::ISODate);
        if (!d.isValid()) throw std::runtime_error("bad date");
        return d;
    }
    case FieldKind::Integer:
        // A non-numeric JSON value gives 0 here rather than an error.
        return json.toInt();
    default:
        return NormalizeValue(field, json.toVariant());
    }
}

// Describes the table inside the file: name and kind for every field, size only for text fields,
// and nested fields for lists. LoadLicenceRecord does not read this section back.
QJsonArray fieldsJson(const QList<FieldDef>& fields) {
    QJsonArray out;
    for (const FieldDef& f : fields) {
        QJsonObject o{{QStringLiteral("name"), f.name},
                      {QStringLiteral("kind"), QString::fromLatin1(kindName(f.kind))}};
        if (f.kind == FieldKind::Text) o.insert(QStringLiteral("size"), f.size);
        if (f.kind == FieldKind::List) o.insert(QStringLiteral("fields"), fieldsJson(f.fields));
        out.append(o);
    }
    return out;
}

// Every sub-field is written for every row, absent ones as null, so each row object has the same
// keys.
QJsonObject rowJson(const QList<FieldDef>& fields, const LicenceRow& row) {
    QJsonObject o;
    for (const FieldDef& f : fields)
        o.insert(f.name, toJson(f, row.value(f.name)));
    return o;
}

} // namespace

// Built on first call and kept for the program's life, so references and FindField pointers into
// it stay valid.
const QList<FieldDef>& LicenceFields() {
    static const QList<FieldDef> fields = makeFields();
    return fields;
}

// A linear search; a null result is left to the caller, as LicenceField and appendRow handle it.
const FieldDef* FindField(const QList<FieldDef>& fields, const QString& name) {
    for (const FieldDef& f : fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

const FieldDef& LicenceField(const QString& name) {
    const FieldDef* f = FindField(LicenceFields(), name);
    if (!f) throw std::out_of_range("no such licence field: " + name.toStdString());
    return *f;
}

// Null or invalid input always yields a null QVariant, which callers treat as an absent value.
QVariant NormalizeValue(const FieldDef& field, const QVariant& value) {
    if (value.isNull() || !value.isValid()) return QVariant();
    switch (field.kind) {
    case FieldKind::Text:
        // A text field of size 20 keeps only the first 20 characters of a longer text.
        return value.toString().left(field.size);
    case FieldKind::Memo:
        return value.toString();
    case FieldKind::Float: {
        // Blanks around the number are trimmed and a decimal comma becomes a point, so "12,5"
        // parses as 12.5; blank text counts as absent.
        QString t = value.toString().trimmed();
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        if (t.isEmpty()) return QVariant();
        const auto d = orv::Decimal::tryParse(t);
        if (!d) throw std::invalid_argument("not a number: " + t.toStdString());
        return d->toString();
    }
    case FieldKind::Date:
    case FieldKind::DateOnly: {
        // A date with a time of day keeps only its date; a value that gives no valid date is
        // treated as absent.
        const QDate d = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldKind::Integer:
        return value.toInt();
    case FieldKind::List:
        break;
    }
    // Reached only for a list field, whose rows go through appendRow or list() instead.
    throw std::invalid_argument("a list field has no single value");
}

// The name resolves case-insensitively and the value is stored under the table's spelling. A null
// result removes the entry, so a cleared field and one never set leave equal records.
void LicenceRecord::setValue(const QString& name, const QVariant& value) {
    const FieldDef& f = LicenceField(name);
    const QVariant v = NormalizeValue(f, value);
    if (v.isNull())
        m_values.remove(f.name);
    else
        m_values.insert(f.name, v);
}

// Unlike the other overload this one checks nothing: an unknown or non-list name gives the shared
// empty list.
const QList<LicenceRow>& LicenceRecord::list(const QString& name) const {
    static const QList<LicenceRow> empty;
    auto it = m_lists.constFind(name.toUpper());
    return it == m_lists.constEnd() ? empty : *it;
}

// Throws for an unknown name or a field that is not a list. operator[] then creates an empty entry
// for a list not held yet, and that entry takes part in operator==.
QList<LicenceRow>& LicenceRecord::list(const QString& name) {
    const FieldDef& f = LicenceField(name);
    if (f.kind != FieldKind::List) throw std::invalid_argument("not a list: " + name.toStdString());
    return m_lists[f.name];
}

// list() runs first, so a non-list name throws before any row is built. Row keys are matched
// case-insensitively against the list's own fields, and unknown keys and null values are dropped.
// A bad float throws before anything is appended.
void LicenceRecord::appendRow(const QString& listName, const LicenceRow& row) {
    QList<LicenceRow>& rows = list(listName);
    const FieldDef& f = LicenceField(listName);
    LicenceRow kept;
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        const FieldDef* sub = FindField(f.fields, it.key());
        if (!sub) continue;
        const QVariant v = NormalizeValue(*sub, it.value());
        if (!v.isNull()) kept.insert(sub->name, v);
    }
    rows.append(kept);
}

void SaveLicenceRecord(const LicenceRecord& record, const QString& path) {
    QJsonObject values;
    QJsonObject lists;
    // Every field of the table is written, lists as arrays even when empty, so the file always
    // names each field.
    for (const FieldDef& f : LicenceFields()) {
        if (f.kind == FieldKind::List) {
            QJsonArray rows;
            for (const LicenceRow& r : record.list(f.name))
                rows.append(rowJson(f.fields, r));
            lists.insert(f.name, rows);
        } else {
            values.insert(f.name, toJson(f, record.value(f.name)));
        }
    }
    const QJsonObject root{{QStringLiteral("format"), QStringLiteral("ORV licence record")},
                           {QStringLiteral("version"), 1},
                           {QStringLiteral("fields"), fieldsJson(LicenceFields())},
                           {QStringLiteral("record"), values},
                           {QStringLiteral("lists"), lists}};
    // Written whole beside the name and put in its place, the user's alone: a link or another
    // account's file under the name is refused.
    QString error;
    if (!orv::replaceOwnFile(path, QJsonDocument(root).toJson(QJsonDocument::Indented), &error))
        throw std::runtime_error(error.toStdString());
}

// Only the format text is checked; the version and the fields section are not read.
LicenceRecord LoadLicenceRecord(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Не удалось открыть файл " + path).toStdString());
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // A file that parses to something other than an object yields an empty root, which fails the
    // format check.
    const QJsonObject root = doc.object();
    if (error.error != QJsonParseError::NoError ||
        root.value(QStringLiteral("format")).toString() != QStringLiteral("ORV licence record"))
        throw std::runtime_error(
            ("Файл " + path + " не является файлом сведений о таможенном брокере").toStdString());

    LicenceRecord record;
    try {
        const QJsonObject values = root.value(QStringLiteral("record")).toObject();
        const QJsonObject lists = root.value(QStringLiteral("lists")).toObject();
        // Fields the file lacks stay empty; names this program does not know are passed over.
        for (const FieldDef& f : LicenceFields()) {
            if (f.kind == FieldKind::List) {
                // A list's entry in the record is created only when the file has a row for it.
                for (const QJsonValue& r : lists.value(f.name).toArray()) {
                    const QJsonObject o = r.toObject();
                    LicenceRow row;
                    for (const FieldDef& sub : f.fields) {
                        // Rows are built from the list's own fields, so other keys in a row object
                        // are ignored.
                        const QVariant v = fromJson(sub, o.value(sub.name));
                        if (!v.isNull()) row.insert(sub.name, v);
                    }
                    record.list(f.name).append(row);
                }
            } else {
                record.setValue(f.name, fromJson(f, values.value(f.name)));
            }
        }
    } catch (const std::exception&) {
        // Any standard exception from a bad date, a non-numeric float or the table lookups becomes
        // one message naming the file.
        throw std::runtime_error(("Файл " + path + " повреждён").toStdString());
    }
    return record;
}

} // namespace orv::accounting::licence
