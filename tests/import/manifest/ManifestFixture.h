#pragma once
// An embedded database made from db/ with the data module created as start-up creates it, the
// manifest windows' environment over it with the outside windows recorded, and a writer of
// manifest files in the fixed-column layout.

#include "app/AppException.h"
#include "app/dm/TDM.h"
#include "import/manifest/ManifestContext.h"
#include "platform/settings/SettingsIni.h"
#include "support/db/TestDatabase.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace manifesttest {

// One card line of a manifest; fields placed at their columns, blanks between them.
struct CardLine {
    QString number;
    QString receiver;
    QString places = QStringLiteral("   1");
    QString weight = QStringLiteral("   10");
    QString amount = QStringLiteral("00000010000");
    QString currency = QStringLiteral("USD");
    QString kind = QStringLiteral("C");
};
QString cardLineText(const CardLine& line);

// Writes the lines (cp1251, CR LF) into a file of the folder and returns its path.
QString writeManifest(const QString& folder, const QStringList& lines,
                      const QString& name = QStringLiteral("m.txt"));

// Records what reaches the application's error handler while it lives.
class ErrorRecorder {
public:
    ErrorRecorder();
    ~ErrorRecorder();
    QStringList messages;

private:
    orv::app::ExceptionHandler m_previous;
};

// Runs `action` on the modal window the next step opens.
void onNextModal(std::function<void(QWidget*)> action);

class ManifestDb : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    orv::fb::Attachment& att() { return db.attachment(); }
    orv::fb::Value scalar(const QString& sql, const orv::fb::Params& p = {}) { return att().scalar(sql, p); }
    void exec(const QString& sql, const orv::fb::Params& p = {}) { att().exec(sql, p); }
    int addOrganiz(const QString& name, const QString& address = {}, const QString& phone = {});
    int addDogovor(int idOrganiz, const QString& number, const QString& state = QStringLiteral("02"),
                   const QString& sotrudnik = {});
    // A column of a card ("" for null).
    QString card(const QString& id, const char* column);
    int cardCount();
    // Reopens the organisation lookup after organisations were added.
    void reopenLookup();
    QString file(const QStringList& lines) { return writeManifest(dir.path(), lines); }

    QTemporaryDir dir;
    orv::test::TestDatabase db;
    std::unique_ptr<orv::SettingsIni> settings;
    std::unique_ptr<ErrorRecorder> errors;
    std::unique_ptr<orv::dm::TDM> dm;
    orv::manifest::ManifestContext env;
    // What the outside windows were given.
    QList<QStringList> shownLists;
    QStringList shownMessages;
    QStringList traces;
    QString chosenFile;
    int previews = 0;
    orv::report::ReportPages previewed;
    int cardsWrittenCalls = 0;
};

} // namespace manifesttest
