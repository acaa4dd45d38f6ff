// Queries against an embedded database made from db/: macros, master-detail, live editing
// through an editable view, optimistic updates against a second attachment, Locate and
// reopening, lookups and calculated fields, and the table model over database rows.
#include "platform/data/Query.h"
#include "platform/data/DatasetRoutines.h"
#include "platform/data/TableModel.h"
#include "platform/fb/Error.h"
#include "platform/fb/ReadTransaction.h"
#include "support/db/TestDatabase.h"

#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

using namespace orv::data;
using orv::Decimal;
using orv::test::TestDatabase;

namespace {

// Both declarations belong to card УК-1. payments() reads those of kGtd1, which has no payments
// until a test adds one.
const char* kGtd1 = "10130010/010224/0000001";
const char* kGtd2 = "10130010/010224/0000002";

class QueryDb : public ::testing::Test {
protected:
    // Fills the tables in one guarded transaction, committed at the end. The three organisations
    // sort differently by name (Альфа 102, Бета 101, Гамма 103), by key and by INN. Contracts 201
    // and 202 belong to 101, contract 203 to 102, and 103 has none. Cards УК-1 and УК-2 sit on 201
    // and УК-3 on 203. Payment order '15' of 2024-02-01 is the one the payment tests point to.
    void SetUp() override {
        orv::fb::Attachment& a = db.attachment();
        orv::fb::TransactionGuard tx(a);
        for (auto [id, name, inn] :
             {std::tuple{101, "Бета", "7702000002"}, std::tuple{102, "Альфа", "7703000003"},
              std::tuple{103, "Гамма", "7701000001"}})
            a.exec(tx,
                   QStringLiteral(
                       "INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (:ID, :NAME, :INN)"),
                   {{QStringLiteral("ID"), id},
                    {QStringLiteral("NAME"), QString::fromUtf8(name)},
                    {QStringLiteral("INN"), inn}});
        for (auto [id, org, num, type] :
             {std::tuple{201, 101, "Д-1", "01"}, std::tuple{202, 101, "Д-2", "02"},
              std::tuple{203, 102, "Д-3", "01"}})
            a.exec(tx,
                   QStringLiteral("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, DOG_TYPE, STATE) VALUES "
                                  "(:ID, :ORG, :NUM, :T, '02')"),
                   {{QStringLiteral("ID"), id},
                    {QStringLiteral("ORG"), org},
                    {QStringLiteral("NUM"), QString::fromUtf8(num)},
                    {QStringLiteral("T"), type}});
        for (auto [card, dog] : {std::pair{"УК-1", 201}, std::pair{"УК-2", 201}, std::pair{"УК-3", 203}})
            a.exec(tx, QStringLiteral("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG) VALUES (:ID, :DOG)"),
                   {{QStringLiteral("ID"), QString::fromUtf8(card)}, {QStringLiteral("DOG"), dog}});
        for (const char* gtd : {kGtd1, kGtd2})
            a.exec(tx, QStringLiteral("INSERT INTO GTD (ID_GTD, ID_UCHCARD) VALUES (:ID, :CARD)"),
                   {{QStringLiteral("ID"), gtd}, {QStringLiteral("CARD"), QStringLiteral("УК-1")}});
        a.exec(tx, QStringLiteral("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA) VALUES ('15', :D, 100000)"),
               {{QStringLiteral("D"), QDate(2024, 2, 1)}});
        tx.commit();
    }

    // The organisation list sorted by a macro.
    std::unique_ptr<Query> organisations() {
        auto q = std::make_unique<Query>(
            &db.attachment(), QStringLiteral("SELECT ID_ORGANIZ, NAME_ORGANIZ, INN FROM ORGANIZ "
                                             "WHERE ID_ORGANIZ > 100 AND NAME_ORGANIZ NOT LIKE '%ZZ' "
                                             "ORDER BY %ORDERFIELD"));
        // The macro starts as NAME_ORGANIZ, and allowSortFields limits what setMacro accepts to
        // these two columns (with DESC, as the tests use it). The key field and update table let
        // post write ORGANIZ rows.
        q->registerMacro(QStringLiteral("ORDERFIELD"), {}, QStringLiteral("NAME_ORGANIZ"));
        q->allowSortFields(QStringLiteral("ORDERFIELD"),
                           {QStringLiteral("NAME_ORGANIZ"), QStringLiteral("INN")});
        q->setKeyFields(QStringLiteral("ID_ORGANIZ"));
        q->setUpdateTable(QStringLiteral("ORGANIZ"));
        return q;
    }

    std::unique_ptr<Query> payments() {
        // The payments of a declaration joined with the declaration, written through the view.
        auto q = std::make_unique<Query>(
            &db.attachment(), QStringLiteral("SELECT P.*, G.GTD_DATE, G.ID_UCHCARD FROM VIEW_PAY_RUB P "
                                             "JOIN GTD G ON G.ID_GTD = P.ID_GTD "
                                             "WHERE P.ID_GTD = :ID_GTD ORDER BY P.ID_RPAY"));
        // Bound to kGtd1, whose payment list starts empty.
        q->setParam(QStringLiteral("ID_GTD"), QString::fromLatin1(kGtd1));
        q->setKeyFields(QStringLiteral("ID_RPAY"));
        q->setUpdateTable(QStringLiteral("VIEW_PAY_RUB"));
        // Only the listed columns are written through the view. GTD_DATE and ID_UCHCARD come from
        // the join with GTD and are absent from the list.
        q->setUpdateFields(
            QStringLiteral("ID_GTD;ID_RPAY;PP_NUMBER;PP_DATE;R_WHOPAID;R_TAMPROC;R_IMPPOSHL;R_AKCIZ;R_NDS;"
                           "R_SPECPOSHL;R_DOP3;R_PENI;R_DOPLATA;R_KTS"));
        return q;
    }

    // Reads the given integer column of every row by position up to recordCount(). With a filter
    // on, only the rows that pass are visited. Also used for non-key columns such as UCHCNT.
    static QList<int> ids(Dataset& q, const char* field = "ID_ORGANIZ") {
        QList<int> out;
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.record(r).value(QString::fromLatin1(field)).toInt();
        return out;
    }

    // Takes the next GEN_PAY_RUBLE value in a statement of its own, so each call uses up a value
    // whether or not a post follows.
    int newPaymentKey() {
        return int(db.attachment()
                       .scalar(QStringLiteral("SELECT GEN_ID(GEN_PAY_RUBLE, 1) FROM RDB$DATABASE"))
                       .toInt64());
    }

