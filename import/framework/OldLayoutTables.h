#pragma once
// The outside databases of the older layouts: the Мирдекс Paradox database (dbDecl, folder
// Decl\Path) and the ULMEX dBASE tables (dbULMEX, folder Decl\ULMEX), with their use-counted
// table groups.

#include "import/framework/OutsideTables.h"

#include <QObject>
#include <QPointer>

namespace orv {
class SettingsIni;
}

namespace orv::load {

class OldLayoutTables : public QObject {
    Q_OBJECT
public:
    // `settings` gives the folders and Decl\ResetDBF: when it is on, the ULMEX tables' texts are
    // read as cp866 whatever the language byte of their header says; when off, as it says.
    explicit OldLayoutTables(orv::SettingsIni& settings, QObject* parent = nullptr);

    OutsideConnection dbDecl;
    OutsideConnection dbULMEX;

    // Мирдекс, older layout.
    OutsideTableSlot tDecl, tDobList, tG47, tGB, tG44, tKTSTov, tKTSG47, tKTS, tDeclBroker;
    // ULMEX, older layout.
    OutsideTableSlot tDeclA, tDobListA, tG47A, tGBA, tG44A, tDeclCCSA, tKTSA, tKTSTovA, tKTSG47A;

    // Connect when not connected, the folder taken from the settings.
    void OpenDbUlmex();
    void CloseDbUlmex();
    void OpenDbDecl();
    void CloseDbDecl();

    // Use-counted open and close of the nine Paradox tables ("Broker.Db" may be missing).
    void OpenDeclTables();
    void CloseDeclTables();
    int declTablesUseCount() const { return m_declGroup.useCount(); }
    // Use-counted open and close of the ULMEX tables ("DECL.ccs" may be missing); closing also
    // closes the КТС goods and payment tables.
    void OpenUlmexOldTables();
    void CloseUlmexOldTables();
    int ulmexTablesUseCount() const { return m_ulmexGroup.useCount(); }
    // The three КТС tables, without a count; on an error they are closed and the error is passed
    // on only when `raiseOnError`. True when they are open.
    bool OpenKtsOldTables(bool raiseOnError);

private:
    orv::SettingsIni& m_settings;
    OutsideTableGroup m_declGroup;
    OutsideTableGroup m_ulmexGroup;
};

} // namespace orv::load
