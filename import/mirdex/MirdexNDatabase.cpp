#include "import/mirdex/MirdexNDatabase.h"

#include "import/framework/DamagedSet.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/TDM_F.h"
#include "platform/dbf/OneState.h"
#include "platform/paradox/ParadoxTable.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace orv::mirdex {

namespace {
const OutsideFieldName ND{"ND"};
const OutsideFieldName G07{"G07"};
const OutsideFieldName G32{"G32"};
const OutsideFieldName IRET{"IRET"};

// Whether a box B row's direction (IRET) can be read: empty or 1 is a payment, any other whole
// number (a return) is passed over; one that is no whole number says neither.
bool readableDirection(const QString& iret) {
    const QString t = iret.trimmed();
    bool ok = false;
    t.toInt(&ok);
    return t.isEmpty() || ok;
}

// The order the tables are read in: a detail table's rows are checked against the declarations'
// keys, a box 47 row against the goods, so Decl.db comes first and Doblist.db before Decl_G47.db.
constexpr MirdexTable readOrder[] = {MirdexTable::Decl,     MirdexTable::Doblist,  MirdexTable::Decl_G47,
                                     MirdexTable::Decl_GB,  MirdexTable::Decl_G44, MirdexTable::Decl_DKD,
                                     MirdexTable::Decl_Reg, MirdexTable::Factura,  MirdexTable::Kts,
                                     MirdexTable::Kts_Dob,  MirdexTable::Kts_47};

bool isKts(MirdexTable t) {
    return t == MirdexTable::Kts || t == MirdexTable::Kts_Dob || t == MirdexTable::Kts_47;
}

// What a declaration's row whose key (ND) is another number than its own (G07) is told by.
QString otherKeyText(const QString& key, const QString& number) {
    return QStringLiteral("ключ %1 не совпадает с номером декларации %2 (G07)")
        .arg(orv::load::ShownKey(orv::load::KeyText(key)), orv::load::ShownKey(orv::load::KeyText(number)));
}

QString closedMessage(MirdexTable t) {
    return QStringLiteral("Таблица ") + MirdexNDatabase::fileName(t) + QStringLiteral(" не открыта");
}
} // namespace

const OutsideTable& DeclarationRows::table(MirdexTable t) const {
    const auto& table = tables[size_t(t)];
    if (!table) throw orv::load::LoadError(closedMessage(t));
    return *table;
}

QString MirdexNDatabase::fileName(MirdexTable t) {
    static const char* const names[] = {"Decl.db",     "Doblist.db",  "Decl_GB.db",  "Decl_G47.db",
                                        "Decl_G44.db", "Decl_DKD.db", "Decl_Reg.db", "Factura.db",
                                        "KTS.db",      "Kts_Dob.db",  "Kts_47.db"};
    return QString::fromLatin1(names[size_t(t)]);
}

MirdexNDatabase::MirdexNDatabase(TDM_F* module) : m_module(module ? module : DM_F.data()) {
    if (!m_module) {
        m_own = std::make_unique<TDM_F>();
        m_module = m_own.get();
    }
}

MirdexNDatabase::~MirdexNDatabase() {
    QStringList ignored;
    disconnect(ignored);
}

orv::load::OutsideTableSlot& MirdexNDatabase::slot(MirdexTable t) const {
    TDM_F& m = *m_module;
    switch (t) {
    case MirdexTable::Decl:
        return m.tDecl;
    case MirdexTable::Doblist:
        return m.tDoblist;
    case MirdexTable::Decl_GB:
        return m.tDecl_GB;
    case MirdexTable::Decl_G47:
        return m.tDecl_G47;
    case MirdexTable::Decl_G44:
        return m.tDecl_G44;
    case MirdexTable::Decl_DKD:
        return m.tDecl_DKD;
    case MirdexTable::Decl_Reg:
        return m.tDecl_Reg;
    case MirdexTable::Factura:
        return m.tFactura;
    case MirdexTable::Kts:
        return m.tKts;
    case MirdexTable::Kts_Dob:
        return m.tKts_Dob;
    case MirdexTable::Kts_47:
        return m.tKts_47;
    }
    return m.tDecl;
}

bool MirdexNDatabase::isOpen(MirdexTable t) const {
    return m_tables[size_t(t)].parts != nullptr;
}

