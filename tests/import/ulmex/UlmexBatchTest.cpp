// The newer ULMEX batch in groups and the rules every declaration writer keeps: the header
// without its registration date, stored control sums, the customs office of the number, the
// virtual-account balances of a group and the outcome of a group that cannot be committed.

#include "UlmexDbFixture.h"

#include "app/dm/LoadSession.h"
#include "import/framework/TDM_F.h"
#include "import/ulmex/UlmexTables.h"
#include "platform/dbf/DbfReader.h"
#include "platform/dbf/DbfWriter.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <functional>
#include <optional>

using namespace ulmextest;

namespace {

QString joined(const QStringList& lines) {
    return lines.join(QLatin1Char('\n'));
}

} // namespace

TEST_F(UlmexLoadTest, HeaderWithoutRegistrationDateIsRefused) {
    UlmexDecl undated = declNo(9);
    undated.g072 = QDate();
    const UlmexDecl dated = declNo(10);
    folder.head(undated, {{S("G081"), S("5001000009")}}).goods(undated, 1, S("8458110000"), "100");
    folder.head(dated).goods(dated, 1, S("8458110000"), "100");
    const auto summary = batch();
    EXPECT_EQ(summary.loaded, 1);
    EXPECT_EQ(summary.total, 2);
    // Named by what is known of its number: no empty date part.
    const int at = int(summary.messages.indexOf(S("ГТД №10130010/0000009 не загружена:")));
    ASSERT_GE(at, 0) << joined(summary.messages).toStdString();
    EXPECT_EQ(summary.messages.value(at + 1),
              S("Неправильный формат даты в графе 7 (таблица DBRHEAD.DBF, запись 1, поле G072)"));
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD CONTAINING '//'")), 0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM UCHCARD")), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN = '5001000009'")), 0);
}

TEST_F(UlmexLoadTest, SingleLoadFillsControlSumsOnlyWhileBothAreZero) {
    const struct {
        const char* stored; // GBSUM and G47SUM before the single load
        const char* gbAfter;
        const char* g47After;
    } cases[] = {
        {"0", "250.00", "100.00"},
        {"5", "5.00", "5.00"},
    };
    int n = 30;
    for (const auto& c : cases) {
        const UlmexDecl d = declNo(++n);
        orv::test::UlmexFolder empty(dir.filePath(QStringLiteral("empty%1").arg(n)));
        empty.head(d);
        empty.write();
        ASSERT_EQ(loader.LoadUlmexNBatch(empty.folder(), false).loaded, 1);
        db.attachment().exec(S("UPDATE GTD SET GBSUM = :S, G47SUM = :S WHERE ID_GTD = :ID"),
                             {{S("S"), dec(c.stored)}, {S("ID"), d.number()}});

        orv::test::UlmexFolder body(dir.filePath(QStringLiteral("body%1").arg(n)));
        body.head(d).goods(d, 1, S("8458110000"), "1000").boxB(d, S("1010"), "250", S("643"));
        body.box47(d, 1, S("1010"), S("*"), "0", "100", S("643"));
        body.write();
        settings.writeString(S("Decl"), S("ULMEX"), body.folder());
        const auto summary = loader.LoadUlmexNSingle(d.number(), false, {});
        ASSERT_EQ(summary.loaded, 1) << joined(summary.messages).toStdString();
        EXPECT_EQ(scalar(S("SELECT GBSUM FROM GTD WHERE ID_GTD = :ID"), {{S("ID"), d.number()}}).toDecimal(),
                  dec(c.gbAfter))
            << c.stored;
        EXPECT_EQ(scalar(S("SELECT G47SUM FROM GTD WHERE ID_GTD = :ID"), {{S("ID"), d.number()}}).toDecimal(),
                  dec(c.g47After))
            << c.stored;
        EXPECT_FALSE(joined(summary.messages).contains(S("контрольные суммы")))
            << joined(summary.messages).toStdString();
    }
}

