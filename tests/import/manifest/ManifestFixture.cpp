/*
 * Gives the manifest tests a database-backed fixture and the helpers around it. cardLineText and
 * writeManifest build fixed-column card lines and write them as Windows-1251 files with CRLF line
 * ends. ManifestDb::SetUp builds the data module in a temporary config folder, with timers that
 * never fire. It then swaps the import's user-facing hooks for recorders that collect messages,
 * protocol previews, trace lines and the chosen file, while keeping the program's own record
 * dialogs. addOrganiz, addDogovor, card and cardCount all go through the data module, so SetUp
 * must run first. TearDown releases the data module before the exception recorder.
 */
#include "ManifestFixture.h"

#include "accounting/DmRecordLists.h"
#include "app/StartupProgress.h"
#include "app/dm/CascadeTimer.h"
#include "platform/dbf/CodePage.h"

#include <QDir>
#include <QFile>

namespace manifesttest {

namespace {

// Only records start, stop and interval, and never fires. Timers the data module asks for
// therefore stay inert during tests.
class HeldTimer : public orv::dm::CascadeTimer {
public:
    void start() override { m_active = true; }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    void setInterval(int ms) override { m_interval = ms; }
    int interval() const override { return m_interval; }

private:
    bool m_active = false;
    int m_interval = 0;
};

struct NoProgress : orv::app::StartupProgress {
    void SetProgressMax(int) override {}
    void StepProgress() override {}
};

// Pads the line to column-1+text.size(), so replace never reaches past the end. The same number of
// characters is overwritten, so the line only grows.
QString place(QString line, int column, const QString& text) {
    if (line.size() < column - 1 + text.size())
        line += QString(column - 1 + text.size() - line.size(), QLatin1Char(' '));
    line.replace(column - 1, text.size(), text);
    return line;
}

} // namespace

QString cardLineText(const CardLine& l) {
    QString line = l.kind;
    // leftJustified and rightJustified with truncation force the number to 9, the receiver to 30
    // and the amount to 11 characters. Places, weight and currency go in as given.
    line = place(line, 10, l.number.leftJustified(9, QLatin1Char(' '), true));
    line = place(line, 374, l.receiver.leftJustified(30, QLatin1Char(' '), true));
    line = place(line, 782, l.places);
    line = place(line, 794, l.weight);
    line = place(line, 1076, l.amount.rightJustified(11, QLatin1Char(' '), true));
    line = place(line, 1087, l.currency);
    return line;
}

QString writeManifest(const QString& folder, const QStringList& lines, const QString& name) {
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    // On an open failure the caller gets an empty path instead of a file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    for (const QString& line : lines) {
        f.write(orv::encodeText(orv::CodePage::Cp1251, line));
        // CRLF after every line, the end SplitManifestLines splits on.
        f.write("\r\n");
    }
    return path;
}

ErrorRecorder::ErrorRecorder() {
    // The handler captures `this`, so the destructor must put the previous handler back before the
    // recorder goes away.
    m_previous = orv::app::setApplicationExceptionHandler(
        [this](const orv::app::ErrorSender&, std::exception_ptr e) { messages << orv::app::rawMessage(e); });
}

ErrorRecorder::~ErrorRecorder() {
    orv::app::setApplicationExceptionHandler(m_previous);
}

void onNextModal(std::function<void(QWidget*)> action) {
    // A zero-delay shot runs once control returns to the event loop, which is when a modal
    // dialog's own loop is running.
    QTimer::singleShot(0, [action] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            ADD_FAILURE() << "no modal window";
            return;
        }
        action(w);
    });
}