void MirdexNDatabase::connect(const QString& folder, bool withKts) {
    QStringList ignored;
    if (m_module->DbD.connected()) disconnect(ignored);
    try {
        m_module->DbD.setPath(folder);
        m_module->DbD.connect();
        copySet(withKts);
        for (MirdexTable t : readOrder)
            if (withKts || !isKts(t)) read(t);
    } catch (const std::exception& e) {
        disconnect(ignored);
        const auto* outside = dynamic_cast<const OutsideTableError*>(&e);
        const QString message = outside ? outside->message() : QString::fromUtf8(e.what());
        throw orv::load::LoadError(QStringLiteral("Не удается подключится к базе Мирдекса (") + message +
                                   QStringLiteral(")"));
    }
}

void MirdexNDatabase::copySet(bool withKts) {
    m_copy = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orv-mirdex-XXXXXX"));
    if (!m_copy->isValid())
        throw OutsideTableError(QStringLiteral("Не удается создать временную папку: ") +
                                m_copy->errorString());
    QList<MirdexTable> tables;
    for (MirdexTable t : readOrder)
        if (withKts || !isKts(t)) tables << t;
    orv::ReadAsOneState(
        [&] {
            QStringList files;
            for (MirdexTable t : tables)
                files << slot(t).files();
            return files;
        },
        [&] {
            for (MirdexTable t : tables) {
                m_original[size_t(t)] = slot(t).existingFilePath();
                for (const QString& file : slot(t).files()) {
                    const QString copy = m_copy->filePath(QFileInfo(file).fileName());
                    orv::CopyOutsideFile(file, copy);
                    if (file == m_original[size_t(t)]) m_copied[size_t(t)] = copy;
                }
                m_module->DbD.tableRead(fileName(t));
            }
        });
}

bool MirdexNDatabase::disconnect(QStringList& messages) {
    for (int t = 0; t <= int(MirdexTable::Kts_47); ++t)
        clear(MirdexTable(t));
    m_copy.reset();
    m_copied = {};
    m_original = {};
    m_keys.clear();
    m_keyTexts.clear();
    try {
        m_module->DbD.disconnect();
        return true;
    } catch (const std::exception& e) {
        messages << QString::fromUtf8(e.what());
        return false;
    }
}

void MirdexNDatabase::clear(MirdexTable t) {
    m_tables[size_t(t)] = Table();
    // What reading the table builds beside its rows' keys.
    if (t == MirdexTable::Decl) {
        m_declByNumber.clear();
        m_declNumbers.clear();
        m_unreadDecl.clear();
        m_otherKeyDecl.clear();
        m_declarationKeys.clear();
    }
    if (t == MirdexTable::Doblist) m_goodsNumbers.clear();
}

void MirdexNDatabase::closeKts() {
    for (MirdexTable t : {MirdexTable::Kts, MirdexTable::Kts_Dob, MirdexTable::Kts_47})
        clear(t);
}

const MirdexNDatabase::Table& MirdexNDatabase::open(MirdexTable t) const {
    const Table& table = m_tables[size_t(t)];
    if (!table.parts) throw orv::load::LoadError(closedMessage(t));
    return table;
}

int MirdexNDatabase::rowCount(MirdexTable t) const {
    return open(t).parts->rowCount();
}

OutsideTable MirdexNDatabase::readRows(MirdexTable t, const std::vector<int>& rows) const {
    return open(t).parts->rows(rows);
}

int MirdexNDatabase::keyOf(const QString& text) {
    const auto it = m_keys.constFind(text);
    if (it != m_keys.constEnd()) return *it;
    const int key = int(m_keyTexts.size());
    m_keyTexts.push_back(text);
    m_keys.insert(text, key);
    return key;
}

int MirdexNDatabase::keyFound(const QString& text) const {
    return m_keys.value(text, -1);
}

QList<int> MirdexNDatabase::rowsOfKey(const std::vector<std::pair<int, int>>& index, int key) const {
    QList<int> rows;
    if (key < 0) return rows;
    auto it = std::lower_bound(index.begin(), index.end(), std::pair<int, int>(key, -1));
    for (; it != index.end() && it->first == key; ++it)
        rows.append(it->second);
    return rows;
}