    TestDatabase db;
};

TEST_F(QueryDb, MacrosTakeOnlyRegisteredTextsAndSortReorders) {
    auto q = organisations();
    q->open();
    // By name: Альфа 102, Бета 101, Гамма 103.
    EXPECT_EQ(ids(*q), (QList<int>{102, 101, 103})); // by name
    EXPECT_EQ(q->fieldByName(QStringLiteral("NAME_ORGANIZ")).size(), 80);

    // Each text must be refused by setMacro itself with MacroRefused: a second statement after
    // ';', a column outside the allowed sort list, and a column number.
    for (const QString& text :
         {QStringLiteral("INN; DELETE FROM ORGANIZ"), QStringLiteral("ID_ORGANIZ"), QStringLiteral("1")}) {
        try {
            q->setMacro(QStringLiteral("ORDERFIELD"), text);
            FAIL() << text.toStdString();
        } catch (const DataError& e) {
            EXPECT_EQ(e.kind(), DataError::Kind::MacroRefused);
        }
    }
    // WHERECONDITION was never registered on this query, so SetMacroValue throws. After all the
    // refusals the macro still holds its starting text.
    EXPECT_THROW(SetMacroValue(*q, QStringLiteral("WHERECONDITION"), QStringLiteral("1=1")), DataError);
    EXPECT_EQ(q->macro(QStringLiteral("ORDERFIELD")), QStringLiteral("NAME_ORGANIZ"));

    // The INNs are 101 7702000002, 102 7703000003 and 103 7701000001. Descending INN therefore
    // gives 102, 101, 103, the same as the name order, and ascending gives 103, 101, 102.
    SetMacroValue(*q, QStringLiteral("ORDERFIELD"), QStringLiteral("INN DESC"));
    EXPECT_EQ(ids(*q), (QList<int>{102, 101, 103}));
    SetMacroValue(*q, QStringLiteral("ORDERFIELD"), QStringLiteral("inn"));
    EXPECT_EQ(q->macro(QStringLiteral("ORDERFIELD")), QStringLiteral("INN")); // the registered form is used
    EXPECT_EQ(ids(*q), (QList<int>{103, 101, 102}));

    // A grid's title clicks: ascending, then descending.
    TableModel model(q.get());
    // From here a title click drives ORDERFIELD. The first toggle on the name column sets
    // ascending and the second sets descending, and each reopens the query, as the id orders show.
    model.setSortMacro();
    const int name = model.columnOf(QStringLiteral("NAME_ORGANIZ"));
    model.toggleSort(name);
    EXPECT_EQ(ids(*q), (QList<int>{102, 101, 103}));
    EXPECT_EQ(model.sortColumn(), name);
    EXPECT_EQ(model.sortOrder(), Qt::AscendingOrder);
    model.toggleSort(name);
    EXPECT_EQ(ids(*q), (QList<int>{103, 101, 102}));
    EXPECT_EQ(model.sortOrder(), Qt::DescendingOrder);
    // A column without registered sort texts does not sort.
    model.sort(model.columnOf(QStringLiteral("ID_ORGANIZ")), Qt::AscendingOrder);
    // The sort request on ID_ORGANIZ changed nothing, so the macro still holds the text of the
    // last title click.
    EXPECT_EQ(q->macro(QStringLiteral("ORDERFIELD")), QStringLiteral("NAME_ORGANIZ DESC"));

    // A placeholder with no registered macro stops the open.
    Query bad(&db.attachment(), QStringLiteral("SELECT * FROM ORGANIZ WHERE %WHERECONDITION"));
    EXPECT_THROW(bad.open(), DataError);
    // Registered with one allowed text and a default that carries a parameter. prepare() builds
    // the statement from the default without opening the query.
    bad.registerMacro(QStringLiteral("WHERECONDITION"), {QStringLiteral("NO_SUCH_COLUMN = 1")},
                      QStringLiteral("ID_ORGANIZ = :ID"));
    bad.prepare();
    EXPECT_FALSE(bad.isActive());
    // The statement's text and parameters follow each macro text and each new statement.
    EXPECT_EQ(bad.paramNames(), QStringList{QStringLiteral("ID")});
    bad.setParam(QStringLiteral("ID"), 103);
    bad.open();
    EXPECT_EQ(ids(bad), QList<int>{103});
    bad.close();
    // Switching to the allowed text drops :ID, and the engine then rejects the unknown column at
    // prepare with an orv::fb::Error rather than a DataError.
    bad.setMacro(QStringLiteral("WHERECONDITION"), QStringLiteral("NO_SUCH_COLUMN = 1"));
    EXPECT_TRUE(bad.paramNames().isEmpty());
    EXPECT_THROW(bad.prepare(), orv::fb::Error);
    // setSql keeps the registered macro: the new text gains :OTHER, and the placeholder expands to
    // the macro's current text.
    bad.setSql(QStringLiteral("SELECT * FROM ORGANIZ WHERE ID_ORGANIZ = :OTHER AND %WHERECONDITION"));
    EXPECT_EQ(bad.paramNames(), QStringList{QStringLiteral("OTHER")});
    EXPECT_EQ(bad.expandedSql(),
              QStringLiteral("SELECT * FROM ORGANIZ WHERE ID_ORGANIZ = :OTHER AND NO_SUCH_COLUMN = 1"));
}

// A grid keeps each column on its field when a reopen with another statement moves the fields.
TEST_F(QueryDb, GridColumnsFollowTheirFieldsAcrossAReopenThatMovesThem) {
    Query q(&db.attachment(),
            QStringLiteral("SELECT ID_ORGANIZ, NAME_ORGANIZ, INN FROM ORGANIZ WHERE ID_ORGANIZ > 100 "
                           "ORDER BY ID_ORGANIZ"));
    q.open();
    TableModel model(&q);
    // Columns are chosen by field name in any letter case, and each keeps its name rather than a
    // position, so it finds its field again in the reordered statements below.
    model.setColumns({QStringLiteral("INN"), QStringLiteral("name_organiz")});
    auto row0 = [&] {
        return QStringList{model.data(model.index(0, 0)).toString(),
                           model.data(model.index(0, 1)).toString()};
    };
    EXPECT_EQ(row0(), (QStringList{QStringLiteral("7702000002"), QStringLiteral("Бета")}));
    q.close();
    q.setSql(QStringLiteral("SELECT INN, ID_ORGANIZ, NAME_ORGANIZ FROM ORGANIZ WHERE ID_ORGANIZ > 100 "
                            "ORDER BY ID_ORGANIZ DESC"));
    q.open();
    // The order is descending by key now, so row 0 is 103.
    EXPECT_EQ(row0(), (QStringList{QStringLiteral("7701000001"), QStringLiteral("Гамма")}));
    q.close();
    q.setSql(QStringLiteral("SELECT NAME_ORGANIZ, ID_ORGANIZ FROM ORGANIZ WHERE ID_ORGANIZ > 100 "
                            "ORDER BY ID_ORGANIZ"));
    q.open();
    // A column whose field the statement lacks shows an empty string instead of shifting onto
    // another field.
    EXPECT_EQ(row0(), (QStringList{QString(), QStringLiteral("Бета")})); // no INN in this statement
}

TEST_F(QueryDb, DetailFollowsItsMasterAtOnceOrOnRequest) {
    auto orgs = organisations();
    SetMacroValue(*orgs, QStringLiteral("ORDERFIELD"), QStringLiteral("INN DESC")); // 102, 101, 103
    // :ID_ORGANIZ takes the master's field of the same name. later spells it :ID_Organiz and still
    // follows, so the match ignores letter case.
    Query now(
        &db.attachment(),
        QStringLiteral("SELECT ID_DOG, NUM_DOG FROM DOGOVOR WHERE ID_ORGANIZ = :ID_ORGANIZ ORDER BY ID_DOG"));
    Query later(&db.attachment(),
                QStringLiteral("SELECT ID_DOG FROM DOGOVOR WHERE ID_ORGANIZ = :ID_Organiz ORDER BY ID_DOG"));
    now.setMaster(orgs.get());
    // OnRequest: when the master moves, the detail keeps its rows, marks itself pending and emits
    // masterMoved, until followMaster() reopens it on the master's current row.
    later.setMaster(orgs.get(), Dataset::FollowMode::OnRequest);
    now.open();
    later.open();
    // The master starts on 102, whose only contract is 203.
    EXPECT_EQ(ids(now, "ID_DOG"), (QList<int>{203}));
    EXPECT_EQ(ids(later, "ID_DOG"), (QList<int>{203}));

    QSignalSpy moved(&later, &Dataset::masterMoved);
    orgs->next(); // 101
    EXPECT_EQ(ids(now, "ID_DOG"), (QList<int>{201, 202}));
    EXPECT_EQ(ids(later, "ID_DOG"), (QList<int>{203}));
    EXPECT_TRUE(later.masterPending());
    EXPECT_GE(moved.count(), 1);
    orgs->next(); // 103: no contracts
    EXPECT_TRUE(now.isEmpty());
    orgs->prior(); // 101 again
    later.followMaster();
    EXPECT_FALSE(later.masterPending());
    EXPECT_EQ(ids(later, "ID_DOG"), (QList<int>{201, 202}));

    // A master reopened with its controls disabled refreshes the detail once, at the end.
    QSignalSpy reopened(&now, &Dataset::afterOpen);
    // Between disableControls and enableControls the master reopens and relocates without
    // refreshing the detail. The detail's afterOpen fires once, at enableControls, for the row the
    // master ended on.
    orgs->disableControls();
    orgs->reopen();
    orgs->locate(QStringLiteral("ID_ORGANIZ"), 102);
    EXPECT_EQ(reopened.count(), 0);
    orgs->enableControls();
    EXPECT_EQ(reopened.count(), 1);
    EXPECT_EQ(ids(now, "ID_DOG"), (QList<int>{203}));
}

TEST_F(QueryDb, MovingTheMasterPostsTheDetailsEditFirst) {
    auto orgs = organisations(); // 102, 101, 103 by name
    Query dogs(&db.attachment(), QStringLiteral("SELECT ID_DOG, ID_ORGANIZ, NUM_DOG FROM DOGOVOR WHERE "
                                                "ID_ORGANIZ = :ID_ORGANIZ ORDER BY ID_DOG"));
    dogs.setKeyFields(QStringLiteral("ID_DOG"));
    dogs.setUpdateTable(QStringLiteral("DOGOVOR"));
    dogs.setMaster(orgs.get());
    orgs->open();
    dogs.open();
    ASSERT_EQ(ids(dogs, "ID_DOG"), (QList<int>{203}));

    // A typed change in the detail is written, not dropped, when the user moves the master.
    dogs.edit();
    dogs.fieldByName(QStringLiteral("NUM_DOG")).setValue(QStringLiteral("Д-3а"));
    // Moving the master first posts the detail's pending edit, then reopens the detail on 101's
    // contracts.
    orgs->next();
    EXPECT_EQ(
        db.attachment().scalar(QStringLiteral("SELECT NUM_DOG FROM DOGOVOR WHERE ID_DOG = 203")).toString(),
        QStringLiteral("Д-3а"));
    EXPECT_EQ(ids(dogs, "ID_DOG"), (QList<int>{201, 202}));

    // A detail row that cannot be written keeps the master where it is.
    dogs.fieldByName(QStringLiteral("NUM_DOG")).setRequired(true);
    dogs.edit();
    dogs.fieldByName(QStringLiteral("NUM_DOG")).clear();
    // The post of the cleared required NUM_DOG fails and throws out of next(). The master stays on
    // 101 and the detail stays in Edit until cancel() discards the cleared value.
    EXPECT_THROW(orgs->next(), DataError);
    EXPECT_EQ(orgs->fieldByName(QStringLiteral("ID_ORGANIZ")).asInteger(), 101);
    EXPECT_EQ(dogs.state(), DatasetState::Edit);
    dogs.cancel();

    // Posting the master's own edit refreshes the detail too: the detail's edit is written first.
    orgs->edit();
    orgs->fieldByName(QStringLiteral("INN")).setValue(QStringLiteral("7702000022"));
    dogs.locate(QStringLiteral("ID_DOG"), 202);
    dogs.edit();
    dogs.fieldByName(QStringLiteral("NUM_DOG")).setValue(QStringLiteral("Д-2б"));
    // The master's post writes the detail's pending edit of 202 as well, and the detail ends in
    // Browse after its refresh.
    orgs->post();
    EXPECT_EQ(
        db.attachment().scalar(QStringLiteral("SELECT NUM_DOG FROM DOGOVOR WHERE ID_DOG = 202")).toString(),
        QStringLiteral("Д-2б"));
    EXPECT_EQ(dogs.state(), DatasetState::Browse);

    // 103 has no contracts, so the detail reopens empty.
    orgs->next();
    EXPECT_TRUE(dogs.isEmpty());
}

TEST_F(QueryDb, ColumnsOfTheSameNameKeepTheirOwnValues) {
    // Two tables' columns of one name: the second is NAME_1, as the Windows program named it.
    Query q(&db.attachment(),
            QStringLiteral("SELECT D.ID_DOG, D.NUM_DOG AS NAME, O.NAME_ORGANIZ AS NAME, O.INN AS NAME "
                           "FROM DOGOVOR D JOIN ORGANIZ O ON O.ID_ORGANIZ = D.ID_ORGANIZ "
                           "WHERE D.ID_DOG = 203"));
    // Two passes, so a reopen with the same duplicate names gets the same suffixes instead of
    // numbering on from the previous open.
    for (int pass = 0; pass < 2; ++pass) { // the same names again after a reopen
        SCOPED_TRACE(pass);
        q.reopen();
        ASSERT_EQ(q.fieldCount(), 4);
        // The suffixes follow select order. Contract 203's NUM_DOG is Д-3, and its organisation
        // 102 is Альфа with INN 7703000003.
        EXPECT_EQ(q.fieldByName(QStringLiteral("NAME")).value().toString(), QStringLiteral("Д-3"));
        EXPECT_EQ(q.fieldByName(QStringLiteral("NAME_1")).value().toString(), QStringLiteral("Альфа"));
        EXPECT_EQ(q.fieldByName(QStringLiteral("NAME_2")).value().toString(), QStringLiteral("7703000003"));
    }
}

TEST_F(QueryDb, NewPaymentThroughTheViewReachesBothTables) {
    auto pays = payments();
    pays->open();
    ASSERT_TRUE(pays->isEmpty());
    // newRecord fires inside append(), so the -1 key and the declaration are in place before the
    // test reads ID_RPAY.
    QObject::connect(pays.get(), &Dataset::newRecord, [&] {
        pays->fieldByName(QStringLiteral("ID_RPAY")).setValue(-1);
        pays->fieldByName(QStringLiteral("ID_GTD")).setValue(QString::fromLatin1(kGtd1));
    });

    pays->append();
    EXPECT_EQ(pays->fieldByName(QStringLiteral("ID_RPAY")).asInteger(), -1);
    // setText parses display text with a comma as decimal point. So 1500,25 is stored as 150025 at
    // scale 2 and 0,01 as 1 at scale 2. 01.02.2024 matches the payment order inserted in SetUp.
    pays->fieldByName(QStringLiteral("PP_NUMBER")).setValue(QStringLiteral("15"));
    pays->fieldByName(QStringLiteral("PP_DATE")).setText(QStringLiteral("01.02.2024"));
    pays->fieldByName(QStringLiteral("R_TAMPROC")).setText(QStringLiteral("1500,25"));
    pays->fieldByName(QStringLiteral("R_NDS")).setText(QStringLiteral("0,01"));
    const int key = newPaymentKey(); // what OK does when the key still holds -1
    pays->fieldByName(QStringLiteral("ID_RPAY")).setValue(key);
    pays->post();
    EXPECT_EQ(pays->state(), DatasetState::Browse);

    // The two tables are joined on ID_RPAY, and exactly one row shows that the view's insert
    // reached both PAY_RUBLE and RUB_PO_PP.
    orv::fb::ResultSet rs = db.attachment().query(
        QStringLiteral("SELECT P.ID_GTD, P.R_TAMPROC, P.R_NDS, L.PP_NUMBER, L.PP_DATE FROM PAY_RUBLE P "
                       "JOIN RUB_PO_PP L ON L.ID_RPAY = P.ID_RPAY WHERE P.ID_RPAY = :K"),
        {{QStringLiteral("K"), key}});
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_EQ(rs.value(0, 0).toString(), QString::fromLatin1(kGtd1));
    EXPECT_EQ(rs.value(0, 1).toDecimal(), Decimal(150025, 2));
    EXPECT_EQ(rs.value(0, 2).toDecimal(), Decimal(1, 2));
    EXPECT_EQ(rs.value(0, 3).toString(), QStringLiteral("15"));
    EXPECT_EQ(rs.value(0, 4).toDate(), QDate(2024, 2, 1));

    // Reopened, the row is found by its key with the view's computed column; an edit and a
    // delete go through the view as well.
    ASSERT_TRUE(pays->reopenAndLocate(QStringLiteral("ID_RPAY"), key));
    // KOD_TAM was never set by the test; its expected value equals the first five characters of
    // kGtd1.
    EXPECT_EQ(pays->fieldByName(QStringLiteral("KOD_TAM")).value().toString(), QStringLiteral("10130"));
    pays->edit();
    // Text without a comma, 200, becomes 200.00, read back as 20000 at scale 2.
    pays->fieldByName(QStringLiteral("R_NDS")).setText(QStringLiteral("200"));
    pays->post();
    EXPECT_EQ(db.attachment()
                  .scalar(QStringLiteral("SELECT R_NDS FROM PAY_RUBLE WHERE ID_RPAY = :K"),
                          {{QStringLiteral("K"), key}})
                  .toDecimal(),
              Decimal(20000, 2));
    // The delete also goes through the view: the dataset empties, and PAY_RUBLE keeps no row for
    // the key.
    pays->deleteRecord();
    EXPECT_TRUE(pays->isEmpty());
    EXPECT_EQ(db.attachment()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM PAY_RUBLE WHERE ID_RPAY = :K"),
                          {{QStringLiteral("K"), key}})
                  .toInt64(),
              0);
}

