// Every row of a damaged older Мирдекс set is loaded, refused with its declaration or named as
// left out (RowsAccounted.h).

#include "RowsAccounted.h"

namespace rowsaccounted {
namespace {

using RowsAccountedOlderMirdex = RowsAccounted;

TEST_F(RowsAccountedOlderMirdex, EveryRowOfADamagedSetIsLoadedRefusedOrNamed) {
    const Layout oldMirdex = mirdexOld();
    const Layout oldMirdexGoods = mirdexOldGoods();
    const auto nan = [](const char* table, const char* field, int record) {
        return paradoxNaN(table, field, record);
    };
    const Case cases[] = {
        // a box B currency without a rate, named with its table, record and field
        {&oldMirdex, "B's box B currency of no rate", paradoxCell("Decl_GB.Db", "GB3", 3, "999"),
         declRefused({1}, "Decl_GB.Db", 4, "GB3")},

        // counts that disagree with the records refuse the set; a number holding NaN
        {&oldMirdex, "goods count one too low", paradoxCount("DobList.Db", -1),
         setRefused("DobList.Db", 5, 6)},
        {&oldMirdex, "box B block a record short", paradoxBlockShort("Decl_GB.Db"),
         setRefused("Decl_GB.Db", 6, 5)},
        {&oldMirdex, "B's box B amount NaN", nan("Decl_GB.Db", "GB2", 3),
         declRefused({1}, "Decl_GB.Db", 4, "GB2")},

        // keys: a header's key ND (Мирдекс's own, a long integer) lost or damaged
        // into another, its number dated 32.03.04 or its office code damaged; a detail row's ND
        // lost (it may be any declaration's) or damaged into the key of no declaration (named)
        {&oldMirdex, "B's key ND in Decl.Db lost", paradoxCell("Decl.Db", "ND", 1, QByteArray(4, '\0')),
         declRefused({1}, "Decl.Db", 2, "ND")},
        {&oldMirdex, "B's key ND in Decl.Db another", paradoxCell("Decl.Db", "ND", 1, paradoxLong(92)),
         declRefused({1}, "Decl.Db", 2, "ND")},
        {&oldMirdex, "B's number dated 32.03.04", paradoxCell("Decl.Db", "G07", 1, "10130010/320304/0000002"),
         declRefused({1}, "Decl.Db", 2, "G07")},
        {&oldMirdex, "B's number's office code damaged",
         paradoxCell("Decl.Db", "G07", 1, "1013OO10/150304/0000002"), declRefused({1}, "Decl.Db", 2, "G07")},
        {&oldMirdex, "B's first goods row's key lost",
         paradoxCell("DobList.Db", "ND", 2, QByteArray(4, '\0')),
         declRefused({0, 1, 2}, "DobList.Db", 3, "ND")},
        {&oldMirdex, "B's first goods row under a key of no declaration",
         paradoxCell("DobList.Db", "ND", 2, paradoxLong(9)), goodsLeftOut()},

        // the goods-only load: the same checks before a declaration's goods are added
        {&oldMirdexGoods, "goods count one too low", paradoxCount("DobList.Db", -1),
         setRefused("DobList.Db", 5, 6)},
        {&oldMirdexGoods, "B's key ND in Decl.Db another", paradoxCell("Decl.Db", "ND", 1, paradoxLong(92)),
         declRefused({1}, "Decl.Db", 2, "ND")},
        {&oldMirdexGoods, "B's goods payment row's key lost",
         paradoxCell("decl_g47.DB", "ND", 2, QByteArray(4, '\0')),
         declRefused({0, 1, 2}, "decl_g47.DB", 3, "ND")},
        {&oldMirdexGoods, "B's first goods row under a key of no declaration",
         paradoxCell("DobList.Db", "ND", 2, paradoxLong(9)), goodsLeftOut()},
    };
    for (const Case& c : cases)
        check(c);
}

// A declaration number twice, a record written twice, a link that leads nowhere, a declaration
// asked for that cannot be read and a date its number cannot carry: each refuses the
// declarations concerned by name, the others loading as from the sound set.
TEST_F(RowsAccountedOlderMirdex, RepeatedUnlinkedUnreadAndUndatableRowsAreNamed) {
    const Layout oldMirdex = mirdexOld();
    const Layout oldMirdexGoods = mirdexOldGoods();
    const char* const all = "во всех полях";
    const char* const noClient =
        "Невозможно загрузить организацию - графа 2 или 8 не заполнена (для ИМ72-графа 9)";
    const Case cases[] = {
        {&oldMirdex, "B's header written twice", paradoxRepeat("Decl.Db", 1),
         declRefused({1}, "Decl.Db", 2, "G07")},
        // a return or an unknown box B direction stays a line of the protocol (110, 111), a box
        // B amount without its currency is one in roubles: the declaration is stored as without
        // the row, or with roubles named
        {&oldMirdex, "B's box B row again, direction -1",
         both(paradoxRepeat("Decl_GB.Db", 2), paradoxCell("Decl_GB.Db", "IRET", 6, paradoxShort(-1))),
         Expected{}},
        {&oldMirdex, "B's box B row again, direction 2",
         both(paradoxRepeat("Decl_GB.Db", 2), paradoxCell("Decl_GB.Db", "IRET", 6, paradoxShort(2))),
         Expected{}},
        {&oldMirdex, "B's box B currency blank", paradoxCell("Decl_GB.Db", "GB3", 3, ""), Expected{}},
        {&oldMirdex, "B's first goods written twice", paradoxRepeat("DobList.Db", 2),
         declRefused({1}, "DobList.Db", 3, all)},
        {&oldMirdex, "B's goods payment written twice", paradoxRepeat("decl_g47.DB", 3),
         declRefused({1}, "decl_g47.DB", 4, all)},
        {&oldMirdex, "B's box B row written twice", paradoxRepeat("Decl_GB.Db", 2),
         declRefused({1}, "Decl_GB.Db", 3, all)},
        {&oldMirdex, "B's goods payment of goods 9", paradoxCell("decl_g47.DB", "G32", 2, paradoxLong(9)),
         declRefused({1}, "decl_g47.DB", 3, "G32")},
        {&oldMirdexGoods, "B's goods payment of goods 9",
         paradoxCell("decl_g47.DB", "G32", 2, paradoxLong(9)), declRefused({1}, "decl_g47.DB", 3, "G32")},
        {&oldMirdexGoods, "B's first goods written twice", paradoxRepeat("DobList.Db", 2),
         declRefused({1}, "DobList.Db", 3, all)},

        // a goods payment without its goods number, a key field missing
        {&oldMirdex, "B's goods payment without its goods number",
         paradoxCell("decl_g47.DB", "G32", 2, QByteArray(4, '\0')),
         declRefused({1}, "decl_g47.DB", 3, "G32")},
        {&oldMirdex, "goods without G32", renamed("DobList.Db", "G32", "G3X"),
         setDamaged("DobList.Db", "нет поля G32")},

        // a text longer than the column it is stored in, a payment code the directory lacks, no
        // box naming the client: each named with its table and record (and its field)
        {&oldMirdex, "B's inland transport 1,5", paradoxCell("Decl.Db", "G261", 1, "1,5"),
         declRefused({1}, "Decl.Db", 2, "G261")},
        {&oldMirdex, "B's border transport 1,5", paradoxCell("Decl.Db", "G251", 1, "1,5"),
         declRefused({1}, "Decl.Db", 2, "G251")},
        {&oldMirdexGoods, "B's inland transport 1,5", paradoxCell("Decl.Db", "G261", 1, "1,5"),
         declRefused({1}, "Decl.Db", 2, "G261")},
        {&oldMirdex, "A's consignee OKPO of 10 digits", paradoxCell("Decl.Db", "G081", 0, "1234567890"),
         declRefused({0}, "Decl.Db", 1, "G081")},
        {&oldMirdex, "B's box B payment code the directory lacks", paradoxCell("Decl_GB.Db", "GB1", 2, "99"),
         declRefused({1}, "Decl_GB.Db", 3, "GB1")},
        {&oldMirdex, "B's goods payment code the directory lacks",
         paradoxCell("decl_g47.DB", "G471", 2, "99"), declRefused({1}, "decl_g47.DB", 3, "G471")},
        {&oldMirdex, "A's consignee without a name", paradoxCell("Decl.Db", "G082", 0, ""),
         declRefused({0}, "Decl.Db", 1, noClient)},
    };
    for (const Case& c : cases)
        check(c);
}

// What lies in place of a table is said: a named pipe, a folder, two files of one name but for
// their case; the set is refused naming them.
TEST_F(RowsAccountedOlderMirdex, EntriesInPlaceOfATableAreNamed) {
    const Layout oldMirdex = mirdexOld();
    const Case cases[] = {
        {&oldMirdex, "goods a named pipe", fifoInPlace("DobList.Db"),
         setDamaged("DobList.Db", "именованный канал")},
        {&oldMirdex, "goods a folder", folderInPlace("DobList.Db"), setDamaged("DobList.Db", "это папка")},
        {&oldMirdex, "goods beside its twin of another case", upperCaseTwin("DobList.Db"),
         setDamaged("DobList.Db", "регистром")},
    };
    for (const Case& c : cases)
        check(c);
}

} // namespace
} // namespace rowsaccounted
