// Every row of a damaged older ULMEX set is loaded, refused with its declaration or named as
// left out (RowsAccounted.h).

#include "RowsAccounted.h"

namespace rowsaccounted {
namespace {

using RowsAccountedOlderUlmex = RowsAccounted;

TEST_F(RowsAccountedOlderUlmex, EveryRowOfADamagedSetIsLoadedRefusedOrNamed) {
    const Layout oldUlmex = ulmexOld();
    const auto narrower = [](char* d) { --d[16]; };
    const auto typedN = [](char* d) { d[11] = 'N'; };
    const Case cases[] = {
        // a dBASE table whose fields do not make its record, whose header does not end its
        // descriptors, whose record does not begin with its mark, or whose key is typed as a
        // number refuses the set
        {&oldUlmex, "goods header a byte long", dbfHeaderLength("Dcltovar.Dbf", 1),
         setDamaged("Dcltovar.Dbf", "длина заголовка")},
        {&oldUlmex, "box B amount a byte narrower", dbfDescriptor("Dclplatv.Dbf", "GB2", narrower),
         setDamaged("Dclplatv.Dbf", "длине записи")},
        {&oldUlmex, "header serial G073 typed N", dbfDescriptor("Dclhead.dbf", "G073", typedN),
         setDamaged("Dclhead.dbf", "поле G073 не текстовое")},

        // a refusal a clerk can act on: a header without its date, a sum past what the store
        // holds, each named with its table, record and field
        {&oldUlmex, "B's header without its date", dbfCell("Dclhead.dbf", "G072", 1, ""),
         declRefused({1}, "Dclhead.dbf", 2, "G072")},
        {&oldUlmex, "B's box B sum past what the store holds",
         dbfCell("Dclhead.dbf", "GB_RUB", 1, "99999999999999.99"),
         declRefused({1}, "Dclhead.dbf", 2, "GB_RUB")},

        // a box B currency without a rate, named with its table, record and field
        {&oldUlmex, "B's box B currency of no rate", dbfCell("Dclplatv.Dbf", "GB3", 3, "999"),
         declRefused({1}, "Dclplatv.Dbf", 4, "GB3")},

        // counts that disagree with the records refuse the set; a damaged key (an
        // office code, an impossible date) of the header, a goods or a payment row refuses the
        // declaration it may belong to
        {&oldUlmex, "goods count one too low", dbfCount("Dcltovar.Dbf", -1),
         setRefused("Dcltovar.Dbf", 5, 6)},
        {&oldUlmex, "box B count one too high", dbfCount("Dclplatv.Dbf", 1),
         setRefused("Dclplatv.Dbf", 7, 6)},
        {&oldUlmex, "B's header office code damaged", dbfCell("Dclhead.dbf", "G071", 1, "1013OO10"),
         declRefused({1}, "Dclhead.dbf", 2, "G071")},
        {&oldUlmex, "B's first goods office damaged", dbfCell("Dcltovar.Dbf", "G071", 2, "1013OO10"),
         declRefused({1}, "Dcltovar.Dbf", 3, "G071")},
        {&oldUlmex, "B's first goods dated 32.03.2004", dbfCell("Dcltovar.Dbf", "G072", 2, "20040332"),
         declRefused({1}, "Dcltovar.Dbf", 3, "G072")},
        {&oldUlmex, "B's box B row office damaged", dbfCell("Dclplatv.Dbf", "G071", 3, "1013OO10"),
         declRefused({1}, "Dclplatv.Dbf", 4, "G071")},
        {&oldUlmex, "B's goods payment dated 31.02.2004", dbfCell("Dclplatr.Dbf", "G072", 2, "20040231"),
         declRefused({1}, "Dclplatr.Dbf", 3, "G072")},
    };
    for (const Case& c : cases)
        check(c);
}

// A declaration number twice, a record written twice, a link that leads nowhere, a declaration
// asked for that cannot be read and a date its number cannot carry: each refuses the
// declarations concerned by name, the others loading as from the sound set.
TEST_F(RowsAccountedOlderUlmex, RepeatedUnlinkedUnreadAndUndatableRowsAreNamed) {
    const Layout oldUlmex = ulmexOld();
    const auto typedN = [](char* d) { d[11] = 'N'; };
    const char* const all = "во всех полях";
    const char* const noClient =
        "Невозможно загрузить организацию - графа 2 или 8 не заполнена (для ИМ72-графа 9)";
    const Case cases[] = {
        // a return or an unknown box B direction stays a line of the protocol (110, 111): its
        // declaration is stored as without it
        {&oldUlmex, "B's box B row again, direction -1",
         both(dbfRepeat("Dclplatv.Dbf", 2), dbfCell("Dclplatv.Dbf", "IRET", 6, "-1")), Expected{}},
        {&oldUlmex, "B's box B row again, direction 2",
         both(dbfRepeat("Dclplatv.Dbf", 2), dbfCell("Dclplatv.Dbf", "IRET", 6, " 2")), Expected{}},
        {&oldUlmex, "B's header written twice", dbfRepeat("Dclhead.dbf", 1),
         declRefused({1}, "Dclhead.dbf", 2, "G071+G072+G073")},
        {&oldUlmex, "B's first goods written twice", dbfRepeat("Dcltovar.Dbf", 2),
         declRefused({1}, "Dcltovar.Dbf", 3, all)},
        {&oldUlmex, "B's goods payment written twice", dbfRepeat("Dclplatr.Dbf", 3),
         declRefused({1}, "Dclplatr.Dbf", 4, all)},
        {&oldUlmex, "B's box B row written twice", dbfRepeat("Dclplatv.Dbf", 2),
         declRefused({1}, "Dclplatv.Dbf", 3, all)},
        {&oldUlmex, "B's goods payment of goods 9", dbfCell("Dclplatr.Dbf", "G32", 2, "9"),
         declRefused({1}, "Dclplatr.Dbf", 3, "G32")},
        {&oldUlmex, "B dated 31.12.1899", dbfCell("Dclhead.dbf", "G072", 1, "18991231"),
         declRefused({1}, "Dclhead.dbf", 2, "G072")},
        {&oldUlmex, "B dated 01.01.2099", dbfCell("Dclhead.dbf", "G072", 1, "20990101"),
         declRefused({1}, "Dclhead.dbf", 2, "G072")},

        // a goods number with a fraction or cut at its comma, a detail row dated where no number
        // can say it, a header date that does not read, a key field missing
        {&oldUlmex, "B's goods payment of goods 1.5", dbfCell("Dclplatr.Dbf", "G32", 3, "1.5"),
         declRefused({1}, "Dclplatr.Dbf", 4, "G32")},
        {&oldUlmex, "B's goods payment of goods 1,", dbfCell("Dclplatr.Dbf", "G32", 3, "1,"),
         declRefused({1}, "Dclplatr.Dbf", 4, "G32")},
        {&oldUlmex, "B's goods payment dated 01.01.2099", dbfCell("Dclplatr.Dbf", "G072", 2, "20990101"),
         declRefused({1}, "Dclplatr.Dbf", 3, "G072")},
        {&oldUlmex, "B's header dated 32.03.2004", dbfCell("Dclhead.dbf", "G072", 1, "20040332"),
         declRefused({1}, "Dclhead.dbf", 2, "G072")},
        {&oldUlmex, "goods payments without G32", renamed("Dclplatr.Dbf", "G32", "G3X"),
         setDamaged("Dclplatr.Dbf", "нет поля G32")},
        {&oldUlmex, "headers without G072", renamed("Dclhead.dbf", "G072", "G07X"),
         setDamaged("Dclhead.dbf", "нет поля G072")},

        // a payment code the directory lacks, no box naming the client: each named with its
        // table and record (and its field)
        {&oldUlmex, "B's box B payment code the directory lacks", dbfCell("Dclplatv.Dbf", "GB1", 2, "99"),
         declRefused({1}, "Dclplatv.Dbf", 3, "GB1")},
        {&oldUlmex, "A's consignee without a name", dbfCell("Dclhead.dbf", "G082", 0, ""),
         declRefused({0}, "Dclhead.dbf", 1, noClient)},
        {&oldUlmex, "A's procedure blank", dbfCell("Dclhead.dbf", "G011", 0, ""),
         declRefused({0}, "Dclhead.dbf", 1, noClient)},

        // a text field typed as a number, whose cells hold no number
        {&oldUlmex, "header procedure G011 typed N", dbfDescriptor("Dclhead.dbf", "G011", typedN),
         eachRefused("Dclhead.dbf", "G011")},
    };
    for (const Case& c : cases)
        check(c);
}

// A number of more decimals than its field declares told by a comma (which may part thousands)
// is a damaged field. A box B amount without its currency is one in roubles.
TEST_F(RowsAccountedOlderUlmex, FieldsAreReadAsTheirTableDeclaresThem) {
    const Layout oldUlmex = ulmexOld();
    const Case cases[] = {
        {&oldUlmex, "B's box B sum 1,500", dbfCell("Dclhead.dbf", "GB_RUB", 1, "1,500"),
         declRefused({1}, "Dclhead.dbf", 2, "GB_RUB")},
        {&oldUlmex, "B's box B currency blank", dbfCell("Dclplatv.Dbf", "GB3", 3, ""), Expected{}},
    };
    for (const Case& c : cases)
        check(c);
}

// What lies in place of a table is said: a named pipe, a folder, two files of one name but for
// their case; the set is refused naming them.
TEST_F(RowsAccountedOlderUlmex, EntriesInPlaceOfATableAreNamed) {
    const Layout oldUlmex = ulmexOld();
    const Case cases[] = {
        {&oldUlmex, "box B a named pipe", fifoInPlace("Dclplatv.Dbf"),
         setDamaged("Dclplatv.Dbf", "именованный канал")},
        {&oldUlmex, "box B a folder", folderInPlace("Dclplatv.Dbf"), setDamaged("Dclplatv.Dbf", "это папка")},
        {&oldUlmex, "box B beside its twin of another case", upperCaseTwin("Dclplatv.Dbf"),
         setDamaged("Dclplatv.Dbf", "регистром")},
    };
    for (const Case& c : cases)
        check(c);
}

} // namespace
} // namespace rowsaccounted