TEST_F(QueryDb, FailedPostKeepsTheEditStateAndTypedValues) {
    auto pays = payments();
    pays->open();
    pays->append();
    const int key = newPaymentKey();
    pays->fieldByName(QStringLiteral("ID_RPAY")).setValue(key);
    pays->fieldByName(QStringLiteral("ID_GTD")).setValue(QString::fromLatin1(kGtd1));
    pays->fieldByName(QStringLiteral("PP_NUMBER")).setValue(QStringLiteral("99")); // no such payment order
    pays->fieldByName(QStringLiteral("PP_DATE")).setValue(QDate(2024, 2, 1));
    pays->fieldByName(QStringLiteral("R_AKCIZ")).setText(QStringLiteral("77,70"));
    // PP has no order 99, so the engine refuses the row. post throws orv::fb::Error, not
    // DataError, and leaves the dataset in Insert with every typed value, including the
    // text-entered 77,70.
    EXPECT_THROW(pays->post(), orv::fb::Error);
    EXPECT_EQ(pays->state(), DatasetState::Insert);
    EXPECT_EQ(pays->fieldByName(QStringLiteral("ID_RPAY")).asInteger(), key);
    EXPECT_EQ(pays->fieldByName(QStringLiteral("PP_NUMBER")).value().toString(), QStringLiteral("99"));
    EXPECT_EQ(pays->fieldByName(QStringLiteral("R_AKCIZ")).asDecimal(), Decimal(7770, 2));
    EXPECT_EQ(db.attachment().scalar(QStringLiteral("SELECT COUNT(*) FROM PAY_RUBLE")).toInt64(),
              0); // rolled back

    // Corrected, the second post reuses the key taken before.
    pays->fieldByName(QStringLiteral("PP_NUMBER")).setValue(QStringLiteral("15"));
    pays->post();
    EXPECT_EQ(db.attachment()
                  .scalar(QStringLiteral("SELECT R_AKCIZ FROM PAY_RUBLE WHERE ID_RPAY = :K"),
                          {{QStringLiteral("K"), key}})
                  .toDecimal(),
              Decimal(7770, 2));
}

