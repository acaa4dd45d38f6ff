/*
 * Makes throw-away Firebird databases for tests from state shared by the whole process: one
 * temporary folder, a template path per kind, a counter naming each copy's folder, and the users
 * made on a test server, all guarded by one mutex. prepareEnvironment has to run before anything
 * attaches, so that FIREBIRD_LOCK and FIREBIRD_TMP point inside that folder. The constructor then
 * builds or reuses its kind's template, copies it into a new numbered folder and attaches to the
 * copy. paramsFor picks an embedded path or a server connection from ORV_TEST_DATABASE. The
 * destructor detaches and deletes the copy's folder.
 */
#include "tests/support/db/TestDatabase.h"

#include "platform/fb/DatabaseBuilder.h"
#include "platform/fb/Error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <QMap>
#include <QRandomGenerator>

#include <mutex>

namespace orv::test {

namespace {

// ORV_TEST_DATABASE split into the server and the folder on it, empty when unset.
struct ServerTarget {
    QString server;
    QString folder;
};

// Splits at the first colon. "host/3051:/srv/t" gives server "host/3051" and folder "/srv/t". A
// value with no colon, or one that starts with a colon, gives both parts empty.
ServerTarget serverTarget() {
    const QString v = qEnvironmentVariable("ORV_TEST_DATABASE").trimmed();
    const qsizetype colon = v.indexOf(QLatin1Char(':'));
    if (colon <= 0) return {};
    return {v.left(colon), v.mid(colon + 1)};
}

struct ProcessState {
    // With a server folder set, the process folder and every copy in it go inside that folder. The
    // XXXXXX is replaced with a unique suffix.
    QTemporaryDir dir{serverTarget().folder.isEmpty()
                          ? QDir::tempPath() + QStringLiteral("/orv-test-XXXXXX")
                          : serverTarget().folder + QStringLiteral("/orv-test-XXXXXX")};
    QMap<QString, QString> serverUsers; // users made on the test server, with their passwords
    // Indexed 0 Schema, 1 Empty, 2 Base. An empty string means that kind has not been built yet in
    // this process.
    QString templates[3];
    // Numbers the per-database folders db1, db2, … in order of construction.
    int counter = 0;
    bool environmentSet = false;
};

std::mutex g_mutex;

// A function-local static, so it is made on first use and then shared by every TestDatabase in the
// process.
ProcessState& processState() {
    static ProcessState state;
    return state;
}

QString binaryDir() {
    const QString env = qEnvironmentVariable("ORV_BINARY_DIR");
    if (!env.isEmpty()) return env;
#ifdef ORV_TEST_BINARY_DIR
    return QStringLiteral(ORV_TEST_BINARY_DIR);
#else
    return {};
#endif
}

// A digest of the scripts, so a cached template is rebuilt whenever db/ changes.
QByteArray scriptsDigest(const QStringList& files) {
    QCryptographicHash h(QCryptographicHash::Sha1);
    // A fixed tag is hashed first, so changing it changes every digest and every cached file name.
    h.addData(QByteArrayLiteral("orv-testdb-1"));
    for (const QString& f : files) {
        QFile file(f);
        // Unreadable files are skipped. Both the name and the content are hashed, so renaming a
        // script also rebuilds the template.
        if (!file.open(QIODevice::ReadOnly)) continue;
        h.addData(QFileInfo(f).fileName().toUtf8());
        h.addData(file.readAll());
    }
    // Only the first 16 hex characters are kept, and they name the cache file.
    return h.result().toHex().left(16);
}

orv::fb::CreateOptions testCreateOptions() {
    orv::fb::CreateOptions o;
    // With forced writes off, Firebird does not write pages to disk synchronously.
    o.forcedWrites = false;
    return o;
}

// Builds the template of a kind; the one from db/ is cached in the build folder across test
// programs (built under a unique name and renamed, so parallel builders never clash).
QString buildTemplate(TestDatabase::Kind kind, ProcessState& ps) {
    // The empty template is never cached. It is made again in each process's own folder.
    if (kind == TestDatabase::Kind::Empty) {
        const QString path = ps.dir.filePath(QStringLiteral("template-empty.fdb"));
        orv::fb::Attachment att =
            orv::fb::Attachment::create(orv::fb::ConnectParams::local(path), testCreateOptions());
        att.detach();
        return path;
    }
    const QString sqlFolder =
        kind == TestDatabase::Kind::Base
            ? TestDatabase::sourceDir() + QStringLiteral("/tests/support/db/first-schema")
            : TestDatabase::sqlFolder();
    const QStringList files = orv::fb::sqlFilesOf(sqlFolder);
    const QString bin = binaryDir();
    QString cacheDir = bin.isEmpty() ? ps.dir.path() : bin + QStringLiteral("/testdb-cache");
    // If the cache folder cannot be made, the process folder is used, so nothing outlives the
    // process.
    if (!QDir().mkpath(cacheDir)) cacheDir = ps.dir.path();
    const QString cached = cacheDir + QStringLiteral("/schema-") + QString::fromLatin1(scriptsDigest(files)) +
                           QStringLiteral(".fdb");
    // A cached file with the same digest was built from identical scripts, so it is used as it is.
    if (QFileInfo::exists(cached)) return cached;
    const QString building =
        ps.dir.filePath(QStringLiteral("schema-building-") + QString::fromLatin1(scriptsDigest(files)) +
                        QStringLiteral(".fdb"));
    {
        // The block ends the attachment before the file is copied.
        orv::fb::Attachment att = orv::fb::createDatabaseFromFolder(building, sqlFolder, testCreateOptions());
        att.detach();
    }
    // Move into the cache atomically: copy beside it under a unique name, then rename.
    const QString part = cached + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128);
    if (QFile::copy(building, part)) {
        if (!QFile::rename(part, cached)) QFile::remove(part);
    }
    // If the cache could not be filled, this process's own build is used instead.
    return QFileInfo::exists(cached) ? cached : building;
}

} // namespace

