#pragma once
// A database made from db/ with a settings store of the test's own, a report session over it
// with a fixed period and date, and small helpers that write the rows a report reads.

#include "reports/ReportSession.h"

#include "platform/fb/Attachment.h"
#include "platform/report/ReportEngine.h"
#include "platform/settings/SettingsIni.h"
#include "support/db/TestDatabase.h"

#include <QDate>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace orv::reports::test {

inline QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}
inline orv::Decimal D(const char* text) {
    return orv::Decimal::parse(QString::fromLatin1(text));
}

class ReportsDb : public ::testing::Test {
protected:
    void SetUp() override;

    orv::fb::Attachment& att() { return db.attachment(); }
    void exec(const QString& sql, const orv::fb::Params& params = {}) { att().exec(sql, params); }

    // The chooser's period as texts.
    void setPeriod(const QString& d1, const QString& d2) {
        periodBegin = d1;
        periodEnd = d2;
    }

    // Rows written for the reports. Each returns the key it made.
    int addOrganiz(const QString& name);
    int addDogovor(int idOrganiz, const QString& dogType = QStringLiteral("01"));
    QString addCard(int idDog);
    // A declaration of a new card of the contract (or of `card` when given).
    void addGtd(const QString& idGtd, const QDate& date, int idDog, const QString& customsCode = {});
    void addBlankType(int id, const QString& name);
    void addBlank(int kind, const QString& number, const QString& idGtd = {}, const QDate& bad = {});
    void addPP(const QString& number, const QDate& date, const char* sum, const QString& kodTam = {});
    void addZP(const QString& number, const QDate& date, const char* sum);
    // A rouble payment of the declaration; `who` 0 broker, 1 client; drawn on an order when
    // `ppNumber` is given. Amounts: tamproc, imposhl, akciz, nds, specposhl, dop3, peni, doplata.
    int addPayRub(const QString& idGtd, int who, const QList<const char*>& amounts,
                  const QString& ppNumber = {}, const QDate& ppDate = {});
    int addPayVal(const QString& idGtd, int who, const QList<const char*>& amounts, const QString& zpNumber,
                  const QDate& zpDate);
    void addReceipt(int idOrganiz, const QString& num, const QDate& date, const char* sum, const char* storno,
                    const QString& doc);
    void addInvoice(const QString& num, const QDate& date, int idDog, int closed, const char* sum,
                    const QDate& dateClient = {});
    void addInvoiceLine(const QString& num, const QDate& date, int status, const char* sum);
    // A column of a declaration (the tests name the column).
    void setGtd(const QString& idGtd, const char* column, const orv::fb::Value& value);
    // A goods item of a declaration with the given columns ("T_NDS" -> "100.00").
    void addGoods(const QString& idGtd, int idTov, const QList<QPair<const char*, orv::fb::Value>>& values);
    void addOffice(const QString& code, const QString& name);
    void addRate(const QString& currency, const QDate& date, const char* rate);
    // The card of a declaration.
    QString cardOf(const QString& idGtd);

    // The rows of qReport (or another dataset) as texts "FIELD=value" for comparisons.
    static QList<QVariantList> rows(const orv::data::Dataset& q, const QStringList& fields);
    // All texts drawn on the pages, in order.
    static QStringList texts(const orv::report::GeneratedReport& g);
    static QStringList pageTexts(const orv::report::ReportPage& p);

    orv::test::TestDatabase db;
    QTemporaryDir dir;
    std::unique_ptr<orv::SettingsIni> settings;
    std::unique_ptr<ReportSession> session;
    QString periodBegin, periodEnd;
    int nextKey = 1000;
};

} // namespace orv::reports::test
