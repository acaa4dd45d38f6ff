// Every row of a damaged newer ULMEX set is loaded, refused with its declaration or named as
// left out (RowsAccounted.h).

#include "RowsAccounted.h"

namespace rowsaccounted {
namespace {

using RowsAccountedNewerUlmex = RowsAccounted;

TEST_F(RowsAccountedNewerUlmex, EveryRowOfADamagedSetIsLoadedRefusedOrNamed) {
    const Layout ulmex = ulmexNew();
    const auto narrower = [](char* d) { --d[16]; };
    const auto typedN = [](char* d) { d[11] = 'N'; };
    const Case cases[] = {
        // a dBASE table whose fields do not make its record, whose header does not end its
        // descriptors, whose record does not begin with its mark, or whose key is typed as a
        // number refuses the set
        {&ulmex, "goods header a byte short", dbfHeaderLength("DBRTOVAR.DBF", -1),
         setDamaged("DBRTOVAR.DBF", "длина заголовка")},
        {&ulmex, "goods name a byte narrower", dbfDescriptor("DBRTOVAR.DBF", "G31_1", narrower),
         setDamaged("DBRTOVAR.DBF", "длине записи")},
        {&ulmex, "header serial G073 typed N", dbfDescriptor("DBRHEAD.DBF", "G073", typedN),
         setDamaged("DBRHEAD.DBF", "поле G073 не текстовое")},
        {&ulmex, "box B record begun by a digit", dbfMark("DBRPLATV.DBF", 3, '0'),
         setDamaged("DBRPLATV.DBF", "запись 4 начинается не с отметки удаления")},

        // a refusal a clerk can act on: a currency without a rate, a header without its date, a
        // sum past what the store holds, each named with its table, record and field
        {&ulmex, "B's box B currency of no rate", dbfCell("DBRPLATV.DBF", "GB3", 3, "999"),
         declRefused({1}, "DBRPLATV.DBF", 4, "GB3")},
        {&ulmex, "B's header without its date", dbfCell("DBRHEAD.DBF", "G072", 1, ""),
         declRefused({1}, "DBRHEAD.DBF", 2, "G072")},
        {&ulmex, "B's box B amount past what the store holds",
         dbfCell("DBRPLATV.DBF", "GB2", 3, "99999999999999.99"), declRefused({1}, "DBRPLATV.DBF", 4, "GB2")},

        // a goods or box 47 row that cannot be taken, named with its table, record and field
        {&ulmex, "B's second goods without its code", dbfCell("DBRTOVAR.DBF", "G33", 3, ""),
         declRefused({1}, "DBRTOVAR.DBF", 4, "G33")},
        {&ulmex, "B's first goods payment of an unknown code", dbfCell("DBRPLATR.DBF", "G471", 2, "9999"),
         declRefused({1}, "DBRPLATR.DBF", 3, "G471")},

        // counts that disagree with the records either way refuse the set
        {&ulmex, "goods count one too low", dbfCount("DBRTOVAR.DBF", -1), setRefused("DBRTOVAR.DBF", 5, 6)},
        {&ulmex, "goods count zero", dbfCount("DBRTOVAR.DBF", -6), setRefused("DBRTOVAR.DBF", 0, 6)},
        {&ulmex, "goods count one too high", dbfCount("DBRTOVAR.DBF", 1), setRefused("DBRTOVAR.DBF", 7, 6)},
        {&ulmex, "box B count one too low", dbfCount("DBRPLATV.DBF", -1), setRefused("DBRPLATV.DBF", 5, 6)},
        {&ulmex, "header count one too low", dbfCount("DBRHEAD.DBF", -1), setRefused("DBRHEAD.DBF", 2, 3)},

        // a damaged header key, an impossible date in a goods row's key
        {&ulmex, "B's header office code damaged", dbfCell("DBRHEAD.DBF", "G071", 1, "1013OO10"),
         declRefused({1}, "DBRHEAD.DBF", 2, "G071")},
        {&ulmex, "B's first goods dated 32.03.2004", dbfCell("DBRTOVAR.DBF", "G072", 2, "20040332"),
         declRefused({1}, "DBRTOVAR.DBF", 3, "G072")},
        {&ulmex, "B's box B row dated 31.02.2004", dbfCell("DBRPLATV.DBF", "G072", 3, "20040231"),
         declRefused({1}, "DBRPLATV.DBF", 4, "G072")},

        // a NUL or a blank in front of a goods row's key: the row may be the declarations whose
        // key it reads as after it, those refused naming it; a key of none is named as left
        // out as it stands (B, whose goods payment then names no goods of it, refused); a key
        // of nothing readable after the NUL may be any declaration's of its office and date
        {&ulmex, "B's first goods serial after a NUL",
         dbfCell("DBRTOVAR.DBF", "G073", 2,
                 QByteArray("\0"
                            "000002",
                            7)),
         declRefused({1}, "DBRTOVAR.DBF", 3, "G073")},
        {&ulmex, "B's first goods serial after a blank", dbfCell("DBRTOVAR.DBF", "G073", 2, " 000002"),
         declRefused({1}, "DBRTOVAR.DBF", 3, "G073")},
        {&ulmex, "B's first goods office code after a blank", dbfCell("DBRTOVAR.DBF", "G071", 2, " 0130010"),
         declRefused({1}, "DBRTOVAR.DBF", 3, "G071")},
        {&ulmex, "B's first goods serial of no declaration after a NUL",
         dbfCell("DBRTOVAR.DBF", "G073", 2,
                 QByteArray("\0"
                            "000009",
                            7)),
         Expected{.refused = {1},
                  .table = "DBRPLATR.DBF",
                  .record = 3,
                  .field = "G32",
                  .leftOut =
                      "Строка не загружена: таблица DBRTOVAR.DBF, запись 3, поле G073: нет декларации с "
                      "таким ключом (10130010/150304/␀000009)"}},
        {&ulmex, "B's first goods serial after a NUL, no number",
         dbfCell("DBRTOVAR.DBF", "G073", 2,
                 QByteArray("\0"
                            "00000X",
                            7)),
         declRefused({0, 1, 2}, "DBRTOVAR.DBF", 3, "G073")},

        // a goods row of no declaration of the set
        {&ulmex, "goods of a declaration not in the set",
         dbfAppend("DBRTOVAR.DBF", {{S("G071"), S("10130010")},
                                    {S("G072"), QDate(2004, 3, 15)},
                                    {S("G073"), S("0000009")},
                                    {S("G32"), qint64(1)}}),
         rowLeftOut(
             "Строка не загружена: таблица DBRTOVAR.DBF, запись 7, поле G071+G072+G073: нет декларации с "
             "таким ключом (10130010/150304/0000009)")},
    };
    for (const Case& c : cases)
        check(c);
}

// A declaration number twice, a record written twice, a link that leads nowhere, a declaration
// asked for that cannot be read and a date its number cannot carry: each refuses the
// declarations concerned by name, the others loading as from the sound set. A box B row of
// another direction than a payment (a return) is passed over: its declaration is stored as
// without it; only a direction that is no whole number is a damaged field.
TEST_F(RowsAccountedNewerUlmex, RepeatedUnlinkedUnreadAndUndatableRowsAreNamed) {
    const Layout ulmex = ulmexNew();
    // B's first box B row written again with another direction.
    const auto returnRow = [](const char* iret) {
        return both(dbfRepeat("DBRPLATV.DBF", 2), dbfCell("DBRPLATV.DBF", "IRET", 6, iret));
    };
    const auto typedN = [](char* d) { d[11] = 'N'; };
    const char* const all = "во всех полях";
    const Case cases[] = {
        {&ulmex, "B's header written twice", dbfRepeat("DBRHEAD.DBF", 1),
         declRefused({1}, "DBRHEAD.DBF", 2, "G071+G072+G073")},
        {&ulmex, "B's first goods written twice", dbfRepeat("DBRTOVAR.DBF", 2),
         declRefused({1}, "DBRTOVAR.DBF", 3, all)},
        {&ulmex, "B's goods payment written twice", dbfRepeat("DBRPLATR.DBF", 3),
         declRefused({1}, "DBRPLATR.DBF", 4, all)},
        {&ulmex, "B's box B row written twice", dbfRepeat("DBRPLATV.DBF", 2),
         declRefused({1}, "DBRPLATV.DBF", 3, all)},
        {&ulmex, "B's box B row again with another amount",
         both(dbfRepeat("DBRPLATV.DBF", 2), dbfCell("DBRPLATV.DBF", "GB2", 6, "50")), loadedChanged(1)},
        {&ulmex, "B's box B row again, direction 99", returnRow("99"), Expected{}},
        {&ulmex, "B's box B row again, direction -0", returnRow("-0"), Expected{}},
        {&ulmex, "B's box B row again, direction -1", returnRow("-1"), Expected{}},
        {&ulmex, "B's box B row again, direction 2", returnRow(" 2"), Expected{}},
        {&ulmex, "B's box B direction 1A", dbfCell("DBRPLATV.DBF", "IRET", 3, "1A"),
         declRefused({1}, "DBRPLATV.DBF", 4, "IRET")},
        {&ulmex, "B's box B direction overflowed", dbfCell("DBRPLATV.DBF", "IRET", 3, "**"),
         declRefused({1}, "DBRPLATV.DBF", 4, "IRET")},
        {&ulmex, "B dated 31.12.1899", dbfCell("DBRHEAD.DBF", "G072", 1, "18991231"),
         declRefused({1}, "DBRHEAD.DBF", 2, "G072")},
        {&ulmex, "B dated 01.01.2099", dbfCell("DBRHEAD.DBF", "G072", 1, "20990101"),
         declRefused({1}, "DBRHEAD.DBF", 2, "G072")},

        // a goods payment of no goods, a goods number with a fraction or cut at its comma, a
        // detail row dated where no number can say it
        {&ulmex, "B's goods payment of goods 9", dbfCell("DBRPLATR.DBF", "G32", 2, "9"),
         declRefused({1}, "DBRPLATR.DBF", 3, "G32")},
        {&ulmex, "B's goods payment of goods 1.5", dbfCell("DBRPLATR.DBF", "G32", 3, "1.5"),
         declRefused({1}, "DBRPLATR.DBF", 4, "G32")},
        {&ulmex, "B's first goods numbered 1,", dbfCell("DBRTOVAR.DBF", "G32", 2, "1,"),
         declRefused({1}, "DBRTOVAR.DBF", 3, "G32")},
        {&ulmex, "B's box B row dated 31.12.1899", dbfCell("DBRPLATV.DBF", "G072", 3, "18991231"),
         declRefused({1}, "DBRPLATV.DBF", 4, "G072")},

        // a text field typed as a number, whose cells hold no number
        {&ulmex, "header procedure G011 typed N", dbfDescriptor("DBRHEAD.DBF", "G011", typedN),
         eachRefused("DBRHEAD.DBF", "G011")},
    };
    for (const Case& c : cases)
        check(c);
}

// A number whose decimals past its field's scale would be lost, or are told by a comma (which
// may part thousands), is a damaged field; one whose extra decimals are zeros reads at its
// field's scale. A box B amount without its currency is one in roubles, in its payment and in
// GBSUM alike.
TEST_F(RowsAccountedNewerUlmex, FieldsAreReadAsTheirTableDeclaresThem) {
    const Layout ulmex = ulmexNew();
    const Case cases[] = {
        {&ulmex, "B's first goods value 1,000", dbfCell("DBRTOVAR.DBF", "G45", 2, "1,000"),
         declRefused({1}, "DBRTOVAR.DBF", 3, "G45")},
        {&ulmex, "B's first goods statistical value 1.504", dbfCell("DBRTOVAR.DBF", "G46", 2, "1.504"),
         declRefused({1}, "DBRTOVAR.DBF", 3, "G46")},
        {&ulmex, "B's first goods statistical value 1000.000", dbfCell("DBRTOVAR.DBF", "G46", 2, "1000.000"),
         Expected{}},
        {&ulmex, "B's first goods statistical value 1.500", dbfCell("DBRTOVAR.DBF", "G46", 2, "1.500"),
         loadedChanged(1)},
        {&ulmex, "B's box B currency blank", dbfCell("DBRPLATV.DBF", "GB3", 3, ""), Expected{}},
    };
    for (const Case& c : cases)
        check(c);
}

// What lies in place of a table is said: a named pipe, a folder, two files of one name but for
// their case; the set is refused naming them.
TEST_F(RowsAccountedNewerUlmex, EntriesInPlaceOfATableAreNamed) {
    const Layout ulmex = ulmexNew();
    const Case cases[] = {
        {&ulmex, "goods a named pipe", fifoInPlace("DBRTOVAR.DBF"),
         setDamaged("DBRTOVAR.DBF", "именованный канал")},
        {&ulmex, "goods a folder", folderInPlace("DBRTOVAR.DBF"), setDamaged("DBRTOVAR.DBF", "это папка")},
        {&ulmex, "goods beside its twin of another case", upperCaseTwin("DBRTOVAR.DBF"),
         setDamaged("DBRTOVAR.DBF", "регистром")},
    };
    for (const Case& c : cases)
        check(c);
}

} // namespace
} // namespace rowsaccounted