TEST_F(QueryDb, RowChangedByAnotherUserIsRefused) {
    auto orgs = organisations();
    orgs->open();
    // A separate connection to the same database, whose changes are made outside the dataset's
    // transactions.
    orv::fb::Attachment other = db.attach();

    // Changed elsewhere after it was read.
    ASSERT_TRUE(orgs->locate(QStringLiteral("ID_ORGANIZ"), 101));
    // Only NAME_ORGANIZ changes elsewhere while the edit touches INN, yet the post is refused. So
    // the check covers the row as it was read, not just the edited column.
    other.exec(QStringLiteral("UPDATE ORGANIZ SET NAME_ORGANIZ = 'Бета-2' WHERE ID_ORGANIZ = 101"));
    orgs->edit();
    orgs->fieldByName(QStringLiteral("INN")).setValue(QStringLiteral("7702999999"));
    try {
        orgs->post();
        FAIL() << "the row was changed by the other attachment";
    } catch (const DataError& e) {
        EXPECT_EQ(e.kind(), DataError::Kind::RecordChanged);
        EXPECT_EQ(e.message(),
                  QStringLiteral(
                      "Запись изменена другим пользователем.\r\nПеречитайте данные и повторите операцию."));
        EXPECT_EQ(e.engineCode(), 10259);
    }
    // After the refusal the dataset is still in Edit with the typed INN, and the other connection
    // still reads the old INN: nothing was written.
    EXPECT_EQ(orgs->state(), DatasetState::Edit);
    EXPECT_EQ(orgs->fieldByName(QStringLiteral("INN")).value().toString(), QStringLiteral("7702999999"));
    EXPECT_EQ(other.scalar(QStringLiteral("SELECT INN FROM ORGANIZ WHERE ID_ORGANIZ = 101")).toString(),
              QStringLiteral("7702000002"));
    orgs->cancel();

    // After a reread the same edit goes through.
    orgs->reopenKeepBookmark();
    EXPECT_EQ(orgs->fieldByName(QStringLiteral("NAME_ORGANIZ")).value().toString(), QStringLiteral("Бета-2"));
    orgs->edit();
    orgs->fieldByName(QStringLiteral("INN")).setValue(QStringLiteral("7702999999"));
    orgs->post();
    EXPECT_EQ(other.scalar(QStringLiteral("SELECT INN FROM ORGANIZ WHERE ID_ORGANIZ = 101")).toString(),
              QStringLiteral("7702999999"));

    // Deleted elsewhere: neither an update nor a delete finds it, and the clerk is told it was
    // deleted (reading the data again cannot bring it back).
    ASSERT_TRUE(orgs->locate(QStringLiteral("ID_ORGANIZ"), 103));
    other.exec(QStringLiteral("DELETE FROM ORGANIZ WHERE ID_ORGANIZ = 103"));
    // Each entry makes one write on row 103, which the other connection deleted, together with the
    // message expected for it. The edit and the delete get different texts.
    const struct {
        const char* what;
        std::function<void()> write;
        QString told;
    } gone[] = {
        {"an edit",
         [&] {
             orgs->edit();
             orgs->fieldByName(QStringLiteral("INN")).setValue(QStringLiteral("7702888888"));
             orgs->post();
         },
         QStringLiteral("Запись удалена другим пользователем: изменения в ней сохранить нельзя.\r\n"
                        "Закройте окно и обновите список.")},
        {"a deletion", [&] { orgs->deleteRecord(); },
         QStringLiteral("Запись уже удалена другим пользователем.\r\nОбновите список.")},
    };
    for (const auto& g : gone) {
        SCOPED_TRACE(g.what);
        try {
            g.write();
            ADD_FAILURE() << "the deleted row was written";
        } catch (const DataError& e) {
            EXPECT_EQ(e.kind(), DataError::Kind::RecordDeleted);
            EXPECT_EQ(e.message(), g.told);
        }
        // Only a case that left the dataset editing needs cancel(). Checking isEditing keeps each
        // case independent of how the one before it failed.
        if (orgs->isEditing()) orgs->cancel();
    }
    // The row deleted elsewhere stays among the fetched rows, since the refused writes do not
    // remove it, so the count is still 3.
    EXPECT_EQ(orgs->recordCount(), 3);

    // Through an editable view: its triggers write the tables, the row count still tells.
    auto pays = payments();
    pays->open();
    pays->append();
    const int key = newPaymentKey();
    pays->fieldByName(QStringLiteral("ID_RPAY")).setValue(key);
    pays->fieldByName(QStringLiteral("ID_GTD")).setValue(QString::fromLatin1(kGtd1));
    pays->post();
    // R_PENI is not part of the dataset's edit, yet the change to PAY_RUBLE behind the view is
    // caught when R_NDS is posted.
    other.exec(QStringLiteral("UPDATE PAY_RUBLE SET R_PENI = 5 WHERE ID_RPAY = :K"),
               {{QStringLiteral("K"), key}});
    pays->edit();
    pays->fieldByName(QStringLiteral("R_NDS")).setText(QStringLiteral("1"));
    try {
        pays->post();
        FAIL() << "the payment was changed by the other attachment";
    } catch (const DataError& e) {
        EXPECT_EQ(e.kind(), DataError::Kind::RecordChanged);
    }
    EXPECT_EQ(pays->state(), DatasetState::Edit);
}

