/*
 * Maps payment codes to payment classes using the Tamplat reference tables from the NSI folder,
 * and maps a class and code to the columns the older layouts store the amount in. Both reference
 * tables are read once into a function-local static state. Each is read again only when the folder
 * returned by nsiFolder() changes or resetPaymentClassCache clears it. The Paradox lookup builds a
 * code-to-class hash when it reads the table. The dBASE lookup scans rows by code and edition date
 * on each call.
 */
#include "import/framework/PaymentClass.h"

#include "app/ProgramPaths.h"
#include "import/framework/LoadErrors.h"
#include "platform/dbf/DbfReader.h"
#include "platform/dbf/FileLookup.h"
#include "platform/paradox/ParadoxTable.h"

#include <QDir>
#include <QHash>
#include <optional>

namespace orv::load {

namespace {

// A reference table read once for the folder it was found in; a batch asks for hundreds of
// codes, and neither the folder nor the file is looked up again for each.
struct CachedTable {
    // The folder the table was read from, compared on each call to detect a changed NSI folder.
    QString folder;
    std::optional<OutsideTable> table;
    // The first row of a code wins, and a null class reads as 0.
    QHash<QString, int> classOfCode; // Tamplat.db: the class of the first row of each code
};

struct NsiState {
    QString folder;
    CachedTable paradox;
    CachedTable dbf;
};

NsiState& state() {
    // One state per process, shared by every lookup.
    static NsiState s;
    return s;
}

QString locate(const QString& folder, const QString& name) {
    const QString found = findFileNoCase(folder, name);
    return found.isEmpty() ? QDir(folder).filePath(name) : found;
}

const OutsideTable& tamplatDb() {
    auto& c = state().paradox;
    const QString folder = nsiFolder();
    if (!c.table || c.folder != folder) {
        // Cleared before reading, so a failed read leaves no table and the next call tries again.
        c = {};
        c.table = ParadoxTable::read(locate(folder, QStringLiteral("Tamplat.db")));
        c.folder = folder;
        const OutsideTable& t = *c.table;
        const int codeField = t.requireField(QStringLiteral("Code"));
        const int classField = t.requireField(QStringLiteral("PR_PLAT"));
        // With duplicate codes, later rows are ignored by the contains() check below.
        for (int r = 0; r < t.rowCount(); ++r) {
            const QString code = t.text(r, codeField);
            if (!c.classOfCode.contains(code))
                c.classOfCode.insert(code, int(t.integer(r, classField).value_or(0)));
        }
    }
    return *c.table;
}

const OutsideTable& tamplatDbf() {
    auto& c = state().dbf;
    const QString folder = nsiFolder();
    if (!c.table || c.folder != folder) {
        c = {};
        c.table = DbfReader::read(locate(folder, QStringLiteral("TAMPLAT.DBF")));
        c.folder = folder;
    }
    return *c.table;
}

} // namespace

void setNsiFolder(const QString& folder) {
    state().folder = folder;
    resetPaymentClassCache();
}

QString nsiFolder() {
    // An empty folder means the default under the resources directory.
    if (!state().folder.isEmpty()) return state().folder;
    return orv::app::ProgramPaths::resourcesDir() + QStringLiteral("/NSI");
}

void resetPaymentClassCache() {
    state().paradox = {};
    state().dbf = {};
}

int GetPaymentClass(const QString& code) {
    // Called for its side effect of reading or refreshing the table and its hash; the returned
    // rows are not used here.
    tamplatDb();
    const auto& classes = state().paradox.classOfCode;
    const auto it = classes.constFind(code);
    if (it == classes.constEnd())
        throw LoadError(QStringLiteral("Обнаружен неизвестный код платежа (") + code + QLatin1Char(')'));
    const int cls = *it;
    // Only class 7 is refined; codes other than 61, 62 and 63 keep class 7.
    if (cls == 7) {
        if (code == QLatin1String("61")) return 2;
        if (code == QLatin1String("62")) return 4;
        if (code == QLatin1String("63")) return 3;
    }
    return cls;
}

int GetPaymentClassDbf(int code, const QString& gtdNumber, int tovarNumber, const QDate& declarationDate) {
    // The two editions split at 21.04.2003: a declaration dated 21.04.2003 takes the 1997 rows,
    // and one dated 22.04.2003 takes the newer rows.
    const bool edition1997 = declarationDate <= QDate(2003, 4, 21);
    const QDate edition = edition1997 ? QDate(1997, 1, 1) : QDate(2003, 4, 22);
    std::optional<int> found;
    try {
        const OutsideTable& t = tamplatDbf();
        const int shifrField = t.requireField(QStringLiteral("SHIFR"));
        const int dateField = t.requireField(QStringLiteral("DATBEG"));
        const int classField = t.requireField(QStringLiteral("PR_PLAT"));
        // Codes 0 to 9 get a leading zero: 5 becomes "05" and 23 stays "23"; a negative code is
        // not padded.
        const QString shifr =
            code < 10 && code >= 0 ? QStringLiteral("0") + QString::number(code) : QString::number(code);
        // The first row matching both SHIFR and DATBEG gives the class.
        for (int r = 0; r < t.rowCount() && !found; ++r) {
            if (t.text(r, shifrField) != shifr || t.date(r, dateField) != edition) continue;
            found = int(t.integer(r, classField).value_or(0));
        }
    } catch (const std::exception&) {
        found.reset();
    }
    if (!found) {
        RaiseLoadError(85, gtdNumber, tovarNumber);
        return 0; // not reached: code 85 ends the declaration
    }
    // These overrides apply only after a matching row was found, and they replace its class.
    if (edition1997) {
        switch (code) {
        case 30:
        case 37:
            return 3;
        case 32:
        case 38:
            return 4;
        case 40:
        case 41:
        case 44:
        case 45:
            return 5;
        default:
            break;
        }
    }
    return *found;
}

GoodsPaymentTarget GoodsPaymentTargetOf(int paymentClass, int code) {
    // Must come before the general class 2 case, or code 23 would go to the duty columns.
    if (paymentClass == 2 && code == 23) return {"T_DOP3", nullptr};
    if (paymentClass == 2) return {"T_IMPPOSHL", "T_IMPPOSHL_U"};
    if (paymentClass == 3) return {"T_AKCIZ", "T_AKCIZ_U"};
    if (paymentClass == 4) return {"T_NDS", "T_NDS_U"};
    return {};
}

BoxBTarget BoxBTargetOf(int paymentClass, int code, bool dkd) {
    enum Layouts { Both, Older, Dkd };
    // Marks a row that matches every code of its class.
    constexpr int any = -1;
    static const struct {
        int paymentClass, code;
        Layouts layouts;
        BoxBTarget target;
    } table[] = {
        {1, 10, Both, {BoxBTarget::RoubleOnly, nullptr, "R_TAMPROC"}},
        {1, 12, Both, {BoxBTarget::RoubleOnly, nullptr, "R_TAMPROC"}},
        {1, any, Both, {BoxBTarget::Pair, "V_TAMPROC", "R_TAMPROC"}},
        {2, 23, Both, {BoxBTarget::Pair, "V_DOP3", "R_DOP3"}},
        {2, any, Both, {BoxBTarget::Pair, "V_IMPPOSHL", "R_IMPPOSHL"}},
        {3, any, Both, {BoxBTarget::Pair, "V_AKCIZ", "R_AKCIZ"}},
        {4, any, Both, {BoxBTarget::Pair, "V_NDS", "R_NDS"}},
        {8, 95, Older, {BoxBTarget::Pair, "V_PENI", "R_PENI"}},
        {9, 98, Dkd, {BoxBTarget::Pair, "V_IMPPOSHL", "R_IMPPOSHL"}},
        {9, 95, Dkd, {BoxBTarget::Pair, "V_PENI", "R_PENI"}},
        {9, any, Dkd, {BoxBTarget::Nowhere}},
    };
    // The first matching row wins, so rows for specific codes come before their class's "any" row.
    // For example, class 8 code 95 with dkd true fails the Older filter and gets the Unknown
    // default; class 9 with dkd false matches no row.
    for (const auto& row : table)
        if (row.paymentClass == paymentClass && (row.code == any || row.code == code) &&
            (row.layouts == Both || (row.layouts == Dkd) == dkd))
            return row.target;
    return {};
}

} // namespace orv::load
