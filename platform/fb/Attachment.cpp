/*
 * Opens, creates, detaches and drops Firebird databases through the OO API, with the parameter
 * block built in dpbFor. Each Attachment shares an AttachmentState with the transactions and
 * statements made on it, which are added to its lists through registerTransaction and
 * registerStatement. Detaching or dropping ends those first, then the attachment handle. The
 * query, exec and scalar helpers prepare a Statement per call. The reads that take no transaction
 * run in a reading transaction kept in the state, which is made again once it is no longer active.
 */
#include "platform/fb/Attachment.h"
#include "platform/fb/ReadTransaction.h"
#include "platform/fb/detail/Internal.h"

#include <ibase.h>

#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace orv::fb {

using namespace detail;

namespace detail {

AttachmentState::~AttachmentState() {
    detach(true);
}

void AttachmentState::detach(bool quiet) {
    // Statements and transactions die with the attachment: end them first. The reader holds the
    // state alive: dropping it breaks that circle.
    reader.reset();
    // Copies of the lists are walked, so the loops do not rely on the vectors staying unchanged
    // while each entry is released or ended.
    for (StatementState* s : std::vector<StatementState*>(statements))
        s->release();
    for (TransactionState* t : std::vector<TransactionState*>(transactions))
        t->endQuietly();
    if (!att) return;
    Firebird::IAttachment* a = att;
    att = nullptr;
    // With the engine shut down, the handle is only forgotten, not detached.
    if (engineShutDown()) return;
    Status st;
    a->detach(st.get());
    // release is called only when detach failed. The quiet form, used by the destructors and by
    // move assignment, swallows that error.
    if (st.failed()) {
        a->release();
        if (!quiet) st.check(QStringLiteral("detach"));
    }
}

Firebird::IAttachment* AttachmentState::require() const {
    if (!att) throw Error(ErrorCategory::Usage, QStringLiteral("The database is not attached"));
    return att;
}

void registerTransaction(TransactionState* t) {
    t->attachment->transactions.push_back(t);
}

void registerStatement(StatementState* s) {
    s->attachment->statements.push_back(s);
}

// Takes the leading run of letters and underscores after trimming and compares it in upper case: "
// create table t" gives CREATE and true, "select 1" gives false, and an empty text gives an empty
// word and false.
bool isDdlText(const QString& sql) {
    static const QStringList words = {QStringLiteral("CREATE"),   QStringLiteral("ALTER"),
                                      QStringLiteral("RECREATE"), QStringLiteral("DROP"),
                                      QStringLiteral("DECLARE"),  QStringLiteral("COMMENT"),
                                      QStringLiteral("GRANT"),    QStringLiteral("REVOKE")};
    const QString t = sql.trimmed();
    qsizetype i = 0;
    while (i < t.size() && (t.at(i).isLetter() || t.at(i) == QLatin1Char('_')))
        ++i;
    return words.contains(t.left(i).toUpper());
}

} // namespace detail

namespace {

constexpr const char* kClientAuthPlugins = "Srp256, Srp";

Firebird::IXpbBuilder* dpbFor(Status& st, const ConnectParams& p) {
    // Errors from the insert calls below are not checked here; the caller's st.check right after
    // dpbFor reports them.
    Firebird::IXpbBuilder* dpb = util()->getXpbBuilder(st.get(), Firebird::IXpbBuilder::DPB, nullptr, 0);
    st.check();
    dpb->insertTag(st.get(), isc_dpb_utf8_filename);
    // An empty user, password or role is left out of the block; an empty charset falls back to
    // UTF8.
    if (!p.user.isEmpty()) dpb->insertString(st.get(), isc_dpb_user_name, p.user.toUtf8().constData());
    if (!p.password.isEmpty()) dpb->insertString(st.get(), isc_dpb_password, p.password.toUtf8().constData());
    if (!p.role.isEmpty()) dpb->insertString(st.get(), isc_dpb_sql_role_name, p.role.toUtf8().constData());
    dpb->insertString(st.get(), isc_dpb_lc_ctype,
                      (p.charset.isEmpty() ? QStringLiteral("UTF8") : p.charset).toUtf8().constData());
    if (p.forcedWrites) dpb->insertInt(st.get(), isc_dpb_force_write, *p.forcedWrites ? 1 : 0);
    // A server is offered only the SRP exchange, which proves the password without sending it;
    // never the legacy one, whose hash of the password an eavesdropper could replay.
    if (p.isRemote())
        dpb->insertString(st.get(), isc_dpb_auth_plugin_list, kClientAuthPlugins);
    else
        // A local file is the embedded engine's alone: one it cannot open is not tried again over
        // the network (the client's loopback would offer whatever listens on localhost:3050 the
        // user's name and a legacy login).
        dpb->insertString(st.get(), isc_dpb_config, "Providers = Engine12");
    return dpb;
}

std::shared_ptr<AttachmentState> newState(const ConnectParams& p, Firebird::IAttachment* att) {
    auto s = std::make_shared<AttachmentState>();
    s->params = p;
    s->att = att;
    return s;
}

} // namespace

