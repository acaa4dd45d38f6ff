#pragma once
// A throw-away embedded Firebird database for tests.
//
// The first use in a test program makes one temporary folder for the process, points
// FIREBIRD_LOCK and FIREBIRD_TMP at folders inside it (before anything attaches), and builds a
// template database once per kind (from db/ or empty). Each TestDatabase copies the template file
// into a folder of its own, so every test gets a fresh database quickly, and opens it as SYSDBA.
//
// With ORV_TEST_DATABASE set to "host[/port]:folder" (a Firebird server on this machine and a
// folder it may use), the copies go into that folder and are opened through the server, as
// ISC_USER with ISC_PASSWORD (scripts/test-server.sh sets all three). Other users that tests
// attach as are made on that server on first use, with a random password.
//
//   orv::test::TestDatabase db;                 // schema and seed rows from db/
//   auto tx = db.attachment().begin();
//   orv::test::TestDatabase empty(orv::test::TestDatabase::Kind::Empty);

#include "platform/fb/Attachment.h"

#include <QString>
#include <memory>

namespace orv::test {

class TestDatabase {
public:
    enum class Kind {
        Schema, // created from the project's db/ folder
        Empty,  // a new database with nothing in it
        Base // the first schema version (tests/support/db/first-schema), which the upgrade steps start from
    };

    explicit TestDatabase(Kind kind = Kind::Schema);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // The attachment opened as SYSDBA.
    orv::fb::Attachment& attachment() { return m_attachment; }
    // Another attachment to the same file, e.g. as a user without grants ("CLERK"), in a role.
    orv::fb::Attachment attach(const QString& user = QStringLiteral("SYSDBA"),
                               const QString& role = {}) const;
    // What attach() connects with: the file embedded, or through the test server.
    orv::fb::ConnectParams connectParams(const QString& user = QStringLiteral("SYSDBA"),
                                         const QString& role = {}) const;
    // The database's file (on this machine in both modes).
    QString path() const { return m_path; }
    // A folder of this database's own where a test may write files.
    QString folder() const { return m_folder; }
    // Adds the organisation `id` whose balance cannot be stored: a load's group that changes it
    // fails as its balances are brought up to date, and one that wrote a declaration of it fails
    // as it commits ("balance refused").
    void refuseBalanceOf(int id, const QString& name, const QString& inn);

    // The project's source folder: $ORV_SOURCE_DIR, else the folder the build was configured from.
    static QString sourceDir();
    // sourceDir() + "/db".
    static QString sqlFolder();
    // Sets the Firebird environment (lock and temporary folders) for this process; done by the
    // constructor, callable earlier by tests that attach without a TestDatabase.
    static void prepareEnvironment();
    // The process's temporary folder (made by prepareEnvironment()).
    static QString processFolder();
    // The server part of ORV_TEST_DATABASE ("host[/port]"), empty when tests run embedded.
    static QString server();
    // Connection parameters for a database file: embedded, or through the test server (as the
    // user, made there on first use).
    static orv::fb::ConnectParams
    paramsFor(const QString& path, const QString& user = QStringLiteral("SYSDBA"), const QString& role = {});

private:
    QString m_folder;
    QString m_path;
    orv::fb::Attachment m_attachment;
};

} // namespace orv::test
