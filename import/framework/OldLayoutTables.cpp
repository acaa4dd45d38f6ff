/*
 * Holds the two older-layout outside databases (Мирдекс Paradox files and ULMEX dBASE files) and
 * the table slots read from them. The constructor wires the slots into two use-counted groups and
 * sets their read rules. Each folder must be connected through OpenDbDecl or OpenDbUlmex before
 * its group is opened, because the slots resolve their files from the connection's path. The three
 * ULMEX КТС tables are opened apart by OpenKtsOldTables, but two of them are closed with the ULMEX
 * group.
 */
#include "import/framework/OldLayoutTables.h"

#include "import/framework/LoadRoutines.h"
#include "platform/settings/SettingsIni.h"

namespace orv::load {

namespace {
// Short aliases so the long member initialiser list below stays readable.
constexpr auto Dbf = OutsideTableSlot::Format::Dbf;
constexpr auto Px = OutsideTableSlot::Format::Paradox;
} // namespace

OldLayoutTables::OldLayoutTables(orv::SettingsIni& settings, QObject* parent)
    : QObject(parent),
      dbDecl(QStringLiteral("dbDecl"), QStringLiteral("базы Мирдекса"),
             QStringLiteral("Укажите ее в меню «Настройки» → «Параметры...», вкладка «ГТД», поле "
                            "«Путь к базе \"Мирдекс ВЛМ\"».")),
      dbULMEX(QStringLiteral("dbULMEX"), QStringLiteral("базы УЛМЕКС"),
              QStringLiteral("Укажите ее в меню «Настройки» → «Параметры...», вкладка «ГТД», поле "
                             "«ГТД в формате УЛМЕКС».")),
      tDecl(dbDecl, QStringLiteral("Decl.Db"), Px), tDobList(dbDecl, QStringLiteral("DobList.Db"), Px),
      tG47(dbDecl, QStringLiteral("decl_g47.DB"), Px), tGB(dbDecl, QStringLiteral("Decl_GB.Db"), Px),
      tG44(dbDecl, QStringLiteral("Decl_g44.Db"), Px), tKTSTov(dbDecl, QStringLiteral("KTS_Dob.Db"), Px),
      tKTSG47(dbDecl, QStringLiteral("KTS_47.Db"), Px), tKTS(dbDecl, QStringLiteral("KTS.Db"), Px),
      tDeclBroker(dbDecl, QStringLiteral("Broker.Db"), Px),
      tDeclA(dbULMEX, QStringLiteral("Dclhead.dbf"), Dbf),
      tDobListA(dbULMEX, QStringLiteral("Dcltovar.Dbf"), Dbf),
      tG47A(dbULMEX, QStringLiteral("Dclplatr.Dbf"), Dbf), tGBA(dbULMEX, QStringLiteral("Dclplatv.Dbf"), Dbf),
      tG44A(dbULMEX, QStringLiteral("Dcltechd.Dbf"), Dbf),
      tDeclCCSA(dbULMEX, QStringLiteral("DECL.ccs"), Dbf), tKTSA(dbULMEX, QStringLiteral("KTCHead.Dbf"), Dbf),
      tKTSTovA(dbULMEX, QStringLiteral("KTCTovIz.Dbf"), Dbf),
      tKTSG47A(dbULMEX, QStringLiteral("KTCPltIz.Dbf"), Dbf), m_settings(settings) {
    // Every Мирдекс table but Broker.Db must exist, or opening the group fails.
    for (OutsideTableSlot* t : {&tDecl, &tDobList, &tG47, &tGB, &tG44, &tKTSTov, &tKTSG47, &tKTS})
        m_declGroup.add(t);
    // A missing Broker.Db leaves that slot closed while the rest of the group opens.
    m_declGroup.add(&tDeclBroker, true);
    for (OutsideTableSlot* t : {&tDeclA, &tDobListA, &tG47A, &tGBA, &tG44A})
        m_ulmexGroup.add(t);
    // DECL.ccs is the only ULMEX group member that may be missing.
    m_ulmexGroup.add(&tDeclCCSA, true);
    // Closing the ULMEX group also closes these two КТС tables, though the group never opens them;
    // tKTSA is not on this list and stays open.
    m_ulmexGroup.addClosedAlso(&tKTSTovA);
    m_ulmexGroup.addClosedAlso(&tKTSG47A);
    for (OutsideTableSlot* t :
         {&tDeclA, &tDobListA, &tG47A, &tGBA, &tG44A, &tDeclCCSA, &tKTSA, &tKTSTovA, &tKTSG47A}) {
        // Decl\ResetDBF on reads every table as its byte cleared would have it read.
        t->setLanguageByteRead([this] { return !m_settings.readBool(orv::cfg::Decl::ResetDBF); });
        // A text field stored as another type makes that table fail to open.
        t->setTextFields(UlmexTextFields());
    }
    // The declaration's key of every row, and the goods number of the goods and their payments.
    const QStringList key{QStringLiteral("G071"), QStringLiteral("G072"), QStringLiteral("G073")};
    // Head, payments and technical-document tables are keyed by the three G07 parts alone.
    for (OutsideTableSlot* t : {&tDeclA, &tGBA, &tG44A})
        t->setRequiredFields(key);
    for (OutsideTableSlot* t : {&tDobListA, &tG47A})
        t->setRequiredFields(key + QStringList{QStringLiteral("G32")});
    // Мирдекс's rows go by its key ND.
    for (OutsideTableSlot* t : {&tDecl, &tGB, &tG44})
        t->setRequiredFields({QStringLiteral("ND")});
    // With rows present, a table lacking ND or G32 fails to open, naming the file and field.
    for (OutsideTableSlot* t : {&tDobList, &tG47})
        t->setRequiredFields({QStringLiteral("ND"), QStringLiteral("G32")});
}

// While connected, the folder is not read again, so a changed Decl\ULMEX setting only applies
// after CloseDbUlmex.
void OldLayoutTables::OpenDbUlmex() {
    if (dbULMEX.connected()) return;
    // An empty or missing folder makes connect throw and the connection stays unconnected.
    dbULMEX.setPath(m_settings.readString(orv::cfg::Decl::ULMEX));
    dbULMEX.connect();
}

// Closing an unconnected database does nothing; tables already read stay open.
void OldLayoutTables::CloseDbUlmex() {
    if (dbULMEX.connected()) dbULMEX.disconnect();
}

// Same rule as OpenDbUlmex, with the folder from Decl\Path.
void OldLayoutTables::OpenDbDecl() {
    if (dbDecl.connected()) return;
    dbDecl.setPath(m_settings.readString(orv::cfg::Decl::Path));
    dbDecl.connect();
}

void OldLayoutTables::CloseDbDecl() {
    if (dbDecl.connected()) dbDecl.disconnect();
}

void OldLayoutTables::OpenDeclTables() {
    m_declGroup.open();
}
void OldLayoutTables::CloseDeclTables() {
    m_declGroup.close();
}
void OldLayoutTables::OpenUlmexOldTables() {
    m_ulmexGroup.open();
}
void OldLayoutTables::CloseUlmexOldTables() {
    m_ulmexGroup.close();
}

// Not counted: one failure closes all three slots, including any opened before this call.
bool OldLayoutTables::OpenKtsOldTables(bool raiseOnError) {
    try {
        OpenTogether({&tKTSA, &tKTSTovA, &tKTSG47A});
        return true;
    } catch (...) {
        tKTSA.close();
        tKTSTovA.close();
        tKTSG47A.close();
        if (raiseOnError) throw;
        return false;
    }
}

} // namespace orv::load