ConnectParams ConnectParams::local(const QString& path, const QString& user) {
    ConnectParams p;
    p.database = path;
    p.user = user;
    return p;
}

bool ConnectParams::isRemote() const {
    // "host:path" or "host/port:path"; a Unix path starts with '/' or has no colon before the first '/'.
    const qsizetype colon = database.indexOf(QLatin1Char(':'));
    if (colon <= 0) return false;
    const qsizetype slash = database.indexOf(QLatin1Char('/'));
    // Remote means a colon past the first character in a text that does not start with '/'.
    // "srv:/data/a.fdb" (colon 3, slash 4) is remote; "/data/a:b" (slash 0) and "a.fdb" (no colon)
    // are local.
    return slash < 0 || slash > 0;
}

namespace {

// The server and the database on it of a location on a server.
std::pair<QString, QString> serverAndDatabase(const QString& location) {
    // Captures the host (bracketed for IPv6) and an optional port up to the next '/'; a host srv
    // with port 3051 becomes "srv/3051".
    static const QRegularExpression url(
        QStringLiteral("^inet[46]?://(\\[[^\\]]*\\]|[^/:]*)(?::([^/]*))?/(.*)$"),
        QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = url.match(location); m.hasMatch()) {
        const QString port = m.captured(2);
        return {port.isEmpty() ? m.captured(1) : m.captured(1) + QLatin1Char('/') + port, m.captured(3)};
    }
    // The "host:path" form splits at the first colon, so a "host/port:path" location yields
    // "host/port" as the server.
    const qsizetype colon = location.indexOf(QLatin1Char(':'));
    return {location.left(colon), location.mid(colon + 1)};
}

} // namespace

QString ConnectParams::server() const {
    return isRemote() ? serverAndDatabase(database).first : QString();
}

QString ConnectParams::databaseOnServer() const {
    return isRemote() ? serverAndDatabase(database).second : database;
}

Attachment::Attachment(const ConnectParams& params) {
    Firebird::IProvider* prov = dispatcher();
    Status st;
    Firebird::IXpbBuilder* dpb = dpbFor(st, params);
    st.check(QStringLiteral("attach"));
    const QByteArray name = params.database.toUtf8();
    // The name is passed as UTF-8, matching the utf8 filename tag that dpbFor always sets.
    Firebird::IAttachment* att = prov->attachDatabase(
        st.get(), name.constData(), dpb->getBufferLength(st.get()), dpb->getBuffer(st.get()));
    // The block is disposed before the attach result is checked, so it is freed when the attach
    // fails too.
    dpb->dispose();
    st.check(QStringLiteral("attach %1").arg(params.database));
    m_state = newState(params, att);
}

Attachment::Attachment(Attachment&&) noexcept = default;

Attachment& Attachment::operator=(Attachment&& other) noexcept {
    if (this != &other) {
        // The database held before is detached quietly, not merely let go with the pointer.
        if (m_state) m_state->detach(true);
        m_state = std::move(other.m_state);
    }
    return *this;
}

Attachment::~Attachment() {
    if (m_state) m_state->detach(true);
}

Attachment Attachment::openLocal(const QString& path, const QString& user) {
    return Attachment(ConnectParams::local(path, user));
}

