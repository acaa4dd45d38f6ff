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
// name. To cover another layout, add a
// Layout (its sound set and its load) and rows naming it.

#include "MirdexFixture.h"
#include "TpoFixture.h"
#include "UlmexFixture.h"
#include "UlmexOldFixture.h"
#include "import/mirdexold/MirdexFixture.h"

#include "app/dm/TDM.h"
#include "import/framework/DeclarationPipeline.h"
#include "import/framework/DmLinks.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/NsiTables.h"
#include "import/framework/OldLayoutTables.h"
#include "import/framework/PaymentClass.h"
#include "import/mirdex/MirdexNLoader.h"
#include "import/mirdexold/MirdexOldLoader.h"
#include "import/tpo/TpoLoader.h"
#include "import/tpo/TpoTables.h"
#include "import/ulmex/UlmexNLoader.h"
#include "import/ulmexold/UlmexOldLoader.h"
#include "platform/dbf/DbfHeader.h"
#include "platform/dbf/DbfWriter.h"
#include "platform/dbf/FileLookup.h"
#include "platform/paradox/ParadoxHeader.h"
#include "platform/settings/SettingsIni.h"
#include "support/db/TestDatabase.h"
#include "support/import/RecordingLoadUi.h"
#include "support/import/ScriptedLoadUi.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

const QDate kToday(2004, 3, 20);

// ---- damage done to a set's files ----

QString fileIn(const QString& folder, const char* name) {
    const QString path = orv::findFileNoCase(folder, QString::fromLatin1(name));
    if (path.isEmpty()) ADD_FAILURE() << "no " << name << " in " << folder.toStdString();
    return path;
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "cannot read " << path.toStdString();
    return f.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
}

using Damage = std::function<void(const QString& folder)>;

// A dBASE table's record count in its header changed by `delta` (its records stay).
Damage dbfCount(const char* table, int delta) {
    return [=](const QString& folder) {
        const QString path = fileIn(folder, table);
        QByteArray raw = bytesOf(path);
        qToLittleEndian<quint32>(qFromLittleEndian<quint32>(raw.constData() + 4) + delta, raw.data() + 4);
        writeBytes(path, raw);
    };
}

// A cell of a dBASE record (counted from 0) overwritten with `text`, as the field's bytes.
Damage dbfCell(const char* table, const char* field, int record, QByteArray text) {
    return [=](const QString& folder) {
        const QString path = fileIn(folder, table);
        QByteArray raw = bytesOf(path);
        const orv::DbfHeader h = orv::DbfHeader::parse(raw, raw.size(), path, orv::CodePage::Cp866);
        for (const auto& f : h.fields)
            if (f.spec.name == QLatin1String(field)) {
                const QByteArray bytes = text.leftJustified(f.spec.width, ' ', true);
                raw.replace(h.headerLength + record * h.recordLength + f.offset, bytes.size(), bytes);
                writeBytes(path, raw);
                return;
            }
        ADD_FAILURE() << "no field " << field << " in " << table;
    };
}

// The same with a text as a table of the DOS code page holds it.
Damage dbfCellText(const char* table, const char* field, int record, const QString& text) {
    return dbfCell(table, field, record, orv::encodeText(orv::CodePage::Cp866, text));
}

// A field descriptor of a dBASE table changed in its header by `change` (its 32 bytes: the name,
// the type letter at 11, the width at 16); the records stay as they are.
Damage dbfDescriptor(const char* table, const char* field, std::function<void(char* descriptor)> change) {
    return [=](const QString& folder) {
        const QString path = fileIn(folder, table);
        QByteArray raw = bytesOf(path);
        for (int at = 32; at + 32 <= raw.size() && raw[at] != '\x0D'; at += 32)
            if (QByteArray(raw.constData() + at).left(11) == field) {
                change(raw.data() + at);
                writeBytes(path, raw);
                return;
            }
        ADD_FAILURE() << "no field " << field << " in " << table;
    };
}

// A dBASE table's header length changed by `delta`.
Damage dbfHeaderLength(const char* table, int delta) {
    return [=](const QString& folder) {
        const QString path = fileIn(folder, table);
        QByteArray raw = bytesOf(path);
        qToLittleEndian<quint16>(qFromLittleEndian<quint16>(raw.constData() + 8) + delta, raw.data() + 8);
        writeBytes(path, raw);
    };
}

// The first byte of a dBASE record (counted from 0), its deletion mark, overwritten.
Damage dbfMark(const char* table, int record, char mark) {
    return [=](const QString& folder) {
        const QString path = fileIn(folder, table);
        QByteArray raw = bytesOf(path);
        const orv::DbfHeader h = orv::DbfHeader::parse(raw, raw.size(), path, orv::CodePage::Cp866);
        raw[h.headerLength + record * h.recordLength] = mark;
        writeBytes(path, raw);
    };
}

// A field of a dBASE or Paradox table renamed in its header (a name of the same length).
Damage renamed(const char* table, const char* field, const char* name) {
    return [=](const QString& folder) {
        const QString path = fileIn(folder, table);
        QByteArray raw = bytesOf(path);
        const qsizetype at = raw.indexOf(QByteArray(field) + '\0');
        if (at < 0) ADD_FAILURE() << "no field " << field << " in " << table;
        raw.replace(at, qsizetype(qstrlen(name)), name);
        writeBytes(path, raw);
    };
}

// A record appended to a dBASE table (counted, as its program would).
Damage dbfAppend(const char* table, orv::DbfValues values) {
    return [=](const QString& folder) { orv::DbfWriter(fileIn(folder, table)).append(values); };
}

// A Paradox table's record count in its header changed by `delta` (its blocks stay).
Damage paradoxCount(const char* table, int delta) {
    return [=](const QString& folder) {
        const QString path = fileIn(folder, table);
        QByteArray raw = bytesOf(path);
        qToLittleEndian<quint32>(qFromLittleEndian<quint32>(raw.constData() + 6) + delta, raw.data() + 6);
        writeBytes(path, raw);
    };
}

// The first data block of a Paradox table made to hold a record less (its last one).
Damage paradoxBlockShort(const char* table) {
    return [=](const QString& folder) {
        const QString path = fileIn(folder, table);
        QByteArray raw = bytesOf(path);
        const orv::ParadoxHeader h = orv::ParadoxHeader::parse(raw, path);
        char* block = raw.data() + h.headerSize + qint64(h.firstBlock - 1) * h.blockSize;
        qToLittleEndian<qint16>(qFromLittleEndian<qint16>(block + 4) - h.recordSize, block + 4);
        writeBytes(path, raw);
    };
}

