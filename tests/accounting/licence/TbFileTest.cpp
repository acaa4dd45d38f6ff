/*
 * Checks the licence record's export to the customs ".tb" format by writing records to memory or
 * to files and parsing the bytes back with a reader of its own, then comparing node names, counts,
 * property types and values. It also covers the record's own save and load round trip, the refusal
 * to write through links, pipes or files owned by another account, and the lines built for
 * printing. TbReader walks the stream once from the front: file() checks the header, node() and
 * property() recurse by tag, and a short read throws, so a malformed export fails the test instead
 * of yielding garbage.
 */
#include "accounting/licence/TbFile.h"
#include "accounting/licence/LicencePrint.h"
#include "accounting/licence/LicenceRecord.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include <sys/stat.h>
#include <unistd.h>

using namespace orv::accounting::licence;

namespace {

// The ".tb" tree read back independently of the writer.
struct TbProperty {
    // Only the member matching the type is filled: bytes for types 0 and 4, integer for 1, real
    // for 2 and 3; the rest keep their defaults, so a real of -1 shows the double was never read.
    QString name;
    qint32 type = -1;
    QByteArray bytes; // text and memo
    qint32 integer = 0;
    double real = -1;
};
struct TbNode {
    QString name;
    // The count written before the children; node() reads exactly this many tagged entries, so it
    // equals children.size() once parsing succeeds.
    qint32 declaredCount = 0;
    // Kept in file order, which childNames() reports and the tests compare against.
    std::vector<std::variant<TbNode, TbProperty>> children;

    // Returns the first child node with that name and throws when there is none, so a missing
    // branch stops the test with its name instead of leaving a dangling reference.
    const TbNode& node(const QString& n) const {
        for (const auto& c : children)
            if (const auto* x = std::get_if<TbNode>(&c); x && x->name == n) return *x;
        throw std::runtime_error("no node " + n.toStdString());
    }
    const TbProperty& property(const QString& n) const {
        for (const auto& c : children)
            if (const auto* x = std::get_if<TbProperty>(&c); x && x->name == n) return *x;
        throw std::runtime_error("no property " + n.toStdString());
    }
    // Mixes node and property names in written order; std::visit works because both alternatives
    // have a name member.
    QStringList childNames() const {
        QStringList out;
        for (const auto& c : children)
            out << std::visit([](const auto& x) { return x.name; }, c);
        return out;
    }
};

class TbReader {
public:
    // The stream reads from the member copy m_data, declared before m_in and so built first;
    // values are read little-endian with 8-byte doubles.
    explicit TbReader(const QByteArray& data) : m_data(data), m_in(m_data) {
        m_in.setByteOrder(QDataStream::LittleEndian);
        m_in.setFloatingPointPrecision(QDataStream::DoublePrecision);
    }
    // Parses a whole file: two leading int32 values (1, then the node tag 272), the root node, and
    // then expects no bytes left, so trailing data from an older, longer file fails the EXPECT.
    TbNode file() {
        EXPECT_EQ(int32(), 1);
        EXPECT_EQ(int32(), 272);
        TbNode root = node();
        EXPECT_TRUE(m_in.atEnd());
        return root;
    }

private:
    qint32 int32() {
        qint32 v = 0;
        m_in >> v;
        // A read past the end sets the status; throwing here turns a truncated export into an
        // exception that EXPECT_NO_THROW or the test runner reports.
        if (m_in.status() != QDataStream::Ok) throw std::runtime_error("truncated");
        return v;
    }
    // Names are stored as a byte length followed by 16-bit code units, so a length of 12 gives six
    // characters; each unit is expected below 256, so names hold single-byte characters only.
    QString name() {
        const qint32 bytes = int32();
        EXPECT_EQ(bytes % 2, 0);
        QString s;
        for (int i = 0; i < bytes / 2; ++i) {
            quint16 c = 0;
            m_in >> c;
            EXPECT_LT(c, 256);
            s.append(QChar(c));
        }
        return s;
    }
    // Called after the 272 tag has been consumed by file() or by the parent; each child starts
    // with its own tag, 272 for a nested node or 16 for a property, and any other tag throws.
    TbNode node() { // after its tag
        TbNode n;
        n.name = name();
        n.declaredCount = int32();
        for (int i = 0; i < n.declaredCount; ++i) {
            const qint32 tag = int32();
            if (tag == 272)
                n.children.emplace_back(node());
            else if (tag == 16)
                n.children.emplace_back(property());
            else
                throw std::runtime_error("bad tag");
        }
        return n;
    }
    // Types 0 and 4 carry a length-prefixed byte string, type 1 an int32 and types 2 and 3 a
    // double; an unknown type throws because the reader could not know how many bytes follow.
    TbProperty property() {
        TbProperty p;
        p.name = name();
        p.type = int32();
        switch (p.type) {
        case 0:
        case 4: {
            const qint32 len = int32();
            p.bytes.resize(len);
            m_in.readRawData(p.bytes.data(), len);
            break;
        }
        case 1:
            p.integer = int32();
            break;
        case 2:
        case 3:
            m_in >> p.real;
            break;
        default:
            throw std::runtime_error("bad type");
        }
        return p;
    }
    QByteArray m_data;
    QDataStream m_in;
};

// Exports into an in-memory buffer and parses the bytes back, so these tests need no file system.
TbNode writeAndRead(const LicenceRecord& record) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteTbFile(record, buffer);
    return TbReader(buffer.data()).file();
}