TEST_F(UlmexLoadTest, DeclarationKeepsTheOfficeOfItsNumber) {
    UlmexDecl other = declNo(41);
    other.g071 = S("10216100");
    const UlmexDecl d = declNo(40);
    folder.head(d).goods(d, 1, S("8458110000"), "100");
    folder.head(other).goods(other, 1, S("8458110000"), "100");
    ASSERT_EQ(batch().loaded, 2);
    auto office = [&](const QString& id) {
        return text(S("SELECT CUSTOMS_CODE FROM GTD WHERE ID_GTD = :ID"), id);
    };
    EXPECT_EQ(office(d.number()), S("10130010"));
    EXPECT_EQ(office(other.number()), S("10216100"));

    // Renumbered, the declaration takes the office of its new number, unless one comes with it.
    auto& a = db.attachment();
    a.exec(S("UPDATE GTD SET ID_GTD = '10005020/150304/0000040' WHERE ID_GTD = :ID"),
           {{S("ID"), d.number()}});
    EXPECT_EQ(office(S("10005020/150304/0000040")), S("10005020"));
    a.exec(
        S("UPDATE GTD SET ID_GTD = '10130010/150304/0000041', CUSTOMS_CODE = '10130000' WHERE ID_GTD = :ID"),
        {{S("ID"), other.number()}});
    EXPECT_EQ(office(S("10130010/150304/0000041")), S("10130000"));
    // Another change leaves the office alone.
    a.exec(S("UPDATE GTD SET GTD_TYPE = 'ИМ41' WHERE ID_GTD = '10130010/150304/0000041'"));
    EXPECT_EQ(office(S("10130010/150304/0000041")), S("10130000"));
}

TEST_F(UlmexLoadTest, FailedDeclarationOfAGroupLeavesNothingAndTheOthersAreReportedInOrder) {
    loader.setGroupLimits({2, 60000});
    QList<UlmexDecl> decls;
    for (int i = 51; i <= 55; ++i) {
        const UlmexDecl d = declNo(i);
        decls << d;
        folder.head(d, {{S("G081"), QStringLiteral("50010000%1").arg(i)}})
            .goods(d, 1, i == 53 ? S("") : S("8458110000"), "100")
            .boxB(d, S("1010"), "10", S("643"));
    }
    const auto summary = batch();
    EXPECT_EQ(summary.loaded, 4);
    QList<int> order;
    for (const QString& line : summary.messages)
        for (int i = 0; i < decls.size(); ++i)
            if (line.startsWith(S("ГТД № ") + decls[i].number()) ||
                line.startsWith(S("ГТД №") + decls[i].number()))
                order << i;
    EXPECT_EQ(order, (QList<int>{0, 1, 2, 3, 4})) << joined(summary.messages).toStdString();
    EXPECT_TRUE(summary.messages.contains(S("ГТД №") + decls[2].number() + S(" не загружена:")));
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD")), 4);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM UCHCARD")), 4);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM DOGOVOR D JOIN ORGANIZ O ON O.ID_ORGANIZ = D.ID_ORGANIZ "
                      "WHERE O.INN = '5001000053'")),
              0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM PAY_RUBLE")), 4);
}

TEST_F(UlmexLoadTest, GroupThatCannotBeCommittedReportsEachOfItsDeclarationsAsNotLoaded) {
    // The balance of organisation 700 cannot be stored: the group holding its declaration fails
    // when its balances are brought up to date before the commit.
    db.refuseBalanceOf(700, S("Сбой"), S("5001000062"));
    loader.setGroupLimits({3, 60000});
    QList<UlmexDecl> decls;
    for (int i = 61; i <= 64; ++i) {
        const UlmexDecl d = declNo(i);
        decls << d;
        folder.head(d, {{S("G081"), QStringLiteral("50010000%1").arg(i)}})
            .goods(d, 1, S("8458110000"), "100");
    }
    const auto summary = batch();
    EXPECT_EQ(summary.loaded, 1) << joined(summary.messages).toStdString();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(summary.messages.contains(S("ГТД №") + decls[i].number() + S(" не загружена:"))) << i;
        EXPECT_FALSE(summary.messages.contains(S("ГТД № ") + decls[i].number() + S(" загружена успешно")))
            << i;
    }
    EXPECT_TRUE(summary.messages.contains(S("ГТД № ") + decls[3].number() + S(" загружена успешно")));
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD")), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM ORGANIZ WHERE INN = '5001000061'")), 0);
    EXPECT_EQ(ui.shownMessages.last(), S("Загружено 1 из 4 деклараций"));
}