void MirdexNDatabase::read(MirdexTable t) {
    clear(t);
    Table& table = m_tables[size_t(t)];
    ParadoxReadOptions options;
    options.expectedCodePage = CodePage::Cp1251; // the connection's language driver "Pdox ANSI Cyrillic"
    table.parts = std::make_unique<ParadoxTableParts>(m_copied[size_t(t)], options, m_original[size_t(t)]);
    ParadoxTableParts& parts = *table.parts;
    const OutsideTable& shape = parts.shape();
    const int nd = shape.fieldIndex(ND);
    const bool header = t == MirdexTable::Decl;
    const int g07 = header ? shape.fieldIndex(G07) : -1;
    const int g32 = t == MirdexTable::Doblist ? shape.fieldIndex(G32) : -1;
    // The rows' checks need the fields damageOf() requires; without one it fails when asked.
    QList<Finding> rowFindings, laterFindings;
    bool checking = nd >= 0 && (!header || g07 >= 0);
    if (t == MirdexTable::Decl_GB && shape.fieldIndex(IRET) < 0) checking = false;
    if ((t == MirdexTable::Doblist || t == MirdexTable::Decl_G47) && shape.fieldIndex(G32) < 0)
        checking = false;
    // Two rows of one declaration number, or a record written twice: the declaration is refused
    // rather than loaded from one of them or with its money twice. Of the registration rows,
    // read from a declaration's first, two whose keys differ only by blanks are one number
    // twice: the later one may be another declaration's.
    QHash<int, int> firstOfNumber;
    const bool oneRowEach = t == MirdexTable::Decl_Reg;
    QHash<int, QString> firstKeyText;
    std::optional<orv::load::RepeatedRecordsFinder> repeated;
    if (checking && !header) repeated.emplace([&parts](int row) { return parts.rows({row}); });
    const int numberField = header ? g07 : nd;
    std::vector<int> keys;
    parts.forEachPart([&](const OutsideTable& part, int first) {
        keys.assign(size_t(part.rowCount()), -1);
        for (int r = 0; r < part.rowCount(); ++r) {
            const int row = first + r;
            if (nd >= 0) {
                const int key = keyOf(orv::load::KeyText(part.text(r, nd)));
                keys[size_t(r)] = key;
                table.byNd.emplace_back(key, row);
                if (header) m_declarationKeys.insert(key);
                if (oneRowEach && checking && !m_keyTexts[size_t(key)].isEmpty()) {
                    const auto earlier = firstOfNumber.constFind(key);
                    if (earlier == firstOfNumber.constEnd()) {
                        firstOfNumber.insert(key, part.recordNumber(r));
                        firstKeyText.insert(key, part.text(r, nd));
                    } else if (firstKeyText.value(key) != part.text(r, nd)) {
                        Finding f;
                        f.kind = Finding::SameNumber;
                        f.earlier = *earlier;
                        f.record = part.recordNumber(r);
                        f.field = QStringLiteral("ND");
                        f.pattern = orv::load::PatternOfNumber(m_keyTexts[size_t(key)]);
                        laterFindings.append(f);
                    }
                }
            }
            if (header && g07 >= 0) {
                // A record whose number cannot be read may be a declaration asked for.
                const QString text = orv::load::KeyText(part.text(r, g07));
                const int key = keyOf(text);
                m_declByNumber.emplace_back(key, row);
                m_declNumbers.push_back(key);
                if (nd >= 0 && (text.isEmpty() || !orv::load::PatternOfNumber(text).wellFormed()))
                    m_unreadDecl.append({part.recordNumber(r), text, orv::load::KeyText(part.text(r, nd))});
                else if (nd >= 0 && orv::load::KeyText(part.text(r, nd)) != text)
                    m_otherKeyDecl.append({part.recordNumber(r), text, orv::load::KeyText(part.text(r, nd))});
                if (checking && !text.isEmpty()) {
                    const auto earlier = firstOfNumber.constFind(key);
                    if (earlier == firstOfNumber.constEnd()) {
                        firstOfNumber.insert(key, part.recordNumber(r));
                    } else {
                        Finding f;
                        f.kind = Finding::SameNumber;
                        f.earlier = *earlier;
                        f.record = part.recordNumber(r);
                        f.field = QStringLiteral("G07");
                        f.pattern.only = text;
                        laterFindings.append(f);
                    }
                }
            }
            if (g32 >= 0 && nd >= 0) {
                try {
                    if (const auto n = part.integer(r, g32)) m_goodsNumbers.insert({keys[size_t(r)], *n});
                } catch (const OutsideTableError&) {
                    // named as the goods row's own damage
                }
            }
            if (checking) check(t, part, r, rowFindings, keys);
        }
        if (repeated) {
            for (const auto& [row, earlier] : repeated->add(part, first)) {
                Finding f;
                f.kind = Finding::Repeated;
                f.record = parts.recordNumber(row);
                f.earlier = parts.recordNumber(earlier);
                f.pattern =
                    orv::load::PatternOfNumber(orv::load::KeyText(part.text(row - first, numberField)));
                laterFindings.append(f);
            }
        }
    });
    std::sort(table.byNd.begin(), table.byNd.end());
    table.byNd.shrink_to_fit();
    if (header) {
        std::sort(m_declByNumber.begin(), m_declByNumber.end());
        m_declByNumber.shrink_to_fit();
    }
    if (checking) table.findings = rowFindings + laterFindings;
}

