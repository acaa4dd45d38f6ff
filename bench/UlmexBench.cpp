// Loading batches of newer-layout ULMEX declarations into a copy of the generated database,
// through the program's own loader environment (a created data module, card payment orders
// from the module, the organisation list reopened at the end). The table set is written here.

#include "bench/BenchSupport.h"
#include "bench/Benchmarks.h"

#include "UlmexFixture.h"

#include "app/StartupProgress.h"
#include "app/dm/TDM.h"
#include "import/framework/NsiTables.h"
#include "import/framework/PaymentClass.h"
#include "import/ulmex/UlmexNLoader.h"
#include "import/ulmex/UlmexProgram.h"
#include "platform/fb/Attachment.h"
#include "platform/settings/SettingsIni.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace orv::bench {

namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Nobody at the keyboard: an existing declaration is not replaced, messages are counted.
class SilentUser : public orv::load::LoadQuestions, public orv::load::MessageListSink {
public:
    Answer askReplace(const QString&) override { return Answer::No; }
    void inform(const QString&) override {}
    void showMessages(const QStringList& lines) override { shown += int(lines.size()); }
    int shown = 0;
};

struct NoProgress : orv::app::StartupProgress {
    void SetProgressMax(int) override {}
    void StepProgress() override {}
};

class NoTimer : public orv::dm::CascadeTimer {
public:
    void start() override {}
    void stop() override {}
    bool isActive() const override { return false; }
    void setInterval(int) override {}
    int interval() const override { return 0; }
};

// `count` declarations of twenty existing clients, three goods each, box B with a customs-card
// payment, box 47 lines in roubles and dollars.
void writeTableSet(const QString& folder, orv::fb::Attachment& db, int count) {
    const auto clients = db.query(S("SELECT FIRST 20 O.INN, O.NAME_ORGANIZ, D.NUM_DOG, D.DOG_DATE FROM ORGANIZ O "
                                    "JOIN DOGOVOR D ON D.ID_ORGANIZ = O.ID_ORGANIZ WHERE O.ID_ORGANIZ > 0 ORDER BY O.ID_ORGANIZ"));
    orv::test::UlmexFolder set(folder);
    const QDate day = QDate::currentDate().addDays(-20);
    for (int i = 1; i <= count; ++i) {
        const orv::test::UlmexDecl d{.g071 = QStringLiteral("10130020"), .g072 = day.addDays(i % 15),
                                     .g073 = QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0'))};
        const int c = clients.rowCount() > 0 ? (i - 1) % clients.rowCount() : -1;
        orv::DbfValues head;
        if (c >= 0)
            head = {{S("G081"), clients.value(c, 0).toString()},
                    {S("G082"), clients.value(c, 1).toString()},
                    {S("G5411"), clients.value(c, 2).toString()},
                    {S("G5411D"), clients.value(c, 3).toDate()}};
        set.head(d, head)
            .goods(d, 1, S("8458110000"), "1000.00")
            .goods(d, 2, S("8458120000"), "2000.00")
            .goods(d, 3, S("8458130000"), "3000.00");
        set.box47(d, 1, S("1010"), S("*"), "0", "100.00", S("643"))
            .box47(d, 1, S("2010"), S(""), "10", "100.00", S("643"))
            .box47(d, 2, S("5010"), S("*"), "0", "10.00", S("840"))
            .box47(d, 3, S("5010"), S("*"), "0", "50.00", S("643"));
        set.boxB(d, S("1010"), "100.00", S("643"))
            .boxB(d, S("2010"), "100.00", S("643"))
            .boxB(d, S("5010"), "10.00", S("840"))
            .boxB(d, S("5010"), "50.00", S("643"), {{S("IRET"), qint64(2)}});
        set.transport(d, S("21"), S("31"));
    }
    set.write();
}

void loadBatch(const Context& ctx, int count) {
    const QString dir = ctx.workFolder + QStringLiteral("/ulmex-%1").arg(count);
    QDir().mkpath(dir);
    const QString copy = dir + QStringLiteral("/orv.fdb");
    QFile::remove(copy);
    if (!QFile::copy(ctx.database, copy)) throw std::runtime_error("cannot copy the database");
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    orv::fb::Attachment db = orv::fb::Attachment::openLocal(copy);
    orv::SettingsIni settings(dir + QStringLiteral("/ORV.ini"));
    settings.writeString(S("Settings"), S("License"), S("0123/00"));
    const QString nsi = dir + QStringLiteral("/NSI");
    QDir().mkpath(nsi);
    orv::load::nsi::writeNsiTables(nsi);
    orv::load::setNsiFolder(nsi);

    orv::dm::TDM::Hooks hooks;
    hooks.bindDataSources = [](orv::dm::TDM&) {};
    hooks.rateMissingForToday = [] {};
    hooks.repaintSplash = [] {};
    hooks.trace = [](const QString&) {};
    hooks.timers = [](const QString&) { return std::unique_ptr<orv::dm::CascadeTimer>(new NoTimer); };
    orv::dm::TDM dm(db, settings, std::move(hooks));
    NoProgress progress;
    dm.DMCreate(progress);

    const QString set = dir + QStringLiteral("/set");
    writeTableSet(set, db, count);

    orv::ulmex::UlmexDialogs unused;
    orv::ulmex::UlmexEnvironment env = orv::ulmex::programEnvironment(dm, settings, unused);
    SilentUser user;
    env.questions = &user;
    env.messageList = &user;
    env.debugLog = [](const QString&) {};
    orv::ulmex::UlmexNLoader loader(env);
    orv::ulmex::UlmexSummary summary;
    const Timing t = timed([&] { summary = loader.LoadUlmexNBatch(set, true); });
    printBenchLine(QStringLiteral("ulmex_batch_%1").arg(count), summary.loaded, t.ms, -1, t.peakMib);
    if (summary.loaded != count && !summary.messages.isEmpty())
        std::printf("    first message: %s\n", qPrintable(summary.messages.first()));
}

} // namespace

void addUlmexBenchmarks(std::vector<Benchmark>& out) {
    out.push_back({QStringLiteral("ulmex-200"), QStringLiteral("db"), [](const Context& c) { loadBatch(c, 200); }});
    out.push_back({QStringLiteral("ulmex-1000"), QStringLiteral("db"), [](const Context& c) { loadBatch(c, 1000); }});
}

} // namespace orv::bench