QString TestDatabase::sourceDir() {
    const QString env = qEnvironmentVariable("ORV_SOURCE_DIR");
    if (!env.isEmpty()) return env;
    return QStringLiteral(ORV_TEST_SOURCE_DIR);
}

QString TestDatabase::sqlFolder() {
    return sourceDir() + QStringLiteral("/db");
}

void TestDatabase::prepareEnvironment() {
    std::lock_guard lock(g_mutex);
    ProcessState& ps = processState();
    if (!ps.dir.isValid())
        throw orv::fb::Error(orv::fb::ErrorCategory::Usage, QStringLiteral("Cannot make a temporary folder"));
    // Runs once per process. The folder check above happens on every call.
    if (ps.environmentSet) return;
    const QString lockDir = ps.dir.filePath(QStringLiteral("lock"));
    const QString tmpDir = ps.dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(lockDir);
    QDir().mkpath(tmpDir);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lockDir));
    qputenv("FIREBIRD_TMP", QFile::encodeName(tmpDir));
    ps.environmentSet = true;
}

QString TestDatabase::processFolder() {
    prepareEnvironment();
    return processState().dir.path();
}

TestDatabase::TestDatabase(Kind kind) {
    prepareEnvironment();
    ProcessState& ps = processState();
    QString templ;
    {
        std::lock_guard lock(g_mutex);
        QString& t = ps.templates[kind == Kind::Empty ? 1 : kind == Kind::Base ? 2 : 0];
        if (t.isEmpty()) t = buildTemplate(kind, ps);
        templ = t;
        // The counter is raised under the lock, so constructions running at the same time get
        // different folders.
        m_folder = ps.dir.filePath(QStringLiteral("db%1").arg(++ps.counter));
    }
    QDir().mkpath(m_folder);
    m_path = m_folder + QStringLiteral("/test.fdb");
    if (!QFile::copy(templ, m_path))
        throw orv::fb::Error(orv::fb::ErrorCategory::Usage,
                             QStringLiteral("Cannot copy %1 to %2").arg(templ, m_path));
    // Owner and group may read and write the copy; other accounts get no access.
    QFile::setPermissions(m_path,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    m_attachment = orv::fb::Attachment(paramsFor(m_path));
}

QString TestDatabase::server() {
    return serverTarget().server;
}

orv::fb::ConnectParams TestDatabase::paramsFor(const QString& path, const QString& user,
                                               const QString& role) {
    const QString srv = server();
    if (srv.isEmpty()) {
        orv::fb::ConnectParams p = orv::fb::ConnectParams::local(path, user);
        p.role = role;
        return p;
    }
    const QString admin = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
    const QString adminPassword = qEnvironmentVariable("ISC_PASSWORD");
    orv::fb::ConnectParams p;
    p.database = srv + QLatin1Char(':') + path;
    p.user = user;
    p.role = role;
    // The administrator name is compared without regard to case and connects with ISC_PASSWORD. No
    // user is created for it.
    if (user.compare(admin, Qt::CaseInsensitive) == 0) {
        p.password = adminPassword;
        return p;
    }
    std::lock_guard lock(g_mutex);
    ProcessState& ps = processState();
    // Users are keyed in upper case, so "clerk" and "CLERK" share one server user and one
    // password.
    const QString key = user.toUpper();
    if (!ps.serverUsers.contains(key)) {
        // Any database of the server reaches its security database: the one being opened will do.
        QString password;
        // The password is 16 random lower-case Latin letters.
        for (int i = 0; i < 16; ++i)
            password.append(QLatin1Char('a' + char(QRandomGenerator::global()->bounded(26))));
        orv::fb::ConnectParams a;
        a.database = p.database;
        a.user = admin;
        a.password = adminPassword;
        orv::fb::Attachment att(a);
        // CREATE OR ALTER also covers a user left on the server by an earlier run, whose password
        // is replaced.
        att.exec(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2'").arg(key, password));
        att.detach();
        ps.serverUsers.insert(key, password);
    }
    p.password = ps.serverUsers.value(key);
    return p;
}

orv::fb::ConnectParams TestDatabase::connectParams(const QString& user, const QString& role) const {
    return paramsFor(m_path, user, role);
}

// Errors from detaching are swallowed, since a destructor must not throw. The folder is removed
// either way.
TestDatabase::~TestDatabase() {
    try {
        m_attachment.detach();
    } catch (...) {
    }
    QDir(m_folder).removeRecursively();
}

void TestDatabase::refuseBalanceOf(int id, const QString& name, const QString& inn) {
    m_attachment.exec(
        QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (:ID, :NAME, :INN)"),
        {{QStringLiteral("ID"), id}, {QStringLiteral("NAME"), name}, {QStringLiteral("INN"), inn}});
    // Each statement runs and commits in its own transaction, in order. The triggers need the
    // exception to exist before they are created.
    for (const QString& ddl :
         {QStringLiteral("CREATE EXCEPTION TEST_VB_REFUSED 'balance refused'"),
          QStringLiteral(
              "CREATE TRIGGER TEST_VB_FAILS FOR ORGANIZ_VB ACTIVE BEFORE UPDATE POSITION 0 AS BEGIN "
              "IF (NEW.ID_ORGANIZ = %1) THEN EXCEPTION TEST_VB_REFUSED; END")
              .arg(id),
          QStringLiteral(
              "CREATE TRIGGER TEST_VB_SUMS_FAIL FOR VB_SUMS ACTIVE BEFORE INSERT POSITION 0 AS BEGIN "
              "IF (NEW.ID_ORGANIZ = %1) THEN EXCEPTION TEST_VB_REFUSED; END")
              .arg(id),
          // A transaction that wrote a declaration of the organisation, paid or not, fails as it
          // commits.
          QStringLiteral(
              "CREATE TRIGGER TEST_VB_COMMIT_FAILS ACTIVE ON TRANSACTION COMMIT POSITION 0 AS BEGIN "
              "IF (EXISTS (SELECT 1 FROM GTD G JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD "
              "JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG WHERE D.ID_ORGANIZ = %1 "
              "AND G.RDB$RECORD_VERSION = CURRENT_TRANSACTION)) THEN EXCEPTION TEST_VB_REFUSED; END")
              .arg(id)}) {
        orv::fb::Transaction tx = m_attachment.begin();
        m_attachment.executeImmediate(tx, ddl);
        tx.commit();
    }
}

// Every call opens a new, separate attachment. It is independent of attachment().
orv::fb::Attachment TestDatabase::attach(const QString& user, const QString& role) const {
    return orv::fb::Attachment(connectParams(user, role));
}

} // namespace orv::test
