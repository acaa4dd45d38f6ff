/*
 * Completes a declarant from the declarants' directory (ZZDECLARANTS) or adds one there, and moves
 * the main window's navigation chain to a loaded declaration. FindOrAddDeclarant reads the
 * directory through the session's kept query, so most declarations of a batch read no rows from
 * the database. It matches the surname without regard to case and fills only the fields the
 * declarant left empty; when no row matches, it inserts one and drops the kept result so the next
 * read sees the new row. LocateGTD finds the organisation, contract and card of a declaration in
 * one join, then walks the chain down them in that order.
 */
#include "import/framework/Declarants.h"

#include "app/dm/LoadSession.h"
#include "import/framework/LoadErrors.h"

namespace orv::load {

namespace {

// Fills a field only when the caller left it empty; a null column leaves it empty, so what the
// loader read always wins over the directory.
void fillIfEmpty(QString& target, const orv::fb::Value& v) {
    if (target.isEmpty() && !v.isNull()) target = v.toString();
}

} // namespace

bool FindOrAddDeclarant(LoadSession& session, Declarant& d) {
    // The directory as this transaction last read it while the name is found in it (a batch's
    // declarations mostly name the same few declarants); read again before a declarant is added,
    // so that one is added only when the directory as it stands has no such name.
    const QString directory =
        QStringLiteral("SELECT ID, NAME, FNAME, TNAME, DUL_SER, DUL_NUM, ATT_NUM, ATT_DAT "
                       "FROM ZZDECLARANTS ORDER BY ID");
    // Both sides are upper-cased, so "Иванов" and "ИВАНОВ" match.
    const QString wanted = d.name.toUpper();
    // Returns the first matching row in key order, or -1; with duplicate surnames the lowest ID
    // wins.
    const auto find = [&](const orv::fb::ResultSet& r) {
        for (int i = 0; i < r.rowCount(); ++i)
            if (r.value(i, 1).toString().toUpper() == wanted) return i;
        return -1;
    };
    bool found = false;
    try {
        orv::fb::ResultSet r = session.keptQuery(directory);
        // A miss may only mean the kept result is stale, so it is read once more before a row is
        // added.
        if (find(r) < 0) {
            session.forgetKept(directory);
            r = session.keptQuery(directory);
        }
        if (const int i = find(r); i >= 0) {
            found = true;
            fillIfEmpty(d.firstName, r.value(i, 2));
            fillIfEmpty(d.patronymic, r.value(i, 3));
            fillIfEmpty(d.documentSeries, r.value(i, 4));
            fillIfEmpty(d.documentNumber, r.value(i, 5));
            fillIfEmpty(d.attorneyNumber, r.value(i, 6));
            // The date has no empty string to test, so validity stands in for "left empty".
            if (!d.attorneyDate.isValid() && !r.value(i, 7).isNull()) d.attorneyDate = r.value(i, 7).toDate();
        }
    } catch (const std::exception&) {
        // Any failure of the read or the fill is reported under this one message, and the engine's
        // own text is dropped.
        throw LoadError(QStringLiteral("Ошибка при получении данных о декларанте из справочника."));
    }
    if (found) return true;

    try {
        // The key comes from GENERATE_ID with the directory's name.
        const int id = session.generateId(QStringLiteral("ZZDECLARANTS"));
        QString columns = QStringLiteral("insert into ZZDECLARANTS(ID, NAME, FNAME, TNAME, DUL_SER, DUL_NUM");
        QString values = QStringLiteral(" values (:ID,:NAME,:FNAME,:TNAME,:DUL_SER,:DUL_NUM");
        orv::fb::Params params{{QStringLiteral("ID"), id},
                               {QStringLiteral("NAME"), d.name},
                               {QStringLiteral("FNAME"), d.firstName},
                               {QStringLiteral("TNAME"), d.patronymic},
                               {QStringLiteral("DUL_SER"), d.documentSeries},
                               {QStringLiteral("DUL_NUM"), d.documentNumber}};
        // Attorney columns are listed only when there is a value, so an absent one is left to the
        // column's default rather than bound.
        if (!d.attorneyNumber.isEmpty()) {
            columns += QStringLiteral(", ATT_NUM");
            values += QStringLiteral(",:ATT_NUM");
            params.append({QStringLiteral("ATT_NUM"), d.attorneyNumber});
        }
        if (d.attorneyDate.isValid()) {
            columns += QStringLiteral(", ATT_DAT");
            values += QStringLiteral(",:ATT_DAT");
            params.append({QStringLiteral("ATT_DAT"), d.attorneyDate});
        }
        session.exec(columns + QStringLiteral(")") + values + QStringLiteral(")"), params);
        // The kept result no longer holds the new row; the next call reads again.
        session.forgetKept(directory);
    } catch (const std::exception&) {
        throw LoadError(QStringLiteral("Ошибка при добавлении декларанта в справочник."));
    }
    return true;
}

bool LocateGTD(LoadSession& session, NavigationChain& chain, const QString& gtdNumber) {
    const orv::fb::ResultSet r = session.query(
        QStringLiteral(
            "SELECT O.ID_ORGANIZ, D.ID_DOG, U.ID_UCHCARD FROM ORGANIZ O, DOGOVOR D, UCHCARD U, GTD G WHERE "
            "G.ID_GTD = :ID_GTD AND G.ID_UCHCARD=U.ID_UCHCARD AND U.ID_DOG=D.ID_DOG AND "
            "D.ID_ORGANIZ=O.ID_ORGANIZ"),
        {{QStringLiteral("ID_GTD"), gtdNumber}});
    // The flags are raised before the look-up result is checked, so they are set even when the
    // declaration is not found.
    chain.raiseSyncFlags();
    if (r.isEmpty()) return false;
    // The levels are located in order and stop at the first miss; each level needs the one above
    // it in place.
    return chain.locateOrganiz(r.value(0, 0).toInt()) && chain.locateDogovor(r.value(0, 1).toInt()) &&
           chain.locateUchCard(r.value(0, 2).toString()) && chain.locateGTD(gtdNumber);
}

} // namespace orv::load