void MirdexNDatabase::check(MirdexTable t, const OutsideTable& part, int r, QList<Finding>& out,
                            const std::vector<int>& keys) {
    // The number a row gives: a declaration's own (G07; one not yet registered has none and is
    // never loaded) with its key (ND), which its detail rows give; a detail row's key is sound
    // when it is the key of a declaration of the database.
    const bool header = t == MirdexTable::Decl;
    const QString field = header ? QStringLiteral("G07") : QStringLiteral("ND");
    const int number = part.requireField(header ? G07 : ND);
    const bool goods = t == MirdexTable::Doblist || t == MirdexTable::Decl_G47;
    const int iret = t == MirdexTable::Decl_GB ? part.requireField(IRET) : -1;
    const int g32 = goods ? part.requireField(G32) : -1;
    const int record = part.recordNumber(r);
    const auto found = [&](Finding::Kind kind, const QString& at, const orv::load::NumberPattern& pattern,
                           const QString& what = {}, bool needsGoods = false) {
        Finding f;
        f.kind = kind;
        f.record = record;
        f.field = at;
        f.what = what;
        f.pattern = pattern;
        f.needsGoods = needsGoods;
        out.append(f);
    };
    const QString raw = part.text(r, number);
    const QString text = orv::load::KeyText(raw);
    if (header && text.isEmpty()) return;
    orv::load::NumberPattern pattern = orv::load::PatternOfNumber(text);
    // A registration row's key with a blank in front was damaged: without the blank it reads as
    // a declaration's that may not be its own. That declaration is refused naming the row; one
    // left without a registration row loads as any such does.
    if (t == MirdexTable::Decl_Reg && orv::load::KeyHasBlankInFront(raw) &&
        !orv::load::KeyHoldsControl(raw)) {
        if (pattern.wellFormed() && !m_declarationKeys.count(keys[size_t(r)]))
            found(Finding::Orphan, field, pattern, raw);
        else
            found(Finding::Unread, field, pattern);
        return;
    }
    // A declaration's row concerns that declaration alone: its rows go by its key.
    if (header) pattern.only = text;
    const bool ofDeclaration = !header && m_declarationKeys.count(keys[size_t(r)]) > 0;
    if ((!pattern.wellFormed() && (header || !ofDeclaration)) || orv::load::KeyHoldsControl(raw)) {
        found(Finding::Unread, field, pattern);
        return;
    }
    // A box B row's direction that is no whole number cannot tell a payment from a return.
    if (iret >= 0 && !readableDirection(part.text(r, iret))) {
        found(Finding::Defect, QStringLiteral("IRET"), pattern,
              QStringLiteral("направление платежа не является целым числом"));
        return;
    }
    if (header) {
        // The key the detail rows point to is checked as the number is.
        const QString key = part.text(r, part.requireField(ND));
        if (!orv::load::PatternOfNumber(orv::load::KeyText(key)).wellFormed() ||
            orv::load::KeyHoldsControl(key))
            found(Finding::Unread, QStringLiteral("ND"), pattern);
        // The detail rows of the declaration go by its key, which holds its number: a key of
        // another number would load that declaration's rows under this one's.
        else if (orv::load::KeyText(key) != text)
            found(Finding::Defect, QStringLiteral("ND"), pattern, otherKeyText(key, raw));
        return;
    }
    // A detail row whose key is no declaration's belongs to none the loader could find.
    if (pattern.wellFormed() && !ofDeclaration) {
        found(Finding::Orphan, field, pattern, text);
        return;
    }
    // A row of a declaration that has no number to be loaded under concerns no other.
    if (!goods || !pattern.wellFormed()) return;
    // The goods number ties the row to its goods.
    std::optional<qint64> item;
    try {
        if (!part.isNull(r, g32)) item = part.integer(r, g32);
    } catch (const OutsideTableError&) {
        item.reset();
    }
    if (!item)
        found(Finding::Unread, QStringLiteral("G32"), pattern);
    else if (*item < 1)
        // Goods are numbered from 1: a number below that is no goods' (-32767 the least a short
        // Paradox number holds).
        found(Finding::Defect, QStringLiteral("G32"), pattern, QStringLiteral("номер товара меньше 1"));
    else if (t == MirdexTable::Decl_G47 && !m_goodsNumbers.count({keys[size_t(r)], *item}))
        found(Finding::Defect, QStringLiteral("G32"), pattern, QStringLiteral("нет товара с таким номером"),
              true);
}

