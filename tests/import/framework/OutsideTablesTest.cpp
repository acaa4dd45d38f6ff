// Opening the outside databases' tables: use counts of the table groups, tolerated missing
// files, header repairs before reading; how a load tells an error and the row it arose at.

#include "import/framework/DamagedSet.h"
#include "import/framework/DeclarationPipeline.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/OldLayoutTables.h"
#include "import/framework/TDM_F.h"
#include "platform/core/Decimal.h"
#include "platform/data/DataError.h"
#include "platform/dbf/CodePage.h"
#include "platform/fb/Error.h"
#include "platform/paradox/ParadoxTable.h"
#include "platform/settings/SettingsIni.h"

#include "DbfFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace orv;
using namespace orv::load;

namespace {

// A ULMEX table of one row: the declaration's key and a goods number, as every table of the set
// has them.
void writeSmallDbf(const QString& path, unsigned char languageByte = 0x65) {
    orv::test::writeDbf(
        path,
        {{QStringLiteral("G071"), 'C', 8, 0},
         {QStringLiteral("G072"), 'D', 8, 0},
         {QStringLiteral("G073"), 'C', 7, 0},
         {QStringLiteral("G32"), 'N', 3, 0}},
        {{{QStringLiteral("10130010"), QDate(2003, 2, 1), QStringLiteral("0000001"), qint64(1)}}},
        languageByte);
}

// A Мирдекс table of one row: its key and a goods number.
void writeSmallParadox(const QString& path) {
    ParadoxTable::write(path,
                        {{QStringLiteral("ND"), ParadoxFieldType::Alpha, 23},
                         {QStringLiteral("G32"), ParadoxFieldType::Short, 2}},
                        {{QStringLiteral("10130010/010203/0000001"), qint64(1)}});
}

class OldTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<SettingsIni>(dir.filePath(QStringLiteral("ORV.ini")));
        QDir(dir.path()).mkpath(QStringLiteral("ulmex"));
        QDir(dir.path()).mkpath(QStringLiteral("decl"));
        settings->writeString(QStringLiteral("Decl"), QStringLiteral("ULMEX"), ulmex());
        settings->writeString(QStringLiteral("Decl"), QStringLiteral("Path"), decl());
        // Names in another case than the program asks for: found all the same.
        for (const char* n : {"DCLHEAD.DBF", "dcltovar.dbf", "Dclplatr.dbf", "DCLPLATV.DBF", "Dcltechd.Dbf"})
            writeSmallDbf(ulmex() + QLatin1Char('/') + QString::fromLatin1(n));
        for (const char* n : {"DECL.DB", "DobList.Db", "decl_g47.db", "Decl_GB.Db", "Decl_g44.Db",
                              "KTS_Dob.Db", "KTS_47.Db", "KTS.Db"})
            writeSmallParadox(decl() + QLatin1Char('/') + QString::fromLatin1(n));
        tables = std::make_unique<OldLayoutTables>(*settings);
    }
    QString ulmex() const { return dir.filePath(QStringLiteral("ulmex")); }
    QString decl() const { return dir.filePath(QStringLiteral("decl")); }

    QTemporaryDir dir;
    std::unique_ptr<SettingsIni> settings;
    std::unique_ptr<OldLayoutTables> tables;
};

} // namespace

TEST_F(OldTablesTest, NestedOpensNeedAsManyCloses) {
    tables->OpenDbUlmex();
    tables->OpenUlmexOldTables();
    tables->OpenUlmexOldTables();
    EXPECT_EQ(tables->ulmexTablesUseCount(), 2);
    EXPECT_TRUE(tables->tDeclA.isOpen());
    EXPECT_FALSE(tables->tDeclCCSA.isOpen()); // "DECL.ccs" is missing, which is tolerated
    EXPECT_EQ(tables->tDeclA.table().row(0).text(QStringLiteral("G071")), QStringLiteral("10130010"));
    tables->CloseUlmexOldTables();
    EXPECT_TRUE(tables->tDeclA.isOpen());
    EXPECT_EQ(tables->ulmexTablesUseCount(), 1);
    tables->CloseUlmexOldTables();
    EXPECT_FALSE(tables->tDeclA.isOpen());
    EXPECT_FALSE(tables->tG44A.isOpen());
    EXPECT_EQ(tables->ulmexTablesUseCount(), 0);
    tables->CloseUlmexOldTables(); // one close too many does no harm
    EXPECT_EQ(tables->ulmexTablesUseCount(), 0);

    tables->OpenDbDecl();
    tables->OpenDeclTables();
    tables->OpenDeclTables();
    tables->OpenDeclTables();
    EXPECT_FALSE(tables->tDeclBroker.isOpen()); // "Broker.Db" missing: tolerated
    for (int i = 0; i < 2; ++i) {
        tables->CloseDeclTables();
        EXPECT_TRUE(tables->tDecl.isOpen());
    }
    tables->CloseDeclTables();
    EXPECT_FALSE(tables->tDecl.isOpen());
    EXPECT_EQ(tables->declTablesUseCount(), 0);
}