TEST_F(UlmexLoadTest, DeferredBalancesAreBroughtUpToDateBeforeTheCommit) {
    const UlmexDecl d = declNo(70);
    folder.head(d).goods(d, 1, S("8458110000"), "100");
    ASSERT_EQ(batch().loaded, 1);
    const int org = count(S("SELECT ID_ORG FROM GTD_ORGANIZ(:ID)"), {{S("ID"), d.number()}});
    auto balance = [&](orv::load::LoadSession& s) {
        return s.scalar(S("SELECT VIRT_SUMMA FROM V_ORGANIZ_VB WHERE ID_ORGANIZ = :ID"), {{S("ID"), org}})
            .toDecimal();
    };
    const auto brokerPays = [&](orv::load::LoadSession& s, int id, const char* amount) {
        s.exec(S("INSERT INTO PAY_RUBLE (ID_RPAY, ID_GTD, R_WHOPAID, R_TAMPROC) VALUES (:K, :ID, 0, :A)"),
               {{S("K"), id}, {S("ID"), d.number()}, {S("A"), dec(amount)}});
    };
    orv::load::LoadSession session(db.attachment());
    session.StartLoadTransaction();
    session.DeferBalances();
    brokerPays(session, 9001, "100");
    EXPECT_EQ(balance(session), dec("0"));
    session.ApplyBalances();
    EXPECT_EQ(balance(session), dec("-100"));
    session.CommitLoadTransaction();
    EXPECT_EQ(
        scalar(S("SELECT VIRT_SUMMA FROM V_ORGANIZ_VB WHERE ID_ORGANIZ = :ID"), {{S("ID"), org}}).toDecimal(),
        dec("-100"));

    // The deferral ends with its transaction.
    session.StartLoadTransaction();
    brokerPays(session, 9002, "50");
    EXPECT_EQ(balance(session), dec("-150"));
    session.CommitLoadTransaction();
}

namespace {

// Overwrites, in a file the test wrote, the first `from` with `to` (a cell damaged in place).
void damageFile(const QString& path, const QByteArray& from, const QByteArray& to) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(from);
    ASSERT_GE(at, 0) << from.toStdString();
    bytes.replace(at, to.size(), to);
    file.seek(0);
    file.write(bytes);
}

} // namespace

// A damaged set: a header, goods or payment row whose declaration number is malformed, or a
// goods row whose goods number cannot be read, refuses whole every declaration it may belong to,
// with a message naming the table, the record and the field; a header with a malformed number
// is never loaded under it. The sound declarations of the set load.
TEST_F(UlmexLoadTest, DamagedRowsRefuseTheDeclarationsTheyMayBelongTo) {
    const UlmexDecl a = declNo(1), b = declNo(2);
    const UlmexDecl sound{.g072 = QDate(2004, 3, 16), .g073 = S("0000003")};
    const UlmexDecl badHead{.g071 = S("h0130010"), .g072 = QDate(2004, 3, 17), .g073 = S("0000004")};
    const UlmexDecl noGoodsNumber{.g072 = QDate(2004, 3, 18), .g073 = S("0000005")};
    const UlmexDecl badDate{.g072 = QDate(2004, 3, 19), .g073 = S("0000006")};
    const UlmexDecl garbled{.g073 = QString::fromLatin1("00\x0e"
                                                        "0001")}; // a's goods 2, its serial damaged
    for (const UlmexDecl& d : {a, b, sound, badHead, noGoodsNumber, badDate})
        folder.head(d, {{S("G081"), S("77") + d.g073.right(8)}});
    folder
        .goods(a, 1, S("8458110000"), "100")                                             // record 1
        .goods(garbled, 2, S("8458110000"), "100")                                       // record 2
        .goods(b, 1, S("8458110000"), "100")                                             // record 3
        .goods(sound, 1, S("8458110000"), "100")                                         // record 4
        .goods(badHead, 1, S("8458110000"), "100")                                       // record 5
        .goods(noGoodsNumber, 1, S("8458110000"), "100", {{S("G32"), std::monostate()}}) // record 6
        .goods(badDate, 1, S("8458110000"), "100");                                      // record 7
    folder.boxB(sound, S("1010"), "100", S("643"));
    folder.write();
    damageFile(QDir(set()).filePath(S("DBRTOVAR.DBF")), "20040319", "2004x319");

    const auto summary = loader.LoadUlmexNBatch(set(), false);
    EXPECT_EQ(summary.total, 6);
    EXPECT_EQ(summary.loaded, 1) << joined(summary.messages).toStdString();
    const auto refusal = [](const char* table, int record, const char* field) {
        return S("Набор таблиц поврежден: таблица %1, запись %2, поле %3 не читается")
            .arg(S(table))
            .arg(record)
            .arg(S(field));
    };
    const struct {
        QString number;
        QString message;
    } refused[] = {
        {a.number(), refusal("DBRTOVAR.DBF", 2, "G073")},
        {b.number(), refusal("DBRTOVAR.DBF", 2, "G073")}, // of the same office and date: may be its
        {badHead.number(), refusal("DBRHEAD.DBF", 4, "G071")},
        {noGoodsNumber.number(), refusal("DBRTOVAR.DBF", 6, "G32")},
        {badDate.number(), refusal("DBRTOVAR.DBF", 7, "G072")},
    };
    for (const auto& r : refused) {
        const int at = int(summary.messages.indexOf(S("ГТД №") + r.number + S(" не загружена:")));
        ASSERT_GE(at, 0) << r.number.toStdString() << "\n" << joined(summary.messages).toStdString();
        EXPECT_EQ(summary.messages.value(at + 1), r.message) << r.number.toStdString();
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD = :ID"), {{S("ID"), r.number}}), 0);
    }
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD")), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD STARTING WITH 'h'")), 0);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM UCHCARD")), 1);
    EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV WHERE ID_GTD = :ID"), {{S("ID"), sound.number()}}), 1);

    // The single load of a declaration the damage concerns is refused the same way.
    settings.writeString(S("Decl"), S("ULMEX"), set());
    const auto refusedSingle = loader.LoadUlmexNSingle(b.number(), false, {});
    EXPECT_EQ(refusedSingle.loaded, 0);
    EXPECT_TRUE(refusedSingle.messages.contains(refusal("DBRTOVAR.DBF", 2, "G073")))
        << joined(refusedSingle.messages).toStdString();
}