QList<int> MirdexNDatabase::rowsOf(MirdexTable t, const QString& nd) const {
    const Table& table = open(t);
    if (table.parts->rowCount() > 0) table.parts->shape().requireField(ND);
    return rowsOfKey(table.byNd, keyFound(orv::load::KeyText(nd)));
}

int MirdexNDatabase::findDecl(const QString& number) const {
    const Table& table = open(MirdexTable::Decl);
    if (table.parts->rowCount() > 0) table.parts->shape().requireField(G07);
    const QList<int> rows = rowsOfKey(m_declByNumber, keyFound(orv::load::KeyText(number)));
    return rows.isEmpty() ? -1 : rows.first();
}

QStringList MirdexNDatabase::declarationNumbers() const {
    const Table& table = open(MirdexTable::Decl);
    QStringList numbers;
    if (table.parts->rowCount() == 0) return numbers;
    table.parts->shape().requireField(G07);
    numbers.reserve(qsizetype(m_declNumbers.size()));
    for (int key : m_declNumbers)
        numbers << m_keyTexts[size_t(key)];
    return numbers;
}

DeclarationRows MirdexNDatabase::rowsOfDeclaration(const QString& number) const {
    // The declaration's row and its key, then each table's rows of that key (and of the number
    // where those have always been taken by it), then those rows read.
    DeclarationRows rows;
    const int declRow = findDecl(number);
    rows.nd = orv::load::KeyText(number);
    if (declRow >= 0) {
        OutsideTable decl = readRows(MirdexTable::Decl, {declRow});
        rows.nd = orv::load::KeyText(decl.text(0, decl.requireField(ND)));
        rows.decl = 0;
        rows.tables[size_t(MirdexTable::Decl)] = std::move(decl);
    } else {
        rows.tables[size_t(MirdexTable::Decl)] = open(MirdexTable::Decl).parts->shape();
    }
    const QString& nd = rows.nd;
    rows.doblist = rowsOf(MirdexTable::Doblist, nd);
    rows.gb = rowsOf(MirdexTable::Decl_GB, nd);
    rows.g47 = rowsOf(MirdexTable::Decl_G47, nd);
    rows.g44 = rowsOf(MirdexTable::Decl_G44, nd);
    rows.dkd = rowsOf(MirdexTable::Decl_DKD, nd);
    rows.reg = rowsOf(MirdexTable::Decl_Reg, nd);
    rows.factura = rowsOf(MirdexTable::Factura, nd);
    rows.doblistByNumber = rowsOf(MirdexTable::Doblist, number);
    rows.gbByNumber = rowsOf(MirdexTable::Decl_GB, number);
    rows.g47ByNumber = rowsOf(MirdexTable::Decl_G47, number);
    if (isOpen(MirdexTable::Kts)) {
        rows.kts = rowsOf(MirdexTable::Kts, nd);
        rows.ktsByNumber = rowsOf(MirdexTable::Kts, number);
    }
    if (isOpen(MirdexTable::Kts_Dob)) rows.ktsDob = rowsOf(MirdexTable::Kts_Dob, nd);
    if (isOpen(MirdexTable::Kts_47)) rows.kts47 = rowsOf(MirdexTable::Kts_47, nd);

    // Each open table's rows of the lists, read once; the lists then number them in that table.
    const auto readOf = [this, &rows](MirdexTable t, std::initializer_list<QList<int>*> lists) {
        if (!isOpen(t)) return;
        std::vector<int> all;
        for (const QList<int>* list : lists)
            all.insert(all.end(), list->begin(), list->end());
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        for (QList<int>* list : lists)
            for (int& r : *list)
                r = int(std::lower_bound(all.begin(), all.end(), r) - all.begin());
        rows.tables[size_t(t)] = readRows(t, all);
    };
    readOf(MirdexTable::Doblist, {&rows.doblist, &rows.doblistByNumber});
    readOf(MirdexTable::Decl_GB, {&rows.gb, &rows.gbByNumber});
    readOf(MirdexTable::Decl_G47, {&rows.g47, &rows.g47ByNumber});
    readOf(MirdexTable::Decl_G44, {&rows.g44});
    readOf(MirdexTable::Decl_DKD, {&rows.dkd});
    readOf(MirdexTable::Decl_Reg, {&rows.reg});
    readOf(MirdexTable::Factura, {&rows.factura});
    readOf(MirdexTable::Kts, {&rows.kts, &rows.ktsByNumber});
    readOf(MirdexTable::Kts_Dob, {&rows.ktsDob});
    readOf(MirdexTable::Kts_47, {&rows.kts47});
    return rows;
}