// A cell of a Paradox record (counted from 0, the tables of these sets having one data block)
// overwritten with `bytes`, padded with NULs to the field's size.
Damage paradoxCell(const char* table, const char* field, int record, QByteArray bytes) {
    return [=](const QString& folder) {
        const QString path = fileIn(folder, table);
        QByteArray raw = bytesOf(path);
        const orv::ParadoxHeader h = orv::ParadoxHeader::parse(raw, path);
        int offset = 0;
        for (const auto& f : h.fields) {
            if (f.name == field) {
                const qint64 at = h.headerSize + qint64(h.firstBlock - 1) * h.blockSize + 6 +
                                  qint64(record) * h.recordSize + offset;
                raw.replace(at, f.size, bytes.leftJustified(f.size, '\0', true));
                writeBytes(path, raw);
                return;
            }
            offset += f.size;
        }
        ADD_FAILURE() << "no field " << field << " in " << table;
    };
}

// A Paradox long integer cell holding `value` (kept big-endian with its sign bit inverted).
QByteArray paradoxLong(qint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(quint32(value) ^ 0x80000000u, bytes.data());
    return bytes;
}

// A Paradox number holding NaN (a positive double is kept with its sign bit inverted).
Damage paradoxNaN(const char* table, const char* field, int record) {
    QByteArray nan(8, '\0');
    qToBigEndian<quint64>(0xFFF8000000000000ull, nan.data());
    return paradoxCell(table, field, record, nan);
}

// A dBASE record (counted from 0) written again at the end of its table, counted.
Damage dbfRepeat(const char* table, int record) {
    return [=](const QString& folder) {
        const QString path = fileIn(folder, table);
        QByteArray raw = bytesOf(path);
        const orv::DbfHeader h = orv::DbfHeader::parse(raw, raw.size(), path, orv::CodePage::Cp866);
        const quint32 count = qFromLittleEndian<quint32>(raw.constData() + 4);
        const QByteArray copy = raw.mid(h.headerLength + record * h.recordLength, h.recordLength);
        raw.insert(h.headerLength + qint64(count) * h.recordLength, copy);
        qToLittleEndian<quint32>(count + 1, raw.data() + 4);
        writeBytes(path, raw);
    };
}

// A Paradox record (counted from 0) written again after the last record of the first data block
// (the tables of these sets having one), counted.
Damage paradoxRepeat(const char* table, int record) {
    return [=](const QString& folder) {
        const QString path = fileIn(folder, table);
        QByteArray raw = bytesOf(path);
        const orv::ParadoxHeader h = orv::ParadoxHeader::parse(raw, path);
        const qint64 block = h.headerSize + qint64(h.firstBlock - 1) * h.blockSize;
        const qint16 used = qFromLittleEndian<qint16>(raw.constData() + block + 4);
        const qint64 records = used / h.recordSize + 1;
        if (6 + (records + 1) * h.recordSize > h.blockSize) {
            ADD_FAILURE() << "no room for a record in " << table;
            return;
        }
        const QByteArray copy = raw.mid(block + 6 + qint64(record) * h.recordSize, h.recordSize);
        raw.replace(block + 6 + records * h.recordSize, h.recordSize, copy);
        qToLittleEndian<qint16>(qint16(used + h.recordSize), raw.data() + block + 4);
        qToLittleEndian<quint32>(qFromLittleEndian<quint32>(raw.constData() + 6) + 1, raw.data() + 6);
        writeBytes(path, raw);
    };
}

// A Paradox record (counted from 0) of all NULs: every field blank.
Damage paradoxBlank(const char* table, int record) {
    return [=](const QString& folder) {
        const QString path = fileIn(folder, table);
        QByteArray raw = bytesOf(path);
        const orv::ParadoxHeader h = orv::ParadoxHeader::parse(raw, path);
        const qint64 at =
            h.headerSize + qint64(h.firstBlock - 1) * h.blockSize + 6 + qint64(record) * h.recordSize;
        raw.replace(at, h.recordSize, QByteArray(h.recordSize, '\0'));
        writeBytes(path, raw);
    };
}

// A Paradox short integer cell holding `value` (big-endian, its sign bit inverted).
QByteArray paradoxShort(qint16 value) {
    QByteArray bytes(2, '\0');
    qToBigEndian<quint16>(quint16(value) ^ 0x8000u, bytes.data());
    return bytes;
}

// Two damages done in turn.
Damage both(Damage first, Damage second) {
    return [=](const QString& folder) {
        first(folder);
        second(folder);
    };
}

// ---- the database a load writes ----

struct Loaded {
    int loaded = 0;
    int total = 0;
    QStringList messages; // the protocol, a line each
    // The summary the load showed, and the one it should show for what was written (an empty
    // one when it should show none); no summaryOf where the summary is not compared.
    QString summary;
    std::function<QString(int loaded, int total)> summaryOf;
};

// The reason the protocol gives for refusing a declaration ("ГТД №… не загружена:", or for a
// receipt order "ТПО №… не загружен:", and the reason on the next line); the number as the
// damaged set gives it, its serial at least read.
QString refusalOf(const Loaded& l, const QString& number) {
    const QString serial = number.section(QLatin1Char('/'), -1);
    for (int m = 0; m + 1 < l.messages.size(); ++m) {
        const QString& line = l.messages[m];
        if (((line.startsWith(S("ГТД №")) && line.endsWith(S(" не загружена:"))) ||
             (line.startsWith(S("ТПО №")) && line.endsWith(S(" не загружен:")))) &&
            line.contains(serial))
            return l.messages[m + 1];
    }
    return {};
}

// A declaration the load of one declaration's body refused: its error as a protocol gives it.
void refused(Loaded& l, const QString& number, const QString& message) {
    l.messages << S("ГТД №") + number + S(" не загружена:") << message.split(QLatin1Char('\n'));
}

// One load of a set into a database made for it.
class Target {
public:
    explicit Target(const QString& folder) : settings(folder + QStringLiteral("/ORV.ini")) {
        orv::fb::Attachment& a = db.attachment();
        a.exec(S("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2004-01-01', '840', 30, 1)"));
        a.exec(S("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2004-01-01', '978', 36, 1)"));
        settings.writeString(S("Settings"), S("License"), S("0123/00"));
    }

