// Every row of a damaged newer Мирдекс set is loaded, refused with its declaration or named as
// left out (RowsAccounted.h).

#include "RowsAccounted.h"

namespace rowsaccounted {
namespace {

using RowsAccountedNewerMirdex = RowsAccounted;

TEST_F(RowsAccountedNewerMirdex, EveryRowOfADamagedSetIsLoadedRefusedOrNamed) {
    const Layout mirdex = mirdexNew();
    const auto nan = [](const char* table, const char* field, int record) {
        return paradoxNaN(table, field, record);
    };
    const Case cases[] = {
        // a refusal a clerk can act on: a currency without a rate, named with its table, record
        // and field
        {&mirdex, "B's box B currency of no rate", paradoxCell("Decl_GB.db", "GB3", 3, "999"),
         declRefused({1}, "Decl_GB.db", 4, "GB3")},

        // a goods payment row that cannot be taken, named with its table, record and field
        {&mirdex, "B's first goods payment of an unknown code", paradoxCell("Decl_G47.db", "G471", 2, "9999"),
         declRefused({1}, "Decl_G47.db", 3, "G471")},

        // the header's count against the data blocks
        {&mirdex, "goods count one too low", paradoxCount("Doblist.db", -1), setRefused("Doblist.db", 5, 6)},
        {&mirdex, "box B count one too high", paradoxCount("Decl_GB.db", 1), setRefused("Decl_GB.db", 7, 6)},
        {&mirdex, "goods block a record short", paradoxBlockShort("Doblist.db"),
         setRefused("Doblist.db", 6, 5)},
        {&mirdex, "box B block a record short", paradoxBlockShort("Decl_GB.db"),
         setRefused("Decl_GB.db", 6, 5)},

        // a damaged header key: the detail rows point to a key no header has
        {&mirdex, "B's key in Decl.db damaged",
         paradoxCell("Decl.db", "ND", 1,
                     "10130010/150304/00\x0e"
                     "0002"),
         declRefused({1}, "Decl.db", 2, "ND")},
        {&mirdex, "B's key in Decl.db another well-formed number",
         paradoxCell("Decl.db", "ND", 1, "10130010/150304/0000092"), declRefused({1}, "Decl.db", 2, "ND")},
        // the key of another declaration: B is not loaded with A's rows
        {&mirdex, "B's key in Decl.db A's number", paradoxCell("Decl.db", "ND", 1, "10130010/150304/0000001"),
         declRefused({1}, "Decl.db", 2, "ND")},
        // B's number damaged into one not asked for: B, asked for, is refused naming its record
        {&mirdex, "B's number in Decl.db another well-formed number",
         paradoxCell("Decl.db", "G07", 1, "10130010/150304/0000021"), declRefused({1}, "Decl.db", 2, "ND")},

        // a number whose date part is digits but no date
        {&mirdex, "B's first goods under 32.03.04",
         paradoxCell("Doblist.db", "ND", 2, "10130010/320304/0000002"),
         declRefused({1}, "Doblist.db", 3, "ND")},

        // a number holding NaN
        {&mirdex, "B's box B amount NaN", nan("Decl_GB.db", "GB2", 3),
         declRefused({1}, "Decl_GB.db", 4, "GB2")},
        {&mirdex, "B's goods payment NaN", nan("Decl_G47.db", "G474", 2),
         declRefused({1}, "Decl_G47.db", 3, "G474")},
    };
    for (const Case& c : cases)
        check(c);
}

// A declaration number twice, a record written twice, a link that leads nowhere, a declaration
// asked for that cannot be read and a date its number cannot carry: each refuses the
// declarations concerned by name, the others loading as from the sound set. A box B row of
// another direction than a payment (a return) is passed over: its declaration is stored as
// without it; only a direction that is no whole number is a damaged field, as is a goods number
// below 1.
TEST_F(RowsAccountedNewerMirdex, RepeatedUnlinkedUnreadAndUndatableRowsAreNamed) {
    const Layout mirdex = mirdexNew();
    // B's first box B row written again with another direction.
    const auto returnRow = [](const char* iret) {
        return both(paradoxRepeat("Decl_GB.db", 2), paradoxCell("Decl_GB.db", "IRET", 6, iret));
    };
    const char* const all = "во всех полях";
    const Case cases[] = {
        {&mirdex, "B's header written twice", paradoxRepeat("Decl.db", 1),
         declRefused({1}, "Decl.db", 2, "G07")},
        {&mirdex, "B's first goods written twice", paradoxRepeat("Doblist.db", 2),
         declRefused({1}, "Doblist.db", 3, all)},
        {&mirdex, "B's goods payment written twice", paradoxRepeat("Decl_G47.db", 3),
         declRefused({1}, "Decl_G47.db", 4, all)},
        {&mirdex, "B's box B row written twice", paradoxRepeat("Decl_GB.db", 2),
         declRefused({1}, "Decl_GB.db", 3, all)},
        {&mirdex, "B's box B row again with another code",
         both(paradoxRepeat("Decl_GB.db", 2), paradoxCell("Decl_GB.db", "GB1", 6, "20")), loadedChanged(1)},
        {&mirdex, "B's box B row again, direction 99", returnRow("99"), Expected{}},
        {&mirdex, "B's box B row again, direction -0", returnRow("-0"), Expected{}},
        {&mirdex, "B's box B row again, direction -1", returnRow("-1"), Expected{}},
        {&mirdex, "B's box B row again, direction 2", returnRow("2"), Expected{}},
        {&mirdex, "B's box B direction 1A", paradoxCell("Decl_GB.db", "IRET", 3, "1A"),
         declRefused({1}, "Decl_GB.db", 4, "IRET")},
        {&mirdex, "B's number dated 29.02.03", paradoxCell("Decl.db", "G07", 1, "10130010/290203/0000002"),
         declRefused({1}, "Decl.db", 2, "G07")},
        {&mirdex, "B's number dated 000000", paradoxCell("Decl.db", "G07", 1, "10130010/000000/0000002"),
         declRefused({1}, "Decl.db", 2, "G07")},
        {&mirdex, "B's record of all NULs", paradoxBlank("Decl.db", 1),
         declRefused({1}, "Decl.db", 2, "G07")},
        {&mirdex, "B's declarant record of all NULs", paradoxBlank("Decl_Reg.db", 1),
         declRefused({0, 1, 2}, "Decl_Reg.db", 2, "ND")},

        // a goods payment of no goods, a number blank beside its key
        {&mirdex, "B's goods payment of goods 9", paradoxCell("Decl_G47.db", "G32", 2, paradoxShort(9)),
         declRefused({1}, "Decl_G47.db", 3, "G32")},
        {&mirdex, "B's first goods numbered -32767",
         paradoxCell("Doblist.db", "G32", 2, paradoxShort(-32767)), declRefused({1}, "Doblist.db", 3, "G32")},
        {&mirdex, "B's first goods numbered 0", paradoxCell("Doblist.db", "G32", 2, paradoxShort(0)),
         declRefused({1}, "Doblist.db", 3, "G32")},
        {&mirdex, "B's number blank beside its key", paradoxCell("Decl.db", "G07", 1, ""),
         declRefused({1}, "Decl.db", 2, "G07")},

        // a date past what the database keeps, named with its table, record and field
        {&mirdex, "A's attorney dated past 9999",
         paradoxCell("Decl_Reg.db", "CERTDATE", 0, paradoxLong(99999999)),
         declRefused({0}, "Decl_Reg.db", 1, "CERTDATE")},
        {&mirdex, "B's contract dated past 9999",
         paradoxCell("Decl_Reg.db", "G5411D", 1, paradoxLong(99999999)),
         declRefused({1}, "Decl_Reg.db", 2, "G5411D")},
    };
    for (const Case& c : cases)
        check(c);
}

// One key rule: blanks around a number or a key (a no-break space too) neither keep a row from
// its declaration nor give it to another; a control character in one is a damaged field; two
// keys of one text under the rule are one number twice. A box B amount without its currency is
// one in roubles, in its payment and in GBSUM alike.
TEST_F(RowsAccountedNewerMirdex, KeysAndFieldsAreReadByOneRule) {
    const Layout mirdex = mirdexNew();
    const Case cases[] = {
        {&mirdex, "B's number ending in TAB", paradoxCell("Decl.db", "G07", 1, "10130010/150304/0000002\t"),
         declRefused({1}, "Decl.db", 2, "G07")},
        {&mirdex, "B's number ending in CR", paradoxCell("Decl.db", "G07", 1, "10130010/150304/0000002\r"),
         declRefused({1}, "Decl.db", 2, "G07")},
        {&mirdex, "B's key ending in TAB", paradoxCell("Decl.db", "ND", 1, "10130010/150304/0000002\t"),
         declRefused({1}, "Decl.db", 2, "ND")},
        {&mirdex, "B's first goods key ending in TAB",
         paradoxCell("Doblist.db", "ND", 2, "10130010/150304/0000002\t"),
         declRefused({1}, "Doblist.db", 3, "ND")},
        {&mirdex, "B's number ending in a no-break space",
         paradoxCell("Decl.db", "G07", 1, "10130010/150304/0000002\xA0"), Expected{}},
        {&mirdex, "B's number after a blank", paradoxCell("Decl.db", "G07", 1, " 10130010/150304/0000002"),
         Expected{}},
        {&mirdex, "B's box B key after a blank",
         paradoxCell("Decl_GB.db", "ND", 2, " 10130010/150304/0000002"), Expected{}},
        // C, whose key it reads as, is refused; B, left without a registration row, loads as one
        // without (its contract numbered anew, its declarant as the reference gives him)
        {&mirdex, "B's registration key C's after a blank",
         paradoxCell("Decl_Reg.db", "ND", 1, " 10130010/150304/0000003"),
         declRefused({2}, "Decl_Reg.db", 2, "ND")},
        // a key whose first digit a blank took may be the declarations of its date and serial
        {&mirdex, "B's box B key, its first digit a blank",
         paradoxCell("Decl_GB.db", "ND", 2, " 0130010/150304/0000002"),
         declRefused({1}, "Decl_GB.db", 3, "ND")},
        // a NUL ends a Paradox text: nothing is read of the key, which may be any declaration's
        {&mirdex, "B's box B key after a NUL",
         paradoxCell("Decl_GB.db", "ND", 2,
                     QByteArray("\0"
                                "10130010/150304/0000002",
                                24)),
         declRefused({0, 1, 2}, "Decl_GB.db", 3, "ND")},
        {&mirdex, "B's header again with a blank before its number",
         both(paradoxRepeat("Decl.db", 1), paradoxCell("Decl.db", "G07", 3, " 10130010/150304/0000002")),
         declRefused({1}, "Decl.db", 2, "G07")},
        {&mirdex, "B's box B currency blank", paradoxCell("Decl_GB.db", "GB3", 3, ""), Expected{}},
    };
    for (const Case& c : cases)
        check(c);
}

// What lies in place of a table is said: a named pipe, a folder, two files of one name but for
// their case; the set is refused naming them.
TEST_F(RowsAccountedNewerMirdex, EntriesInPlaceOfATableAreNamed) {
    const Layout mirdex = mirdexNew();
    const Case cases[] = {
        {&mirdex, "box B a named pipe", fifoInPlace("Decl_GB.db"),
         setDamaged("Decl_GB.db", "именованный канал")},
        {&mirdex, "box B a folder", folderInPlace("Decl_GB.db"), setDamaged("Decl_GB.db", "это папка")},
        {&mirdex, "box B beside its twin of another case", upperCaseTwin("Decl_GB.db"),
         setDamaged("Decl_GB.db", "регистром")},
    };
    for (const Case& c : cases)
        check(c);
}

} // namespace
} // namespace rowsaccounted
