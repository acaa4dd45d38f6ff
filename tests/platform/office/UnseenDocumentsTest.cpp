// Where a document the office cannot show is saved: the user's documents folder, under a name
// that takes the place of nothing there.

#include "platform/office/UnseenDocuments.h"
#include "platform/office/OfficeError.h"
#include "support/DocumentsFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace orv::office;

TEST(UnseenDocuments, DocumentsFolderIsTheDesktopsAndIsMadeWhenMissing) {
    orv::test::TemporaryDocumentsFolder documents;
    ASSERT_FALSE(QFileInfo::exists(documents.path()));
    EXPECT_EQ(userDocumentsFolder(), documents.path());
    EXPECT_TRUE(QFileInfo(documents.path()).isDir());
}

TEST(UnseenDocuments, FreeNameSkipsFilesFoldersAndLinks) {
    orv::test::TemporaryDocumentsFolder documents;
    const QDir dir(userDocumentsFolder());
    const QString base = QString::fromUtf8("Отчет");
    const QString first = dir.filePath(base + QStringLiteral(".xls"));
    EXPECT_EQ(freeFilePath(dir.path(), base, QStringLiteral(".xls")), first);

    QFile(first).open(QIODevice::WriteOnly);
    dir.mkdir(base + QStringLiteral(" (2).xls"));
    // A link that leads nowhere still takes its name: a file saved there would land elsewhere.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere/x.xls")),
                            dir.filePath(base + QStringLiteral(" (3).xls"))));
    EXPECT_EQ(freeFilePath(dir.path(), base, QStringLiteral(".xls")),
              dir.filePath(base + QStringLiteral(" (4).xls")));
    EXPECT_EQ(freeFilePath(dir.path(), base, QStringLiteral(".doc")),
              dir.filePath(base + QStringLiteral(".doc")));
}