// Another program writes the exchange tables in place, or cuts one short, at fixed points of a
// batch: between two tables' reads as the set is read, at a group's start, inside a group. Every
// declaration the batch stores is as one state of the whole set held it (never the goods of one
// write with the payments of another), and every one it does not store is named.
TEST_F(UlmexLoadTest, TablesWrittenDuringTheBatchLeaveEveryDeclarationOfOneState) {
    constexpr int kCount = 4;
    // What the set holds: each declaration's goods value (times `goods`), its fee and its duty.
    struct State {
        int goods = 1;
        int fee = 10;
        int duty = 25;
    };
    const auto fill = [](orv::test::UlmexFolder& f, const State& s) {
        for (int i = 1; i <= kCount; ++i) {
            const UlmexDecl d = declNo(i);
            f.head(d)
                .goods(d, 1, S("8458110000"), QByteArray::number(100 * i * s.goods).constData())
                .boxB(d, S("10"), QByteArray::number(s.fee).constData(), S("643"))
                .boxB(d, S("20"), QByteArray::number(s.duty * i).constData(), S("643"));
        }
    };
    fill(folder, {});
    ASSERT_EQ(batch().loaded, kCount);

    // The files of `s` named put over those of the set in place, as another program writes them.
    const auto writeInPlace = [&](const State& s, const QStringList& names) {
        QTemporaryDir otherDir;
        orv::test::UlmexFolder other(otherDir.path());
        fill(other, s);
        other.write();
        for (const QString& name : names) {
            QFile from(QDir(otherDir.path()).filePath(name));
            QFile to(QDir(set()).filePath(name));
            ASSERT_TRUE(from.open(QIODevice::ReadOnly) && to.open(QIODevice::ReadWrite))
                << name.toStdString();
            const QByteArray bytes = from.readAll();
            ASSERT_EQ(to.write(bytes), bytes.size());
            ASSERT_TRUE(to.resize(bytes.size()));
        }
    };
    const auto cut = [&](const char* name) {
        QFile file(QDir(set()).filePath(S(name)));
        ASSERT_TRUE(file.resize(file.size() / 2));
    };
    const State old, newPayments{1, 20, 50}, both{2, 20, 50};
    const QStringList goodsAndPayments{S("DBRTOVAR.DBF"), S("DBRPLATV.DBF")};
    int toggles = 0;
    const struct {
        const char* title;
        const char* afterRead; // the change made once this table is read as the set is read
        bool everyRead;        // at every reading of the set, not only the first
        int atQuestion;        // or when the declaration (1..) is about to be stored
        std::function<void()> change;
        std::optional<State> stored; // none: nothing stored
        const char* told;            // what the message list says when nothing is stored
    } cases[] = {
        {"goods and payments, between the reads of DBRPLATR.DBF and DBRPLATV.DBF", "DBRPLATR.DBF", false, 0,
         [&] { writeInPlace(both, goodsAndPayments); }, both, nullptr},
        {"payments alone, between the reads of DBRHEAD.DBF and DBRTOVAR.DBF", "DBRHEAD.DBF", false, 0,
         [&] { writeInPlace(newPayments, {S("DBRPLATV.DBF")}); }, newPayments, nullptr},
        {"goods and payments, at a group's start", nullptr, false, 3,
         [&] { writeInPlace(both, goodsAndPayments); }, old, nullptr},
        {"DBRTOVAR.DBF cut short, inside a group", nullptr, false, 2, [&] { cut("DBRTOVAR.DBF"); }, old,
         nullptr},
        {"DBRHEAD.DBF cut short, between the reads of DBRTOVAR.DBF and DBRPLATR.DBF", "DBRTOVAR.DBF", false,
         0, [&] { cut("DBRHEAD.DBF"); }, std::nullopt, "Не удается подключится к базе УЛМЕКС ("},
        {"DBRPLATV.DBF written again at every reading", "DBRPLATV.DBF", true, 0,
         [&] {
             writeInPlace({1, 10 + ++toggles, 25}, {S("DBRPLATV.DBF")});
         },
         std::nullopt, "Другая программа все время изменяет таблицы"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        folder = orv::test::UlmexFolder(set());
        fill(folder, old);
        folder.write();
        struct ChangingUi : ScriptedUi {
            int at = 0;
            std::function<void()> change;
            Answer askReplace(const QString& question) override {
                questions << question;
                if (questions.size() == at) change();
                return Answer::Yes;
            }
        } changing;
        changing.at = c.atQuestion;
        changing.change = c.change;
        TDM_F module;
        bool changed = false;
        module.DbN.setReadObserver([&](const QString& table) {
            if (c.afterRead && table == S(c.afterRead) && (c.everyRead || !changed)) {
                changed = true;
                c.change();
            }
        });
        UlmexContext env = environment();
        env.module = &module;
        env.questions = &changing;
        env.messageList = &changing;
        UlmexNLoader loader(env);
        loader.setGroupLimits({2, 600000});
        const auto summary = loader.LoadUlmexNBatch(set(), false);
        const QString all = joined(summary.messages);
        if (!c.stored) {
            EXPECT_EQ(summary.loaded, 0) << all.toStdString();
            EXPECT_TRUE(changing.questions.isEmpty());
            EXPECT_EQ(summary.messages.filter(S(c.told)).size(), 1) << all.toStdString();
            continue;
        }
        EXPECT_EQ(summary.loaded, kCount) << all.toStdString();
        EXPECT_EQ(changing.questions.size(), kCount) << all.toStdString();
        EXPECT_FALSE(all.contains(S("не загружена"))) << all.toStdString();
        for (int i = 1; i <= kCount; ++i) {
            const QString n = declNo(i).number();
            const auto paid = [&](const char* field) {
                return scalar(S("SELECT ") + S(field) + S(" FROM VIEW_PAY_RUB WHERE ID_GTD = :ID"),
                              {{S("ID"), n}})
                    .toDecimal();
            };
            EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV WHERE ID_GTD = :ID"), {{S("ID"), n}}), 1) << i;
            EXPECT_EQ(
                scalar(S("SELECT T_CUSTCOST FROM GTD_TOV WHERE ID_GTD = :ID"), {{S("ID"), n}}).toDecimal(),
                dec(QByteArray::number(100 * i * c.stored->goods)))
                << i;
            EXPECT_EQ(paid("R_TAMPROC"), dec(QByteArray::number(c.stored->fee))) << i;
            EXPECT_EQ(paid("R_IMPPOSHL"), dec(QByteArray::number(c.stored->duty * i))) << i;
        }
    }
}

// A header whose serial has a NUL or a blank in front is its own declaration's row: that one is
// refused naming its record and field, its number shown as it stands in the file (the NUL by its
// picture), with the rows keyed by its number as it was; the others load.
TEST_F(UlmexLoadTest, HeaderKeyDamagedInFrontIsNamedAsItStands) {
    const struct {
        const char* title;
        QByteArray serial;
        QString shown;
    } cases[] = {
        {"a NUL",
         QByteArray("\0"
                    "000002",
                    7),
         S("10130010/150304/␀000002")},
        {"a blank", QByteArray(" 000002"), S("10130010/150304/ 000002")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        db.attachment().exec(S("DELETE FROM GTD"));
        const UlmexDecl a = declNo(1), b = declNo(2), d = declNo(3);
        const QString folderPath = dir.filePath(S("head-%1").arg(S(c.title).split(QLatin1Char(' ')).last()));
        QDir().mkpath(folderPath);
        orv::test::UlmexFolder set(folderPath);
        for (const UlmexDecl& decl : {a, b, d})
            set.head(decl).goods(decl, 1, S("8458110000"), "100");
        set.write();
        // B's header (its G073 right after its G072, 20040315): its serial damaged in front.
        QFile head(QDir(set.folder()).filePath(S("DBRHEAD.DBF")));
        ASSERT_TRUE(head.open(QIODevice::ReadWrite));
        QByteArray bytes = head.readAll();
        const qsizetype at = bytes.indexOf(QByteArray("200403150000002"));
        ASSERT_GE(at, 0);
        bytes.replace(at + 8, 7, c.serial);
        head.seek(0);
        head.write(bytes);
        head.close();

        const auto summary = loader.LoadUlmexNBatch(set.folder(), false);
        EXPECT_EQ(summary.loaded, 2) << joined(summary.messages).toStdString();
        const int refused = int(summary.messages.indexOf(S("ГТД №") + c.shown + S(" не загружена:")));
        ASSERT_GE(refused, 0) << joined(summary.messages).toStdString();
        EXPECT_EQ(summary.messages.value(refused + 1),
                  S("Набор таблиц поврежден: таблица DBRHEAD.DBF, запись 2, поле G073 не читается"));
        for (const UlmexDecl& decl : {a, d})
            EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV WHERE ID_GTD = :ID"), {{S("ID"), decl.number()}}),
                      1);
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD")), 2);
    }
}

// A damaged memo in a field the loader never reads (a goods note, PRIM) refuses nothing: every
// declaration loads as it would without it.
TEST_F(UlmexLoadTest, DamagedMemoOfAFieldNotReadRefusesNothing) {
    const UlmexDecl a = declNo(1), b = declNo(2);
    for (const UlmexDecl& d : {a, b})
        folder.head(d).goods(d, 1, S("8458110000"), "100").goods(d, 2, S("8458190000"), "50");
    folder.write();
    // The goods table again, with a note of each goods in a memo field after the others.
    const QString path = QDir(set()).filePath(S("DBRTOVAR.DBF"));
    const orv::OutsideTable goods = orv::DbfReader::read(path);
    QList<orv::DbfFieldSpec> fields = orv::ulmex::ulmexNTableSpec(S("DBRTOVAR")).fields;
    fields.append({S("PRIM"), 'M', 10, 0});
    orv::DbfWriter::create(path, fields, 0x65);
    {
        orv::DbfWriter writer(path);
        for (int r = 0; r < goods.rowCount(); ++r) {
            orv::DbfValues values;
            for (int f = 0; f < goods.fieldCount(); ++f)
                values.emplace_back(goods.fields()[f].name, goods.value(r, f));
            values.emplace_back(S("PRIM"), S("примечание %1").arg(r));
            writer.append(values);
        }
    }
    // B's first note points past the end of the memo file.
    QFile table(path);
    ASSERT_TRUE(table.open(QIODevice::ReadWrite));
    QByteArray bytes = table.readAll();
    const int headerLength = qFromLittleEndian<quint16>(bytes.constData() + 8);
    const int recordLength = qFromLittleEndian<quint16>(bytes.constData() + 10);
    bytes.replace(headerLength + 3 * recordLength - 10, 10, "     99999");
    table.seek(0);
    table.write(bytes);
    table.close();
    ASSERT_THROW(orv::DbfReader::read(path).row(2).text(S("PRIM")), orv::OutsideTableError);

    const auto summary = loader.LoadUlmexNBatch(set(), false);
    EXPECT_EQ(summary.loaded, 2) << joined(summary.messages).toStdString();
    for (const UlmexDecl& d : {a, b})
        EXPECT_EQ(count(S("SELECT COUNT(*) FROM GTD_TOV WHERE ID_GTD = :ID"), {{S("ID"), d.number()}}), 2);
}
