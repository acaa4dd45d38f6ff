/*
 * Searches cards by date and by the codes given to them. BuildCodeSearch turns the criteria into
 * SQL and named parameters over cards joined to their contract and organisation. FillMemUchcard
 * runs that search, then issues three more queries per card (its codes, its GTD numbers, its goods
 * count). It writes one row per card into the in-memory table laid out by DefineMemUchcard, and
 * returns the card count.
 */
#include "accounting/cargo/CodeSearch.h"

#include "platform/data/MemoryDataset.h"
#include "platform/fb/Attachment.h"

namespace orv::accounting {

using orv::data::FieldType;

namespace {

// The parenthesis is left open so a code-date condition can follow; the caller closes it. %1 takes
// the parameter name, e.g. CODE0 gives "ID_CODE = :CODE0".
const QString kExistsCode = QStringLiteral(
    "EXISTS (SELECT * FROM UCHCARD_CODES UC WHERE U.ID_UCHCARD=UC.ID_UCHCARD AND ID_CODE = :%1");
// The moments of a code range: from the first day's start up to, not including, the day after
// the last day.
const QString kCodeRange = QStringLiteral("AND UC.DATA >= :CODE_FROM AND UC.DATA < :CODE_TO_NEXT");

// A NULL column becomes an empty string rather than whatever toString would give.
QString text(const orv::fb::Value& v) {
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// Example: required codes 5 and 7 with CodeCriterion::And and no code range give "AND (",
// "EXISTS(... :CODE0", ")", "AND EXISTS(... :CODE1", ")", ")" with CODE0=5 and CODE1=7; with Or
// the second EXISTS is prefixed "OR ".
SearchStatement BuildCodeSearch(const CodeSearchCriteria& c) {
    SearchStatement s;
    QStringList lines;
    lines << QStringLiteral("SELECT U.ID_UCHCARD, D.ID_DOG, O.ID_ORGANIZ, O.NAME_ORGANIZ, U.REZIM, U.WEIGTH, "
                            "U.PLACES, U.INVOICE, "
                            "U.UCHCARD_DATE, U.SURNAME FROM UCHCARD U, DOGOVOR D, ORGANIZ O");
    lines << QStringLiteral("WHERE U.ID_DOG=D.ID_DOG AND D.ID_ORGANIZ=O.ID_ORGANIZ");
    if (c.hasCardRange()) {
        // The upper bound is the day after cardTo and exclusive, so a card dated at any time on
        // the last day still matches.
        lines << QStringLiteral("AND U.UCHCARD_DATE >= :CARD_FROM AND U.UCHCARD_DATE < :CARD_TO_NEXT");
        s.params << orv::fb::Param{QStringLiteral("CARD_FROM"), c.cardFrom}
                 << orv::fb::Param{QStringLiteral("CARD_TO_NEXT"), c.cardTo.addDays(1)};
    }
    // These parameters are added whenever a range exists, because both the per-code branch and the
    // any-code branch below use them.
    if (c.hasCodeRange())
        s.params << orv::fb::Param{QStringLiteral("CODE_FROM"), QDateTime(c.codeFrom, QTime(0, 0))}
                 << orv::fb::Param{QStringLiteral("CODE_TO_NEXT"),
                                   QDateTime(c.codeTo.addDays(1), QTime(0, 0))};
    if (!c.required.isEmpty()) {
        lines << QStringLiteral("AND (");
        for (int i = 0; i < c.required.size(); ++i) {
            const QString name = QStringLiteral("CODE%1").arg(i);
            QString line = kExistsCode.arg(name);
            if (i > 0)
                line.prepend(c.criterion == CodeCriterion::And ? QStringLiteral("AND ")
                                                               : QStringLiteral("OR "));
            lines << line;
            // The range sits inside each EXISTS before its closing parenthesis, so it limits the
            // date of that particular code, not the card.
            if (c.hasCodeRange()) lines << kCodeRange;
            lines << QStringLiteral(")");
            s.params << orv::fb::Param{name, c.required.at(i)};
        }
        lines << QStringLiteral(")");
    } else if (c.hasCodeRange()) {
        lines << QStringLiteral(
                     "AND EXISTS (SELECT * FROM UCHCARD_CODES UC WHERE U.ID_UCHCARD=UC.ID_UCHCARD ") +
                     kCodeRange + QStringLiteral(")");
    }
    // Excluded codes are chained with AND NOT and ignore the code range; excluding 3 gives "AND
    // (", "NOT EXISTS(... :NOTCODE0)", ")".
    if (!c.excluded.isEmpty()) {
        lines << QStringLiteral("AND (");
        for (int i = 0; i < c.excluded.size(); ++i) {
            const QString name = QStringLiteral("NOTCODE%1").arg(i);
            lines << (i > 0 ? QStringLiteral("AND NOT ") : QStringLiteral("NOT ")) + kExistsCode.arg(name) +
                         QStringLiteral(")");
            s.params << orv::fb::Param{name, c.excluded.at(i)};
        }
        lines << QStringLiteral(")");
    }
    lines << QStringLiteral("ORDER BY U.ID_UCHCARD");
    s.sql = lines.join(QLatin1Char('\n'));
    return s;
}

// Defines twelve fields in display order; size 0 is used for non-text fields, and labels are
// decoded as UTF-8.
void DefineMemUchcard(orv::data::MemoryDataset& mem) {
    struct Def {
        const char* name;
        FieldType type;
        int size;
        const char* label;
    };
    static const Def defs[] = {
        {"NN", FieldType::Integer, 0, "№ п/п"},
        {"ID_UCHCARD", FieldType::Text, 100, "№ УК"},
        {"NAME_ORGANIZ", FieldType::Text, 250, "Организация"},
        {"UCCODE", FieldType::Text, 300, "Код учетной карточки"},
        {"GTDNUM", FieldType::Text, 100, "Номер ГТД"},
        {"REZIM", FieldType::Text, 20, "Режим"},
        {"WEIGTH", FieldType::Integer, 0, "Вес"},
        {"PLACES", FieldType::Integer, 0, "Кол-во мест"},
        {"INVOICE", FieldType::Text, 26, "Стоимость"},
        {"UCHCARD_DATE", FieldType::Timestamp, 0, "Дата УК"},
        {"SURNAME", FieldType::Text, 30, "Ответственный за груз"},
        {"TOV_NUM", FieldType::Integer, 0, "Кол-во товаров"},
    };
    for (const Def& d : defs)
        mem.addField(QString::fromLatin1(d.name), d.type, d.size).setDisplayLabel(QString::fromUtf8(d.label));
}

// The parent owns the dataset.
orv::data::MemoryDataset* CreateMemUchcard(QObject* parent) {
    auto* mem = new orv::data::MemoryDataset(parent);
    mem->setObjectName(QStringLiteral("MemUchcard"));
    DefineMemUchcard(*mem);
    return mem;
}

// Midnight is treated as "no time": only dd.MM.yyyy is shown; otherwise the time follows with an
// unpadded hour, e.g. 9:05:03.
QString momentText(const QDateTime& moment) {
    const QString date = moment.date().toString(QStringLiteral("dd.MM.yyyy"));
    if (moment.time() == QTime(0, 0)) return date;
    return date + QLatin1Char(' ') + moment.time().toString(QStringLiteral("H:mm:ss"));
}

// The table is opened if needed and emptied, so earlier results never remain; on return the cursor
// is on the first row.
int FillMemUchcard(orv::fb::Attachment& db, const CodeSearchCriteria& criteria,
                   orv::data::MemoryDataset& mem) {
    const SearchStatement s = BuildCodeSearch(criteria);
    const orv::fb::ResultSet cards = db.query(s.sql, s.params);
    if (!mem.isActive()) mem.open();
    mem.emptyTable();
    // A text longer than its field is cut to the field's size, as the table keeps it.
    const auto put = [&mem](const char* field, const QVariant& value) {
        orv::data::Field& f = mem.fieldByName(QString::fromLatin1(field));
        // Example: a joined code list of 320 characters put into UCCODE (size 300) keeps its first
        // 300 characters; non-text values pass unchanged.
        if (f.type() == FieldType::Text && f.size() > 0 && value.toString().size() > f.size())
            f.setValue(value.toString().left(f.size()));
        else
            f.setValue(value);
    };
    for (int r = 0; r < cards.rowCount(); ++r) {
        // The card key is read as text and reused as parameter P0 for all three per-card queries.
        const QString card = text(cards.value(r, QStringLiteral("ID_UCHCARD")));
        const orv::fb::Params byCard{{QStringLiteral("P0"), card}};
        QStringList codes;
        const orv::fb::ResultSet codeRows =
            db.query(QStringLiteral(
                         "SELECT T.NAME, UC.DATA FROM ZZUCTYPE T, UCHCARD_CODES UC WHERE UC.ID_UCHCARD = :P0 "
                         "AND T.ID = UC.ID_CODE ORDER BY UC.DATA, UC.ID"),
                     byCard);
        // Each code appears as NAME(moment) in date order; a NULL date leaves empty parentheses.
        for (int i = 0; i < codeRows.rowCount(); ++i) {
            const orv::fb::Value moment = codeRows.value(i, 1);
            codes << text(codeRows.value(i, 0)) + QLatin1Char('(') +
                         (moment.isNull() ? QString() : momentText(moment.toDateTime())) + QLatin1Char(')');
        }
        QStringList gtds;
        const orv::fb::ResultSet gtdRows =
            db.query(QStringLiteral("SELECT ID_GTD FROM GTD WHERE ID_UCHCARD = :P0 ORDER BY ID_GTD"), byCard);
        for (int i = 0; i < gtdRows.rowCount(); ++i)
            gtds << text(gtdRows.value(i, 0));
        const int goods =
            db.scalar(QStringLiteral("SELECT COUNT(*) AS TOV_NUM FROM GTD_TOV, GTD WHERE "
                                     "(GTD_TOV.ID_GTD = GTD.ID_GTD) AND (GTD.ID_UCHCARD = :P0)"),
                      byCard)
                .toInt();

        mem.append();
        // NN numbers rows from 1 in the search's ID order.
        put("NN", r + 1);
        put("ID_UCHCARD", card);
        put("NAME_ORGANIZ", cards.value(r, QStringLiteral("NAME_ORGANIZ")).toVariant());
        put("REZIM", cards.value(r, QStringLiteral("REZIM")).toVariant());
        put("WEIGTH", cards.value(r, QStringLiteral("WEIGTH")).toVariant());
        put("PLACES", cards.value(r, QStringLiteral("PLACES")).toVariant());
        put("INVOICE", cards.value(r, QStringLiteral("INVOICE")).toVariant());
        const orv::fb::Value date = cards.value(r, QStringLiteral("UCHCARD_DATE"));
        put("UCHCARD_DATE", date.isNull() ? QVariant() : QVariant(date.toDateTime()));
        put("SURNAME", cards.value(r, QStringLiteral("SURNAME")).toVariant());
        put("UCCODE", codes.join(QStringLiteral(", ")));
        put("GTDNUM", gtds.join(QStringLiteral(", ")));
        // A card with no GTD rows counts 0 goods.
        put("TOV_NUM", goods);
        mem.post();
    }
    // Leaves the cursor on the first card for whoever shows the table.
    mem.first();
    return cards.rowCount();
}

} // namespace orv::accounting