// Maps U+0410..U+044F to 0xC0 plus the offset, e.g. U+0411 gives 0xC1; any other character is
// appended as its code cut to one byte, which keeps ASCII as it is.
QByteArray cp1251(const char* utf8) {
    // The test's own table for the letters it uses: А-я are 0xC0-0xFF in Windows-1251.
    QByteArray out;
    for (const QChar c : QString::fromUtf8(utf8)) {
        if (c.unicode() >= 0x410 && c.unicode() <= 0x44F)
            out.append(char(0xC0 + (c.unicode() - 0x410)));
        else
            out.append(char(c.unicode()));
    }
    return out;
}

} // namespace

// A default record still writes every section: properties with empty bytes or a 0.0 date, nested
// sections with their full field lists, and each repeating list as an outer node holding one inner
// node of the same name with no rows.
TEST(TbFile, NewRecordWritesEmptyValuesAndEmptyLists) {
    const TbNode root = writeAndRead(LicenceRecord());
    EXPECT_EQ(root.name, QString());
    EXPECT_EQ(root.declaredCount, 20);
    EXPECT_EQ(root.childNames(),
              (QStringList{"INN",    "OKPO",        "NAIMTB",  "URADR",    "FADR",   "STATUS", "DATEZ",
                           "DOP",    "LINK",        "Fhd",     "Obespech", "Strah",  "Specs",  "License",
                           "Otkazs", "Connections", "Filials", "Predlics", "Schets", "Card"}));
    // Plain text is expected as type 0, the date DATEZ as type 3 and the memo DOP as type 4; the
    // date is checked as 0.0 and the others as empty bytes.
    const std::pair<const char*, int> types[] = {
        {"INN", 0}, {"STATUS", 0}, {"DATEZ", 3}, {"DOP", 4}, {"LINK", 0}};
    for (const auto& [name, type] : types) {
        SCOPED_TRACE(name);
        const TbProperty& p = root.property(QString::fromLatin1(name));
        EXPECT_EQ(p.type, type);
        if (type == 3) {
            EXPECT_EQ(p.real, 0.0);
        } else {
            EXPECT_TRUE(p.bytes.isEmpty());
        }
    }
    EXPECT_EQ(root.node("Fhd").childNames(),
              (QStringList{"IFR", "USTKAP", "FONDS", "ACTIVES", "PLAT", "DATEPLAT", "DATEFHD", "REZFHD"}));
    EXPECT_EQ(root.node("Fhd").property("IFR").type, 2);
    EXPECT_EQ(root.node("Fhd").property("IFR").real, 0.0);
    EXPECT_EQ(root.node("Fhd").property("REZFHD").type, 4);
    EXPECT_EQ(root.node("Obespech").declaredCount, 15);
    EXPECT_EQ(root.node("Strah").childNames(),
              (QStringList{"STRAH", "INNSTRAH", "NSTRAH", "DESTRAH", "USTRAH", "SSTRAH"}));
    const TbNode& licence = root.node("License");
    EXPECT_EQ(licence.declaredCount, 16);
    // The licence node ends with its three nested lists after its 13 plain fields: mid(13) takes
    // entries 13 to 15 of the 16.
    EXPECT_EQ(licence.childNames().mid(13), (QStringList{"Lictranses", "Lictnveds", "Liccopys"}));
    EXPECT_EQ(licence.property("PRICH").type, 0);

    // Every list has the same double wrapping: an outer node counting one child, and an inner node
    // of the same name whose count is the number of rows.
    for (const QString list : {"Specs", "Otkazs", "Connections", "Filials", "Predlics", "Schets"}) {
        SCOPED_TRACE(list.toStdString());
        const TbNode& outer = root.node(list);
        ASSERT_EQ(outer.declaredCount, 1);
        EXPECT_EQ(outer.node(list).declaredCount, 0);
    }
    EXPECT_EQ(licence.node("Liccopys").node("Liccopys").declaredCount, 0);

    // The card section repeats fields from other sections with types of its own, e.g. SPEC1 and
    // KOLLIC as integers and SUMMA as a real.
    const TbNode& card = root.node("Card");
    EXPECT_EQ(card.childNames(),
              (QStringList{"NAIMTB", "INN", "STATUS", "KTAM", "NLIC", "DATEELIC", "STATUSTB", "STATUSL",
                           "SUMMA", "KODVAL", "KODB", "DATEEOB", "SPEC1", "SPEC2", "IFR", "PLAT", "DATEFHD",
                           "KOLDOG", "KOLLIC"}));
    const std::pair<const char*, int> cardTypes[] = {
        {"DATEELIC", 3}, {"SUMMA", 2}, {"SPEC1", 1}, {"KOLLIC", 1}, {"KODB", 0}};
    for (const auto& [name, type] : cardTypes)
        EXPECT_EQ(card.property(QString::fromLatin1(name)).type, type) << name;
}

