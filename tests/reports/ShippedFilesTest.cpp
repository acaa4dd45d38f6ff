// The files that lie in the program's folder: every template, reference table and help file the
// program opens by name is shipped in resources/ and opens as what it is.

#include "app/ProgramPaths.h"
#include "platform/dbf/DbfReader.h"
#include "platform/dbf/FileLookup.h"
#include "platform/paradox/ParadoxTable.h"
#include "reports/ReportDbfExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

enum class Kind { Dbf, Paradox, Ole2, Html };

struct Shipped {
    const char* folder;
    const char* name;
    Kind kind;
    QStringList fields; // DBF and Paradox: fields the program reads
};

const QList<Shipped>& shipped() {
    static const QList<Shipped> files = {
        {"TEMPLATE", "ppSverka.dbf", Kind::Dbf, {"ND", "KVAL", "SUMMA", "INN", "NOTE", "PERIOD"}},
        {"TEMPLATE", "2636_TAMPREDST_CUSTOM.xlt", Kind::Ole2, {}},
        {"DOTS", "TamPredst.dot", Kind::Ole2, {}},
        {"DOTS", "BF_Act.dot", Kind::Ole2, {}},
        {"NSI", "Tamplat.db", Kind::Paradox, {"Code", "NAME", "PR_PLAT"}},
        {"NSI", "TAMPLAT.DBF", Kind::Dbf, {"SHIFR", "NAME", "DATBEG", "PR_PLAT"}},
        {"NSI", "Ktam.DB", Kind::Paradox, {"CODE", "NAMT"}},
        {"NSI", "Types.db", Kind::Paradox, {"Type", "ABBR"}},
        {"NSI", "PTypes.db", Kind::Paradox, {"TYPE", "IDCOND"}},
        {"help", "ORV.html", Kind::Html, {}},
    };
    return files;
}

TEST(ShippedFiles, EveryNamedFileIsThereAndOpens) {
    const QDir root(orv::app::ProgramPaths::resourcesDir());
    for (const Shipped& f : shipped()) {
        SCOPED_TRACE(std::string(f.folder) + "/" + f.name);
        // Looked up as the program looks: without regard to case.
        const QString path =
            orv::findFileNoCase(root.filePath(QString::fromLatin1(f.folder)), QString::fromLatin1(f.name));
        ASSERT_FALSE(path.isEmpty());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(16);
        switch (f.kind) {
        case Kind::Ole2:
            // Excel and Word 97 files are OLE2 compound documents.
            EXPECT_TRUE(head.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")));
            break;
        case Kind::Html:
            EXPECT_TRUE(QString::fromUtf8(head + file.readAll())
                            .contains(QLatin1String("<html"), Qt::CaseInsensitive));
            break;
        case Kind::Dbf:
        case Kind::Paradox: {
            const orv::OutsideTable t =
                f.kind == Kind::Dbf ? orv::DbfReader::read(path) : orv::ParadoxTable::read(path);
            for (const QString& field : f.fields)
                EXPECT_TRUE(t.hasField(field)) << field.toStdString();
            break;
        }
        }
    }
}

// The shipped reconciliation template is what the program's generator writes, and it is empty:
// the export appends its rows to a fresh copy.
TEST(ShippedFiles, ReconciliationTemplateIsTheGeneratorsAndEmpty) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString made = dir.filePath(QStringLiteral("ppSverka.dbf"));
    orv::reports::ReportDbfExport::writeSverkaTemplate(made);
    const QString shippedPath =
        QDir(orv::app::ProgramPaths::resourcesDir()).filePath(QStringLiteral("TEMPLATE/ppSverka.dbf"));
    const orv::OutsideTable a = orv::DbfReader::read(made);
    const orv::OutsideTable b = orv::DbfReader::read(shippedPath);
    EXPECT_EQ(b.rowCount(), 0);
    ASSERT_EQ(a.fieldCount(), b.fieldCount());
    for (int i = 0; i < a.fieldCount(); ++i) {
        EXPECT_EQ(a.fields()[i].name, b.fields()[i].name);
        EXPECT_EQ(a.fields()[i].nativeType, b.fields()[i].nativeType);
        EXPECT_EQ(a.fields()[i].width, b.fields()[i].width);
        EXPECT_EQ(a.fields()[i].decimals, b.fields()[i].decimals);
    }
}

} // namespace
