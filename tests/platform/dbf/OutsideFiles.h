#pragma once
// The real tables of other programs shared beside the checkout (../shared/testdata/outside-files);
// tests read them there and never copy them.

#include <QDir>
#include <QString>

namespace orv::test {

// The folder of the shared outside files: shared/testdata/outside-files beside the source
// folder (CI), or beside a folder above it (a work tree inside a checkout's folder); empty when
// there is none.
inline QString outsideFilesFolder() {
    QString source = qEnvironmentVariable("ORV_SOURCE_DIR");
    if (source.isEmpty()) source = QStringLiteral(ORV_TEST_SOURCE_DIR);
    QDir dir(QDir::cleanPath(QDir(source).absolutePath()));
    while (dir.cdUp()) {
        const QString folder = dir.absoluteFilePath(QStringLiteral("shared/testdata/outside-files"));
        if (QDir(folder).exists()) return folder;
    }
    return {};
}

inline QString outsideFile(const QString& relative) {
    return outsideFilesFolder() + QLatin1Char('/') + relative;
}

} // namespace orv::test

#define ORV_REQUIRE_OUTSIDE_FILES()                                                                          \
    if (orv::test::outsideFilesFolder().isEmpty())                                                           \
    GTEST_SKIP() << "no ../shared/testdata/outside-files beside the source folder"
