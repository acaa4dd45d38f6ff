#pragma once
// Writes a Мирдекс database of the newer layout for tests: its eleven Paradox tables with their
// field lists, rows given by field name, texts in cp1251.

#include "platform/paradox/ParadoxTable.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <vector>

namespace mirdextest {

using Values = QMap<QString, orv::OutsideValue>;

// The date part of a number "10130010/150304/0000001".
QDate dateOf(const QString& number);

class MirdexFolder {
public:
    explicit MirdexFolder(QString folder);

    // A row of `table` (file name as "Decl.db") given by field name.
    MirdexFolder& add(const QString& table, const Values& values);

    // A declaration: its Decl.db row (an import of ООО "Ромашка", rate 30, declarant Петров,
    // filed on the number's date) and its Decl_Reg.db row (contract Д-17/2004 of 05.01.2004,
    // Пётр Ильич, document series "45 03"). `extra` overrides or adds Decl.db fields.
    MirdexFolder& decl(const QString& number, const Values& extra = {});
    // A goods item: number, commodity code, customs value (also statistical value), net 12.5,
    // procedure "40".
    MirdexFolder& goods(const QString& number, int g32, const QString& tnved, double customsValue,
                        const Values& extra = {});
    MirdexFolder& boxB(const QString& number, const QString& code, double amount, const QString& currency,
                       const Values& extra = {});
    // A box-47 line: kind "*" with an amount, or a percentage.
    MirdexFolder& box47(const QString& number, int g32, const QString& code, const QString& kind,
                        double percent, double amount, const QString& currency, const QString& method = {});
    MirdexFolder& kts(const QString& number, int npp);
    MirdexFolder& ktsGoods(const QString& number, int npp, int g32, double g45, double g46, double g38);
    MirdexFolder& kts47(const QString& number, int npp, int g32, const QString& code, const QString& kind,
                        double percent, double amount, const QString& currency, const QString& method = {});

    // Changes a table's field list.
    void dropField(const QString& table, const QString& field);
    void addField(const QString& table, const orv::ParadoxFieldSpec& spec);

    // Writes every table (replacing files), leaving out those named.
    void write(const QStringList& leaveOut = {});
    QString folder() const { return m_folder; }

private:
    QString m_folder;
    QMap<QString, QList<orv::ParadoxFieldSpec>> m_fields; // by file name
    QMap<QString, std::vector<Values>> m_rows;
};

// DECL.DB of the older layout as the declaration browser reads it, and PTypes.db.
struct BrowseRow {
    QString g07;
    QString g011;
    QDate g542;
    QString g541fio;
    QString typDcl = QStringLiteral("ИМ40");
    bool deleted = false;
};
void writeBrowseDecl(const QString& folder, const QList<BrowseRow>& rows);

} // namespace mirdextest