void ManifestDb::SetUp() {
    ASSERT_TRUE(dir.isValid());
    // Points the program's config lookup at the temporary folder, where ORV.ini is then written.
    qputenv("ORV_CONFIG_DIR", QFile::encodeName(dir.path()));
    settings = std::make_unique<orv::SettingsIni>(dir.filePath(QStringLiteral("ORV.ini")));
    settings->writeBool(QStringLiteral("Settings"), QStringLiteral("USDKursQueryOnStartup"), false);
    // The record dialogs close without asking for confirmation.
    settings->writeBool(QStringLiteral("Settings"), QStringLiteral("DoQueries"), false);
    errors = std::make_unique<ErrorRecorder>();
    orv::dm::TDM::Context h;
    // Every timer the data module requests is a HeldTimer.
    h.timers = [](const QString&) { return std::unique_ptr<orv::dm::CascadeTimer>(new HeldTimer); };
    dm = std::make_unique<orv::dm::TDM>(att(), *settings, std::move(h));
    NoProgress progress;
    dm->DMCreate(progress);

    env = orv::manifest::programEnvironment(*dm);
    // The record dialogs as the program's wiring gives them.
    const orv::accounting::RecordAdders adders = orv::accounting::RecordAddersOf(*dm, *settings);
    env.addOrganiz = adders.addOrganiz;
    env.addDogovor = adders.addDogovor;
    env.showMessages = [this](const QStringList& lines) { shownLists << lines; };
    env.showMessage = [this](const QString& text, QWidget*) { shownMessages << text; };
    env.chooseFile = [this](QWidget*) { return chosenFile; };
    env.previewProtocol = [this](const orv::report::ReportPages& pages, QWidget*) {
        ++previews;
        previewed = pages;
    };
    env.logProtocol = [this](const QString& line) { traces << line; };
    // Copied before cardsWritten is replaced, so the wrapper forwards to the program's own handler
    // and not to itself.
    orv::manifest::ManifestContext program = env;
    env.cardsWritten = [this, program] {
        ++cardsWrittenCalls;
        program.cardsWritten();
    };
}

void ManifestDb::TearDown() {
    // The data module goes first, so the exception recorder is still in place while it is
    // destroyed.
    dm.reset();
    errors.reset();
}

int ManifestDb::addOrganiz(const QString& name, const QString& address, const QString& phone) {
    // The id is drawn from the generator first so it can be inserted and returned.
    const int id = scalar(QStringLiteral("SELECT GEN_ID(GEN_ORGANIZATION, 1) FROM RDB$DATABASE")).toInt();
    exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, ADR_ORGANIZ, PHONE_ORGANIZ) VALUES "
                        "(:I, :N, :A, :P)"),
         {{"I", id},
          {"N", name},
          {"A", address.isEmpty() ? orv::fb::Value() : orv::fb::Value(address)},
          {"P", phone.isEmpty() ? orv::fb::Value() : orv::fb::Value(phone)}});
    return id;
}

int ManifestDb::addDogovor(int idOrganiz, const QString& number, const QString& state,
                           const QString& sotrudnik) {
    const int id = scalar(QStringLiteral("SELECT GEN_ID(GEN_DOGOVOR, 1) FROM RDB$DATABASE")).toInt();
    exec(QStringLiteral("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE, SOTRUDNIK) VALUES (:I, :O, "
                        ":N, :S, :W)"),
         {{"I", id},
          {"O", idOrganiz},
          {"N", number},
          {"S", state},
          {"W", sotrudnik.isEmpty() ? orv::fb::Value() : orv::fb::Value(sotrudnik)}});
    return id;
}

QString ManifestDb::card(const QString& id, const char* column) {
    const orv::fb::Value v = scalar(
        QStringLiteral("SELECT %1 FROM UCHCARD WHERE ID_UCHCARD = :C").arg(QString::fromLatin1(column)),
        {{"C", id}});
    // A NULL column reads as an empty string.
    return v.isNull() ? QString() : v.toString();
}

int ManifestDb::cardCount() {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM UCHCARD")).toInt();
}

void ManifestDb::reopenLookup() {
    // Reopening lets the lookup see organizations inserted directly through SQL.
    dm->qOrganizLookup->reopen();
}

} // namespace manifesttest
