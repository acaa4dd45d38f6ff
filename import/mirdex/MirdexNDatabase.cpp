#include "import/mirdex/MirdexNDatabase.h"

#include "import/framework/DamagedSet.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/TDM_F.h"

#include <QSet>

namespace orv::mirdex {

namespace {
constexpr size_t DeclByNumber = 11;
const OutsideFieldName ND{"ND"};
} // namespace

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
    return slot(t).isOpen();
}

void MirdexNDatabase::connect(const QString& folder, bool withKts) {
    QStringList ignored;
    if (m_module->DbD.connected()) disconnect(ignored);
    try {
        m_module->DbD.setPath(folder);
        m_module->DbD.connect();
        QList<MirdexTable> tables{MirdexTable::Decl,     MirdexTable::Doblist,  MirdexTable::Decl_G47,
                                  MirdexTable::Decl_GB,  MirdexTable::Decl_G44, MirdexTable::Decl_DKD,
                                  MirdexTable::Decl_Reg, MirdexTable::Factura};
        if (withKts) tables << MirdexTable::Kts << MirdexTable::Kts_Dob << MirdexTable::Kts_47;
        for (MirdexTable t : tables)
            slot(t).open();
    } catch (const std::exception& e) {
        disconnect(ignored);
        const auto* outside = dynamic_cast<const OutsideTableError*>(&e);
        const QString message = outside ? outside->message() : QString::fromUtf8(e.what());
        throw orv::load::LoadError(QStringLiteral("Не удается подключится к базе Мирдекса (") + message +
                                   QStringLiteral(")"));
    }
}

bool MirdexNDatabase::disconnect(QStringList& messages) {
    for (auto& index : m_index)
        index.reset();
    try {
        for (int t = 0; t <= int(MirdexTable::Kts_47); ++t)
            if (slot(MirdexTable(t)).isOpen()) slot(MirdexTable(t)).close();
        m_module->DbD.disconnect();
        return true;
    } catch (const std::exception& e) {
        messages << QString::fromUtf8(e.what());
        return false;
    }
}

void MirdexNDatabase::closeKts() {
    for (MirdexTable t : {MirdexTable::Kts, MirdexTable::Kts_Dob, MirdexTable::Kts_47}) {
        slot(t).close();
        m_index[size_t(t)].reset();
    }
}

const OutsideTable& MirdexNDatabase::table(MirdexTable t) const {
    const auto& s = slot(t);
    if (!s.isOpen())
        throw orv::load::LoadError(QStringLiteral("Таблица ") + fileName(t) + QStringLiteral(" не открыта"));
    return s.table();
}

const QHash<QString, QList<int>>& MirdexNDatabase::indexOf(MirdexTable t, const QString& field) const {
    const bool byNumber = field != QLatin1String("ND");
    auto& cached = m_index[byNumber ? DeclByNumber : size_t(t)];
    if (cached) return *cached;
    const OutsideTable& tab = table(t);
    QHash<QString, QList<int>> index;
    if (tab.rowCount() > 0) {
        const int f = tab.requireField(field);
        index.reserve(tab.rowCount());
        for (int r = 0; r < tab.rowCount(); ++r)
            index[tab.text(r, f)].append(r);
    }
    cached = std::move(index);
    return *cached;
}

QList<int> MirdexNDatabase::rowsOf(MirdexTable t, const QString& nd) const {
    return indexOf(t, QStringLiteral("ND")).value(nd);
}

int MirdexNDatabase::findDecl(const QString& number) const {
    const QList<int> rows = indexOf(MirdexTable::Decl, QStringLiteral("G07")).value(number);
    return rows.isEmpty() ? -1 : rows.first();
}

