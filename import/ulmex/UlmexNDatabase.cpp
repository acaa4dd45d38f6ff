#include "import/ulmex/UlmexNDatabase.h"

#include "import/framework/DamagedSet.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadRoutines.h"
#include "import/framework/TDM_F.h"

#include <QSet>

#include <algorithm>

namespace orv::ulmex {

namespace {
// Bumped whenever a table set is connected or disconnected: an index built before is stale.
quint64 g_setGeneration = 1;
} // namespace

QString DeclKey::number() const {
    return orv::load::MakeGTDNumber(g071, g072, g073);
}

QString DeclKey::shownNumber() const {
    return orv::load::ShownGTDNumber(g071, g072, g073);
}

namespace {
// The registration date of a row; none when the cell is empty or holds no date.
std::optional<QDate> registrationDate(const OutsideTable& tab, int row, int field) {
    try {
        return tab.date(row, field);
    } catch (const OutsideTableError&) {
        return std::nullopt;
    }
}
// Whether a box B row's direction (IRET) can be read: empty or 1 is a payment, any other whole
// number (a return) is passed over; one that is no whole number says neither.
bool readableDirection(const OutsideTable& tab, int row) {
    const int iret = tab.fieldIndex(QStringLiteral("IRET"));
    if (iret < 0 || tab.isNull(row, iret)) return true;
    try {
        tab.integer(row, iret);
        return true;
    } catch (const OutsideTableError&) {
        return false;
    }
}
} // namespace

namespace {
const OutsideFieldName G071{"G071"};
const OutsideFieldName G072{"G072"};
const OutsideFieldName G073{"G073"};
} // namespace

DeclKey DeclKey::of(const OutsideRow& row) {
    // A date that cannot be read leaves the key without one: no number is made of it.
    QDate date;
    try {
        date = row.date(G072).value_or(QDate());
    } catch (const OutsideTableError&) {
    }
    return {row.text(G071), date, row.text(G073)};
}

bool DeclKey::matches(const OutsideRow& row) const {
    return row.text(G071) == g071 && row.text(G073) == g073 && row.date(G072).value_or(QDate()) == g072;
}

QString UlmexNDatabase::fileName(UlmexTable t) {
    static const char* const names[] = {"DBRHEAD.DBF",  "DBRTOVAR.DBF", "DBRPLATR.DBF",
                                        "DBRPLATV.DBF", "DBRTRANS.DBF", "DBRTECHD.DBF",
                                        "KBRHEAD.DBF",  "KBRTOVIZ.DBF", "KBRPLTIZ.DBF"};
    return QString::fromLatin1(names[size_t(t)]);
}

UlmexNDatabase::UlmexNDatabase(TDM_F* module) : m_module(module ? module : DM_F.data()) {
    if (!m_module) {
        m_own = std::make_unique<TDM_F>();
        m_module = m_own.get();
    }
}

UlmexNDatabase::~UlmexNDatabase() {
    QStringList ignored;
    disconnect(ignored);
}

orv::load::OutsideTableSlot& UlmexNDatabase::slot(UlmexTable t) const {
    // The module's table of that name, in the order of UlmexTable (its ulmexTables list, without
    // building that list at every look-up).
    TDM_F& m = *m_module;
    switch (t) {
    case UlmexTable::DbrHead:
        return m.tDbrHead;
    case UlmexTable::DbrTovar:
        return m.tDbrTovar;
    case UlmexTable::DbrPlatr:
        return m.tDbrPlatr;
    case UlmexTable::DbrPlatv:
        return m.tDbrPlatv;
    case UlmexTable::DbrTrans:
        return m.tDbrTrans;
    case UlmexTable::DbrTechd:
        return m.tDbrTechd;
    case UlmexTable::KbrHead:
        return m.tKbrHead;
    case UlmexTable::KbrToviz:
        return m.tKbrToviz;
    case UlmexTable::KbrPltiz:
        return m.tKbrPltiz;
    }
    return m.tDbrHead;
}

bool UlmexNDatabase::isConnected() const {
    return m_module->DbN.connected();
}
QString UlmexNDatabase::folder() const {
    return m_module->DbN.path();
}
bool UlmexNDatabase::hasTable(UlmexTable t) const {
    return slot(t).isOpen();
}

void UlmexNDatabase::connect(const QString& folder, bool withKts) {
    QStringList ignored;
    ++g_setGeneration;
    if (isConnected()) disconnect(ignored);
    try {
        m_module->DbN.setPath(folder);
        m_module->DbN.connect();
        // Each file is read as cp866 whatever its language byte says (the module's rule); the
        // tables are read as one state of the set.
        orv::load::OpenTogether(m_module->ulmexTables(withKts));
    } catch (const std::exception& e) {
        disconnect(ignored);
        const auto* outside = dynamic_cast<const OutsideTableError*>(&e);
        const QString message = outside ? outside->message() : QString::fromUtf8(e.what());
        throw orv::load::LoadError(QStringLiteral("Не удается подключится к базе УЛМЕКС (") + message +
                                   QStringLiteral(")"));
    }
}

bool UlmexNDatabase::disconnect(QStringList& messages) {
    ++g_setGeneration;
    for (auto& index : m_index)
        index.reset();
    try {
        for (auto* table : m_module->ulmexTables(true))
            if (table->isOpen()) table->close();
        m_module->DbN.disconnect();
        return true;
    } catch (const std::exception& e) {
        messages << QString::fromUtf8(e.what());
        return false;
    }
}

namespace {
orv::load::LoadError notOpen(UlmexTable t) {
    return orv::load::LoadError(QStringLiteral("Таблица ") + UlmexNDatabase::fileName(t) +
                                QStringLiteral(" не открыта"));
}
} // namespace

const OutsideTable& UlmexNDatabase::table(UlmexTable t) const {
    const auto& s = slot(t);
    if (!s.isOpen()) throw notOpen(t);
    return s.table();
}

const UlmexNDatabase::RowIndex& UlmexNDatabase::indexOf(UlmexTable t, const OutsideTable& tab) const {
    std::optional<RowIndex>& cached = m_index[size_t(t)];
    if (cached && cached->generation == g_setGeneration) return *cached;
    cached.reset();
    RowIndex index;
    index.generation = g_setGeneration;
    if (tab.rowCount() > 0) {
        const int g071 = tab.requireField(QStringLiteral("G071"));
        const int g073 = tab.requireField(QStringLiteral("G073"));
        index.g072 = tab.fieldIndex(QStringLiteral("G072"));
        index.rows.reserve(tab.rowCount());
        for (int r = 0; r < tab.rowCount(); ++r)
            index.rows[{tab.text(r, g071), tab.text(r, g073)}].append(r);
    }
    cached = std::move(index);
    return *cached;
}

bool UlmexNDatabase::sameDate(const OutsideTable& tab, const RowIndex& index, int row,
                              const DeclKey& key) const {
    const int field = index.g072 >= 0 ? index.g072 : tab.requireField(QStringLiteral("G072"));
    return tab.date(row, field).value_or(QDate()) == key.g072;
}

QList<int> UlmexNDatabase::rowsOf(UlmexTable t, const DeclKey& key) const {
    const OutsideTable& tab = table(t);
    const RowIndex& index = indexOf(t, tab);
    QList<int> rows;
    const auto group = index.rows.constFind({key.g071, key.g073});
    if (group == index.rows.cend()) return rows;
    for (int r : *group)
        if (sameDate(tab, index, r, key)) rows.append(r);
    return rows;
}

TableRows UlmexNDatabase::lookUp(UlmexTable t, const DeclKey& key) const {
    // A table not connected (the adjustment tables of a plain load) fails without a throw.
    if (!hasTable(t)) return TableRows(std::make_exception_ptr(notOpen(t)));
    try {
        return TableRows(rowsOf(t, key));
    } catch (...) {
        return TableRows(std::current_exception());
    }
}

DeclarationRows UlmexNDatabase::rowsOfDeclaration(const DeclKey& key, int headRow) const {
    // Each table looked up by the key as rowsOf does; a failure waits for the rows to be used.
    DeclarationRows rows;
    rows.head = headRow;
    rows.goods = lookUp(UlmexTable::DbrTovar, key);
    rows.box47 = lookUp(UlmexTable::DbrPlatr, key);
    rows.boxB = lookUp(UlmexTable::DbrPlatv, key);
    rows.transport = lookUp(UlmexTable::DbrTrans, key);
    rows.box44 = lookUp(UlmexTable::DbrTechd, key);
    rows.kts = ktsRowsOf(key);
    return rows;
}

KtsRows UlmexNDatabase::ktsRowsOf(const DeclKey& key) const {
    return {lookUp(UlmexTable::KbrHead, key), lookUp(UlmexTable::KbrToviz, key),
            lookUp(UlmexTable::KbrPltiz, key)};
}

int UlmexNDatabase::findHead(const DeclKey& key) const {
    const OutsideTable& tab = table(UlmexTable::DbrHead);
    const RowIndex& index = indexOf(UlmexTable::DbrHead, tab);
    const auto group = index.rows.constFind({key.g071, key.g073});
    if (group == index.rows.cend()) return -1;
    for (int r : *group)
        if (sameDate(tab, index, r, key)) return r;
    return -1;
}

namespace {
// A row's declaration key as its three cells read, compared part by part.
struct RawKey {
    QString g071, g072, g073;
    bool operator==(const RawKey& o) const { return g071 == o.g071 && g072 == o.g072 && g073 == o.g073; }
};
size_t qHash(const RawKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.g071, k.g072, k.g073);
}
// The key of a row and one of its goods numbers.
struct GoodsKey {
    RawKey key;
    qint64 g32;
    bool operator==(const GoodsKey& o) const { return g32 == o.g32 && key == o.key; }
};
size_t qHash(const GoodsKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.key, k.g32);
}
} // namespace

