#pragma once
// The directory of declarants (ZZDECLARANTS) as the loaders complete it, and positioning the
// main window's navigation chain on a loaded declaration.

#include <QDate>
#include <QString>

namespace orv::load {

class LoadSession;

struct Declarant {
    QString name;           // surname (NAME)
    QString firstName;      // FNAME
    QString patronymic;     // TNAME
    QDate attorneyDate;     // ATT_DAT; invalid = none
    QString attorneyNumber; // ATT_NUM
    QString documentNumber; // DUL_NUM
    QString documentSeries; // DUL_SER
};

// Finds the declarant by surname without regard to letter case (the first such row) and fills
// the fields left empty from it; a declarant not there is added with a key from GENERATE_ID
// ("ZZDECLARANTS"). Errors carry "Ошибка при получении данных о декларанте из справочника." or
// "Ошибка при добавлении декларанта в справочник.". Always true.
bool FindOrAddDeclarant(LoadSession& session, Declarant& declarant);

// The navigation chain of the main window: organisation → contract → card → declaration.
class NavigationChain {
public:
    virtual ~NavigationChain() = default;
    // Makes every level follow at once (the three cascade flags).
    virtual void raiseSyncFlags() = 0;
    virtual bool locateOrganiz(int idOrganiz) = 0;
    virtual bool locateDogovor(int idDog) = 0;
    virtual bool locateUchCard(const QString& idUchCard) = 0;
    virtual bool locateGTD(const QString& idGtd) = 0;
};

// Positions the chain on the declaration; true only when all four levels were found.
bool LocateGTD(LoadSession& session, NavigationChain& chain, const QString& gtdNumber);

} // namespace orv::load
