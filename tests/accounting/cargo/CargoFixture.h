#pragma once
// Cards of one client with codes of a small catalogue, over the accounting fixture's database.

#include "../AccountingFixture.h"

namespace orv::accounting::test {

class CargoDb : public AccountingDb {
protected:
    void SetUp() override;

    int addGroup(const QString& name);
    int addCode(const QString& name, int group);
    void addCard(const QString& card, const QDate& date);
    void giveCode(const QString& card, int code, const QDateTime& moment);
    QStringList codeNamesOf(int group);
    int count(const QString& sql, const orv::fb::Params& params = {}) { return scalar(sql, params).toInt(); }

    int org = 0;
    int dog = 0;
};

} // namespace orv::accounting::test