    // Each declaration stored: its header and its goods rows, every column as text. With
    // `bodyOnly` (a load into headers stored before) only the declarations given goods.
    QMap<QString, QStringList> stored(bool bodyOnly = false) {
        QMap<QString, QStringList> out;
        const auto rows = [this](const QString& sql, const QString& id) {
            QStringList lines;
            const auto q = db.attachment().query(sql, {{S("ID"), id}});
            for (int r = 0; r < q.rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < q.columnCount(); ++c) {
                    // The accounting card's number counts the declarations loaded before.
                    if (q.columns()[c].name == QLatin1String("ID_UCHCARD")) continue;
                    cells << q.columns()[c].name + S("=") + q.value(r, c).toString();
                }
                lines << cells.join(S("|"));
            }
            return lines;
        };
        const auto ids = db.attachment().query(bodyOnly ? S("SELECT ID_GTD FROM GTD G WHERE EXISTS (SELECT 1 "
                                                            "FROM GTD_TOV T WHERE T.ID_GTD = G.ID_GTD)")
                                                        : S("SELECT ID_GTD FROM GTD"));
        for (int r = 0; r < ids.rowCount(); ++r) {
            const QString id = ids.value(r, 0).toString();
            out[id] = rows(S("SELECT * FROM GTD WHERE ID_GTD = :ID"), id) +
                      rows(S("SELECT * FROM GTD_TOV WHERE ID_GTD = :ID ORDER BY ID_TOV"), id);
        }
        return out;
    }

    // The headers of `numbers` stored before, as a load of a declaration's body finds them.
    void storeHeaders(const QStringList& numbers) {
        orv::fb::Attachment& a = db.attachment();
        a.exec(S("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (50, 'Ромашка')"));
        a.exec(S("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (60, 50, 'Д-1', '02')"));
        a.exec(S("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('U1', 60, '2004-03-20')"));
        for (const QString& n : numbers)
            a.exec(S("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES (:N, 'U1', '2004-03-15')"),
                   {{S("N"), n}});
    }

    orv::test::TestDatabase db;
    orv::SettingsIni settings;
    orv::test::ScriptedLoadUi ui;
};

// ---- the layouts ----

QString newerSummary(int loaded, int total) {
    return S("Загружено %1 из %2 деклараций").arg(loaded).arg(total);
}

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

QString numberOf(int serial) {
    return QStringLiteral("10130010/150304/%1").arg(serial, 7, 10, QLatin1Char('0'));
}