TEST_F(OldTablesTest, AFailedOpenClosesTheGroupAndResetsTheCount) {
    tables->OpenDbUlmex();
    tables->OpenUlmexOldTables();
    ASSERT_EQ(tables->ulmexTablesUseCount(), 1);
    // A table that cannot be read: the open fails, every table closes, the count is 0.
    tables->CloseUlmexOldTables();
    QFile::remove(ulmex() + QStringLiteral("/Dcltechd.Dbf"));
    EXPECT_THROW(tables->OpenUlmexOldTables(), OutsideTableError);
    EXPECT_FALSE(tables->tDeclA.isOpen());
    EXPECT_EQ(tables->ulmexTablesUseCount(), 0);

    tables->OpenDbDecl();
    orv::test::writeBytes(decl() + QStringLiteral("/KTS.Db"), QByteArray("not a paradox table"));
    EXPECT_THROW(tables->OpenDeclTables(), OutsideTableError);
    EXPECT_FALSE(tables->tDecl.isOpen());
    EXPECT_EQ(tables->declTablesUseCount(), 0);
}

TEST_F(OldTablesTest, KtsTablesOpenWithoutCountAndCloseWithTheGroup) {
    tables->OpenDbUlmex();
    EXPECT_FALSE(tables->OpenKtsOldTables(false)); // none of them there
    EXPECT_THROW(tables->OpenKtsOldTables(true), OutsideTableMissing);
    for (const char* n : {"KTCHead.Dbf", "KTCTovIz.Dbf", "KTCPltIz.Dbf"})
        writeSmallDbf(ulmex() + QLatin1Char('/') + QString::fromLatin1(n));
    EXPECT_TRUE(tables->OpenKtsOldTables(true));
    tables->OpenUlmexOldTables();
    tables->CloseUlmexOldTables();
    EXPECT_FALSE(tables->tKTSTovA.isOpen());
    EXPECT_FALSE(tables->tKTSG47A.isOpen());
    EXPECT_TRUE(tables->tKTSA.isOpen());
}

