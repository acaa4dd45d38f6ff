#pragma once
// A client with a contract and two cards, the lists of outside organisations, senders, carriers
// and kinds of service, and the services of the current card, set up as the data module sets
// them up.

#include "../AccountingFixture.h"

#include "accounting/storage/StorageContext.h"

namespace orv::accounting::test {

class StorageDb : public AccountingDb {
protected:
    void SetUp() override;

    // Makes `card` the current card of the chain.
    void toCard(const QString& card);
    int addStorOrg(const QString& name);
    int addUsl(const QString& name);
    // A service; linked to `card` unless it is empty; `invoiced` sets ID_STAT.
    void addService(const QString& number, const QDate& date, int org, const QString& card,
                    bool invoiced = false, const QString& sum = QStringLiteral("100.00"));
    void link(const QString& number, const QDate& date, int org, const QString& card);
    bool linked(const QString& number, const QDate& date, int org, const QString& card);
    int count(const QString& sql, const orv::fb::Params& params = {}) { return scalar(sql, params).toInt(); }

    orv::data::Query* qStorOrg = nullptr;
    orv::data::Query* qStOrgNameLookup = nullptr;
    orv::data::Query* qStOrgUslLookup = nullptr;
    orv::data::Query* tOtpravit = nullptr;
    orv::data::Query* tPerevoz = nullptr;
    orv::data::Query* qUCUsl = nullptr;
    StorageContext storage;
    int org = 0;
    int dog = 0;
    const QString card1 = QStringLiteral("10001/010324/0001");
    const QString card2 = QStringLiteral("10001/010324/0002");
};

} // namespace orv::accounting::test