// Newer ULMEX: DBRHEAD, DBRTOVAR (goods, records 0-5: A's two, B's two, C's two), DBRPLATR
// (goods payments, likewise), DBRPLATV (box B, records 0-5 likewise).
Layout ulmexNew() {
    Layout l{"newer ULMEX", {numberOf(1), numberOf(2), numberOf(3)}, {}, {}};
    l.write = [](const QString& folder) {
        orv::test::UlmexFolder set(folder);
        for (int n = 1; n <= 3; ++n) {
            const orv::test::UlmexDecl d{.g073 = QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0'))};
            set.head(d);
        }
        for (int n = 1; n <= 3; ++n) {
            const orv::test::UlmexDecl d{.g073 = QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0'))};
            set.goods(d, 1, S("8458110000"), "1000").goods(d, 2, S("8458190000"), "500");
            set.box47(d, 1, S("2010"), S("*"), "0", "200", S("643"))
                .box47(d, 2, S("2010"), S("*"), "0", "100", S("643"));
            set.boxB(d, S("1010"), "100", S("643")).boxB(d, S("2010"), "300", S("643"));
        }
        set.write();
    };
    l.load = [](Target& t, const QString& folder) {
        orv::ulmex::UlmexContext env;
        env.db = &t.db.attachment();
        env.settings = &t.settings;
        env.questions = &t.ui;
        env.messageList = &t.ui;
        env.today = [] { return kToday; };
        orv::ulmex::UlmexNLoader loader(env);
        const auto s = loader.LoadUlmexNBatch(folder, false);
        return Loaded{s.loaded, s.total, s.messages, t.ui.shownMessages.value(t.ui.shownMessages.size() - 1),
                      newerSummary};
    };
    return l;
}

// Newer Мирдекс: Decl.db (records 0-2: A, B, C), Doblist.db (goods, records 0-5 as A's two, B's
// two, C's two), Decl_G47.db (goods payments, likewise), Decl_GB.db (box B, likewise).
Layout mirdexNew() {
    Layout l{"newer Мирдекс", {numberOf(1), numberOf(2), numberOf(3)}, {}, {}};
    l.write = [numbers = l.numbers](const QString& folder) {
        mirdextest::MirdexFolder set(folder);
        for (const QString& n : numbers)
            set.decl(n);
        for (const QString& n : numbers) {
            set.goods(n, 1, S("8458110000"), 1000).goods(n, 2, S("8458190000"), 500);
            set.box47(n, 1, S("20"), S("*"), 0, 200, S("643")).box47(n, 2, S("20"), S("*"), 0, 100, S("643"));
            set.boxB(n, S("10"), 100, S("643")).boxB(n, S("20"), 300, S("643"));
        }
        set.write();
    };
    l.load = [numbers = l.numbers](Target& t, const QString& folder) {
        orv::mirdex::MirdexContext env;
        env.db = &t.db.attachment();
        env.settings = &t.settings;
        env.questions = &t.ui;
        env.messageList = &t.ui;
        env.today = [] { return kToday; };
        orv::mirdex::MirdexNLoader loader(env);
        const auto s = loader.LoadDeclNBatch(numbers, folder, false);
        return Loaded{s.loaded, s.total, s.messages, t.ui.shownMessages.value(t.ui.shownMessages.size() - 1),
                      newerSummary};
    };
    return l;
}

// What an older loader showed, as a newer load gives it: a declaration's failure row of its
// protocol becomes "ГТД №… не загружена:" with its text on the next line, a row of no
// declaration its own line; its summary is the first line of the last it was told. A set
// refused as its tables open gives no summary, only its protocol.
Loaded recorded(const orv::test::RecordingLoadUi& ui, int loaded) {
    Loaded out;
    out.loaded = loaded;
    out.total = ui.GetTotal();
    for (const auto& r : ui.protocols.value(ui.protocols.size() - 1)) {
        if (r.code != orv::load::UnexpectedErrorCode && orv::load::EndsDeclaration(r.code))
            out.messages << S("ГТД №") + r.number + S(" не загружена:") << r.text;
        else if (r.code == orv::load::UnexpectedErrorCode && !r.number.isEmpty())
            out.messages << S("ГТД №") + r.number + S(" не загружена:") << r.text;
        else if (r.code == orv::load::UnexpectedErrorCode)
            out.messages << r.text;
    }
    out.summary = ui.informed.value(ui.informed.size() - 1).section(QLatin1Char('\n'), 0, 0);
    out.summaryOf = [summarized = !ui.informed.isEmpty()](int loaded, int total) {
        return summarized ? S("Успешно загружено %1 ГТД из %2.").arg(loaded).arg(total) : QString();
    };
    return out;
}

// Older ULMEX: Dclhead.dbf (records 0-2: A, B, C), Dcltovar.Dbf (goods, records 0-5 as A's two,
// B's two, C's two), Dclplatr.Dbf (goods payments, likewise), Dclplatv.Dbf (box B, likewise).
Layout ulmexOld() {
    const auto decl = [](int n) {
        return ulmexoldtest::Decl{QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0')), QDate(2004, 3, 15)};
    };
    Layout l{"older ULMEX", {decl(1).number(), decl(2).number(), decl(3).number()}, {}, {}};
    l.write = [decl](const QString& folder) {
        ulmexoldtest::OldSet set(folder);
        for (int n = 1; n <= 3; ++n)
            set.head(decl(n), ulmexoldtest::importHead("7701234567", S("ООО \"Ромашка\""),
                                                       {{S("GB_RUB"), ulmexoldtest::dec("400")},
                                                        {S("G474_RUB"), ulmexoldtest::dec("300")}}));
        for (int n = 1; n <= 3; ++n)
            set.goods(decl(n), 1, S("8458110000"), "1000")
                .goods(decl(n), 2, S("8458190000"), "500")
                .box47(decl(n), 1, "20", "200")
                .box47(decl(n), 2, "20", "100")
                .boxB(decl(n), 1, "10", "100", "643")
                .boxB(decl(n), 1, "20", "300", "643");
        set.write();
    };
    l.load = [](Target& t, const QString& folder) {
        t.settings.writeString(S("Decl"), S("ULMEX"), folder);
        orv::load::OldLayoutTables tables(t.settings);
        orv::dm::TDM dm(t.db.attachment(), t.settings);
        orv::test::RecordingLoadUi ui;
        const orv::ulmexold::UlmexOldContext env{
            orv::load::mainDataOf(dm), &tables, &t.settings, &ui, &ui, &ui, [] { return kToday; }};
        orv::ulmexold::UlmexOldLoader loader(env);
        const int loaded = loader.LoadUlmexOldBatch();
        return recorded(ui, loaded);
    };
    return l;
}

// Older Мирдекс: Decl.Db (records 0-2: A, B, C), DobList.Db (goods, records 0-5 as A's two, B's
// two, C's two), decl_g47.DB (goods payments, likewise), Decl_GB.Db (box B, likewise).
Layout mirdexOld() {
    Layout l{"older Мирдекс", {numberOf(1), numberOf(2), numberOf(3)}, {}, {}};
    l.namesEachOfARefusedSet = true;
    l.write = [numbers = l.numbers](const QString& folder) {
        mirdextest::MirdexSet set(folder);
        for (int nd = 1; nd <= 3; ++nd)
            set.decl(nd, numbers[nd - 1],
                     mirdextest::importDecl(
                         "7701234567", S("ООО \"Ромашка\""),
                         {{S("GB22Rub"), mirdextest::dec("400")}, {S("G474"), mirdextest::dec("300")}}));
        for (int nd = 1; nd <= 3; ++nd)
            set.goods(nd, 1, {{S("G45"), mirdextest::dec("1000")}})
                .goods(nd, 2, {{S("G45"), mirdextest::dec("500")}})
                .box47(nd, 1, "20", "200")
                .box47(nd, 2, "20", "100")
                .boxB(nd, 1, "10", "100", "643")
                .boxB(nd, 1, "20", "300", "643");
        set.write();
    };
    l.load = [numbers = l.numbers](Target& t, const QString& folder) {
        t.settings.writeString(S("Decl"), S("Path"), folder);
        orv::load::OldLayoutTables tables(t.settings);
        orv::dm::TDM dm(t.db.attachment(), t.settings);
        orv::test::RecordingLoadUi ui;
        const orv::mirdexold::MirdexOldContext env{
            orv::load::mainDataOf(dm), &tables, &t.settings, &ui, &ui, &ui, [] { return kToday; }};
        orv::mirdexold::MirdexOldLoader loader(env);
        // The declarations filed lately, as the automatic load chooses them.
        const int loaded = loader.LoadDeclarationHeadAuto(loader.NewDeclarations(30));
        return recorded(ui, loaded);
    };
    return l;
}

// The older Мирдекс goods-only load of each declaration (its header stored before), the sound
// set as the automatic load's.
Layout mirdexOldGoods() {
    Layout l = mirdexOld();
    l.name = "older Мирдекс goods only";
    l.bodyOnly = true;
    l.load = [numbers = l.numbers](Target& t, const QString& folder) {
        t.settings.writeString(S("Decl"), S("Path"), folder);
        t.storeHeaders(numbers);
        orv::load::OldLayoutTables tables(t.settings);
        orv::dm::TDM dm(t.db.attachment(), t.settings);
        orv::test::RecordingLoadUi ui;
        const orv::mirdexold::MirdexOldContext env{
            orv::load::mainDataOf(dm), &tables, &t.settings, &ui, &ui, &ui, [] { return kToday; }};
        orv::mirdexold::MirdexOldLoader loader(env);
        Loaded out;
        out.total = int(numbers.size());
        for (const QString& n : numbers) {
            try {
                loader.LoadDeclarationGoods(n, QDate(2004, 3, 15));
                ++out.loaded;
            } catch (const EGTDexception& e) {
                refused(out, n, e.GetErrorText());
            } catch (const orv::load::LoadError& e) {
                refused(out, n, e.message());
            }
        }
        // The rows each load named as left out.
        for (const auto& protocol : ui.protocols)
            for (const auto& r : protocol)
                if (r.number.isEmpty() && !out.messages.contains(r.text)) out.messages << r.text;
        return out;
    };
    return l;
}

// ТПО, in its dBASE form (ТПО-Т: ftpo.dbf, fgoods.dbf records 0-5 as A's two, B's two, C's two,
// ftpo_tdo.dbf likewise, ftpo_itp.dbf the payments, one an order) or its Paradox form (DTPO.DB,
// DGOODS.DB ...): three receipt orders of ООО "Ромашка". The tables are opened as the order
// chooser opens them, before the batch.
Layout tpo(bool tpoT) {
    const auto serial = [](int n) { return QStringLiteral("%1").arg(3000 + n, 7, 10, QLatin1Char('0')); };
    Layout l{tpoT ? "ТПО-Т" : "ТПО (Paradox)",
             {S("10216100/150304/") + serial(1), S("10216100/150304/") + serial(2),
              S("10216100/150304/") + serial(3)},
             {},
             {}};
    l.write = [tpoT, serial](const QString& folder) {
        using orv::tpo::test::dec;
        orv::tpo::test::TpoSet set;
        for (int n = 1; n <= 3; ++n)
            set.order(serial(n), QDate(2004, 3, 15), "ИМ", "", S("ORG00001-A"), "30",
                      S("10216100/150304/") + serial(n));
        for (int n = 1; n <= 3; ++n)
            set.goods(serial(n), 1, S("8458110000"), "1000.00")
                .goods(serial(n), 2, S("8458190000"), "500.00")
                .duty(serial(n), 1, {{S("SUMPOSHL"), dec("200.00")}})
                .duty(serial(n), 2, {{S("SUMPOSHL"), dec("100.00")}})
                .payment(serial(n), "2010", "300.00");
        // ТПО-Т holds the contract as one text, the Paradox form its number, date and code.
        for (int n = 1; n <= 3; ++n)
            if (tpoT)
                set.document(serial(n), S("Договор № Д-17/2004 от 05.01.2004"));
            else
                set.document(serial(n), QString(), S("Д-17/2004"), QDate(2004, 1, 5), "031");
        // ТПО-Т keys the payer by IDPAYER, the Paradox form by the order.
        if (tpoT)
            set.organisation(S("ORG00001"), S("ООО \"Ромашка\""), S("7701234567"));
        else
            for (int n = 1; n <= 3; ++n)
                set.organisation(serial(n), S("ООО \"Ромашка\""), S("7701234567"));
        if (tpoT)
            set.writeTpoT(folder);
        else
            set.writeParadox(folder);
    };
    l.load = [tpoT, serial](Target& t, const QString& folder) {
        t.settings.writeString(S("Decl"), S("TPO"), folder);
        orv::tpo::TpoTables tables(t.settings);
        orv::dm::TDM dm(t.db.attachment(), t.settings);
        orv::test::RecordingLoadUi progress;
        Loaded l;
        try {
            if (tpoT)
                tables.OpenTpoTTables(folder);
            else
                tables.OpenTpoTables();
        } catch (const std::exception& e) {
            l.messages << QString::fromUtf8(e.what());
            return l;
        }
        orv::tpo::TpoLoader loader({orv::load::mainDataOf(dm), &tables, &t.settings, &progress, &t.ui,
                                    [&l](const QString& m) { l.messages << m.split(QLatin1Char('\n')); },
                                    &t.ui, [] { return kToday; }});
        l.loaded = loader.LoadTpoBatch({serial(1), serial(2), serial(3)}, tpoT, folder);
        l.total = 3;
        // The rows of no order, listed at the end.
        for (const QStringList& list : t.ui.shownLists)
            l.messages << list;
        l.summary = t.ui.shownMessages.value(t.ui.shownMessages.size() - 1).section(QLatin1Char('\n'), 0, 0);
        l.summaryOf = [](int loaded, int total) {
            return S("Успешно загружено %1 ТПО из %2.").arg(loaded).arg(total);
        };
        return l;
    };
    return l;
}

// The ТПО single load of each order (Paradox form) into its declaration stored before, paid by
// the client.
Layout tpoSingle() {
    Layout l = tpo(false);
    l.name = "ТПО single";
    l.bodyOnly = true;
    l.namesEachOfARefusedSet = true;
    l.load = [numbers = l.numbers](Target& t, const QString& folder) {
        t.settings.writeString(S("Decl"), S("TPO"), folder);
        t.storeHeaders(numbers);
        orv::tpo::TpoTables tables(t.settings);
        orv::dm::TDM dm(t.db.attachment(), t.settings);
        orv::test::RecordingLoadUi progress;
        orv::tpo::TpoLoader loader(
            {orv::load::mainDataOf(dm), &tables, &t.settings, &progress, &t.ui, {}, &t.ui, [] {
                 return kToday;
             }});
        Loaded out;
        out.total = int(numbers.size());
        for (const QString& n : numbers) {
            try {
                loader.LoadTpoSingle(n, orv::load::WriteOffChoice{{}, {}, {}, {}, true, false});
                ++out.loaded;
            } catch (...) {
                refused(out, n, orv::load::loadErrorMessage(std::current_exception()));
            }
        }
        // The rows of no order, told after each load.
        for (const QString& m : t.ui.shownMessages)
            for (const QString& line : m.split(QLatin1Char('\n')))
                if (!out.messages.contains(line)) out.messages << line;
        return out;
    };
    return l;
}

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

Expected rowLeftOut(const char* line, int shortOf = -1) {
    return Expected{.leftOut = line, .shortOf = shortOf};
}

Expected setRefused(const char* file, int headerCount, int fileCount) {
    return Expected{.setFile = file, .headerCount = headerCount, .fileCount = fileCount};
}

// The whole set refused for its structure: the file named with its defect.
Expected setDamaged(const char* file, const char* defect) {
    return Expected{.setFile = file, .defect = defect};
}

Expected declRefused(QList<int> which, const char* table, int record, const char* field) {
    return Expected{.refused = std::move(which), .table = table, .record = record, .field = field};
}

// Every declaration refused, each naming its own record of `table` (one record a declaration).
Expected eachRefused(const char* table, const char* field) {
    return Expected{.refused = {0, 1, 2}, .table = table, .record = 0, .field = field};
}

// A declaration loaded, but not as from the sound set: a damage that is no damage (a row that
// differs from another in one field) changed what it holds.
Expected loadedChanged(int which) {
    return Expected{.shortOf = which};
}

// Older Мирдекс: B's first goods row under a key of no declaration is named as left out, and B,
// whose payments of that goods now name no goods of it, is refused.
Expected goodsLeftOut() {
    Expected e = declRefused({1}, "decl_g47.DB", 3, "G32");
    e.leftOut = "Строка не загружена: таблица DobList.Db, запись 3, поле ND: нет декларации с таким ключом";
    return e;
}

struct Case {
    const Layout* layout;
    const char* damage;
    Damage spoil;
    Expected expected;
};

class RowsAccounted : public ::testing::Test {
protected:
    void SetUp() override {
        const QString nsi = dir.filePath(QStringLiteral("NSI"));
        QDir().mkpath(nsi);
        orv::load::nsi::writeNsiTables(nsi);
        orv::load::setNsiFolder(nsi);
    }

    // The reference: the sound set loaded whole.
    QMap<QString, QStringList> reference(const Layout& layout) {
        if (const auto it = m_reference.constFind(layout.name); it != m_reference.cend()) return *it;
        const QString folder = dir.filePath(QStringLiteral("sound"));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        layout.write(folder);
        Target t(dir.path());
        const Loaded l = layout.load(t, folder);
        EXPECT_EQ(l.loaded, 3) << layout.name << "\n" << l.messages.join(S("\n")).toStdString();
        auto stored = t.stored(layout.bodyOnly);
        EXPECT_EQ(stored.size(), 3) << layout.name;
        m_reference.insert(layout.name, stored);
        return stored;
    }

    void check(const Case& c) {
        SCOPED_TRACE(std::string(c.layout->name) + ": " + c.damage);
        const QMap<QString, QStringList> sound = reference(*c.layout);
        const QString folder = dir.filePath(QStringLiteral("damaged"));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        c.layout->write(folder);
        c.spoil(folder);
        Target t(dir.path());
        const Loaded l = c.layout->load(t, folder);
        const QString protocol = l.messages.join(S("\n"));
        const auto stored = t.stored(c.layout->bodyOnly);

        // What was written is what the summary counts.
        EXPECT_EQ(l.loaded, stored.size()) << protocol.toStdString();
        if (l.summaryOf) {
            EXPECT_EQ(l.summary.trimmed(), l.summaryOf(int(stored.size()), l.total));
        }

        const Expected& e = c.expected;
        if (e.setFile) {
            EXPECT_TRUE(stored.isEmpty()) << protocol.toStdString();
            const bool named = e.defect ? protocol.contains(QString::fromUtf8(e.defect))
                                        : protocol.contains(QStringLiteral("(%1)").arg(e.headerCount)) &&
                                              protocol.contains(QStringLiteral("(%1)").arg(e.fileCount));
            EXPECT_TRUE(protocol.contains(QString::fromLatin1(e.setFile), Qt::CaseInsensitive) && named)
                << "the refusal names the file and " << (e.defect ? e.defect : "both counts") << ":\n"
                << protocol.toStdString();
            if (c.layout->namesEachOfARefusedSet) {
                for (const QString& number : c.layout->numbers) {
                    EXPECT_TRUE(
                        refusalOf(l, number).contains(QString::fromLatin1(e.setFile), Qt::CaseInsensitive))
                        << number.toStdString() << " is not named as refused\n"
                        << protocol.toStdString();
                }
            }
            return;
        }
        if (e.leftOut) {
            EXPECT_TRUE(l.messages.contains(S(e.leftOut))) << e.leftOut << "\n" << protocol.toStdString();
        }
        // Exactly the others load, each as it loads from the sound set.
        for (int i = 0; i < c.layout->numbers.size(); ++i) {
            const QString& number = c.layout->numbers[i];
            if (i == e.shortOf) {
                EXPECT_TRUE(stored.contains(number)) << number.toStdString();
                EXPECT_NE(stored.value(number), sound.value(number)) << number.toStdString();
                continue;
            }
            if (!e.refused.contains(i)) {
                EXPECT_EQ(stored.value(number).join(S("\n")).toStdString(),
                          sound.value(number).join(S("\n")).toStdString())
                    << number.toStdString() << " is not loaded as from the sound set\n"
                    << protocol.toStdString();
                continue;
            }
            EXPECT_FALSE(stored.contains(number)) << number.toStdString();
            const QString why = refusalOf(l, number);
            ASSERT_FALSE(why.isEmpty()) << number.toStdString() << " is not named as refused\n"
                                        << protocol.toStdString();
            const int own = e.record ? e.record : i + 1;
            const QRegularExpression record(QStringLiteral("запис[ьи] %1\\b").arg(own));
            EXPECT_TRUE(why.contains(QString::fromLatin1(e.table)) && why.contains(record) &&
                        why.contains(QString::fromUtf8(e.field)))
                << number.toStdString() << ": " << why.toStdString() << "\nexpected " << e.table
                << ", record " << own << ", field " << e.field;
        }
        EXPECT_EQ(stored.size(), c.layout->numbers.size() - e.refused.size()) << protocol.toStdString();
    }

    QTemporaryDir dir;

private:
    QMap<QString, QMap<QString, QStringList>> m_reference;
};

TEST_F(RowsAccounted, EveryRowOfADamagedSetIsLoadedRefusedOrNamed) {
    const Layout ulmex = ulmexNew();
    const Layout mirdex = mirdexNew();
    const Layout oldUlmex = ulmexOld();
    const Layout oldMirdex = mirdexOld();
    const Layout tpoT = tpo(true);
    const Layout tpoParadox = tpo(false);
    const Layout oldMirdexGoods = mirdexOldGoods();
    const Layout tpoOne = tpoSingle();
    const auto nan = [](const char* table, const char* field, int record) {
        return paradoxNaN(table, field, record);
    };
    const auto narrower = [](char* d) { --d[16]; };
    const auto typedN = [](char* d) { d[11] = 'N'; };
    const Case cases[] = {
        // a dBASE table whose fields do not make its record, whose header does not end its
        // descriptors, whose record does not begin with its mark, or whose key is typed as a
        // number refuses the set; so does a ТПО table without its key field
        {&ulmex, "goods header a byte short", dbfHeaderLength("DBRTOVAR.DBF", -1),
         setDamaged("DBRTOVAR.DBF", "длина заголовка")},
        {&ulmex, "goods name a byte narrower", dbfDescriptor("DBRTOVAR.DBF", "G31_1", narrower),
         setDamaged("DBRTOVAR.DBF", "длине записи")},
        {&ulmex, "header serial G073 typed N", dbfDescriptor("DBRHEAD.DBF", "G073", typedN),
         setDamaged("DBRHEAD.DBF", "поле G073 не текстовое")},
        {&ulmex, "box B record begun by a digit", dbfMark("DBRPLATV.DBF", 3, '0'),
         setDamaged("DBRPLATV.DBF", "запись 4 начинается не с отметки удаления")},
        {&oldUlmex, "goods header a byte long", dbfHeaderLength("Dcltovar.Dbf", 1),
         setDamaged("Dcltovar.Dbf", "длина заголовка")},
        {&oldUlmex, "box B amount a byte narrower", dbfDescriptor("Dclplatv.Dbf", "GB2", narrower),
         setDamaged("Dclplatv.Dbf", "длине записи")},
        {&oldUlmex, "header serial G073 typed N", dbfDescriptor("Dclhead.dbf", "G073", typedN),
         setDamaged("Dclhead.dbf", "поле G073 не текстовое")},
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
        // a refusal a clerk can act on: a currency without a rate, a header without its date, an
        // order's day that makes no date, each named with its table, record and field
        {&ulmex, "B's box B currency of no rate", dbfCell("DBRPLATV.DBF", "GB3", 3, "999"),
         declRefused({1}, "DBRPLATV.DBF", 4, "GB3")},
        {&ulmex, "B's header without its date", dbfCell("DBRHEAD.DBF", "G072", 1, ""),
         declRefused({1}, "DBRHEAD.DBF", 2, "G072")},
        {&mirdex, "B's box B currency of no rate", paradoxCell("Decl_GB.db", "GB3", 3, "999"),
         declRefused({1}, "Decl_GB.db", 4, "GB3")},
        {&oldUlmex, "B's header without its date", dbfCell("Dclhead.dbf", "G072", 1, ""),
         declRefused({1}, "Dclhead.dbf", 2, "G072")},
        {&ulmex, "B's box B amount past what the store holds",
         dbfCell("DBRPLATV.DBF", "GB2", 3, "99999999999999.99"), declRefused({1}, "DBRPLATV.DBF", 4, "GB2")},
        {&oldUlmex, "B's box B sum past what the store holds",
         dbfCell("Dclhead.dbf", "GB_RUB", 1, "99999999999999.99"),
         declRefused({1}, "Dclhead.dbf", 2, "GB_RUB")},
        {&tpoT, "B's day 0", dbfCell("ftpo.dbf", "DAY_TPO", 1, " 0"),
         declRefused({1}, "ftpo.dbf", 2, "DAY_TPO")},
        // a goods or box 47 row that cannot be taken, and a box B currency without a rate in the
        // older layouts, each named with its table, record and field
        {&ulmex, "B's second goods without its code", dbfCell("DBRTOVAR.DBF", "G33", 3, ""),
         declRefused({1}, "DBRTOVAR.DBF", 4, "G33")},
        {&ulmex, "B's first goods payment of an unknown code", dbfCell("DBRPLATR.DBF", "G471", 2, "9999"),
         declRefused({1}, "DBRPLATR.DBF", 3, "G471")},
        {&mirdex, "B's first goods payment of an unknown code", paradoxCell("Decl_G47.db", "G471", 2, "9999"),
         declRefused({1}, "Decl_G47.db", 3, "G471")},
        {&oldUlmex, "B's box B currency of no rate", dbfCell("Dclplatv.Dbf", "GB3", 3, "999"),
         declRefused({1}, "Dclplatv.Dbf", 4, "GB3")},
        {&oldMirdex, "B's box B currency of no rate", paradoxCell("Decl_GB.Db", "GB3", 3, "999"),
         declRefused({1}, "Decl_GB.Db", 4, "GB3")},

        // newer ULMEX: counts that disagree with the records either way refuse the set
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
        // a goods row of no declaration of the set
        {&ulmex, "goods of a declaration not in the set",
         dbfAppend("DBRTOVAR.DBF", {{S("G071"), S("10130010")},
                                    {S("G072"), QDate(2004, 3, 15)},
                                    {S("G073"), S("0000009")},
                                    {S("G32"), qint64(1)}}),
         rowLeftOut(
             "Строка не загружена: таблица DBRTOVAR.DBF, запись 7, поле G071+G072+G073: нет декларации с "
             "таким ключом")},

        // newer Мирдекс: the header's count against the data blocks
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
         paradoxCell("Decl.db", "ND", 1, "10130010/150304/0000092"), declRefused({1}, "Doblist.db", 3, "ND")},
        // a number whose date part is digits but no date
        {&mirdex, "B's first goods under 32.03.04",
         paradoxCell("Doblist.db", "ND", 2, "10130010/320304/0000002"),
         declRefused({1}, "Doblist.db", 3, "ND")},
        // a number holding NaN
        {&mirdex, "B's box B amount NaN", nan("Decl_GB.db", "GB2", 3),
         declRefused({1}, "Decl_GB.db", 4, "GB2")},
        {&mirdex, "B's goods payment NaN", nan("Decl_G47.db", "G474", 2),
         declRefused({1}, "Decl_G47.db", 3, "G474")},

        // older ULMEX: counts that disagree with the records refuse the set; a damaged key (an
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
        // older Мирдекс and ТПО read their tables with the same readers
        {&oldMirdex, "goods count one too low", paradoxCount("DobList.Db", -1),
         setRefused("DobList.Db", 5, 6)},
        {&oldMirdex, "box B block a record short", paradoxBlockShort("Decl_GB.Db"),
         setRefused("Decl_GB.Db", 6, 5)},
        {&oldMirdex, "B's box B amount NaN", nan("Decl_GB.Db", "GB2", 3),
         declRefused({1}, "Decl_GB.Db", 4, "GB2")},
        // older Мирдекс keys: a header's key ND (Мирдекс's own, a long integer) lost or damaged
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
        // older Мирдекс goods only: the same checks before a declaration's goods are added
        {&oldMirdexGoods, "goods count one too low", paradoxCount("DobList.Db", -1),
         setRefused("DobList.Db", 5, 6)},
        {&oldMirdexGoods, "B's key ND in Decl.Db another", paradoxCell("Decl.Db", "ND", 1, paradoxLong(92)),
         declRefused({1}, "Decl.Db", 2, "ND")},
        {&oldMirdexGoods, "B's goods payment row's key lost",
         paradoxCell("decl_g47.DB", "ND", 2, QByteArray(4, '\0')),
         declRefused({0, 1, 2}, "decl_g47.DB", 3, "ND")},
        {&oldMirdexGoods, "B's first goods row under a key of no declaration",
         paradoxCell("DobList.Db", "ND", 2, paradoxLong(9)), goodsLeftOut()},
        {&tpoT, "goods count one too low", dbfCount("fgoods.dbf", -1), setRefused("fgoods.dbf", 5, 6)},
        {&tpoT, "duties count one too high", dbfCount("ftpo_tdo.dbf", 1), setRefused("ftpo_tdo.dbf", 7, 6)},
        // ТПО keys: an office code garbled (the number it would make is never loaded), a goods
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
                    "ключом")},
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
TEST_F(RowsAccounted, RepeatedUnlinkedUnreadAndUndatableRowsAreNamed) {
    const Layout ulmex = ulmexNew();
    const Layout mirdex = mirdexNew();
    const Layout oldUlmex = ulmexOld();
    const Layout oldMirdex = mirdexOld();
    const Layout tpoT = tpo(true);
    const Layout tpoParadox = tpo(false);
    const Layout oldMirdexGoods = mirdexOldGoods();
    const Layout tpoOne = tpoSingle();
    const auto typedN = [](char* d) { d[11] = 'N'; };
    const char* const all = "во всех полях";
    const char* const noClient =
        "Невозможно загрузить организацию - графа 2 или 8 не заполнена (для ИМ72-графа 9)";
    const Case cases[] = {
        // newer ULMEX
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
        {&ulmex, "B's box B direction 99", dbfCell("DBRPLATV.DBF", "IRET", 3, "99"),
         declRefused({1}, "DBRPLATV.DBF", 4, "IRET")},
        {&ulmex, "B's box B direction -0", dbfCell("DBRPLATV.DBF", "IRET", 3, "-0"),
         declRefused({1}, "DBRPLATV.DBF", 4, "IRET")},
        {&ulmex, "B's box B direction -1", dbfCell("DBRPLATV.DBF", "IRET", 3, "-1"),
         declRefused({1}, "DBRPLATV.DBF", 4, "IRET")},
        {&ulmex, "B dated 31.12.1899", dbfCell("DBRHEAD.DBF", "G072", 1, "18991231"),
         declRefused({1}, "DBRHEAD.DBF", 2, "G072")},
        {&ulmex, "B dated 01.01.2099", dbfCell("DBRHEAD.DBF", "G072", 1, "20990101"),
         declRefused({1}, "DBRHEAD.DBF", 2, "G072")},

        // newer Мирдекс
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
        {&mirdex, "B's box B direction 99", paradoxCell("Decl_GB.db", "IRET", 3, "99"),
         declRefused({1}, "Decl_GB.db", 4, "IRET")},
        {&mirdex, "B's box B direction -0", paradoxCell("Decl_GB.db", "IRET", 3, "-0"),
         declRefused({1}, "Decl_GB.db", 4, "IRET")},
        {&mirdex, "B's box B direction -1", paradoxCell("Decl_GB.db", "IRET", 3, "-1"),
         declRefused({1}, "Decl_GB.db", 4, "IRET")},
        {&mirdex, "B's number dated 29.02.03", paradoxCell("Decl.db", "G07", 1, "10130010/290203/0000002"),
         declRefused({1}, "Decl.db", 2, "G07")},
        {&mirdex, "B's number dated 000000", paradoxCell("Decl.db", "G07", 1, "10130010/000000/0000002"),
         declRefused({1}, "Decl.db", 2, "G07")},
        {&mirdex, "B's record of all NULs", paradoxBlank("Decl.db", 1),
         declRefused({1}, "Decl.db", 2, "G07")},
        {&mirdex, "B's declarant record of all NULs", paradoxBlank("Decl_Reg.db", 1),
         declRefused({0, 1, 2}, "Decl_Reg.db", 2, "ND")},

        // older ULMEX: an unknown box B direction stays a line of the protocol (class 111)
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

        // older Мирдекс
        {&oldMirdex, "B's header written twice", paradoxRepeat("Decl.Db", 1),
         declRefused({1}, "Decl.Db", 2, "G07")},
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

        // a goods payment of no goods, a goods number with a fraction or cut at its comma, a
        // detail row dated where no number can say it, a header date that does not read, a key
        // field missing, a number blank beside its key, an order number of other than letters
        // and digits, a payer or contract the order's tables do not hold
        {&ulmex, "B's goods payment of goods 9", dbfCell("DBRPLATR.DBF", "G32", 2, "9"),
         declRefused({1}, "DBRPLATR.DBF", 3, "G32")},
        {&ulmex, "B's goods payment of goods 1.5", dbfCell("DBRPLATR.DBF", "G32", 3, "1.5"),
         declRefused({1}, "DBRPLATR.DBF", 4, "G32")},
        {&ulmex, "B's first goods numbered 1,", dbfCell("DBRTOVAR.DBF", "G32", 2, "1,"),
         declRefused({1}, "DBRTOVAR.DBF", 3, "G32")},
        {&ulmex, "B's box B row dated 31.12.1899", dbfCell("DBRPLATV.DBF", "G072", 3, "18991231"),
         declRefused({1}, "DBRPLATV.DBF", 4, "G072")},
        {&mirdex, "B's goods payment of goods 9", paradoxCell("Decl_G47.db", "G32", 2, paradoxShort(9)),
         declRefused({1}, "Decl_G47.db", 3, "G32")},
        {&mirdex, "B's number blank beside its key", paradoxCell("Decl.db", "G07", 1, ""),
         declRefused({1}, "Decl.db", 2, "G07")},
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
        {&oldMirdex, "B's goods payment without its goods number",
         paradoxCell("decl_g47.DB", "G32", 2, QByteArray(4, '\0')),
         declRefused({1}, "decl_g47.DB", 3, "G32")},
        {&oldMirdex, "goods without G32", renamed("DobList.Db", "G32", "G3X"),
         setDamaged("DobList.Db", "нет поля G32")},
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

        // a text longer than the column it is stored in, a date past what the database keeps,
        // no box naming the client: each named with its table and record (and its field)
        {&oldMirdex, "B's inland transport 1,5", paradoxCell("Decl.Db", "G261", 1, "1,5"),
         declRefused({1}, "Decl.Db", 2, "G261")},
        {&oldMirdex, "B's border transport 1,5", paradoxCell("Decl.Db", "G251", 1, "1,5"),
         declRefused({1}, "Decl.Db", 2, "G251")},
        {&oldMirdexGoods, "B's inland transport 1,5", paradoxCell("Decl.Db", "G261", 1, "1,5"),
         declRefused({1}, "Decl.Db", 2, "G261")},
        {&oldMirdex, "A's consignee OKPO of 10 digits", paradoxCell("Decl.Db", "G081", 0, "1234567890"),
         declRefused({0}, "Decl.Db", 1, "G081")},
        {&tpoT, "B's contract number longer than a contract's",
         dbfCellText("ftpo_doc.dbf", "PDOC", 1,
                     S("Договор № Д-17/2004-") + QString(45, u'7') + S(" от 05.01.2004")),
         declRefused({1}, "ftpo_doc.dbf", 2, "PDOC")},
        {&mirdex, "A's attorney dated past 9999",
         paradoxCell("Decl_Reg.db", "CERTDATE", 0, paradoxLong(99999999)),
         declRefused({0}, "Decl_Reg.db", 1, "CERTDATE")},
        {&mirdex, "B's contract dated past 9999",
         paradoxCell("Decl_Reg.db", "G5411D", 1, paradoxLong(99999999)),
         declRefused({1}, "Decl_Reg.db", 2, "G5411D")},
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
        {&oldUlmex, "B's box B payment code the directory lacks", dbfCell("Dclplatv.Dbf", "GB1", 2, "99"),
         declRefused({1}, "Dclplatv.Dbf", 3, "GB1")},
        {&oldMirdex, "B's box B payment code the directory lacks", paradoxCell("Decl_GB.Db", "GB1", 2, "99"),
         declRefused({1}, "Decl_GB.Db", 3, "GB1")},
        {&oldMirdex, "B's goods payment code the directory lacks",
         paradoxCell("decl_g47.DB", "G471", 2, "99"), declRefused({1}, "decl_g47.DB", 3, "G471")},
        {&oldUlmex, "A's consignee without a name", dbfCell("Dclhead.dbf", "G082", 0, ""),
         declRefused({0}, "Dclhead.dbf", 1, noClient)},
        {&oldUlmex, "A's procedure blank", dbfCell("Dclhead.dbf", "G011", 0, ""),
         declRefused({0}, "Dclhead.dbf", 1, noClient)},
        {&oldMirdex, "A's consignee without a name", paradoxCell("Decl.Db", "G082", 0, ""),
         declRefused({0}, "Decl.Db", 1, noClient)},

        // a duty row's own link cut at its comma; a text field typed as a number, whose cells
        // hold no number
        {&tpoT, "B's first duty of position 1,", dbfCell("ftpo_tdo.dbf", "POS_DTPO", 2, "1,"),
         declRefused({1}, "ftpo_tdo.dbf", 3, "POS_DTPO")},
        {&ulmex, "header procedure G011 typed N", dbfDescriptor("DBRHEAD.DBF", "G011", typedN),
         eachRefused("DBRHEAD.DBF", "G011")},
        {&oldUlmex, "header procedure G011 typed N", dbfDescriptor("Dclhead.dbf", "G011", typedN),
         eachRefused("Dclhead.dbf", "G011")},
        {&tpoT, "order regime REGIM typed N", dbfDescriptor("ftpo.dbf", "REGIM", typedN),
         eachRefused("ftpo.dbf", "REGIM")},
    };
    for (const Case& c : cases)
        check(c);
}

} // namespace