TEST_F(QueryDb, PostedRowHoldsWhatTheDatabaseStoredSoItCanBeEditedAgain) {
    // A table whose columns the database fills with defaults; a view whose trigger fills the
    // amounts left empty and gives the key when the row still holds -1.
    auto orders =
        std::make_unique<Query>(&db.attachment(), QStringLiteral("SELECT * FROM PP ORDER BY PP_NUMBER"));
    // A composite key: rows are found by number and date together.
    orders->setKeyFields(QStringLiteral("PP_NUMBER;PP_DATE"));
    orders->setUpdateTable(QStringLiteral("PP"));
    auto pays = payments();
    struct Case {
        const char* what;
        Query* query;
        std::function<void()> fill;
        const char* editField;
        const char* editText;
        const char* stored; // the edited column as the database holds it afterwards
        const char* keyField;
        QString readBack; // the edited column by the key the row holds
    };
    const Case cases[] = {
        {"defaults of the table", orders.get(),
         [&] {
             orders->fieldByName(QStringLiteral("PP_NUMBER")).setValue(QStringLiteral("77"));
             orders->fieldByName(QStringLiteral("PP_DATE")).setValue(QDate(2024, 3, 1));
             orders->fieldByName(QStringLiteral("SUMMA")).setText(QStringLiteral("500,5"));
         },
         "PRIM", "примечание", "примечание", "PP_NUMBER",
         QStringLiteral("SELECT PRIM FROM PP WHERE PP_NUMBER = :K AND PP_DATE = '2024-03-01'")},
        {"key and amounts from the view's trigger", pays.get(),
         [&] {
             pays->fieldByName(QStringLiteral("ID_RPAY")).setValue(-1);
             pays->fieldByName(QStringLiteral("ID_GTD")).setValue(QString::fromLatin1(kGtd1));
             pays->fieldByName(QStringLiteral("R_TAMPROC")).setText(QStringLiteral("10"));
         },
         "R_NDS", "20,5", "20.50", "ID_RPAY",
         QStringLiteral("SELECT R_NDS FROM PAY_RUBLE WHERE ID_RPAY = :K")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.query->open();
        // The count before the append is kept so that after the delete the dataset can be shown
        // back at its starting size.
        const int before = c.query->recordCount();
        c.query->append();
        c.fill();
        // After this post the row must hold what the database stored: the defaults for PP, and the
        // key and amounts the trigger filled for the payment. The edit that follows posts with no
        // reread, and the test expects it through.
        c.query->post();
        // Edited again without a reread: nobody else touched the row.
        c.query->edit();
        c.query->fieldByName(QString::fromLatin1(c.editField)).setText(QString::fromUtf8(c.editText));
        ASSERT_NO_THROW(c.query->post());
        // The key is read from the posted row. For the payment it is the value given in place of
        // -1, which the read-back query must find.
        const orv::fb::Value key =
            orv::fb::Value::fromVariant(c.query->fieldByName(QString::fromLatin1(c.keyField)).value());
        // The text 20,5 comes back from the database as 20.50, a decimal at scale 2 printed with a
        // dot.
        EXPECT_EQ(db.attachment().scalar(c.readBack, {{QStringLiteral("K"), key}}).toString(),
                  QString::fromUtf8(c.stored));
        // And it can be deleted.
        ASSERT_NO_THROW(c.query->deleteRecord());
        EXPECT_EQ(c.query->recordCount(), before);
        // After the delete, the read-back by key finds no row and scalar returns null.
        EXPECT_TRUE(db.attachment().scalar(c.readBack, {{QStringLiteral("K"), key}}).isNull());
    }
}

TEST_F(QueryDb, WritesJoinTheCallersTransaction) {
    auto orgs = organisations();
    orgs->open();
    {
        orv::fb::Transaction tx = db.attachment().begin();
        // Until it is cleared with nullptr, this query's posts and reopens run in tx rather than
        // in a transaction of their own or the reading one.
        orgs->setTransaction(&tx);
        orgs->append();
        orgs->fieldByName(QStringLiteral("ID_ORGANIZ")).setValue(150);
        orgs->fieldByName(QStringLiteral("NAME_ORGANIZ")).setValue(QStringLiteral("Временная"));
        orgs->post();
        orgs->reopen(); // reads in the same transaction see the new row
        EXPECT_GE(orgs->findRow(QStringLiteral("ID_ORGANIZ"), 150), 0);
        // Rolling back tx removes the posted row. After setTransaction(nullptr) the reopen no
        // longer finds 150, so findRow returns a negative value.
        tx.rollback();
        orgs->setTransaction(nullptr);
    }
    orgs->reopen();
    EXPECT_LT(orgs->findRow(QStringLiteral("ID_ORGANIZ"), 150), 0);

    // A command through a scratch query, committed on its own.
    Query qq(&db.attachment(), QStringLiteral("UPDATE DOGOVOR SET BR_DOG = :BR WHERE ID_DOG = :ID_DOG"));
    // An empty QVariant binds SQL NULL.
    qq.setParam(QStringLiteral("BR"), QVariant());
    // Named with a leading colon and in lower case, the value still binds :ID_DOG.
    qq.setParam(QStringLiteral(":id_dog"), 202);
    // execSql returns the number of rows changed: one contract.
    EXPECT_EQ(qq.execSql(), 1);
    // A fresh connection already sees BR_DOG null, so the command was committed without any
    // transaction from the caller.
    EXPECT_TRUE(db.attach().scalar(QStringLiteral("SELECT BR_DOG FROM DOGOVOR WHERE ID_DOG = 202")).isNull());
}

// Reads go through one read-only read-committed transaction per connection, kept from one open
// to the next: each open sees what any connection committed before it (and nothing uncommitted),
// nothing is written through it, and a connection made anew reads in a transaction of its own.
TEST_F(QueryDb, ReadsGoThroughOneReadCommittedTransactionThatSeesEveryCommit) {
    orv::fb::Attachment& a = db.attachment();
    orv::fb::Attachment other = db.attach();
    // CURRENT_TRANSACTION read through scalar without a transaction argument. The test expects the
    // same id across opens, so it names the connection's reading transaction.
    const auto readingId = [](orv::fb::Attachment& att) {
        return att.scalar(QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE")).toInt64();
    };
    auto orgs = organisations();
    orgs->open();
    ASSERT_EQ(orgs->recordCount(), 3);
    const qint64 reading = readingId(a);

    // The engine runs it as asked: read committed with record versions, read-only.
    {
        // Monitoring data is read from the other connection in a transaction of its own, looking
        // up the reading transaction by the id saved above.
        orv::fb::Transaction look(other, orv::fb::TransactionOptions::readOnlyCommitted());
        const orv::fb::ResultSet r =
            other.query(look,
                        QStringLiteral("SELECT MON$ISOLATION_MODE, MON$READ_ONLY FROM MON$TRANSACTIONS "
                                       "WHERE MON$TRANSACTION_ID = :ID"),
                        {{QStringLiteral("ID"), reading}});
        ASSERT_EQ(r.rowCount(), 1);
        EXPECT_EQ(r.value(0, 0).toInt(), 2);
        EXPECT_EQ(r.value(0, 1).toInt(), 1);
    }

    // Another connection's row: not while it is uncommitted, at the next open once it is.
    {
        // The insert is still uncommitted during the first reopen, so 104 is missing. After the
        // commit the next reopen shows it last, because Дельта sorts after Гамма.
        orv::fb::TransactionGuard tx(other);
        other.exec(tx, QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) "
                                      "VALUES (104, 'Дельта', '7704000004')"));
        orgs->reopen();
        EXPECT_EQ(ids(*orgs), (QList<int>{102, 101, 103}));
        tx.commit();
    }
    orgs->reopen();
    EXPECT_EQ(ids(*orgs), (QList<int>{102, 101, 103, 104}));

    // A row posted here is committed in a transaction of its own: the other connection's list,
    // open since before, shows it at its next open.
    Query theirs(&other, QStringLiteral("SELECT ID_ORGANIZ FROM ORGANIZ WHERE ID_ORGANIZ > 100 "
                                        "ORDER BY ID_ORGANIZ"));
    // theirs reads through the other connection, ordered by key, and is opened before 105 exists.
    theirs.open();
    EXPECT_EQ(ids(theirs), (QList<int>{101, 102, 103, 104}));
    orgs->append();
    orgs->fieldByName(QStringLiteral("ID_ORGANIZ")).setValue(105);
    orgs->fieldByName(QStringLiteral("NAME_ORGANIZ")).setValue(QStringLiteral("Епсилон"));
    orgs->post();
    theirs.reopen();
    EXPECT_EQ(ids(theirs), (QList<int>{101, 102, 103, 104, 105}));

    // Nothing can be written through the reading transaction; every read above went through it.
    EXPECT_THROW(a.exec(orv::fb::readTransaction(a),
                        QStringLiteral("UPDATE ORGANIZ SET INN = '1' WHERE ID_ORGANIZ = 101")),
                 orv::fb::Error);
    EXPECT_EQ(a.scalar(QStringLiteral("SELECT INN FROM ORGANIZ WHERE ID_ORGANIZ = 101")).toString(),
              QStringLiteral("7702000002"));
    // The id is unchanged after every open and reopen above, so one reading transaction served
    // them all.
    EXPECT_EQ(readingId(a), reading);

    // A connection made anew in the same object (as a reconnect does), with rows still pending:
    // the query prepares its statement again and reads in the new connection's transaction.
    orv::fb::Attachment b = db.attach();
    Query q(&b,
            QStringLiteral("SELECT ID_ORGANIZ FROM ORGANIZ WHERE ID_ORGANIZ > :FROM_ID ORDER BY ID_ORGANIZ"));
    // A step of one leaves the cursor open after the first row, so rows are still pending when the
    // attachment is replaced.
    q.setFetchStep(1);
    q.setParam(QStringLiteral("FROM_ID"), 100);
    q.open();
    EXPECT_TRUE(q.canFetchMore());
    const qint64 before = readingId(b);
    // b is first emptied and then given a new attachment, while q keeps pointing at the same b
    // object.
    b = orv::fb::Attachment();
    b = db.attach();
    q.setParam(QStringLiteral("FROM_ID"), 102);
    q.reopen();
    // Starting after 102, the new connection returns 103, 104 and 105.
    EXPECT_EQ(ids(q), (QList<int>{103, 104, 105}));
    EXPECT_GT(readingId(b), before);
}