QString MirdexNDatabase::whyNotFound(const QString& number) const {
    // A record of Decl.db whose number cannot be read (malformed, or blank beside a key that is
    // no other declaration's number) may be the declaration asked for.
    const Table& decl = open(MirdexTable::Decl);
    if (decl.parts->rowCount() > 0) {
        decl.parts->shape().requireField(G07);
        decl.parts->shape().requireField(ND);
        for (const UnreadDecl& d : m_unreadDecl) {
            const orv::load::NumberPattern pattern = orv::load::PatternOfNumber(d.number);
            const bool unread = d.number.isEmpty()
                                    ? d.key.isEmpty() || orv::load::PatternOfNumber(d.key).mayBe(number)
                                    : !pattern.wellFormed() && pattern.mayBe(number);
            if (!unread) continue;
            orv::load::DamagedSet damage;
            damage.add(fileName(MirdexTable::Decl), d.record, QStringLiteral("G07"), {});
            return damage.refusalOf(number);
        }
        // A record keyed by the number under another number may be the declaration asked for.
        for (const UnreadDecl& d : m_otherKeyDecl) {
            if (d.key != orv::load::KeyText(number)) continue;
            orv::load::DamagedSet damage;
            damage.addDefect(fileName(MirdexTable::Decl), d.record, QStringLiteral("ND"),
                             otherKeyText(d.key, d.number), {});
            return damage.refusalOf(number);
        }
    }
    return {};
}

orv::load::DamagedSet MirdexNDatabase::damageOf(const QList<MirdexTable>& tables) const {
    // The checks were made as the tables were read; here the fields they need are asked for in
    // the order the checks take them, and what they found is told table by table.
    orv::load::DamagedSet damage;
    if (isOpen(MirdexTable::Decl) && rowCount(MirdexTable::Decl) > 0)
        open(MirdexTable::Decl).parts->shape().requireField(ND);
    const bool goodsRead = tables.contains(MirdexTable::Doblist) && isOpen(MirdexTable::Doblist);
    if (goodsRead && rowCount(MirdexTable::Doblist) > 0) {
        const OutsideTable& goods = open(MirdexTable::Doblist).parts->shape();
        goods.requireField(ND);
        goods.requireField(G32);
    }
    for (MirdexTable t : tables) {
        if (!isOpen(t)) continue;
        const Table& table = open(t);
        if (table.parts->rowCount() == 0) continue;
        const OutsideTable& shape = table.parts->shape();
        const bool header = t == MirdexTable::Decl;
        shape.requireField(header ? G07 : ND);
        shape.requireField(ND);
        if (t == MirdexTable::Decl_GB) shape.requireField(IRET);
        if (t == MirdexTable::Doblist || t == MirdexTable::Decl_G47) shape.requireField(G32);
        const QString name = fileName(t);
        for (const Finding& f : table.findings) {
            switch (f.kind) {
            case Finding::Unread:
                damage.add(name, f.record, f.field, f.pattern);
                break;
            case Finding::Orphan:
                damage.addOrphan(name, f.record, f.field, f.pattern, f.what);
                break;
            case Finding::Defect:
                if (!f.needsGoods || goodsRead) damage.addDefect(name, f.record, f.field, f.what, f.pattern);
                break;
            case Finding::SameNumber:
                damage.addSameNumber(name, f.earlier, f.record, f.field, f.pattern);
                break;
            case Finding::Repeated:
                damage.addRepeated(name, f.earlier, f.record, f.pattern);
                break;
            }
        }
    }
    return damage;
}

} // namespace orv::mirdex
