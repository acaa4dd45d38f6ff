/*
 * Builds dBASE daily rate files and the database fixture that rate tests share. writeRateFile
 * widens the column specs from rateFields to fit the records, then hands the rows to writeDbf;
 * rateFileBytes writes the same file into a temporary folder and returns its bytes. RatesDb's
 * SetUp points ORV_CONFIG_DIR at the fixture's temporary folder and opens ORV.ini there, so it
 * must run before settings is used. The other helpers read and write KURS through the test
 * database, and rateInserts needs countRateInserts first, because that call creates the
 * KURS_INSERTS table it counts.
 */
#include "RatesFixture.h"

#include <QFile>
#include <algorithm>

namespace orv::rates::test {

namespace {

// The order is code, date, name, rate, units; writeRateFile replaces entries 0, 3 and 4 by index,
// so reordering this list breaks the widening.
QList<DbfFieldSpec> rateFields(bool textDates) {
    return {{QStringLiteral("КОД"), 'N', 3, 0},
            {QStringLiteral("ДАТА_КУРСА"), textDates ? 'C' : 'D', textDates ? 10 : 8, 0},
            {QStringLiteral("ВАЛЮТА"), 'C', 40, 0},
            {QStringLiteral("КУРС"), 'N', 12, 4},
            {QStringLiteral("ЗА"), 'N', 6, 0}};
}

} // namespace

void writeRateFile(const QString& path, const std::vector<RateRecord>& records, bool textDates) {
    QList<DbfFieldSpec> fields = rateFields(textDates);
    // A code that is no number needs a character column, as wide as the longest; a rate with
    // more than four decimals and units beyond six digits wider number columns.
    for (const RateRecord& r : records) {
        if (const QString* code = std::get_if<QString>(&r.code))
            fields[0] = {QStringLiteral("КОД"), 'C',
                         std::max(fields[0].type == 'C' ? fields[0].width : 3, int(code->size())), 0};
        // Any rate with a scale of 5 or more switches the column to N(20,10) for the whole file.
        if (const Decimal* kurs = std::get_if<Decimal>(&r.kurs); kurs && kurs->scale() > 4)
            fields[3] = {QStringLiteral("КУРС"), 'N', 20, 10};
        // N(6,0) holds up to 999999, and -99999 is the lowest because the sign takes one of the
        // six places; anything outside that range widens the column to N(11,0).
        if (const qint64* units = std::get_if<qint64>(&r.units);
            units && (*units > 999999 || *units < -99999))
            fields[4] = {QStringLiteral("ЗА"), 'N', 11, 0};
    }
    std::vector<orv::test::DbfFixtureRow> rows;
    for (const RateRecord& r : records)
        rows.push_back({{r.code, r.date, r.name, r.kurs, r.units}, false});
    orv::test::writeDbf(path, fields, rows);
}

QByteArray rateFileBytes(const std::vector<RateRecord>& records, bool textDates) {
    // The temporary folder is removed when d goes out of scope, so the bytes are read before
    // returning.
    QTemporaryDir d;
    const QString path = d.filePath(QStringLiteral("r.dbf"));
    writeRateFile(path, records, textDates);
    return orv::test::fileBytes(path);
}

void RatesDb::SetUp() {
    ASSERT_TRUE(dir.isValid());
    qputenv("ORV_CONFIG_DIR", QFile::encodeName(dir.path()));
    settings = std::make_unique<orv::SettingsIni>(dir.filePath(QStringLiteral("ORV.ini")));
}

void RatesDb::countRateInserts() {
    orv::fb::TransactionGuard tx(att());
    // The table is committed in its own transaction before the trigger that inserts into it is
    // created.
    att().executeImmediate(tx, QStringLiteral("CREATE TABLE KURS_INSERTS (N INTEGER)"));
    tx.commit();
    orv::fb::TransactionGuard trigger(att());
    att().executeImmediate(trigger,
                           QStringLiteral("CREATE TRIGGER KURS_INSERTS_BI FOR KURS BEFORE INSERT AS BEGIN "
                                          "IN AUTONOMOUS TRANSACTION DO INSERT INTO KURS_INSERTS (N) "
                                          "VALUES (1); END"));
    trigger.commit();
}

int RatesDb::rateInserts(orv::fb::Attachment& reader) {
    return reader.scalar(QStringLiteral("SELECT COUNT(*) FROM KURS_INSERTS")).toInt();
}

void RatesDb::addRate(const char* code, const QDate& d, const char* kurs, int units) {
    exec(QStringLiteral("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (:D, :V, :K, :E)"),
         {{QStringLiteral("D"), d},
          {QStringLiteral("V"), QString::fromLatin1(code)},
          {QStringLiteral("K"), Decimal::parse(QString::fromLatin1(kurs))},
          {QStringLiteral("E"), units}});
}

QString RatesDb::rateOf(const char* code, const QDate& d) {
    const orv::fb::Value v =
        scalar(QStringLiteral("SELECT KURS || '/' || EDINIC FROM KURS WHERE ID_VAL = :V AND DATE_KURS = :D"),
               {{QStringLiteral("V"), QString::fromLatin1(code)}, {QStringLiteral("D"), d}});
    // A missing row gives a null value, which is returned as an empty string.
    return v.isNull() ? QString() : v.toString();
}

int RatesDb::rateCount() {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM KURS")).toInt();
}

QStringList RatesDb::storedRates() {
    QStringList rows;
    const orv::fb::ResultSet rs = att().query(QStringLiteral(
        "SELECT DATE_KURS, ID_VAL, KURS || '/' || EDINIC FROM KURS ORDER BY DATE_KURS, ID_VAL"));
    for (int i = 0; i < rs.rowCount(); ++i)
        rows << rs.value(i, 0).toDate().toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') +
                    rs.value(i, 1).toString() + QLatin1Char(' ') + rs.value(i, 2).toString();
    return rows;
}

} // namespace orv::rates::test