Attachment Attachment::create(const ConnectParams& params, const CreateOptions& options) {
    Firebird::IProvider* prov = dispatcher();
    Status st;
    Firebird::IXpbBuilder* dpb = dpbFor(st, params);
    st.check(QStringLiteral("create"));
    dpb->insertInt(st.get(), isc_dpb_page_size, options.pageSize);
    dpb->insertInt(st.get(), isc_dpb_sql_dialect, 3);
    dpb->insertString(st.get(), isc_dpb_set_db_charset, "UTF8");
    dpb->insertInt(st.get(), isc_dpb_force_write, options.forcedWrites ? 1 : 0);
    st.check(QStringLiteral("create"));
    const QByteArray name = params.database.toUtf8();
    Firebird::IAttachment* att = prov->createDatabase(
        st.get(), name.constData(), dpb->getBufferLength(st.get()), dpb->getBuffer(st.get()));
    dpb->dispose();
    st.check(QStringLiteral("create %1").arg(params.database));
    // Built empty and given the state directly, since the attaching constructor would attach a
    // second time.
    Attachment a;
    a.m_state = newState(params, att);
    // The database's default character set sorts by the UNICODE collation (Cyrillic as readers expect).
    try {
        Transaction tx(a);
        a.executeImmediate(tx, QStringLiteral("ALTER CHARACTER SET UTF8 SET DEFAULT COLLATION UNICODE"));
        tx.commit();
    } catch (...) {
        try {
            a.dropDatabase();
        } catch (...) {
        }
        throw;
    }
    return a;
}

bool Attachment::isAttached() const {
    return m_state && m_state->att;
}

// True when a cut was recorded on the state, or when any registered transaction that writes still
// holds a handle.
bool Attachment::writeCut() const {
    if (!m_state) return false;
    if (m_state->writeCut) return true;
    for (const TransactionState* t : m_state->transactions)
        if (t->writes && t->tra) return true;
    return false;
}

const ConnectParams& Attachment::params() const {
    // An unattached Attachment returns this shared empty value, so the returned reference stays
    // valid.
    static const ConnectParams none;
    return m_state ? m_state->params : none;
}

void Attachment::detach() {
    if (m_state) m_state->detach(false);
}

void Attachment::dropDatabase() {
    if (!m_state) throw Error(ErrorCategory::Usage, QStringLiteral("The database is not attached"));
    m_state->require();
    // Works like detach, but a failed drop throws and leaves att in place, so the attachment stays
    // usable.
    m_state->reader.reset();
    for (StatementState* s : std::vector<StatementState*>(m_state->statements))
        s->release();
    for (TransactionState* t : std::vector<TransactionState*>(m_state->transactions))
        t->endQuietly();
    Status st;
    m_state->att->dropDatabase(st.get());
    st.check(QStringLiteral("drop database"));
    m_state->att = nullptr; // released by a successful drop
}

ResultSet Attachment::query(Transaction& tx, const QString& sql, const Params& params) {
    Statement s(*this, tx, sql);
    return s.execute(tx, params);
}

std::int64_t Attachment::exec(Transaction& tx, const QString& sql, const Params& params) {
    return query(tx, sql, params).rowsAffected();
}

Value Attachment::scalar(Transaction& tx, const QString& sql, const Params& params) {
    const ResultSet r = query(tx, sql, params);
    // No rows or no columns gives a null Value instead of an error.
    if (r.isEmpty() || r.columnCount() == 0) return {};
    return r.value(0, 0);
}

void Attachment::executeImmediate(Transaction& tx, const QString& sql) {
    Firebird::IAttachment* att = m_state ? m_state->require() : nullptr;
    if (!att) throw Error(ErrorCategory::Usage, QStringLiteral("The database is not attached"));
    if (!tx.state() || !tx.state()->tra)
        throw Error(ErrorCategory::Usage, QStringLiteral("The transaction is not active"));
    const QByteArray text = sql.toUtf8();
    Status st;
    // The 3 is the SQL dialect, the same one create sets.
    att->execute(st.get(), tx.state()->require(), static_cast<unsigned>(text.size()), text.constData(), 3,
                 nullptr, nullptr, nullptr, nullptr);
    st.check();
}

Transaction& readTransaction(Attachment& attachment) {
    const std::shared_ptr<AttachmentState>& state = attachment.state();
    if (!state) throw Error(ErrorCategory::Usage, QStringLiteral("The database is not attached"));
    state->require();
    // The reading transaction is made lazily and made again once it is no longer active.
    if (!state->reader || !state->reader->isActive())
        state->reader = std::make_unique<Transaction>(attachment, TransactionOptions::readOnlyCommitted());
    return *state->reader;
}

ResultSet Attachment::query(const QString& sql, const Params& params) {
    return query(readTransaction(*this), sql, params);
}

std::int64_t Attachment::exec(const QString& sql, const Params& params) {
    // Uses a transaction with default options, committed only after the statement returns; a throw
    // skips the commit.
    Transaction tx(*this);
    const std::int64_t n = exec(tx, sql, params);
    tx.commit();
    return n;
}

Value Attachment::scalar(const QString& sql, const Params& params) {
    return scalar(readTransaction(*this), sql, params);
}

} // namespace orv::fb
