// The layouts, damages and check of the rows-accounted tests (RowsAccounted.h).

#include "RowsAccounted.h"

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
#include <sys/stat.h>

namespace rowsaccounted {

namespace {

const QDate kToday(2004, 3, 20);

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

} // namespace

// ---- damage done to a set's files ----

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

namespace {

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

} // namespace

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

namespace {

QString newerSummary(int loaded, int total) {
    return S("Загружено %1 из %2 деклараций").arg(loaded).arg(total);
}

QString numberOf(int serial) {
    return QStringLiteral("10130010/150304/%1").arg(serial, 7, 10, QLatin1Char('0'));
}

} // namespace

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

namespace {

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

} // namespace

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

Expected rowLeftOut(const char* line, int shortOf) {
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
    e.leftOut =
        "Строка не загружена: таблица DobList.Db, запись 3, поле ND: нет декларации с таким ключом (9)";
    return e;
}

void RowsAccounted::SetUp() {
    const QString nsi = dir.filePath(QStringLiteral("NSI"));
    QDir().mkpath(nsi);
    orv::load::nsi::writeNsiTables(nsi);
    orv::load::setNsiFolder(nsi);
}

QMap<QString, QStringList> RowsAccounted::reference(const Layout& layout) {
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

void RowsAccounted::check(const Case& c) {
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
            << number.toStdString() << ": " << why.toStdString() << "\nexpected " << e.table << ", record "
            << own << ", field " << e.field;
    }
    EXPECT_EQ(stored.size(), c.layout->numbers.size() - e.refused.size()) << protocol.toStdString();
}

Damage fifoInPlace(const char* table) {
    return [=](const QString& folder) {
        const QString path = fileIn(folder, table);
        QFile::remove(path);
        if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0) ADD_FAILURE() << "no pipe " << table;
    };
}

Damage folderInPlace(const char* table) {
    return [=](const QString& folder) {
        const QString path = fileIn(folder, table);
        QFile::remove(path);
        if (!QDir().mkdir(path)) ADD_FAILURE() << "no folder " << table;
    };
}

Damage upperCaseTwin(const char* table) {
    return [=](const QString& folder) {
        const QString path = fileIn(folder, table);
        const QString name = QFileInfo(path).fileName();
        const QString twin =
            QFileInfo(path).dir().filePath(name == name.toUpper() ? name.toLower() : name.toUpper());
        if (twin == path || !QFile::copy(path, twin)) ADD_FAILURE() << "no twin of " << table;
    };
}

} // namespace rowsaccounted
