#pragma once
// An embedded database made from db/, a folder for files, and writers of daily rate files.

#include "DbfFixture.h"
#include "platform/settings/SettingsIni.h"
#include "support/db/TestDatabase.h"

#include <QDate>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <variant>

namespace orv::rates::test {

// One record of a rate file: the date either as a dBASE date or as the text of a character
// column (the file is then written with ДАТА_КУРСА as C(10)).
struct RateRecord {
    OutsideValue code;
    OutsideValue date;
    QString name;
    OutsideValue kurs;
    OutsideValue units;
};

// Writes a daily rate file; `textDates` makes ДАТА_КУРСА a character column.
void writeRateFile(const QString& path, const std::vector<RateRecord>& records, bool textDates = false);
QByteArray rateFileBytes(const std::vector<RateRecord>& records, bool textDates = false);

inline RateRecord usd(const QDate& d, const char* kurs) {
    return {qint64(840), d, QStringLiteral("Доллар США"), Decimal::parse(QString::fromLatin1(kurs)),
            qint64(1)};
}
inline RateRecord eur(const QDate& d, const char* kurs) {
    return {qint64(978), d, QStringLiteral("Евро"), Decimal::parse(QString::fromLatin1(kurs)), qint64(1)};
}

class RatesDb : public ::testing::Test {
protected:
    void SetUp() override;

    orv::fb::Attachment& att() { return db.attachment(); }
    orv::fb::Value scalar(const QString& sql, const orv::fb::Params& params = {}) {
        return att().scalar(sql, params);
    }
    void exec(const QString& sql, const orv::fb::Params& params = {}) { att().exec(sql, params); }
    void addRate(const char* code, const QDate& d, const char* kurs, int units = 1);
    // "71.2500/1" or "" when there is no rate.
    QString rateOf(const char* code, const QDate& d);
    int rateCount();
    // Every stored rate as "14.01.2004 840 29.6111/1", in date and code order.
    QStringList storedRates();
    // From here on every insert into KURS is counted as it begins, before it waits for a row of
    // its key, and the count is committed at once whatever becomes of the insert: another
    // workstation of a test reads how far an insert has come without looking at its timing.
    void countRateInserts();
    // The inserts counted so far, as `reader` sees them.
    static int rateInserts(orv::fb::Attachment& reader);

    orv::test::TestDatabase db;
    QTemporaryDir dir;
    std::unique_ptr<orv::SettingsIni> settings;
};

} // namespace orv::rates::test