// Texts are written in Windows-1251, an amount typed with a comma such as "1500,50" becomes the
// double 1500.5, and each list row becomes a node named by its 1-based position.
TEST(TbFile, ValuesListsAndBranches) {
    LicenceRecord r;
    r.setValue("NAIMTB", QString::fromUtf8("Брокер"));
    r.setValue("DATEZ", QDate(2024, 1, 15));
    r.setValue("SUMMA", "1500,50");
    r.setValue("DOP", QString::fromUtf8("строка"));
    r.appendRow("FILIALS", {{"URADR", QString::fromUtf8("Адрес")}, {"FADR", "B"}});
    r.appendRow("FILIALS", {{"URADR", "C"}});
    r.appendRow("SPECS", {{"FIO", "Ivanov"}, {"DATEC", QDate(1899, 12, 31)}});
    const TbNode root = writeAndRead(r);

    EXPECT_EQ(root.property("NAIMTB").bytes, cp1251("Брокер"));
    EXPECT_EQ(root.property("DOP").bytes, cp1251("строка"));
    EXPECT_EQ(root.property("DATEZ").real, 45306.0); // days since 30.12.1899
    EXPECT_EQ(root.node("Obespech").property("SUMMA").real, 1500.5);

    const TbNode& filials = root.node("Filials").node("Filials");
    ASSERT_EQ(filials.declaredCount, 2);
    EXPECT_EQ(filials.childNames(), (QStringList{"1", "2"}));
    for (const QString n : {"1", "2"}) {
        const TbNode& branch = filials.node(n);
        // Every branch row carries its two fields plus its own empty Connections list; FADR, not
        // given for the second branch, is still written, as empty bytes.
        EXPECT_EQ(branch.declaredCount, 3);
        EXPECT_EQ(branch.childNames(), (QStringList{"URADR", "FADR", "Connections"}));
        const TbNode& connections = branch.node("Connections");
        EXPECT_EQ(connections.declaredCount, 1);
        EXPECT_EQ(connections.node("Connections").declaredCount, 0);
    }
    EXPECT_EQ(filials.node("1").property("URADR").bytes, cp1251("Адрес"));
    EXPECT_TRUE(filials.node("2").property("FADR").bytes.isEmpty());

    // A specialist row gets no nested list, unlike a branch; 31.12.1899 lies one day after the
    // date origin, so DATEC is 1.0, while the unset DATEDOG is 0.0.
    const TbNode& specialist = root.node("Specs").node("Specs").node("1");
    EXPECT_EQ(specialist.declaredCount, 11); // a specialist's fields, no extra child
    EXPECT_EQ(specialist.property("DATEC").real, 1.0);
    EXPECT_EQ(specialist.property("DATEDOG").real, 0.0);
}

