/*
 * Computes the report's data without a window. First it loads the reference lists: customs offices
 * from a Paradox table, payers and declarants from the database attachment. Then it runs one
 * statement, built from fixed lines plus an optional kind filter, and makes one Rep2636Row per
 * result row, then appends those rows to a dataset whose fields declareTamPredstFields declared.
 * The lists are "name=value" lines read through nameIndex and nameValue, so the loaders skip a
 * name already present and the first line for a name wins. Texts are cut to their table field
 * sizes with fit before they are stored.
 */
#include "reports/order2636/Rep2636Report.h"

#include "platform/data/Dataset.h"
#include "platform/dbf/FileLookup.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/ResultSet.h"
#include "platform/paradox/ParadoxTable.h"

#include <QDir>

namespace orv::order2636 {

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// The text before the first "="; a line without "=" is all name, e.g. "10005=office" gives "10005"
// and "10005" gives "10005".
QString namePart(const QString& line) {
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

// The callers treat a negative index as a column the result does not have.
int column(const orv::fb::ResultSet& rs, const char* name) {
    return rs.columnIndex(QString::fromLatin1(name));
}

// The value of a column that may be missing from the result: null when absent.
orv::fb::Value optionalValue(const orv::fb::ResultSet& rs, int row, int col) {
    return col < 0 ? orv::fb::Value() : rs.value(row, col);
}

// Null gives an empty text, so the concatenations in makeRow add nothing for it.
QString text(const orv::fb::Value& v) {
    return v.isNull() ? QString() : v.toString();
}

QString dateText(const orv::fb::Value& v) {
    if (v.isNull()) return {};
    return v.toDate().toString(kDateFormat);
}

// Null becomes a default Decimal, so a missing payment column value still adds into TovPlats.
orv::Decimal decimalOrZero(const orv::fb::Value& v) {
    return v.isNull() ? orv::Decimal() : v.toDecimal();
}

// Texts keep to the size of their field in the report table.
QString fit(const QString& s, int size) {
    // E.g. "ABCDEF" with size 4 gives "ABCD"; shorter texts pass unchanged.
    return s.size() > size ? s.left(size) : s;
}

} // namespace

// A linear scan that compares only the name part and ignores case, so a match on the value after
// "=" never counts; -1 when no line matches.
int nameIndex(const QStringList& lines, const QString& name) {
    for (int i = 0; i < lines.size(); ++i)
        if (namePart(lines.at(i)).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// A line found without "=" gives an empty value, which differs from nullopt (no such line). E.g.
// "10005=office" looked up by "10005" gives "office".
std::optional<QString> nameValue(const QStringList& lines, const QString& name) {
    const int i = nameIndex(lines, name);
    if (i < 0) return std::nullopt;
    const QString& line = lines.at(i);
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

// Finds Ktam.DB in NSI whatever the case of its letters; when it is not there, the plain spelling
// is returned, so loadCustomsNames still gets a path and fails on it.
QString ktamPath(const QString& programDir) {
    const QString nsi = QDir(programDir).filePath(QStringLiteral("NSI"));
    const QString found = findFileNoCase(nsi, QStringLiteral("Ktam.DB"));
    return found.isEmpty() ? QDir(nsi).filePath(QStringLiteral("Ktam.DB")) : found;
}

// Both fields must exist before any record is read. One line per record in table order; duplicate
// codes stay, and lookups take the first.
QStringList loadCustomsNames(const QString& path) {
    const OutsideTable table = ParadoxTable::read(path);
    const int code = table.requireField(QStringLiteral("CODE"));
    const int name = table.requireField(QStringLiteral("NAMT"));
    QStringList lines;
    for (int r = 0; r < table.rowCount(); ++r)
        lines << table.text(r, code) + QLatin1Char('=') + table.text(r, name);
    return lines;
}

// Only the first row of organisation 0 is read.
QString getBrokerName(orv::fb::Attachment& db) {
    const auto rs = db.query(QStringLiteral("select * from ORGANIZ where ID_ORGANIZ = 0"));
    if (rs.isEmpty()) return {};
    return text(rs.value(0, QStringLiteral("NAME_ORGANIZ")));
}

// "distinct PAY.*" can still give several rows for one declaration; only the first row returned
// for each ID_GTD is kept, so later rows never change its payer.
QStringList loadPayers(orv::fb::Attachment& db, const QDate& begDate, const QDate& endDate) {
    const auto rs = db.query(QStringLiteral("select distinct PAY.*, GTD.GTD_DATE from PAY_RUBLE PAY, GTD\n"
                                            "where PAY.ID_GTD = GTD.ID_GTD\n"
                                            "and (gtd_date >= :BEGDATE) and (gtd_date <= :ENDDATE)"),
                             {{QStringLiteral("BEGDATE"), begDate}, {QStringLiteral("ENDDATE"), endDate}});
    const int idGtd = column(rs, "ID_GTD");
    const int who = column(rs, "R_WHOPAID");
    QStringList payers;
    for (int r = 0; r < rs.rowCount(); ++r) {
        const QString id = text(rs.value(r, idGtd));
        if (nameIndex(payers, id) < 0) payers << id + QLatin1Char('=') + text(rs.value(r, who));
    }
    return payers;
}

// The lists are cleared first, so loading again replaces them instead of adding a second copy.
// Keys are stored upper-cased and looked up by the name as read; the lookup ignores case, so both
// forms meet.
void loadDeclarants(orv::fb::Attachment& db, Rep2636Lists& lists) {
    lists.DeclarantNames.clear();
    lists.DeclarantDocs.clear();
    lists.DeclarantAttestats.clear();
    const auto rs = db.query(QStringLiteral("select * from ZZDECLARANTS"));
    for (int r = 0; r < rs.rowCount(); ++r) {
        const QString name = text(rs.value(r, QStringLiteral("NAME")));
        const QString s = name.toUpper();
        if (nameIndex(lists.DeclarantNames, name) < 0)
            lists.DeclarantNames << s + QLatin1Char('=') +
                                        text(rs.value(r, QStringLiteral("FNAME"))).toUpper() +
                                        QLatin1Char(' ') +
                                        text(rs.value(r, QStringLiteral("TNAME"))).toUpper();
        // The document line is the fixed passport prefix, the series, " №" and the number, all
        // upper-cased.
        if (nameIndex(lists.DeclarantDocs, name) < 0)
            lists.DeclarantDocs << s + QStringLiteral("=ПасРФ ") +
                                       text(rs.value(r, QStringLiteral("DUL_SER"))).toUpper() +
                                       QStringLiteral(" №") +
                                       text(rs.value(r, QStringLiteral("DUL_NUM"))).toUpper();
        // The attestation is the number alone, with " от " and the date added only when ATT_DAT is
        // not null.
        if (nameIndex(lists.DeclarantAttestats, name) < 0) {
            QString att = s + QLatin1Char('=') + text(rs.value(r, QStringLiteral("ATT_NUM")));
            const auto& date = rs.value(r, QStringLiteral("ATT_DAT"));
            if (!date.isNull()) att += QStringLiteral(" от ") + dateText(date);
            lists.DeclarantAttestats << att;
        }
    }
}

// Nothing checked also yields an empty filter, just as all three checked do, so no kind condition
// is applied. E.g. gtd and dkd give "(GTD.TPO is null) or (GTD.TPO = '2')".
QString getKindFilter(bool gtd, bool tpo, bool dkd) {
    if (gtd && tpo && dkd) return {};
    QStringList parts;
    if (gtd) parts << QStringLiteral("(GTD.TPO is null)");
    if (tpo) parts << QStringLiteral("(GTD.TPO = '1')");
    if (dkd) parts << QStringLiteral("(GTD.TPO = '2')");
    return parts.join(QStringLiteral(" or "));
}

// The filter goes in parentheses, so its "or" cannot bind with the date conditions. The ordering
// by date, declaration and item makes the NPP numbering follow that order.
QStringList reportSqlLines(const QString& kindFilter) {
    QStringList lines{QStringLiteral("select tov.*, gtd.*, dog.*, org.*"),
                      QStringLiteral("from gtd_tov tov, gtd, uchcard uch, dogovor dog, organiz org"),
                      QStringLiteral("where tov.id_gtd = gtd.id_gtd"),
                      QStringLiteral("  and uch.id_uchcard = gtd.id_uchcard"),
                      QStringLiteral("  and dog.id_dog = uch.id_dog"),
                      QStringLiteral("  and org.id_organiz = dog.id_organiz"),
                      QStringLiteral("  and (gtd_date >= :BEGDATE) and (gtd_date <= :ENDDATE)")};
    if (!kindFilter.isEmpty()) lines << QStringLiteral(" and (") + kindFilter + QLatin1Char(')');
    lines << QStringLiteral("order by gtd_date, tov.id_gtd, id_tov");
    return lines;
}

orv::fb::ResultSet runReportQuery(orv::fb::Attachment& db, const QString& kindFilter, const QDate& begDate,
                                  const QDate& endDate) {
    // The filter is one of the fixed texts of getKindFilter; the dates travel as parameters.
    return db.query(reportSqlLines(kindFilter).join(QLatin1Char('\n')),
                    {{QStringLiteral("BEGDATE"), begDate}, {QStringLiteral("ENDDATE"), endDate}});
}

Rep2636Row makeRow(const orv::fb::ResultSet& rs, int row, int npp, const Rep2636Lists& lists,
                   const QString& brokerName) {
    // A required column, looked up by name for this row.
    auto req = [&](const char* name) -> const orv::fb::Value& {
        return rs.value(row, QString::fromLatin1(name));
    };
    // A column that may be absent: null when the result lacks it.
    auto opt = [&](const char* name) { return optionalValue(rs, row, column(rs, name)); };

    Rep2636Row r;
    r.NPP = npp;
    // The declaration number, cut to 23 characters; its first 8 characters are the customs code.
    // The office name replaces the bare code only when the Ktam list has that code.
    r.G07 = fit(text(req("ID_GTD")), 23);
    r.CustCode = r.G07.left(8);
    r.CustName = r.CustCode;
    if (const auto office = nameValue(lists.CustomsNames, r.CustCode))
        r.CustName = fit(r.CustCode + QStringLiteral(", ") + *office, 50);
    const QString type = text(req("GTD_TYPE"));
    // The type is split after two characters, e.g. "IM40" gives "IM 40"; a shorter type leaves the
    // second part empty.
    r.CustProc = type.mid(0, 2) + QLatin1Char(' ') + type.mid(2, 2);

    const QString orgName = text(req("NAME_ORGANIZ"));
    const QString inn = text(req("INN"));
    // "name,INN" when an INN is present, otherwise the name alone.
    r.OrgName = fit(inn.isEmpty() ? orgName : orgName + QLatin1Char(',') + inn, 150);

    r.DogNumDate = text(req("NUM_DOG"));
    if (!req("DOG_DATE").isNull()) r.DogNumDate += QStringLiteral(" от ") + dateText(req("DOG_DATE"));
    r.DogNumDate = fit(r.DogNumDate, 60);

    const auto payer = nameValue(lists.Payers, text(req("ID_GTD")));
    // With no payer line for the declaration, or R_WHOPAID "1", the organisation is the payer; any
    // other value shows the broker name.
    r.OrgPay = fit(!payer || *payer == QLatin1String("1") ? orgName : brokerName, 150);

    // Line breaks become spaces before the name is cut to 255 characters.
    r.G312 = fit(text(req("NAME_TOV")).replace(QStringLiteral("\r\n"), QStringLiteral(" ")), 255);
    r.G33 = fit(text(req("T_TNVED")), 10);

    // Cost and weight stay unset when the column is absent or null and end up as null fields;
    // TovPlats is always a number.
    const int cost = column(rs, "T_CUSTCOST");
    if (cost >= 0 && !rs.value(row, cost).isNull()) r.TovCost = rs.value(row, cost).toDecimal();
    const int netto = column(rs, "T_NETTO");
    if (netto >= 0 && !rs.value(row, netto).isNull()) r.TovNetto = rs.value(row, netto).toDecimal();
    // The sum of eight required payment columns, each null counting as a default Decimal.
    for (const char* name :
         {"T_TAMPROC", "T_IMPPOSHL", "T_AKCIZ", "T_NDS", "T_SPECPOSHL", "T_DOP3", "T_PENI", "T_DOPLATA"})
        r.TovPlats += decimalOrZero(req(name));

    if (column(rs, "AKT_NUM") >= 0) r.AktNumDate = text(opt("AKT_NUM"));
    if (column(rs, "AKT_DAT") >= 0 && !opt("AKT_DAT").isNull())
        r.AktNumDate += QStringLiteral(" от ") + dateText(opt("AKT_DAT"));
    r.AktNumDate = fit(r.AktNumDate, 80);

    // The surname comes from the declaration. Its first name and patronymic come from DECL_I and
    // DECL_O when DECL_I is filled, otherwise from the declarant list by surname. The document and
    // attestation below follow the same rule.
    const QString fio = text(req("DECL_FIO"));
    r.DeclFIO = fio;
    const QString declI = text(opt("DECL_I"));
    if (!declI.isEmpty())
        r.DeclFIO += QLatin1Char(' ') + declI + QLatin1Char(' ') + text(opt("DECL_O"));
    else if (const auto names = nameValue(lists.DeclarantNames, fio))
        r.DeclFIO += QLatin1Char(' ') + *names;
    r.DeclFIO = fit(r.DeclFIO, 60);

    const QString dulNum = text(opt("DECL_DUL_NUM"));
    if (!dulNum.isEmpty())
        r.DeclDUL = QStringLiteral("ПасРФ ") + text(opt("DECL_DUL_SER")) + QStringLiteral(" №") + dulNum;
    else if (const auto doc = nameValue(lists.DeclarantDocs, fio))
        r.DeclDUL = *doc;
    r.DeclDUL = fit(r.DeclDUL, 40);

    const QString attNum = text(opt("DECL_ATT_NUM"));
    if (!attNum.isEmpty()) {
        r.DeclAttestat = attNum;
        if (!opt("DECL_ATT_DAT").isNull())
            r.DeclAttestat += QStringLiteral(" от ") + dateText(opt("DECL_ATT_DAT"));
    } else if (const auto att = nameValue(lists.DeclarantAttestats, fio)) {
        r.DeclAttestat = *att;
    }
    r.DeclAttestat = fit(r.DeclAttestat, 60);
    return r;
}

// npp goes up by one per row. afterRow runs after the row is added, so a stop keeps the row just
// made.
QList<Rep2636Row> buildRows(const orv::fb::ResultSet& rs, int startNpp, const Rep2636Lists& lists,
                            const QString& brokerName, const std::function<bool()>& afterRow) {
    QList<Rep2636Row> rows;
    int npp = startNpp;
    for (int r = 0; r < rs.rowCount(); ++r) {
        rows << makeRow(rs, r, npp++, lists, brokerName);
        if (afterRow && !afterRow()) break;
    }
    return rows;
}

// Fields are added in the order of Rep2636Row. CustCode exists but is hidden. The decimals are 18
// digits with scale 2, or 6 for the weight.
void declareTamPredstFields(orv::data::Dataset& t) {
    using orv::data::FieldType;
    auto text = [&](const char* name, int size, const char* label) {
        t.addField(QString::fromLatin1(name), FieldType::Text, size)
            .setDisplayLabel(QString::fromUtf8(label));
    };
    auto number = [&](const char* name, int scale, const char* label) {
        t.addField(QString::fromLatin1(name), FieldType::Decimal, 18, scale)
            .setDisplayLabel(QString::fromUtf8(label));
    };
    t.addField(QStringLiteral("NPP"), FieldType::Integer).setDisplayLabel(QStringLiteral("№ п/п"));
    text("CustCode", 8, "Код таможенного органа");
    t.fieldByName(QStringLiteral("CustCode")).setVisible(false);
    text("CustName", 50, "Наименование таможенного органа");
    text("G07", 23, "№ таможенной декларации");
    text("CustProc", 5, "Заявленная таможенная процедура");
    text("OrgName", 150, "Наименование отправителя (получателя)");
    text("DogNumDate", 60, "Номер и дата договора с там. представителем");
    text("OrgPay", 150, "Лицо, уплатившее там. платежи и налоги");
    text("G312", 255, "Наименование товара");
    text("G33", 10, "Код товара в соотв. с ТН ВЭД ТС");
    number("TovCost", 2, "Таможенная стоимость товара, руб.");
    number("TovNetto", 6, "Вес нетто, кг.");
    number("TovPlats", 2, "Сумма упл. тамож. платежей и налогов, руб.");
    text("AktNumDate", 80, "Дата и номер акта о выполн. работах и услугах");
    text("DeclFIO", 60, "ФИО специалиста по тамож. операциям");
    text("DeclDUL", 40, "Серия и № документа удостовер. личность");
    text("DeclAttestat", 60, "№ и дата квалиф. аттестата спец. по там. операциям");
    text("Notes", 100, "Примечание");
}

void appendTamPredstRow(orv::data::Dataset& t, const Rep2636Row& r) {
    // An empty text is stored as null, as a text field of the table keeps it.
    auto set = [&](const char* name, const QVariant& v) {
        // Only string values are tested; numbers pass as they are, and an unset decimal is already
        // an invalid QVariant and so null.
        const bool empty = v.metaType().id() == QMetaType::QString && v.toString().isEmpty();
        t.fieldByName(QString::fromLatin1(name)).setValue(empty ? QVariant() : v);
    };
    auto dec = [](const std::optional<orv::Decimal>& d) { return d ? QVariant::fromValue(*d) : QVariant(); };
    // append opens a new record, the fields are set, and post stores it; set needs the record that
    // append opened.
    t.append();
    set("NPP", r.NPP);
    set("CustCode", r.CustCode);
    set("CustName", r.CustName);
    set("G07", r.G07);
    set("CustProc", r.CustProc);
    set("OrgName", r.OrgName);
    set("DogNumDate", r.DogNumDate);
    set("OrgPay", r.OrgPay);
    set("G312", r.G312);
    set("G33", r.G33);
    set("TovCost", dec(r.TovCost));
    set("TovNetto", dec(r.TovNetto));
    set("TovPlats", QVariant::fromValue(r.TovPlats));
    set("AktNumDate", r.AktNumDate);
    set("DeclFIO", r.DeclFIO);
    set("DeclDUL", r.DeclDUL);
    set("DeclAttestat", r.DeclAttestat);
    t.post();
}

} // namespace orv::order2636
