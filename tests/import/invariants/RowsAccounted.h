// Every row of a set's tables is accounted for: it is written as part of a loaded declaration,
// or it belongs to a declaration that was refused, or the protocol names it as left out; and a
// table whose records disagree with its own count refuses the set.
//
// Each layout writes one sound set of three declarations A, B and C (two goods each, box B and
// goods payments) and loads it in a batch into a database of its own; that load is the
// reference. Each case then spoils the set in one place (its files as the set's program would
// leave them: a count, a block, a key, a date, a number), loads it into a fresh database and
// checks: the declarations loaded are exactly the reference's less those refused, each with the
// same header, goods and payments; each refused one is named with the table, the record and the
// field; the summary a layout shows ("Загружено N из M деклараций", "Успешно загружено N ГТД
// из M.") counts what was written.
//
// Layouts: the newer and older ULMEX, the newer and older Мирдекс, ТПО in its dBASE and its
// Paradox form, each through its batch; and the loads of one declaration's body into a stored
// header (the older Мирдекс goods-only load, the ТПО single load), each declaration of the set
// in turn. A row of the case table is a layout, a damage and what is expected; the damage
// helpers (dbfCount, dbfCell, dbfAppend, dbfRepeat, paradoxCount, paradoxBlockShort,
// paradoxCell, paradoxNaN, paradoxRepeat, paradoxBlank) work on any table of a set by its file
// name. To cover another layout, add a Layout (its sound set and its load) here and a test file
// of its rows beside the others (RowsAccounted<layout>Test.cpp).

#pragma once

#include "platform/dbf/DbfWriter.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