TEST_F(QueryDb, LocateBookmarksAndReopeningLandOnTheRightRows) {
    auto orgs = organisations(); // 102 Альфа, 101 Бета, 103 Гамма
    orgs->open();
    // CaseInsensitive lets the lower-case гамма match Гамма.
    ASSERT_TRUE(orgs->locate(QStringLiteral("NAME_ORGANIZ"), QStringLiteral("гамма"),
                             int(LocateOption::CaseInsensitive)));
    EXPECT_EQ(orgs->fieldByName(QStringLiteral("ID_ORGANIZ")).asInteger(), 103);
    // Several fields are joined with ';' and given one value each in a QVariantList. Both must
    // match, which Бета with 7702000002 does, at position 1.
    ASSERT_TRUE(orgs->locate(QStringLiteral("NAME_ORGANIZ;INN"),
                             QVariantList{QStringLiteral("Бета"), QStringLiteral("7702000002")}));
    EXPECT_EQ(orgs->recNo(), 1);
    // The value sought is taken in the field's type; one that is none of its values finds nothing.
    ASSERT_TRUE(orgs->locate(QStringLiteral("ID_ORGANIZ"), QStringLiteral("103")));
    EXPECT_EQ(orgs->recNo(), 2);
    EXPECT_FALSE(orgs->locate(QStringLiteral("ID_ORGANIZ"), QStringLiteral("сто три")));
    EXPECT_FALSE(orgs->locate(QStringLiteral("ID_ORGANIZ"), QVariant()));
    // PartialKey matches a prefix: Бе finds Бета.
    ASSERT_TRUE(
        orgs->locate(QStringLiteral("NAME_ORGANIZ"), QStringLiteral("Бе"), int(LocateOption::PartialKey)));
    EXPECT_EQ(orgs->recNo(), 1);

    // A new row sorted in front of the bookmarked one does not move the bookmark.
    orv::fb::Attachment other = db.attach();
    // Аа sorts before Альфа and pushes Бета from position 1 to 2. reopenKeepBookmark finds 101 by
    // its key, and afterScroll reports the reopen first and then the locate.
    other.exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (104, 'Аа')"));
    QList<ScrollCause> causes;
    QObject::connect(orgs.get(), &Dataset::afterScroll, [&](ScrollCause c) { causes << c; });
    orgs->reopenKeepBookmark();
    EXPECT_EQ(orgs->fieldByName(QStringLiteral("ID_ORGANIZ")).asInteger(), 101);
    EXPECT_EQ(orgs->recNo(), 2);
    EXPECT_EQ(causes, (QList<ScrollCause>{ScrollCause::Reopen, ScrollCause::Locate}));

    ASSERT_TRUE(orgs->reopenAndLocate(QStringLiteral("ID_ORGANIZ"), 104));
    EXPECT_EQ(orgs->recNo(), 0);
    // An unknown key returns false and leaves the position where the reopen put it, row 0.
    EXPECT_FALSE(orgs->reopenAndLocate(QStringLiteral("ID_ORGANIZ"), 999));
    EXPECT_EQ(orgs->recNo(), 0);

    // Without key fields the bookmark finds the row by its values after a reopen.
    Query plain(
        &db.attachment(),
        QStringLiteral("SELECT NAME_ORGANIZ, INN FROM ORGANIZ WHERE ID_ORGANIZ > 100 ORDER BY NAME_ORGANIZ"));
    plain.open();
    ASSERT_TRUE(plain.locate(QStringLiteral("INN"), QStringLiteral("7701000001")));
    other.exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (105, 'Аб')"));
    plain.reopenKeepBookmark();
    EXPECT_EQ(plain.fieldByName(QStringLiteral("NAME_ORGANIZ")).value().toString(), QStringLiteral("Гамма"));
    // By name the rows are now Аа, Аб, Альфа, Бета, Гамма, so Гамма sits at 4.
    EXPECT_EQ(plain.recNo(), 4);

    // The bookmarked row is gone: the reopened set starts at its first row.
    orgs->locate(QStringLiteral("ID_ORGANIZ"), 103);
    other.exec(QStringLiteral("DELETE FROM ORGANIZ WHERE ID_ORGANIZ = 103"));
    // With 103 gone, four rows remain (104, 105, 102, 101 by name), and the position falls back to
    // 0.
    orgs->reopenKeepBookmark();
    EXPECT_EQ(orgs->recNo(), 0);
    EXPECT_EQ(orgs->recordCount(), 4);
}