// The declarants' files are read, never written: Decl\ResetDBF on reads the texts as cp866
// whatever the language byte says, as the byte cleared would have them read; off, as the byte
// says. What lies in the folder in place of a table (a link to another file, a pipe) is not
// written through either, and a pipe is refused at once.
TEST_F(OldTablesTest, TablesAreReadAsTheSettingSaysAndNeverWritten) {
    const QString path = ulmex() + QStringLiteral("/DCLHEAD.DBF");
    // Written in cp866, its header saying cp1251, its table-flags byte set.
    orv::test::writeDbf(path,
                        {{QStringLiteral("G071"), 'C', 8, 0},
                         {QStringLiteral("G072"), 'D', 8, 0},
                         {QStringLiteral("G073"), 'C', 7, 0},
                         {QStringLiteral("G082"), 'C', 20, 0}},
                        {{{QStringLiteral("10130010"), QDate(2003, 2, 1), QStringLiteral("0000001"),
                           QStringLiteral("Ромашка")}}},
                        0x65);
    QByteArray b = orv::test::fileBytes(path);
    b[28] = 0x01;
    b[29] = char(0xC9);
    orv::test::writeBytes(path, b);
    // The goods table is a link to a file of the user's elsewhere.
    const QString victim = dir.filePath(QStringLiteral("bashrc"));
    const QByteArray profile = QByteArray("export PATH=/usr/local/bin:/usr/bin\n").repeated(3);
    orv::test::writeBytes(victim, profile);
    const QString goods = ulmex() + QStringLiteral("/dcltovar.dbf");
    const QByteArray goodsBytes = orv::test::fileBytes(goods);
    ASSERT_TRUE(QFile::remove(goods));
    ASSERT_TRUE(QFile::link(victim, goods));

    struct Case {
        bool resetDbf;
        QString g082;
    };
    const QString asCp1251 =
        decodeText(CodePage::Cp1251, encodeText(CodePage::Cp866, QStringLiteral("Ромашка")));
    for (const Case& c : {Case{false, asCp1251}, Case{true, QStringLiteral("Ромашка")}}) {
        SCOPED_TRACE(c.resetDbf);
        settings->writeBool(QStringLiteral("Decl"), QStringLiteral("ResetDBF"), c.resetDbf);
        tables->OpenDbUlmex();
        // The link leads to no table: the group fails to open, and nothing was written.
        EXPECT_THROW(tables->OpenUlmexOldTables(), OutsideTableError);
        EXPECT_EQ(orv::test::fileBytes(victim), profile);
        EXPECT_EQ(orv::test::fileBytes(path), b);
        tables->tDeclA.open();
        EXPECT_EQ(tables->tDeclA.table().row(0).text(QStringLiteral("G082")), c.g082);
        tables->tDeclA.close();
        EXPECT_EQ(orv::test::fileBytes(path), b);
    }

    ASSERT_TRUE(QFile::remove(goods));
    orv::test::writeBytes(goods, goodsBytes);
    const QString kts = ulmex() + QStringLiteral("/KTCHead.Dbf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(kts).constData(), 0666), 0);
    EXPECT_THROW(tables->OpenKtsOldTables(true), OutsideTableError);
}

TEST_F(OldTablesTest, ConnectionsNeedTheirFolder) {
    settings->writeString(QStringLiteral("Decl"), QStringLiteral("ULMEX"),
                          dir.filePath(QStringLiteral("nowhere")));
    EXPECT_THROW(tables->OpenDbUlmex(), OutsideTableError);
    EXPECT_FALSE(tables->dbULMEX.connected());
    tables->OpenDbDecl();
    EXPECT_TRUE(tables->dbDecl.connected());
    tables->CloseDbDecl();
    EXPECT_FALSE(tables->dbDecl.connected());
}

TEST_F(OldTablesTest, AMissingOrUnsetFolderIsNamedWithWhereItIsSet) {
    const QString place = QStringLiteral("\r\nУкажите ее в меню «Настройки» → «Параметры...», вкладка «ГТД», "
                                         "поле «Путь к базе \"Мирдекс ВЛМ\"».");
    const QString nowhere = dir.filePath(QStringLiteral("nowhere"));
    const struct {
        QString folder;
        QString message;
    } cases[] = {
        {nowhere, QStringLiteral("Папка базы Мирдекса не найдена: ") + nowhere + QLatin1Char('.') + place},
        {QString(), QStringLiteral("Не указана папка базы Мирдекса.") + place},
    };
    for (const auto& c : cases) {
        settings->writeString(QStringLiteral("Decl"), QStringLiteral("Path"), c.folder);
        try {
            tables->OpenDbDecl();
            ADD_FAILURE() << "connected to " << c.folder.toStdString();
        } catch (const OutsideTableError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(TDM_F, NewerLayoutTablesAreReadAsCp866AndNeverWritten) {
    QTemporaryDir dir;
    TDM_F dm;
    dm.DbN.setPath(dir.path());
    dm.DbN.connect();
    const QString path = dir.filePath(QStringLiteral("dbrhead.dbf"));
    // Written in cp866 under a language byte of cp1251: read as cp866, the file left as it is.
    orv::test::writeDbf(path, {{QStringLiteral("G082"), 'C', 20, 0}}, {{{QStringLiteral("Ромашка")}}}, 0x65);
    QByteArray before = orv::test::fileBytes(path);
    before[29] = char(0xC9);
    orv::test::writeBytes(path, before);
    ASSERT_EQ(static_cast<unsigned char>(before[29]), 0xC9);
    dm.tDbrHead.open();
    EXPECT_EQ(orv::test::fileBytes(path), before);
    EXPECT_EQ(dm.tDbrHead.table().row(0).text(QStringLiteral("G082")), QStringLiteral("Ромашка"));
    dm.tDbrHead.close();
    EXPECT_FALSE(dm.tDbrHead.isOpen());
    EXPECT_THROW(dm.tKbrHead.open(), OutsideTableMissing);
    EXPECT_EQ(dm.ulmexTables(false).size(), 6);
    EXPECT_EQ(dm.ulmexTables(true).size(), 9);
}

// What a load's protocol says of an error: each kind in words a clerk can act on (never a bare
// engine code or a resource name), and a row's failure at the table, record and field it was
// reached at; a coded load error and an outside table's own error, which name their place, as
// they are.
TEST(LoadMessages, EachErrorInWordsAndARowsFailureAtItsPlace) {
    using orv::data::DataError;
    const struct {
        const char* what;
        std::function<void()> raise;
        QString text;
    } cases[] = {
        {"an amount past the decimal's range", [] { throw DecimalError("decimal value out of range"); },
         QStringLiteral("Сумма вне допустимого диапазона")},
        {"a dataset's own error",
         [] {
             throw DataError(DataError::Kind::Required, QStringLiteral("Поле «Код» должно быть заполнено"));
         },
         QStringLiteral("Поле «Код» должно быть заполнено")},
        {"a record changed by another user",
         [] { throw DataError(DataError::Kind::RecordChanged, QStringLiteral("no row updated")); },
         DataError::recordChangedText()},
        {"an engine error the program has no words for",
         [] {
             throw orv::fb::Error(orv::fb::ErrorCategory::Other,
                                  QStringLiteral("multiple rows in singleton select"));
         },
         QStringLiteral("Ошибка базы данных: multiple rows in singleton select")},
        {"a load error", [] { throw LoadError(QStringLiteral("Отсутствует код ТНВЭД")); },
         QStringLiteral("Отсутствует код ТНВЭД")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.raise();
            ADD_FAILURE() << "nothing raised";
        } catch (...) {
            EXPECT_EQ(MessageOf(std::current_exception()), c.text);
            EXPECT_EQ(loadErrorMessage(std::current_exception()), c.text);
        }
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Doblist.db"));
    ParadoxTable::write(path, {{QStringLiteral("G32"), ParadoxFieldType::Alpha, 4}},
                        {{QStringLiteral("1")}, {QStringLiteral("2")}});
    const OutsideTable table = ParadoxTable::read(path);
    const auto told = [&](const std::function<void()>& raise, bool placed) {
        RowReading at;
        if (placed) at.at(table, QStringLiteral("Doblist.db"), 1, QStringLiteral("G33"));
        try {
            try {
                raise();
            } catch (const std::exception&) {
                at.rethrow();
            }
        } catch (const EGTDexception& e) {
            return QStringLiteral("coded %1").arg(e.GetErrorClass());
        } catch (const std::exception& e) {
            return MessageOf(e);
        }
        return QString();
    };
    const auto missingCode = [] { throw LoadError(QStringLiteral("Отсутствует код ТНВЭД")); };
    EXPECT_EQ(told(missingCode, true),
              QStringLiteral("таблица Doblist.db, запись 2, поле G33: Отсутствует код ТНВЭД"));
    EXPECT_EQ(told(missingCode, false), QStringLiteral("Отсутствует код ТНВЭД"));
    EXPECT_EQ(
        told([] { throw EGTDexception(85, QStringLiteral("10130010/150304/0000001"), 2, QString()); }, true),
        QStringLiteral("coded 85"));
    EXPECT_EQ(
        told([] { throw OutsideTableError(QStringLiteral("Значение поля G45 в записи 2 вне диапазона")); },
             true),
        QStringLiteral("Значение поля G45 в записи 2 вне диапазона"));
}

// A record repeats an earlier one only when every field holds the same value written the same
// way: rows that differ in one number, in a null against a text or in the letters' case are two
// records.
TEST(RepeatedRecords, OnlyRecordsAlikeInEveryFieldRepeat) {
    using Row = std::vector<OutsideValue>;
    const QString nd = QStringLiteral("10130010/150304/0000001");
    const Row first{nd,
                    qint64(1),
                    2.5,
                    Decimal::parse(QStringLiteral("10.50")),
                    QDate(2004, 3, 15),
                    QStringLiteral("Станок")};
    const auto with = [&first](int field, OutsideValue v) {
        Row r = first;
        r[size_t(field)] = std::move(v);
        return r;
    };
    const struct {
        const char* what;
        Row second;
        bool repeats;
    } cases[] = {
        {"the same record", first, true},
        {"another whole number", with(1, qint64(2)), false},
        {"another real number", with(2, 2.75), false},
        {"another decimal", with(3, Decimal::parse(QStringLiteral("10.51"))), false},
        {"another date", with(4, QDate(2004, 3, 16)), false},
        {"a null text", with(5, OutsideValue{}), false},
        {"the text in capitals", with(5, QStringLiteral("СТАНОК")), false},
    };
    for (const auto& c : cases) {
        OutsideTable table(QStringLiteral("Doblist.db"), {{QStringLiteral("ND")},
                                                          {QStringLiteral("G32"), OutsideFieldKind::Integer},
                                                          {QStringLiteral("G38"), OutsideFieldKind::Float},
                                                          {QStringLiteral("G45"), OutsideFieldKind::Number},
                                                          {QStringLiteral("G443"), OutsideFieldKind::Date},
                                                          {QStringLiteral("G312")}});
        // An unlike row between the two, and the pair again after it.
        table.appendRow(first, 0);
        table.appendRow(with(1, qint64(7)), 1);
        table.appendRow(c.second, 2);
        table.appendRow(c.second, 3);
        QList<std::pair<int, int>> expected;
        if (c.repeats) expected << std::pair{2, 0};
        expected << std::pair{3, c.repeats ? 0 : 2};
        EXPECT_EQ(RepeatedRecords(table), expected) << c.what;
    }
}
