#pragma once
// An older-layout Мирдекс database written by the tests (cp1251 Paradox tables), an embedded
// main database with rates, blank kinds and the reference tables of payment codes, and a user
// who records the progress, the summaries and the protocols.

#include "app/dm/TDM.h"
#include "import/framework/LoadInterfaces.h"
#include "import/framework/OldLayoutTables.h"
#include "import/mirdexold/MirdexOldCommands.h"
#include "platform/data/Dataset.h"
#include "platform/dbf/OutsideTable.h"
#include "platform/settings/SettingsIni.h"
#include "support/db/TestDatabase.h"
#include "support/import/RecordingLoadUi.h"

#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mirdextest {

using namespace orv;

inline QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}
inline Decimal dec(const char* text) {
    return Decimal::parse(QString::fromLatin1(text));
}

using orv::test::ProtocolRow;
using RecordingUi = orv::test::RecordingLoadUi;

using Row = QMap<QString, OutsideValue>;

// The Paradox tables of one Мирдекс database.
class MirdexSet {
public:
    explicit MirdexSet(QString folder);
    // A declaration row; ND is given by the caller.
    MirdexSet& decl(int nd, const QString& g07, const Row& values);
    MirdexSet& goods(int nd, int g32, const Row& values = {});
    MirdexSet& box47(int nd, int g32, const char* code, const char* amount, const char* method = "",
                     const char* rate = "", const char* unit = "");
    // The class column G470 of the last box 47 row (the column is written once a row has it).
    MirdexSet& paymentClass(const char* paymentClass);
    MirdexSet& boxB(int nd, int iret, const char* code, const char* amount, const char* currency);
    MirdexSet& box44(int nd, int g32, const char* kind, const char* number);
    MirdexSet& broker(int nd, int box);
    // An adjustment (КТС) of the declaration ND numbered `npp`, its corrected goods and their box 47.
    MirdexSet& kts(int nd, int npp);
    MirdexSet& ktsGoods(int nd, int npp, int g32, const char* statValue, const char* customsValue);
    MirdexSet& ktsPay(int nd, int npp, int g32, const char* code, const char* amount, const char* method = "",
                      const char* rate = "", const char* unit = "");
    void write() const;
    QString folder() const { return m_folder; }

private:
    QString m_folder;
    std::vector<Row> m_decl, m_goods, m_g47, m_gb, m_g44, m_broker, m_kts, m_ktsGoods, m_ktsG47;
};

// An import declaration of type 40 with its consignee in box 8, filed on 15.03.2004.
Row importDecl(const char* inn, const QString& name, const Row& extra = {});

class MirdexOldTest : public ::testing::Test {
protected:
    MirdexOldTest();
    void SetUp() override;

    int count(const QString& sql, const fb::Params& p = {}) { return db.attachment().scalar(sql, p).toInt(); }
    // A column as text, numbers by value ("" for null).
    QString value(const QString& sql, const fb::Params& p = {});
    QString goodsField(const QString& number, int goods, const char* f);
    QString payField(const QString& view, const QString& number, const char* f);
    void addBlank(const char* number, int kind);

    QTemporaryDir dir;
    test::TestDatabase db;
    SettingsIni settings;
    MirdexSet set;
    load::OldLayoutTables tables;
    dm::TDM dm;
    RecordingUi ui;
    mirdexold::MirdexOldContext env;
};

inline const QString N1 = QStringLiteral("10130010/150304/0000001");
inline const QString N2 = QStringLiteral("10130010/150304/0000002");
inline const QString N3 = QStringLiteral("10130010/150304/0000003");
inline const QString N4 = QStringLiteral("10130010/150304/0000004");
inline const QString N5 = QStringLiteral("10130010/150304/0000005");

} // namespace mirdextest