orv::load::DamagedSet UlmexNDatabase::damageOf(const QList<UlmexTable>& tables) const {
    orv::load::DamagedSet damage;
    // The keys of the headers as their cells read: a row of another table with one of them
    // belongs to that header, which answers for its own number.
    const auto rawKey = [](const OutsideTable& tab, int row, int g071, int g072, int g073) {
        return RawKey{tab.text(row, g071), tab.text(row, g072), tab.text(row, g073)};
    };
    // Only the rows of the other tables are looked up in them.
    const bool detailRows =
        std::any_of(tables.cbegin(), tables.cend(), [](UlmexTable t) { return t != UlmexTable::DbrHead; });
    QSet<RawKey> headers;
    // The headers' keys, which a row whose key was damaged in front may be.
    QList<DeclKey> headerKeys;
    if (detailRows && hasTable(UlmexTable::DbrHead)) {
        const OutsideTable& head = table(UlmexTable::DbrHead);
        if (head.rowCount() > 0) {
            const int g071 = head.requireField(QStringLiteral("G071"));
            const int g072 = head.requireField(QStringLiteral("G072"));
            const int g073 = head.requireField(QStringLiteral("G073"));
            headers.reserve(head.rowCount());
            for (int r = 0; r < head.rowCount(); ++r) {
                headers.insert(rawKey(head, r, g071, g072, g073));
                const DeclKey key = DeclKey::of(head.row(r));
                if (key.g072.isValid()) headerKeys.append(key);
            }
        }
    }
    // The goods of each declaration as their rows give them (key and goods number): a goods
    // payment row naming no goods of its declaration would lose its money.
    QSet<GoodsKey> goodsNumbers;
    const bool goodsRead = tables.contains(UlmexTable::DbrTovar) && hasTable(UlmexTable::DbrTovar);
    if (goodsRead) {
        const OutsideTable& tovar = table(UlmexTable::DbrTovar);
        if (tovar.rowCount() > 0) {
            const int g071 = tovar.requireField(QStringLiteral("G071"));
            const int g072 = tovar.requireField(QStringLiteral("G072"));
            const int g073 = tovar.requireField(QStringLiteral("G073"));
            const int g32 = tovar.requireField(QStringLiteral("G32"));
            goodsNumbers.reserve(tovar.rowCount());
            for (int r = 0; r < tovar.rowCount(); ++r) {
                try {
                    if (const auto n = tovar.integer(r, g32))
                        goodsNumbers.insert({rawKey(tovar, r, g071, g072, g073), *n});
                } catch (const OutsideTableError&) {
                    // named below as the goods row's own damage
                }
            }
        }
    }
    for (UlmexTable t : tables) {
        if (!hasTable(t)) continue;
        const OutsideTable& tab = table(t);
        if (tab.rowCount() == 0) continue;
        const int g071 = tab.requireField(QStringLiteral("G071"));
        const int g072 = tab.requireField(QStringLiteral("G072"));
        const int g073 = tab.requireField(QStringLiteral("G073"));
        const bool header = t == UlmexTable::DbrHead;
        const bool goods = t == UlmexTable::DbrTovar || t == UlmexTable::DbrPlatr;
        const int g32 = goods ? tab.requireField(QStringLiteral("G32")) : -1;
        // What a row's key cells say, taken over by the next row when its key cells are the same
        // texts and dates (the rows of one declaration follow each other).
        struct KeyReading {
            std::optional<QDate> date;
            bool dateEmpty = false;
            bool dated = false;
            orv::load::NumberPattern pattern;
            bool ofAHeader = false;
            // A key damaged in front in its office code or serial, the rest of each such part
            // digits: the number as the row gives it, and the headers it may be.
            std::optional<QString> damagedInFront;
            QString damagedField;
        };
        std::optional<KeyReading> before;
        const auto sameKeyCells = [&](int r) {
            for (const int f : {g071, g072, g073}) {
                const OutsideValue& v = tab.value(r, f);
                const bool plain = std::holds_alternative<std::monostate>(v) ||
                                   std::holds_alternative<QString>(v) || std::holds_alternative<QDate>(v);
                if (!plain || v != tab.value(r - 1, f)) return false;
            }
            return true;
        };
        for (int r = 0; r < tab.rowCount(); ++r) {
            if (!before || !sameKeyCells(r)) {
                KeyReading k;
                k.date = registrationDate(tab, r, g072);
                k.dateEmpty = !k.date && tab.isNull(r, g072);
                // A detail row dated where no number's ddmmyy can say it has a damaged date part:
                // it may be the row of any declaration of its office code and serial.
                k.dated = k.date && k.date->isValid() && (header || orv::load::NumberCarriesDate(*k.date));
                k.pattern = orv::load::PatternOfParts(
                    tab.text(r, g071),
                    k.dated ? std::optional(orv::load::FormatBox7Date(*k.date)) : std::nullopt,
                    tab.text(r, g073));
                k.ofAHeader = !header && headers.contains(rawKey(tab, r, g071, g072, g073));
                if (!k.ofAHeader && !k.pattern.wellFormed() && k.pattern.date) {
                    const QString office = tab.text(r, g071);
                    const QString serial = tab.text(r, g073);
                    // A key damaged in front (a NUL or a blank where its first characters were)
                    // still tells its declaration when each part is sound, or digits after the
                    // damage.
                    const auto readable = [](const std::optional<QString>& sound, const QString& text) {
                        if (sound) return true;
                        const QString rest = orv::load::KeyAfterDamage(text);
                        return orv::load::KeyDamagedInFront(text) && !rest.isEmpty() &&
                               std::all_of(rest.begin(), rest.end(), [](QChar c) { return c.isDigit(); });
                    };
                    if (readable(k.pattern.office, office) && readable(k.pattern.serial, serial)) {
                        const auto mayBe = [](const std::optional<QString>& sound, const QString& text,
                                              const QString& header) {
                            return sound ? *sound == header : orv::load::MayBeKeyDamagedInFront(text, header);
                        };
                        // A header is its declaration's own row, which is loaded under the
                        // number it gives; a detail row may be any header's it may be read as.
                        QStringList oneOf;
                        if (header) oneOf << DeclKey::of(tab.row(r)).number();
                        for (const DeclKey& h : header ? QList<DeclKey>() : headerKeys)
                            if (mayBe(k.pattern.office, office, h.g071) &&
                                mayBe(k.pattern.serial, serial, h.g073) &&
                                orv::load::FormatBox7Date(h.g072) == *k.pattern.date)
                                oneOf << h.number();
                        k.damagedField = !k.pattern.office ? QStringLiteral("G071") : QStringLiteral("G073");
                        k.pattern = orv::load::NumberPattern{.oneOf = oneOf};
                        k.damagedInFront = orv::load::MakeGTDNumber(office, *k.date, serial);
                    }
                }
                before = std::move(k);
            }
            const std::optional<QDate>& date = before->date;
            const bool dateEmpty = before->dateEmpty;
            const orv::load::NumberPattern& pattern = before->pattern;
            const bool ofAHeader = before->ofAHeader;
            // A header without a date is refused for that by the loader itself.
            const bool headerWithoutDate = header && dateEmpty && pattern.office && pattern.serial;
            // A key damaged in front refuses the declarations it may be; one that may be none's
            // is named as left out, with its key as it stands.
            if (const auto& number = before->damagedInFront) {
                const QString& field = before->damagedField;
                if (pattern.oneOf->isEmpty())
                    damage.addOrphan(tab, fileName(t), r, field, pattern, *number);
                else
                    damage.add(tab, fileName(t), r, field, pattern);
                continue;
            }
            if (!pattern.wellFormed() && !headerWithoutDate && !ofAHeader) {
                const QString field = !pattern.office ? QStringLiteral("G071")
                                      : !pattern.date ? QStringLiteral("G072")
                                                      : QStringLiteral("G073");
                damage.add(tab, fileName(t), r, field, pattern);
                continue;
            }
            // A row whose key is no header's belongs to no declaration the loader could find.
            if (!header && !ofAHeader && hasTable(UlmexTable::DbrHead)) {
                damage.addOrphan(tab, fileName(t), r, QStringLiteral("G071+G072+G073"), pattern);
                continue;
            }
            // A header dated where its number's ddmmyy cannot say it is loaded under no number.
            if (header && date && date->isValid() && !orv::load::NumberCarriesDate(*date)) {
                orv::load::NumberPattern own = pattern;
                own.only = DeclKey::of(tab.row(r)).number();
                damage.addDefect(tab, fileName(t), r, QStringLiteral("G072"),
                                 QStringLiteral("дату %1 номер декларации не передает")
                                     .arg(date->toString(QStringLiteral("dd.MM.yyyy"))),
                                 own);
                continue;
            }
            // A box B row's direction that is no whole number cannot tell a payment from a return.
            if (t == UlmexTable::DbrPlatv && !readableDirection(tab, r)) {
                damage.addDefect(tab, fileName(t), r, QStringLiteral("IRET"),
                                 QStringLiteral("направление платежа не является целым числом"), pattern);
                continue;
            }
            // A row of a header refused for its own number concerns no other.
            if (goods && pattern.wellFormed()) {
                // The goods number ties the row to its goods.
                bool readable = !tab.isNull(r, g32);
                try {
                    if (readable) tab.integer(r, g32);
                } catch (const OutsideTableError&) {
                    readable = false;
                }
                if (!readable) {
                    damage.add(tab, fileName(t), r, QStringLiteral("G32"), pattern);
                } else if (t == UlmexTable::DbrPlatr && goodsRead &&
                           !goodsNumbers.contains({rawKey(tab, r, g071, g072, g073), *tab.integer(r, g32)})) {
                    damage.addDefect(tab, fileName(t), r, QStringLiteral("G32"),
                                     QStringLiteral("нет товара с таким номером"), pattern);
                }
            }
        }
        // Two header rows of one number, or a record written twice: each declaration concerned
        // is refused rather than loaded from one of them or with its money twice.
        if (header) {
            QHash<RawKey, int> first;
            first.reserve(tab.rowCount());
            for (int r = 0; r < tab.rowCount(); ++r) {
                const RawKey key = rawKey(tab, r, g071, g072, g073);
                if (!first.contains(key)) {
                    first.insert(key, r);
                    continue;
                }
                orv::load::NumberPattern own;
                own.only = DeclKey::of(tab.row(r)).number();
                damage.addSameNumber(tab, fileName(t), first.value(key), r, QStringLiteral("G071+G072+G073"),
                                     own);
            }
        } else {
            for (const auto& [r, earlier] : orv::load::RepeatedRecords(tab)) {
                const std::optional<QDate> date = registrationDate(tab, r, g072);
                damage.addRepeated(
                    tab, fileName(t), earlier, r,
                    orv::load::PatternOfParts(tab.text(r, g071),
                                              date && date->isValid()
                                                  ? std::optional(orv::load::FormatBox7Date(*date))
                                                  : std::nullopt,
                                              tab.text(r, g073)));
            }
        }
    }
    return damage;
}

} // namespace orv::ulmex