TEST_F(QueryDb, LookupCalculatedFieldsFilterAndModelOverDatabaseRows) {
    Query types(&db.attachment(), QStringLiteral("SELECT ID, NAME FROM ZZDOGTYPE"));
    types.open();
    Query dogs(&db.attachment(),
               QStringLiteral("SELECT * FROM VIEWDOGOVOR WHERE ID_DOG > 200 ORDER BY ID_DOG"));
    orv::fb::Attachment& a = db.attachment();
    // TYPE_NAME looks up each row's DOG_TYPE in the ID column of types and shows the matching
    // NAME.
    dogs.addLookupField(QStringLiteral("TYPE_NAME"), FieldType::Text, &types, QStringLiteral("DOG_TYPE"),
                        QStringLiteral("ID"), QStringLiteral("NAME"));
    // UCHCNT runs one query per row through the captured attachment. The expected 2, 0, 1 match
    // the cards from SetUp: two on 201, none on 202, one on 203.
    dogs.addCalculatedField(QStringLiteral("UCHCNT"), FieldType::Integer, [&a](const Record& r) -> QVariant {
        return a
            .scalar(QStringLiteral("SELECT CNT FROM GET_UCHCARD_COUNT(:ID_DOG)"),
                    {{QStringLiteral("ID_DOG"), r.value(QStringLiteral("ID_DOG")).toInt()}})
            .toVariant();
    });
    dogs.open();
    ASSERT_EQ(ids(dogs, "ID_DOG"), (QList<int>{201, 202, 203}));
    EXPECT_EQ(dogs.record(0).value(QStringLiteral("TYPE_NAME")).toString(),
              QStringLiteral("Таможенное оформление"));
    EXPECT_EQ(dogs.record(1).value(QStringLiteral("TYPE_NAME")).toString(), QStringLiteral("Хранение"));
    EXPECT_EQ(ids(dogs, "UCHCNT"), (QList<int>{2, 0, 1}));

    TableModel model(&dogs);
    model.setColumns({QStringLiteral("NUM_DOG"), QStringLiteral("TYPE_NAME"), QStringLiteral("UCHCNT")});
    // The rule sets bold for rows with two or more cards. A cell has a FontRole value only then,
    // so row 0 (2 cards) has one and row 2 (1 card) has none.
    model.setStyleRule([](const Record& r, const Field&, CellStyle& st) {
        st.bold = r.value(QStringLiteral("UCHCNT")).toInt() >= 2;
    });
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("Хранение"));
    EXPECT_TRUE(model.data(model.index(0, 0), Qt::FontRole).isValid());
    EXPECT_FALSE(model.data(model.index(2, 0), Qt::FontRole).isValid());

    // The filter applies to the already open dataset. ids and the model both see only the
    // contracts of type 01, which are 201 and 203.
    dogs.setFilter([](const Record& r) {
        return r.value(QStringLiteral("DOG_TYPE")).toString() == QStringLiteral("01");
    });
    dogs.setFiltered(true);
    EXPECT_EQ(ids(dogs, "ID_DOG"), (QList<int>{201, 203}));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("Д-3"));

    // Money from the database in its display format.
    auto pays = payments();
    pays->open();
    pays->append();
    pays->fieldByName(QStringLiteral("ID_RPAY")).setValue(newPaymentKey());
    pays->fieldByName(QStringLiteral("ID_GTD")).setValue(QString::fromLatin1(kGtd1));
    pays->fieldByName(QStringLiteral("R_TAMPROC")).setText(QStringLiteral("1234567,8"));
    pays->post();
    pays->reopen();
    // The format is set on the field after the reopen, and the model shows values with it:
    // 1234567,8 becomes three thousands groups with two decimals.
    pays->fieldByName(QStringLiteral("R_TAMPROC")).setDisplayFormat(QStringLiteral("#,0.00"));
    TableModel payModel(pays.get());
    const QChar nbsp(0x00A0);
    EXPECT_EQ(payModel.data(payModel.index(0, payModel.columnOf(QStringLiteral("R_TAMPROC")))).toString(),
              QStringLiteral("1") + nbsp + QStringLiteral("234") + nbsp + QStringLiteral("567,80"));
    EXPECT_EQ(pays->fieldByName(QStringLiteral("R_TAMPROC")).type(), FieldType::Decimal);
    EXPECT_EQ(pays->fieldByName(QStringLiteral("R_TAMPROC")).scale(), 2);
}