// FILIALS is a list, so writing it as a single field through TbWriter::field must throw
// TbFieldTypeError carrying the user-facing message.
TEST(TbFile, UnknownFieldKindStopsTheExport) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TbWriter w(buffer);
    try {
        w.field(LicenceField("FILIALS"), QVariant());
        FAIL() << "a list is no property";
    } catch (const TbFieldTypeError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Неверный тип поля"));
    }
}

// The target is first filled with 100000 bytes; the export must replace it, or the reader would
// find bytes left after the root node. A path whose folders do not exist must end in
// std::runtime_error.
TEST(TbFile, FileIsReplacedAndUnwritableFolderIsAnError) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.tb");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100000, 'x'));
    }
    WriteTbFile(LicenceRecord(), path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_NO_THROW(TbReader(f.readAll()).file());
    EXPECT_THROW(WriteTbFile(LicenceRecord(), dir.filePath("no/such/folder/out.tb")), std::runtime_error);
}

// The .cds save keeps the record as text: PRICH is cut to 20 characters by setValue, SSTRAH keeps
// its written form "100000.10", and the unknown column NOSUCH is dropped so the row holds one
// value, and the loaded record compares equal.
TEST(LicenceRecordFile, RoundTripKeepsRecordAndLists) {
    LicenceRecord r;
    r.setValue("INN", "7701234567");
    r.setValue("STATUS", QString::fromUtf8("Выдать"));
    r.setValue("DATEZ", QDate(2023, 5, 4));
    r.setValue("USTRAH", QString::fromUtf8("строка 1\nстрока 2"));
    r.setValue("SSTRAH", "100000.10");
    r.setValue("PRICH", QString(30, QLatin1Char('x'))); // text of 20
    r.appendRow("CONNECTIONS", {{"KODCOM", QString::fromUtf8("Телефон")}, {"NUMCOM", "+7 495 000-00-00"}});
    r.appendRow("OTKAZS", {{"NOTK", "12"}, {"DATEOTK", QDate(2022, 2, 28)}});
    r.appendRow("PREDLICS", {{"INNFIRM", "1"}, {"NOSUCH", "dropped"}});
    EXPECT_EQ(r.text("PRICH").size(), 20);
    EXPECT_EQ(r.text("SSTRAH"), QStringLiteral("100000.10"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8("сведения.cds"));
    SaveLicenceRecord(r, path);
    const LicenceRecord back = LoadLicenceRecord(path);
    EXPECT_EQ(back, r);
    EXPECT_EQ(back.list("PREDLICS").constFirst().size(), 1);

    // Invalid JSON and a missing file throw std::runtime_error; a non-numeric amount is refused
    // already by setValue with std::invalid_argument.
    QFile damaged(dir.filePath("bad.cds"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{not json");
    damaged.close();
    EXPECT_THROW(LoadLicenceRecord(damaged.fileName()), std::runtime_error);
    EXPECT_THROW(LoadLicenceRecord(dir.filePath("missing.cds")), std::runtime_error);
    EXPECT_THROW(r.setValue("SUMMA", "abc"), std::invalid_argument);
}

// The brokerage's record leaves the program only as a new file of the user's alone: a link
// (to his file or to none yet), a pipe or another account's file under the chosen name is
// refused, naming it, and left as it is; the file written is the user's alone.
TEST(LicenceFiles, WrittenOnlyAsANewFileOfTheUsersOwn) {
    // Both ways of writing a record out are run through the same planted cases.
    struct Writer {
        const char* name;
        std::function<void(const QString& path)> write;
    };
    LicenceRecord record;
    record.setValue("INN", "7701234567");
    const Writer writers[] = {
        {"export for the customs", [&](const QString& path) { WriteTbFile(record, path); }},
        {"save", [&](const QString& path) { SaveLicenceRecord(record, path); }},
    };
    struct Case {
        const char* what;
        std::function<void(const QString& at, const QString& victim)> plant;
        const char* reason;
        bool needsRoot;
    };
    // Each case plants something at the target name before writing and gives the words the error
    // must contain; the dangling link points at victim plus ".new", which must still not exist
    // afterwards.
    const Case cases[] = {
        {"a link to the user's file",
         [](const QString& at, const QString& victim) { ASSERT_TRUE(QFile::link(victim, at)); },
         "является ссылкой", false},
        {"a link to no file yet",
         [](const QString& at, const QString& victim) {
             ASSERT_TRUE(QFile::link(victim + QStringLiteral(".new"), at));
         },
         "является ссылкой", false},
        {"a pipe",
         [](const QString& at, const QString&) {
             // A named pipe in place of the file, which must be refused because it is not a
             // regular file.
             ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0666), 0);
         },
         "не является обычным файлом", false},
        {"another account's file",
         [](const QString& at, const QString&) {
             QFile f(at);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("theirs");
             f.close();
             ASSERT_EQ(::chmod(QFile::encodeName(at).constData(), 0666), 0);
             // Changing the owner needs root, hence needsRoot; mode 0666 would otherwise let the
             // test's own account write into it.
             ASSERT_EQ(::chown(QFile::encodeName(at).constData(), 65534, 65534), 0);
         },
         "принадлежит другому пользователю", true},
    };
    const auto bytesOf = [](const QString& path) {
        QFile f(path);
        return QFileInfo(path).isFile() && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    for (const Writer& w : writers) {
        for (const Case& c : cases) {
            if (c.needsRoot && ::geteuid() != 0) continue; // only root gives a file to another account
            SCOPED_TRACE(std::string(w.name) + ", " + c.what);
            QTemporaryDir home, shared;
            const QString victim = home.filePath(".bashrc");
            {
                QFile f(victim);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("export PATH");
            }
            const QString at = shared.filePath(QString::fromUtf8("сведения"));
            c.plant(at, victim);
            // The planted entry's bytes before the write, compared afterwards to show it was left
            // as it was.
            const QByteArray before = bytesOf(at);
            // The write must throw, and the message has to name both the path and that case's
            // reason.
            try {
                w.write(at);
                ADD_FAILURE() << "written";
            } catch (const std::runtime_error& e) {
                const QString text = QString::fromUtf8(e.what());
                EXPECT_TRUE(text.contains(at) && text.contains(QString::fromUtf8(c.reason))) << e.what();
            }
            EXPECT_EQ(bytesOf(victim), "export PATH");
            EXPECT_FALSE(QFileInfo::exists(victim + QStringLiteral(".new")));
            EXPECT_EQ(bytesOf(at), before);
            // Exactly one entry, the planted one, must remain in the shared folder, so no
            // temporary file may be left behind.
            EXPECT_EQ(
                QDir(shared.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(),
                1)
                << "nothing left beside it";
        }
        // A file of the user's own that others may read and write is replaced by one that keeps
        // to his umask, not its mode.
        SCOPED_TRACE(w.name);
        QTemporaryDir shared;
        const QString at = shared.filePath(QString::fromUtf8("сведения"));
        {
            QFile f(at);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        ASSERT_EQ(::chmod(QFile::encodeName(at).constData(), 0666), 0);
        // With umask 077 a newly created file gets 0600, and the old file's 0666 must not carry
        // over; the previous umask is restored right after the write so later code is unaffected.
        const mode_t mask = ::umask(077);
        w.write(at);
        ::umask(mask);
        EXPECT_EQ(QFileInfo(at).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadUser | QFileDevice::WriteUser);
    }
}

// For each kind of security, the lines after the "Вид обеспечения:" caption up to the next heading
// must be that kind's captions; the unknown kind "XX" shows none.
TEST(LicencePrint, SecurityBlockFollowsKind) {
    struct Case {
        const char* kind;
        QStringList captions;
    };
    const Case cases[] = {
        {"ДТ", {"ИНН плательщика:", "Дата платежа:"}},
        {"ГБ",
         {"Наименование банка:", "ОКПО банка:", "Номер гарантии:", "Дата гарантии:",
          "Дата окончания действия гарантии:"}},
        {"ЗТ", {"Предмет залога:", "Номер договора:", "Дата договора:", "Дата окончания действия договора:"}},
        {"XX", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        LicenceRecord r;
        r.setValue("KODB", QString::fromUtf8(c.kind));
        r.setValue("DATEPL", QDate(2024, 3, 9));
        const QList<LicencePrintLine> lines = LicencePrintLines(r);
        qsizetype at = -1;
        // The loop keeps the last line with that caption.
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].caption == QStringLiteral("Вид обеспечения:")) at = i;
        ASSERT_GE(at, 0);
        EXPECT_EQ(lines[at].value, QString::fromUtf8(c.kind));
        QStringList block;
        for (qsizetype i = at + 1; i < lines.size() && lines[i].heading.isEmpty(); ++i)
            block << lines[i].caption;
        EXPECT_EQ(block, c.captions);
        // For ДТ the second line after the kind is the payment date, printed as dd/MM/yyyy: 9
        // March 2024 gives "09/03/2024".
        if (QString::fromUtf8(c.kind) == QStringLiteral("ДТ")) {
            EXPECT_EQ(lines[at + 2].value, QStringLiteral("09/03/2024"));
        }
    }
}

// Numbers restart at 1 within each list: one branch, two accounts and one specialist give 1, 1, 2,
// 1; amounts print with two decimals, followed by their date where one is set.
TEST(LicencePrint, SectionsAreNumberedFromOne) {
    LicenceRecord r;
    r.setValue("NAIMTB", "Broker");
    r.setValue("PLAT", "12.5");
    r.setValue("DATEPLAT", QDate(2024, 12, 31));
    r.appendRow("SCHETS", {{"SCHET", "111"}});
    r.appendRow("SCHETS", {{"SCHET", "222"}});
    r.appendRow("FILIALS", {{"URADR", "A"}});
    r.appendRow(
        "SPECS",
        {{"FIO", "Petrov"}, {"DOGTR", QString::fromUtf8("Временно")}, {"DATEDOG", QDate(2025, 1, 2)}});
    const QList<LicencePrintLine> lines = LicencePrintLines(r);
    // The first line carries the broker's name and no number.
    EXPECT_EQ(lines.constFirst(),
              (LicencePrintLine{QString::fromUtf8("Таможенный брокер"), {}, {}, "Broker"}));

    QStringList numbered;
    for (const LicencePrintLine& l : lines)
        if (!l.number.isEmpty())
            numbered << l.number + QLatin1Char(' ') + l.caption + QLatin1Char(' ') + l.value;
    EXPECT_EQ(numbered,
              (QStringList{QString::fromUtf8("1 Юридический адрес: A"), QString::fromUtf8("1 Вид счета: "),
                           QString::fromUtf8("2 Вид счета: "), QString::fromUtf8("1 ФИО: Petrov")}));
    auto valueOf = [&](const QString& caption) {
        for (const LicencePrintLine& l : lines)
            if (l.caption == caption) return l.value;
        return QStringLiteral("<none>");
    };
    EXPECT_EQ(valueOf(QString::fromUtf8("Трудовой договор:")), QString::fromUtf8("Временно до 02/01/2025"));
    EXPECT_EQ(valueOf(QString::fromUtf8("Среднемесячная сумма платежей:")),
              QString::fromUtf8("12.50 по состоянию на 31/12/2024"));
    // An unset capital prints as "0.00", not as an empty value.
    EXPECT_EQ(valueOf(QString::fromUtf8("Уставной капитал:")), QStringLiteral("0.00"));
}
