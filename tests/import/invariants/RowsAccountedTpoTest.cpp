// Every row of a damaged ТПО set is loaded, refused with its declaration or named as
// left out (RowsAccounted.h).

#include "RowsAccounted.h"

namespace rowsaccounted {
namespace {

using RowsAccountedTpo = RowsAccounted;

TEST_F(RowsAccountedTpo, EveryRowOfADamagedSetIsLoadedRefusedOrNamed) {
    const Layout tpoT = tpo(true);
    const Layout tpoParadox = tpo(false);
    const Layout tpoOne = tpoSingle();
    const auto nan = [](const char* table, const char* field, int record) {
        return paradoxNaN(table, field, record);
    };
    const auto narrower = [](char* d) { --d[16]; };
    const auto typedN = [](char* d) { d[11] = 'N'; };
    const Case cases[] = {
        // a dBASE table whose fields do not make its record, whose header does not end its
        // descriptors, whose record does not begin with its mark, or whose key is typed as a
        // number refuses the set; so does a table without its key field
        {&tpoT, "goods header a byte short", dbfHeaderLength("fgoods.dbf", -1),
         setDamaged("fgoods.dbf", "длина заголовка")},
        {&tpoT, "goods name a byte narrower", dbfDescriptor("fgoods.dbf", "NAIMENOV", narrower),
         setDamaged("fgoods.dbf", "длине записи")},
        {&tpoT, "order number typed N", dbfDescriptor("ftpo.dbf", "TPO_NUMBER", typedN),
         setDamaged("ftpo.dbf", "поле TPO_NUMBER не текстовое")},
        {&tpoT, "duty record begun by a digit", dbfMark("ftpo_tdo.dbf", 5, '1'),
         setDamaged("ftpo_tdo.dbf", "запись 6 начинается не с отметки удаления")},
        {&tpoT, "goods without NUM_TPO", renamed("fgoods.dbf", "NUM_TPO", "NUM_TPX"),
         setDamaged("fgoods.dbf", "нет поля NUM_TPO")},
        {&tpoT, "duties without NUM_TPO", renamed("ftpo_tdo.dbf", "NUM_TPO", "NUM_TPX"),
         setDamaged("ftpo_tdo.dbf", "нет поля NUM_TPO")},
        {&tpoT, "payments without NUM_TPO", renamed("ftpo_itp.dbf", "NUM_TPO", "NUM_TPX"),
         setDamaged("ftpo_itp.dbf", "нет поля NUM_TPO")},
        {&tpoParadox, "goods without NUM_TPO", renamed("DGOODS.DB", "NUM_TPO", "NUM_TPX"),
         setDamaged("DGOODS.DB", "нет поля NUM_TPO")},
        {&tpoParadox, "duties without NUM_TPO", renamed("DTPO_TDO.DB", "NUM_TPO", "NUM_TPX"),
         setDamaged("DTPO_TDO.DB", "нет поля NUM_TPO")},
        {&tpoParadox, "payments without NUM_TPO", renamed("DTPO_ITP.DB", "NUM_TPO", "NUM_TPX"),
         setDamaged("DTPO_ITP.DB", "нет поля NUM_TPO")},
        {&tpoOne, "goods without NUM_TPO", renamed("DGOODS.DB", "NUM_TPO", "NUM_TPX"),
         setDamaged("DGOODS.DB", "нет поля NUM_TPO")},

        // a refusal a clerk can act on: an order's day that makes no date, named with its table,
        // record and field
        {&tpoT, "B's day 0", dbfCell("ftpo.dbf", "DAY_TPO", 1, " 0"),
         declRefused({1}, "ftpo.dbf", 2, "DAY_TPO")},

        // counts that disagree with the records refuse the set
        {&tpoT, "goods count one too low", dbfCount("fgoods.dbf", -1), setRefused("fgoods.dbf", 5, 6)},
        {&tpoT, "duties count one too high", dbfCount("ftpo_tdo.dbf", 1), setRefused("ftpo_tdo.dbf", 7, 6)},

        // keys: an office code garbled (the number it would make is never loaded), a goods
        // row without its order's key (it may be any order's), goods of no order (named)
        {&tpoT, "A's office code garbled",
         dbfCell("ftpo.dbf", "CODE", 0,
                 "10\xBE"
                 "16100"),
         declRefused({0}, "ftpo.dbf", 1, "CODE")},
        {&tpoT, "B's first goods row without its order's key", dbfCell("fgoods.dbf", "NUM_TPO", 2, ""),
         declRefused({0, 1, 2}, "fgoods.dbf", 3, "NUM_TPO")},
        {&tpoT, "goods of an order not in the set",
         dbfAppend("fgoods.dbf", {{S("NUM_TPO"), S("0009999")}, {S("CODTNVED"), S("8458110000")}}),
         rowLeftOut("Строка не загружена: таблица fgoods.dbf, запись 7, поле NUM_TPO: нет декларации с таким "
                    "ключом (0009999)")},
        {&tpoParadox, "A's full number garbled",
         paradoxCell("DTPO.DB", "NUMBER_TPO", 0,
                     "10\xBE"
                     "16100/150304/0003001"),
         declRefused({0}, "DTPO.DB", 1, "NUMBER_TPO")},
        {&tpoParadox, "goods count one too low", paradoxCount("DGOODS.DB", -1),
         setRefused("DGOODS.DB", 5, 6)},
        {&tpoParadox, "duties block a record short", paradoxBlockShort("DTPO_TDO.DB"),
         setRefused("DTPO_TDO.DB", 6, 5)},
        {&tpoParadox, "B's goods value NaN", nan("DGOODS.DB", "TOVCOST_PL", 2),
         declRefused({1}, "DGOODS.DB", 3, "TOVCOST_PL")},

        // the ТПО single load: the same checks before an order's goods are added
        {&tpoOne, "goods count one too low", paradoxCount("DGOODS.DB", -1), setRefused("DGOODS.DB", 5, 6)},
        {&tpoOne, "B's first goods row without its order's key", paradoxCell("DGOODS.DB", "NUM_TPO", 2, ""),
         declRefused({0, 1, 2}, "DGOODS.DB", 3, "NUM_TPO")},
        {&tpoOne, "B's goods value NaN", nan("DGOODS.DB", "TOVCOST_PL", 2),
         declRefused({1}, "DGOODS.DB", 3, "TOVCOST_PL")},
    };
    for (const Case& c : cases)
        check(c);
}

// A declaration number twice, a record written twice, a link that leads nowhere, a declaration
// asked for that cannot be read and a date its number cannot carry: each refuses the
// declarations concerned by name, the others loading as from the sound set.
TEST_F(RowsAccountedTpo, RepeatedUnlinkedUnreadAndUndatableRowsAreNamed) {
    const Layout tpoT = tpo(true);
    const Layout tpoParadox = tpo(false);
    const Layout tpoOne = tpoSingle();
    const auto typedN = [](char* d) { d[11] = 'N'; };
    const char* const all = "во всех полях";
    const Case cases[] = {
        // ТПО-Т
        {&tpoT, "B's order written twice", dbfRepeat("ftpo.dbf", 1),
         declRefused({1}, "ftpo.dbf", 2, "TPO_NUMBER")},
        {&tpoT, "B's first goods written twice", dbfRepeat("fgoods.dbf", 2),
         declRefused({1}, "fgoods.dbf", 3, all)},
        {&tpoT, "B's first duty written twice", dbfRepeat("ftpo_tdo.dbf", 2),
         declRefused({1}, "ftpo_tdo.dbf", 3, all)},
        {&tpoT, "B's payment written twice", dbfRepeat("ftpo_itp.dbf", 1),
         declRefused({1}, "ftpo_itp.dbf", 2, all)},
        {&tpoT, "B's first goods of duty position blank", dbfCell("fgoods.dbf", "POS_DTPO", 2, ""),
         declRefused({1}, "fgoods.dbf", 3, "POS_DTPO")},
        {&tpoT, "B's first goods of duty position 1,5", dbfCell("fgoods.dbf", "POS_DTPO", 2, "1,5"),
         declRefused({1}, "fgoods.dbf", 3, "POS_DTPO")},
        {&tpoT, "B's first goods of duty sheet -1", dbfCell("fgoods.dbf", "NUM_DTPO", 2, "-1"),
         declRefused({1}, "fgoods.dbf", 3, "NUM_DTPO")},
        {&tpoT, "B's first goods of duty position 999", dbfCell("fgoods.dbf", "POS_DTPO", 2, "999"),
         declRefused({1}, "ftpo_tdo.dbf", 3, "NUM_DTPO+POS_DTPO")},
        {&tpoT, "B's second duty of position 0", dbfCell("ftpo_tdo.dbf", "POS_DTPO", 3, "0"),
         declRefused({1}, "ftpo_tdo.dbf", 4, "NUM_DTPO+POS_DTPO")},
        {&tpoT, "B dated in 9999", dbfCell("ftpo.dbf", "JAR_TPO", 1, "9999"),
         declRefused({1}, "ftpo.dbf", 2, "JAR_TPO")},
        {&tpoT, "B's day cut to 1,", dbfCell("ftpo.dbf", "DAY_TPO", 1, "1,"),
         declRefused({1}, "ftpo.dbf", 2, "DAY_TPO")},

        // ТПО in its Paradox form
        {&tpoParadox, "B's order written twice", paradoxRepeat("DTPO.DB", 1),
         declRefused({1}, "DTPO.DB", 2, "TPO_NUMBER")},
        {&tpoParadox, "B's first duty written twice", paradoxRepeat("DTPO_TDO.DB", 2),
         declRefused({1}, "DTPO_TDO.DB", 3, all)},
        {&tpoParadox, "B's first goods of duty position 0",
         paradoxCell("DGOODS.DB", "POS_DTPO", 2, paradoxShort(0)),
         declRefused({1}, "DGOODS.DB", 3, "POS_DTPO")},
        {&tpoParadox, "B's first goods of duty position 999",
         paradoxCell("DGOODS.DB", "POS_DTPO", 2, paradoxShort(999)),
         declRefused({1}, "DTPO_TDO.DB", 3, "NUM_DTPO+POS_DTPO")},
        {&tpoParadox, "B's order record of all NULs", paradoxBlank("DTPO.DB", 1),
         declRefused({1}, "DTPO.DB", 2, "TPO_NUMBER")},
        {&tpoParadox, "B's full number of 1999",
         paradoxCell("DTPO.DB", "NUMBER_TPO", 1, "10216100/150399/0003002"),
         declRefused({1}, "DTPO.DB", 2, "NUMBER_TPO")},
        {&tpoOne, "B's first goods written twice", paradoxRepeat("DGOODS.DB", 2),
         declRefused({1}, "DGOODS.DB", 3, all)},
        {&tpoOne, "B's first goods of duty position 999",
         paradoxCell("DGOODS.DB", "POS_DTPO", 2, paradoxShort(999)),
         declRefused({1}, "DTPO_TDO.DB", 3, "NUM_DTPO+POS_DTPO")},

        // a key field missing, an order number of other than letters and digits, a payer or
        // contract the order's tables do not hold
        {&tpoT, "B's order number garbled",
         dbfCell("ftpo.dbf", "TPO_NUMBER", 1,
                 "\xBE"
                 "003002"),
         declRefused({1}, "ftpo.dbf", 2, "TPO_NUMBER")},
        {&tpoT, "B's payer of no organisation", dbfCell("ftpo.dbf", "IDPAYER", 1, "ORG00009-A"),
         declRefused({1}, "ftpo.dbf", 2, "IDPAYER")},
        {&tpoT, "B's contract without its number", dbfCell("ftpo_doc.dbf", "PDOC", 1, "Счет"),
         declRefused({1}, "ftpo_doc.dbf", 2, "PDOC")},
        {&tpoT, "goods without CODTNVED", renamed("fgoods.dbf", "CODTNVED", "CODTNVEX"),
         setDamaged("fgoods.dbf", "нет поля CODTNVED")},
        {&tpoParadox, "goods without CODTNVED", renamed("DGOODS.DB", "CODTNVED", "CODTNVEX"),
         setDamaged("DGOODS.DB", "нет поля CODTNVED")},
        {&tpoParadox, "B's full number blank", paradoxCell("DTPO.DB", "NUMBER_TPO", 1, ""),
         declRefused({1}, "DTPO.DB", 2, "NUMBER_TPO")},
        {&tpoParadox, "B's order number garbled", paradoxCell("DTPO.DB", "TPO_NUMBER", 1, "#003002"),
         declRefused({1}, "DTPO.DB", 2, "TPO_NUMBER")},

        // a text longer than the column it is stored in, a date past what the database keeps, a
        // detail key of other than letters and digits, an order number damaged into another
        {&tpoT, "B's contract number longer than a contract's",
         dbfCellText("ftpo_doc.dbf", "PDOC", 1,
                     S("Договор № Д-17/2004-") + QString(45, u'7') + S(" от 05.01.2004")),
         declRefused({1}, "ftpo_doc.dbf", 2, "PDOC")},
        {&tpoParadox, "B's contract dated past 9999",
         paradoxCell("MTPO_DOC.DB", "DAT_DOC", 1, paradoxLong(99999999)),
         declRefused({1}, "MTPO_DOC.DB", 2, "DAT_DOC")},
        {&tpoT, "A's first duty under a key of no letters and digits",
         dbfCell("ftpo_tdo.dbf", "NUM_TPO", 0,
                 "\xBE"
                 "003001"),
         declRefused({0, 1, 2}, "ftpo_tdo.dbf", 1, "NUM_TPO")},
        {&tpoT, "B's order number another well-formed one", dbfCell("ftpo.dbf", "TPO_NUMBER", 1, "A003002"),
         declRefused({1}, "fgoods.dbf", 3, "NUM_TPO")},
        {&tpoParadox, "B's order number another well-formed one",
         paradoxCell("DTPO.DB", "TPO_NUMBER", 1,
                     "\xBE"
                     "003002"),
         declRefused({1}, "DGOODS.DB", 3, "NUM_TPO")},
        {&tpoParadox, "A's first duty under the key 1,5", paradoxCell("DTPO_TDO.DB", "NUM_TPO", 0, "1,5"),
         declRefused({0, 1, 2}, "DTPO_TDO.DB", 1, "NUM_TPO")},

        // a duty row's own link cut at its comma; a text field typed as a number, whose cells
        // hold no number
        {&tpoT, "B's first duty of position 1,", dbfCell("ftpo_tdo.dbf", "POS_DTPO", 2, "1,"),
         declRefused({1}, "ftpo_tdo.dbf", 3, "POS_DTPO")},
        {&tpoT, "order regime REGIM typed N", dbfDescriptor("ftpo.dbf", "REGIM", typedN),
         eachRefused("ftpo.dbf", "REGIM")},
    };
    for (const Case& c : cases)
        check(c);
}

// A number of more decimals than its field declares is a damaged field; one key rule: a
// control character in a key is a damaged field, blanks around one do not count, two keys of
// one text under the rule are one number twice.
TEST_F(RowsAccountedTpo, KeysAndFieldsAreReadByOneRule) {
    const Layout tpoT = tpo(true);
    const Layout tpoParadox = tpo(false);
    const Case cases[] = {
        {&tpoT, "B's first goods value 1,000", dbfCell("fgoods.dbf", "TOVCOST_PL", 2, "1,000"),
         declRefused({1}, "fgoods.dbf", 3, "TOVCOST_PL")},
        {&tpoT, "B's first goods key ending in TAB", dbfCell("fgoods.dbf", "NUM_TPO", 2, "0003002\t"),
         declRefused({1}, "fgoods.dbf", 3, "NUM_TPO")},
        {&tpoParadox, "B's payment key ending in CR", paradoxCell("DTPO_ITP.DB", "NUM_TPO", 1, "0003002\r"),
         declRefused({1}, "DTPO_ITP.DB", 2, "NUM_TPO")},
        // a key the order program writes as a number never begins with a blank: one that does
        // was damaged, and may be the order it names after the blank (or one of the same
        // number), which is refused naming it; the others load. One naming no order is named as
        // left out, as it stands.
        {&tpoParadox, "B's payment key after a blank", paradoxCell("DTPO_ITP.DB", "NUM_TPO", 1, " 0003002"),
         declRefused({1}, "DTPO_ITP.DB", 2, "NUM_TPO")},
        {&tpoParadox, "B's payment key A's after a blank",
         paradoxCell("DTPO_ITP.DB", "NUM_TPO", 1, " 0003001"), declRefused({0}, "DTPO_ITP.DB", 2, "NUM_TPO")},
        {&tpoParadox, "B's payment key A's after a no-break space",
         paradoxCell("DTPO_ITP.DB", "NUM_TPO", 1,
                     "\xA0"
                     "0003001"),
         declRefused({0}, "DTPO_ITP.DB", 2, "NUM_TPO")},
        {&tpoParadox, "B's payment key A's without its zeros after a blank",
         paradoxCell("DTPO_ITP.DB", "NUM_TPO", 1, " 3001"), declRefused({0}, "DTPO_ITP.DB", 2, "NUM_TPO")},
        {&tpoParadox, "B's payment key of no order after a blank",
         paradoxCell("DTPO_ITP.DB", "NUM_TPO", 1, " 0009999"),
         rowLeftOut(
             "Строка не загружена: таблица DTPO_ITP.DB, запись 2, поле NUM_TPO: нет декларации с таким "
             "ключом ( 0009999)")},
        {&tpoParadox, "B's first duty key after a blank",
         paradoxCell("DTPO_TDO.DB", "NUM_TPO", 2, " 0003002"), declRefused({1}, "DTPO_TDO.DB", 3, "NUM_TPO")},
        // B, its first duty gone to A, loads without it
        {&tpoParadox, "B's first duty key A's after a blank",
         paradoxCell("DTPO_TDO.DB", "NUM_TPO", 2, " 0003001"),
         Expected{.refused = {0}, .table = "DTPO_TDO.DB", .record = 3, .field = "NUM_TPO", .shortOf = 1}},
        {&tpoParadox, "B's full number A's after a blank",
         paradoxCell("DTPO.DB", "NUMBER_TPO", 1, " 10216100/150304/0003001"),
         declRefused({1}, "DTPO.DB", 2, "NUMBER_TPO")},
        {&tpoParadox, "B's order again with a blank before its number",
         both(paradoxRepeat("DTPO.DB", 1), paradoxCell("DTPO.DB", "TPO_NUMBER", 3, " 0003002")),
         declRefused({1}, "DTPO.DB", 2, "TPO_NUMBER")},
        {&tpoParadox, "B's order number ending in TAB", paradoxCell("DTPO.DB", "TPO_NUMBER", 1, "0003002\t"),
         declRefused({1}, "DTPO.DB", 2, "TPO_NUMBER")},
    };
    for (const Case& c : cases)
        check(c);
}

// What lies in place of a table is said: a named pipe, a folder, two files of one name but for
// their case; the set is refused naming them.
TEST_F(RowsAccountedTpo, EntriesInPlaceOfATableAreNamed) {
    const Layout tpoT = tpo(true);
    const Case cases[] = {
        {&tpoT, "goods a named pipe", fifoInPlace("fgoods.dbf"),
         setDamaged("fgoods.dbf", "именованный канал")},
        {&tpoT, "goods a folder", folderInPlace("fgoods.dbf"), setDamaged("fgoods.dbf", "это папка")},
        {&tpoT, "goods beside its twin of another case", upperCaseTwin("fgoods.dbf"),
         setDamaged("fgoods.dbf", "регистром")},
    };
    for (const Case& c : cases)
        check(c);
}

} // namespace
} // namespace rowsaccounted