namespace rowsaccounted {

inline QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// ---- damage done to a set's files ----

using Damage = std::function<void(const QString& folder)>;

// A dBASE table's record count in its header changed by `delta` (its records stay).
Damage dbfCount(const char* table, int delta);
// A cell of a dBASE record (counted from 0) overwritten with `text`, as the field's bytes.
Damage dbfCell(const char* table, const char* field, int record, QByteArray text);
// The same with a text as a table of the DOS code page holds it.
Damage dbfCellText(const char* table, const char* field, int record, const QString& text);
// A field descriptor of a dBASE table changed in its header by `change` (its 32 bytes: the name,
// the type letter at 11, the width at 16); the records stay as they are.
Damage dbfDescriptor(const char* table, const char* field, std::function<void(char* descriptor)> change);
// A dBASE table's header length changed by `delta`.
Damage dbfHeaderLength(const char* table, int delta);
// The first byte of a dBASE record (counted from 0), its deletion mark, overwritten.
Damage dbfMark(const char* table, int record, char mark);
// A field of a dBASE or Paradox table renamed in its header (a name of the same length).
Damage renamed(const char* table, const char* field, const char* name);
// A record appended to a dBASE table (counted, as its program would).
Damage dbfAppend(const char* table, orv::DbfValues values);
// A dBASE record (counted from 0) written again at the end of its table, counted.
Damage dbfRepeat(const char* table, int record);
// A Paradox table's record count in its header changed by `delta` (its blocks stay).
Damage paradoxCount(const char* table, int delta);
// The first data block of a Paradox table made to hold a record less (its last one).
Damage paradoxBlockShort(const char* table);
// A cell of a Paradox record (counted from 0, the tables of these sets having one data block)
// overwritten with `bytes`, padded with NULs to the field's size.
Damage paradoxCell(const char* table, const char* field, int record, QByteArray bytes);
// A Paradox number holding NaN (a positive double is kept with its sign bit inverted).
Damage paradoxNaN(const char* table, const char* field, int record);
// A Paradox record (counted from 0) written again after the last record of the first data block
// (the tables of these sets having one), counted.
Damage paradoxRepeat(const char* table, int record);
// A Paradox record (counted from 0) of all NULs: every field blank.
Damage paradoxBlank(const char* table, int record);
// A Paradox long integer cell holding `value` (kept big-endian with its sign bit inverted).
QByteArray paradoxLong(qint32 value);
// A Paradox short integer cell holding `value` (big-endian, its sign bit inverted).
QByteArray paradoxShort(qint16 value);
// Two damages done in turn.
Damage both(Damage first, Damage second);
// A table's file replaced by a named pipe, or by a folder, of its name.
Damage fifoInPlace(const char* table);
Damage folderInPlace(const char* table);
// A copy of a table beside it under its name in capitals (in small letters when it has none).
Damage upperCaseTwin(const char* table);

// ---- the loads ----

struct Loaded {
    int loaded = 0;
    int total = 0;
    QStringList messages; // the protocol, a line each
    // The summary the load showed, and the one it should show for what was written (an empty
    // one when it should show none); no summaryOf where the summary is not compared.
    QString summary;
    std::function<QString(int loaded, int total)> summaryOf;
};

class Target;

struct Layout {
    const char* name;
    QStringList numbers; // A, B and C
    std::function<void(const QString& folder)> write;
    std::function<Loaded(Target&, const QString& folder)> load;
    // A load of each declaration's body into its header stored before: a declaration counts as
    // written once it has goods.
    bool bodyOnly = false;
    // Whether a set refused as its tables open names each declaration of the load as refused.
    bool namesEachOfARefusedSet = false;
};

// Newer ULMEX: DBRHEAD, DBRTOVAR (goods, records 0-5: A's two, B's two, C's two), DBRPLATR
// (goods payments, likewise), DBRPLATV (box B, records 0-5 likewise).
Layout ulmexNew();
// Newer Мирдекс: Decl.db (records 0-2: A, B, C), Doblist.db (goods, records 0-5 as A's two, B's
// two, C's two), Decl_G47.db (goods payments, likewise), Decl_GB.db (box B, likewise).
Layout mirdexNew();
// Older ULMEX: Dclhead.dbf (records 0-2: A, B, C), Dcltovar.Dbf (goods, records 0-5 as A's two,
// B's two, C's two), Dclplatr.Dbf (goods payments, likewise), Dclplatv.Dbf (box B, likewise).
Layout ulmexOld();
// Older Мирдекс: Decl.Db (records 0-2: A, B, C), DobList.Db (goods, records 0-5 as A's two, B's
// two, C's two), decl_g47.DB (goods payments, likewise), Decl_GB.Db (box B, likewise).
Layout mirdexOld();
// The older Мирдекс goods-only load of each declaration (its header stored before), the sound
// set as the automatic load's.
Layout mirdexOldGoods();
// ТПО, in its dBASE form (ТПО-Т: ftpo.dbf, fgoods.dbf records 0-5 as A's two, B's two, C's two,
// ftpo_tdo.dbf likewise, ftpo_itp.dbf the payments, one an order) or its Paradox form (DTPO.DB,
// DGOODS.DB ...): three receipt orders of ООО "Ромашка". The tables are opened as the order
// chooser opens them, before the batch.
Layout tpo(bool tpoT);
// The ТПО single load of each order (Paradox form) into its declaration stored before, paid by
// the client.
Layout tpoSingle();

// ---- what a case expects ----

struct Expected {
    // The whole set refused: the file named, and the two counts that disagree (or the defect).
    const char* setFile = nullptr;
    int headerCount = 0;
    int fileCount = 0;
    const char* defect = nullptr;
    // Else the declarations refused (indexes into the layout's numbers) and the table, the
    // record (counted from 1; 0: each its own, the declaration's place in the set) and the field
    // their refusal names.
    QList<int> refused;
    const char* table = nullptr;
    int record = 0;
    const char* field = nullptr;
    // A line of the protocol naming a row left out with no declaration.
    const char* leftOut = nullptr;
    // The declaration the row left out was taken from (its key damaged into one of no
    // declaration): loaded without it, the line telling. -1: none.
    int shortOf = -1;
};

Expected rowLeftOut(const char* line, int shortOf = -1);
Expected setRefused(const char* file, int headerCount, int fileCount);
// The whole set refused for its structure: the file named with its defect.
Expected setDamaged(const char* file, const char* defect);
Expected declRefused(QList<int> which, const char* table, int record, const char* field);
// Every declaration refused, each naming its own record of `table` (one record a declaration).
Expected eachRefused(const char* table, const char* field);
// A declaration loaded, but not as from the sound set: a damage that is no damage (a row that
// differs from another in one field) changed what it holds.
Expected loadedChanged(int which);
// Older Мирдекс: B's first goods row under a key of no declaration is named as left out, and B,
// whose payments of that goods now name no goods of it, is refused.
Expected goodsLeftOut();

// A row of a layout's case table: a layout, a damage and what is expected.
struct Case {
    const Layout* layout;
    const char* damage;
    Damage spoil;
    Expected expected;
};

// Each case loads a fresh database; the sound set's load, its reference, once a test.
class RowsAccounted : public ::testing::Test {
protected:
    void SetUp() override;
    // The reference: the sound set loaded whole.
    QMap<QString, QStringList> reference(const Layout& layout);
    void check(const Case& c);

    QTemporaryDir dir;

private:
    QMap<QString, QMap<QString, QStringList>> m_reference;
};

} // namespace rowsaccounted
