#pragma once
// Writes a newer-layout ULMEX table set for tests: the nine tables with their field lists, rows
// given by field name, texts in cp866.

#include "platform/dbf/DbfWriter.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <vector>

namespace orv::test {

struct UlmexDecl {
    QString g071 = QStringLiteral("10130010");
    QDate g072 = QDate(2004, 3, 15);
    QString g073;
    QString number() const; // g071/ddmmyy/g073
};

class UlmexFolder {
public:
    explicit UlmexFolder(QString folder) : m_folder(std::move(folder)) {}

    // A row of `table` belonging to the declaration (GUID and the three key fields are added).
    UlmexFolder& add(const QString& table, const UlmexDecl& decl, const DbfValues& values);

    // A DBRHEAD row of an import declaration with a consignee, contract and declarant; fields
    // in `extra` override or add.
    UlmexFolder& head(const UlmexDecl& decl, const DbfValues& extra = {});
    // A goods row: number, name, commodity code, procedure, net mass, customs and statistical value.
    UlmexFolder& goods(const UlmexDecl& decl, int g32, const QString& tnved, const char* customsValue,
                       const DbfValues& extra = {});
    // A box B payment line.
    UlmexFolder& boxB(const UlmexDecl& decl, const QString& code, const char* amount, const QString& currency,
                      const DbfValues& extra = {});
    // A box 47 line of a goods: kind "*" with an amount, or a percentage.
    UlmexFolder& box47(const UlmexDecl& decl, int g32, const QString& code, const QString& kind,
                       const char* percent, const char* amount, const QString& currency,
                       const QString& method = {});
    UlmexFolder& transport(const UlmexDecl& decl, const QString& box, const QString& kind);

    // Creates the nine tables (replacing files) and writes the rows given so far; tables named
    // in `leaveOut` are not written at all.
    void write(const QStringList& leaveOut = {});

    QString folder() const { return m_folder; }

private:
    QString m_folder;
    QMap<QString, std::vector<DbfValues>> m_rows; // by upper-case table name
};

Decimal dec(const char* text);

} // namespace orv::test
