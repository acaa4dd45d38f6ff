/*
 * Writes a licence record as a little-endian binary tree for the customs export. TbWriter emits a
 * file tag, then nodes (tag, name, child count) and properties (tag, name, type code, value). A
 * node's count tells how many of the nodes or properties that follow belong to it, so each caller
 * writes exactly that many children. WriteTbFile walks the record in a fixed order through
 * properties, group and listNode, and ends with a Card node of empty properties.
 */
#include "accounting/licence/TbFile.h"

#include "platform/core/OwnFile.h"
#include "platform/dbf/CodePage.h"

#include <QFile>

namespace orv::accounting::licence {

// Little-endian byte order and 8-byte doubles are set once here and apply to every write.
TbWriter::TbWriter(QIODevice& device) : m_out(&device) {
    m_out.setByteOrder(QDataStream::LittleEndian);
    m_out.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

// QDataStream keeps its first error status until reset, so one check after a sequence of writes
// catches a failure in any of them.
void TbWriter::check() {
    if (m_out.status() != QDataStream::Ok) throw std::runtime_error("Ошибка записи файла");
}

void TbWriter::beginFile() {
    m_out << qint32(FileTag);
    check();
}

void TbWriter::name(const QString& name) {
    // Names are ASCII: each character's 8-bit code in a 16-bit unit.
    const QByteArray codes = name.toLatin1();
    // The prefix counts bytes, two per character: "Fhd" is written as 6 followed by three 16-bit
    // units, and the unnamed root writes just 0.
    m_out << qint32(codes.size() * 2);
    for (const char c : codes)
        m_out << quint16(static_cast<unsigned char>(c));
}

void TbWriter::text(const QString& text) {
    // Values are written as Windows-1251 bytes after their byte count.
    const QByteArray bytes = encodeText(CodePage::Cp1251, text);
    m_out << qint32(bytes.size());
    m_out.writeRawData(bytes.constData(), int(bytes.size()));
}

void TbWriter::node(const QString& nodeName, qint32 childCount) {
    m_out << qint32(NodeTag);
    name(nodeName);
    m_out << childCount;
    check();
}

// Gives days from the fixed base date as a double, so the day after the base gives 1.0; an invalid
// or missing date gives 0.0.
double TbWriter::dateValue(const QDate& date) {
    if (!date.isValid()) return 0.0;
    return double(QDate(1899, 12, 30).daysTo(date));
}

// The type code is chosen before anything is written, so a list field throws TbFieldTypeError with
// the stream untouched.
void TbWriter::field(const FieldDef& field, const QVariant& value) {
    PropertyType type = TextType;
    switch (field.kind) {
    case FieldKind::Text:
        type = TextType;
        break;
    case FieldKind::Memo:
        type = MemoType;
        break;
    case FieldKind::Integer:
        type = IntegerType;
        break;
    case FieldKind::Float:
        type = FloatType;
        break;
    case FieldKind::Date:
    case FieldKind::DateOnly:
        type = DateType;
        break;
    default:
        throw TbFieldTypeError();
    }
    m_out << qint32(PropertyTag);
    name(field.name);
    m_out << qint32(type);
    switch (type) {
    case TextType:
    case MemoType:
        text(value.toString());
        break;
    case IntegerType:
        m_out << qint32(value.toInt());
        break;
    case FloatType:
        // A float kept as decimal text is converted to a double here. A missing value writes 0.0,
        // as a missing integer writes 0 and a missing text writes a zero length.
        m_out << (value.isNull() ? 0.0 : value.toString().toDouble());
        break;
    case DateType:
        m_out << dateValue(value.toDate());
        break;
    }
    check();
}

// Writes a property with no value: a zero length for texts, 0 for integers, and 0.0 for floats and
// dates.
void TbWriter::emptyProperty(const QString& propertyName, PropertyType type) {
    m_out << qint32(PropertyTag);
    name(propertyName);
    m_out << qint32(type);
    switch (type) {
    case TextType:
    case MemoType:
        m_out << qint32(0);
        break;
    case IntegerType:
        m_out << qint32(0);
        break;
    case FloatType:
    case DateType:
        m_out << 0.0;
        break;
    }
    check();
}

namespace {

void properties(TbWriter& w, const LicenceRecord& record, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        const QString name = QString::fromLatin1(n);
        w.field(LicenceField(name), record.value(name));
    }
}

// The node's count is taken from the names given, so it always matches the properties that follow.
void group(TbWriter& w, const LicenceRecord& record, const char* nodeName,
           std::initializer_list<const char*> names) {
    w.node(QString::fromLatin1(nodeName), qint32(names.size()));
    properties(w, record, names);
}

// A list: node L [1] holding node L [records], one node per record named "1", "2", ... holding
// the record's fields; a branch also carries an empty "Connections" pair.
void listNode(TbWriter& w, const LicenceRecord& record, const char* nodeName, const char* fieldName,
              bool withConnections = false) {
    const QString name = QString::fromLatin1(nodeName);
    const FieldDef& def = LicenceField(QString::fromLatin1(fieldName));
    const QList<LicenceRow>& rows = record.list(def.name);
    w.node(name, 1);
    w.node(name, qint32(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        // A row node counts its fields plus one for Connections: a branch row with two fields
        // announces 3 children.
        w.node(QString::number(i + 1), qint32(def.fields.size() + (withConnections ? 1 : 0)));
        for (const FieldDef& f : def.fields)
            w.field(f, rows.at(i).value(f.name));
        if (withConnections) {
            w.node(QStringLiteral("Connections"), 1);
            w.node(QStringLiteral("Connections"), 0);
        }
    }
}

} // namespace

void WriteTbFile(const LicenceRecord& record, QIODevice& device) {
    TbWriter w(device);
    w.beginFile();
    // The root holds 20 children: the 9 top-level properties, then Fhd, Obespech, Strah, Specs,
    // License, Otkazs, Connections, Filials, Predlics, Schets and Card.
    w.node(QString(), 20);
    properties(w, record, {"INN", "OKPO", "NAIMTB", "URADR", "FADR", "STATUS", "DATEZ", "DOP", "LINK"});
    group(w, record, "Fhd", {"IFR", "USTKAP", "FONDS", "ACTIVES", "PLAT", "DATEPLAT", "DATEFHD", "REZFHD"});
    group(w, record, "Obespech",
          {"KODB", "KODVAL", "SUMMA", "INNPL", "DATEPL", "DATEGTK", "BANKGB", "OKPOGB", "NOMGB", "DATEGB",
           "DATEEGB", "ZALOG", "NZALOG", "DZALOG", "DEZALOG"});
    group(w, record, "Strah", {"STRAH", "INNSTRAH", "NSTRAH", "DESTRAH", "USTRAH", "SSTRAH"});
    listNode(w, record, "Specs", "SPECS");
    // License holds 16 children: its 13 properties and the three list nodes written next.
    w.node(QStringLiteral("License"), 16);
    properties(w, record,
               {"KTAM", "NLIC", "NPRIK", "DATELIC", "DATEELIC", "BLANK", "STATUSL", "PRICH", "DATERESH",
                "DATEB", "DATEE", "STATUSTB", "KODTAM"});
    listNode(w, record, "Lictranses", "LICTRANSES");
    listNode(w, record, "Lictnveds", "LICTNVEDS");
    listNode(w, record, "Liccopys", "LICCOPYS");
    listNode(w, record, "Otkazs", "OTKAZS");
    listNode(w, record, "Connections", "CONNECTIONS");
    listNode(w, record, "Filials", "FILIALS", true);
    listNode(w, record, "Predlics", "PREDLICS");
    listNode(w, record, "Schets", "SCHETS");

    using T = TbWriter::PropertyType;
    // These properties are written empty whatever the record holds; only their names and type
    // codes go out.
    const std::pair<const char*, T> card[] = {
        {"NAIMTB", T::TextType},    {"INN", T::TextType},      {"STATUS", T::TextType},
        {"KTAM", T::TextType},      {"NLIC", T::TextType},     {"DATEELIC", T::DateType},
        {"STATUSTB", T::TextType},  {"STATUSL", T::TextType},  {"SUMMA", T::FloatType},
        {"KODVAL", T::TextType},    {"KODB", T::TextType},     {"DATEEOB", T::DateType},
        {"SPEC1", T::IntegerType},  {"SPEC2", T::IntegerType}, {"IFR", T::FloatType},
        {"PLAT", T::FloatType},     {"DATEFHD", T::DateType},  {"KOLDOG", T::IntegerType},
        {"KOLLIC", T::IntegerType},
    };
    w.node(QStringLiteral("Card"), qint32(std::size(card)));
    for (const auto& [name, type] : card)
        w.emptyProperty(QString::fromLatin1(name), type);
}

void WriteTbFile(const LicenceRecord& record, const QString& path) {
    // A new file of the user's own: a link or another account's file under the name is refused.
    QFile file;
    QString error;
    if (!orv::createOwnFile(file, path, &error)) throw std::runtime_error(error.toStdString());
    // The file is closed by QFile on every way out; what was written stays.
    WriteTbFile(record, file);
}

} // namespace orv::accounting::licence