// The rows a query keeps as fetched: values typed as their fields say, an edited, a new and a
// deleted row beside untouched ones, and a calculated field added to the open dataset computed
// for every row.
TEST_F(QueryDb, FetchedRowsKeepTheirValuesThroughEditsAndALateCalculatedField) {
    auto orgs = organisations(); // 102 Альфа, 101 Бета, 103 Гамма
    orgs->open();
    ASSERT_EQ(ids(*orgs), (QList<int>{102, 101, 103}));
    // Integer columns arrive as a QVariant of type Int, not a wider integer type.
    EXPECT_EQ(orgs->record(0).value(QStringLiteral("ID_ORGANIZ")).metaType().id(), QMetaType::Int);
    EXPECT_EQ(orgs->record(2).value(QStringLiteral("INN")).toString(), QStringLiteral("7701000001"));

    // Row 1 is 101 Бета.
    orgs->moveTo(1);
    orgs->edit();
    orgs->fieldByName(QStringLiteral("INN")).setValue(QStringLiteral("7702999999"));
    // Rows not being edited read as fetched meanwhile.
    EXPECT_EQ(orgs->record(0).value(QStringLiteral("NAME_ORGANIZ")).toString(), QStringLiteral("Альфа"));
    orgs->post();
    // 106 is appended with no INN. After 103 is deleted the fetched order is 102, 101, 106.
    orgs->append();
    orgs->fieldByName(QStringLiteral("ID_ORGANIZ")).setValue(106);
    orgs->fieldByName(QStringLiteral("NAME_ORGANIZ")).setValue(QStringLiteral("Дельта"));
    orgs->post();
    ASSERT_TRUE(orgs->locate(QStringLiteral("ID_ORGANIZ"), 103));
    orgs->deleteRecord();
    EXPECT_EQ(ids(*orgs), (QList<int>{102, 101, 106}));
    EXPECT_EQ(orgs->record(0).value(QStringLiteral("INN")).toString(), QStringLiteral("7703000003"));
    EXPECT_EQ(orgs->record(1).value(QStringLiteral("INN")).toString(), QStringLiteral("7702999999"));
    EXPECT_EQ(orgs->record(2).value(QStringLiteral("NAME_ORGANIZ")).toString(), QStringLiteral("Дельта"));

    // Added to the open dataset, the field is computed for rows already fetched. These include the
    // edited INN and the new row, whose null INN joins as an empty string.
    orgs->addCalculatedField(QStringLiteral("LABEL"), FieldType::Text, [](const Record& r) -> QVariant {
        return r.value(QStringLiteral("NAME_ORGANIZ")).toString() + QLatin1Char('/') +
               r.value(QStringLiteral("INN")).toString();
    });
    EXPECT_EQ(orgs->record(0).value(QStringLiteral("LABEL")).toString(), QStringLiteral("Альфа/7703000003"));
    EXPECT_EQ(orgs->record(1).value(QStringLiteral("LABEL")).toString(), QStringLiteral("Бета/7702999999"));
    EXPECT_EQ(orgs->record(2).value(QStringLiteral("LABEL")).toString(), QStringLiteral("Дельта/"));
    EXPECT_EQ(orgs->record(1).value(QStringLiteral("ID_ORGANIZ")).toInt(), 101);

    // What the database holds now.
    orgs->reopen();
    EXPECT_EQ(ids(*orgs), (QList<int>{102, 101, 106}));
    EXPECT_EQ(orgs->record(1).value(QStringLiteral("INN")).toString(), QStringLiteral("7702999999"));
    EXPECT_EQ(orgs->record(2).value(QStringLiteral("LABEL")).toString(), QStringLiteral("Дельта/"));
}

} // namespace