DeclarationRows MirdexNDatabase::rowsOfDeclaration(const QString& number) const {
    // The declaration's row and its key, then each table's rows of that key (and of the number
    // where those have always been taken by it).
    DeclarationRows rows;
    rows.decl = findDecl(number);
    rows.nd = number;
    if (rows.decl >= 0) {
        const OutsideTable& decl = table(MirdexTable::Decl);
        rows.nd = decl.text(rows.decl, decl.requireField(ND));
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
    return rows;
}

QString MirdexNDatabase::whyNotFound(const QString& number) const {
    // A record of Decl.db whose number cannot be read (malformed, or blank beside a key that is
    // no other declaration's number) may be the declaration asked for.
    const OutsideTable& decl = table(MirdexTable::Decl);
    if (decl.rowCount() > 0) {
        const int g07 = decl.requireField(QStringLiteral("G07"));
        const int nd = decl.requireField(ND);
        for (int r = 0; r < decl.rowCount(); ++r) {
            const QString text = decl.text(r, g07).trimmed();
            const orv::load::NumberPattern pattern = orv::load::PatternOfNumber(text);
            const QString key = decl.text(r, nd).trimmed();
            const bool unread = text.isEmpty()
                                    ? key.isEmpty() || orv::load::PatternOfNumber(key).mayBe(number)
                                    : !pattern.wellFormed() && pattern.mayBe(number);
            if (!unread) continue;
            orv::load::DamagedSet damage;
            damage.add(decl, fileName(MirdexTable::Decl), r, QStringLiteral("G07"), {});
            return damage.refusalOf(number);
        }
    }
    return {};
}

namespace {
// Whether a box B row's direction (IRET) is one the layout knows: empty or 1 a payment, 2 a
// return.
bool knownDirection(const QString& iret) {
    const QString t = iret.trimmed();
    bool ok = false;
    const int v = t.toInt(&ok);
    return t.isEmpty() || (ok && (v == 1 || v == 2));
}
} // namespace

orv::load::DamagedSet MirdexNDatabase::damageOf(const QList<MirdexTable>& tables) const {
    orv::load::DamagedSet damage;
    QSet<QString> declarations;
    if (isOpen(MirdexTable::Decl)) {
        const OutsideTable& decl = table(MirdexTable::Decl);
        if (decl.rowCount() > 0) {
            const int nd = decl.requireField(QStringLiteral("ND"));
            for (int r = 0; r < decl.rowCount(); ++r)
                declarations.insert(decl.text(r, nd));
        }
    }
    // The goods of each declaration (its key and goods number): a goods payment row naming no
    // goods of its declaration would lose its money.
    QSet<std::pair<QString, qint64>> goodsNumbers;
    const bool goodsRead = tables.contains(MirdexTable::Doblist) && isOpen(MirdexTable::Doblist);
    if (goodsRead) {
        const OutsideTable& goods = table(MirdexTable::Doblist);
        if (goods.rowCount() > 0) {
            const int nd = goods.requireField(QStringLiteral("ND"));
            const int g32 = goods.requireField(QStringLiteral("G32"));
            for (int r = 0; r < goods.rowCount(); ++r) {
                try {
                    if (const auto n = goods.integer(r, g32)) goodsNumbers.insert({goods.text(r, nd), *n});
                } catch (const OutsideTableError&) {
                    // named below as the goods row's own damage
                }
            }
        }
    }
    // Every row of a declaration gives its number: each number's parts are read once.
    QHash<QString, orv::load::NumberPattern> patterns;
    const auto patternOf = [&patterns](const QString& text) -> const orv::load::NumberPattern& {
        auto it = patterns.find(text);
        if (it == patterns.end()) it = patterns.insert(text, orv::load::PatternOfNumber(text));
        return *it;
    };
    for (MirdexTable t : tables) {
        if (!isOpen(t)) continue;
        const OutsideTable& tab = table(t);
        if (tab.rowCount() == 0) continue;
        // The number a row gives: a declaration's own (G07; one not yet registered has none and
        // is never loaded) with its key (ND), which its detail rows give; a detail row's key is
        // sound when it is the key of a declaration of the database.
        const bool header = t == MirdexTable::Decl;
        const QString field = header ? QStringLiteral("G07") : QStringLiteral("ND");
        const int number = tab.requireField(field);
        const int key = tab.requireField(QStringLiteral("ND"));
        const bool goods = t == MirdexTable::Doblist || t == MirdexTable::Decl_G47;
        const int iret = t == MirdexTable::Decl_GB ? tab.requireField(QStringLiteral("IRET")) : -1;
        const int g32 = goods ? tab.requireField(QStringLiteral("G32")) : -1;
        for (int r = 0; r < tab.rowCount(); ++r) {
            const QString text = tab.text(r, number);
            if (header && text.trimmed().isEmpty()) continue;
            orv::load::NumberPattern pattern = patternOf(text);
            // A declaration's row concerns that declaration alone: its rows go by its key.
            if (header) pattern.only = text;
            if (!pattern.wellFormed() && (header || !declarations.contains(text))) {
                damage.add(tab, fileName(t), r, field, pattern);
                continue;
            }
            // A box B row's direction is a payment (1 or empty) or a return (2).
            if (iret >= 0 && !knownDirection(tab.text(r, iret))) {
                damage.addDefect(tab, fileName(t), r, QStringLiteral("IRET"),
                                 QStringLiteral("неизвестное направление платежа"), pattern);
                continue;
            }
            if (header) {
                // The key the detail rows point to is checked as the number is.
                if (!patternOf(tab.text(r, key)).wellFormed())
                    damage.add(tab, fileName(t), r, QStringLiteral("ND"), pattern);
                continue;
            }
            // A detail row whose key is no declaration's belongs to none the loader could find.
            if (pattern.wellFormed() && !declarations.contains(text)) {
                damage.addOrphan(tab, fileName(t), r, field, pattern);
                continue;
            }
            // A row of a declaration that has no number to be loaded under concerns no other.
            if (!goods || !pattern.wellFormed()) continue;
            // The goods number ties the row to its goods.
            std::optional<qint64> item;
            try {
                if (!tab.isNull(r, g32)) item = tab.integer(r, g32);
            } catch (const OutsideTableError&) {
                item.reset();
            }
            if (!item)
                damage.add(tab, fileName(t), r, QStringLiteral("G32"), pattern);
            else if (t == MirdexTable::Decl_G47 && goodsRead && !goodsNumbers.contains({text, *item}))
                damage.addDefect(tab, fileName(t), r, QStringLiteral("G32"),
                                 QStringLiteral("нет товара с таким номером"), pattern);
        }
        // Two rows of one declaration number, or a record written twice: the declaration is
        // refused rather than loaded from one of them or with its money twice.
        if (header) {
            QHash<QString, int> first;
            for (int r = 0; r < tab.rowCount(); ++r) {
                const QString text = tab.text(r, number);
                if (text.trimmed().isEmpty()) continue;
                if (!first.contains(text)) {
                    first.insert(text, r);
                    continue;
                }
                orv::load::NumberPattern own;
                own.only = text;
                damage.addSameNumber(tab, fileName(t), first.value(text), r, field, own);
            }
        } else {
            for (const auto& [r, earlier] : orv::load::RepeatedRecords(tab))
                damage.addRepeated(tab, fileName(t), earlier, r, patternOf(tab.text(r, number)));
        }
    }
    return damage;
}

} // namespace orv::mirdex
