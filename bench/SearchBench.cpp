// The lists of the search window over the generated database, one line per list
// (search_<list>). Both sides run to the same end point: the list's rows fetched from the server,
// whole (as a scroll to its end or its count needs), and behind a table view made ready to show
// them (not shown), with the list's titles, its hidden columns hidden and its columns fitted to
// their first rows.
//   - The program: the main window's command as it runs (its statement opened into the data
//     module's scratch query, the columns labelled, the results window built with its grid
//     model, its columns fitted, and closed again when the command returns).
//   - The baseline: the best single statement that returns the same rows, through the bare
//     client (prepared once, as the program's statement stays prepared, and run in the same
//     reading transaction), its rows behind a plain QTableView through the least model Qt needs
//     (nothing copied; rows offered to the view 256 at a time, as the program's grid and Qt's own
//     query model offer them), the program's titles and hidden columns, resizeColumnsToContents;
//     view and model freed inside the measure, as the program's window is.
// The rows of both are compared value by value; a difference fails the measure. Each line is the
// best of three rounds of each side, the sides taking turns at going first. Runs on a copy of the
// database.

#include "bench/BenchSupport.h"
#include "bench/Benchmarks.h"

#include "app/StartupProgress.h"
#include "app/dm/TDM.h"
#include "platform/data/Query.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/ReadTransaction.h"
#include "platform/fb/RowBuffer.h"
#include "platform/fb/SchemaUpgrade.h"
#include "platform/fb/Statement.h"
#include "platform/settings/SettingsIni.h"
#include "shell/search/SearchCommands.h"
#include "shell/search/SearchDialogs.h"
#include "shell/search/TfSearch.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QElapsedTimer>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orv::bench {

namespace {

using orv::search::SearchCommands;
using orv::search::TfSearch;

class ManualTimer : public orv::dm::CascadeTimer {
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

// The clerk's answers; the results window is made ready and "shown" at once. What the window
// shows is read while it is shown (the list of all declarations closes its query afterwards).
class BenchDialogs : public orv::search::SearchDialogs {
public:
    QString answer, begDate, endDate;
    std::function<void(TfSearch&)> onShow;
    std::optional<QString> InputQuery(const QString&, const QString&, const QString&) override {
        return answer;
    }
    void warning(const QString& text) override { throw std::runtime_error(text.toStdString()); }
    void choosePeriod(QString& b, QString& e) override {
        b = begDate;
        e = endDate;
    }
    void showResults(TfSearch& window) override {
        if (onShow) onShow(window);
    }
};

// The rows of a list as texts, column by column in the baseline's column order.
using Rows = QList<QStringList>;

QString cellText(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QStringLiteral("<null>");
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

Rows rowsOf(const orv::data::Dataset& ds, const QStringList& columns) {
    Rows rows;
    const int n = ds.recordCount();
    rows.reserve(n);
    for (int r = 0; r < n; ++r) {
        const auto record = ds.record(r);
        QStringList line;
        for (const QString& c : columns)
            line << cellText(record.value(c));
        rows << line;
    }
    return rows;
}

Rows rowsOf(const orv::fb::RowBuffer& buffer) {
    Rows rows;
    rows.reserve(buffer.rowCount());
    for (qsizetype r = 0; r < buffer.rowCount(); ++r) {
        QStringList line;
        for (int c = 0; c < buffer.columnCount(); ++c)
            line << cellText(buffer.variant(r, c));
        rows << line;
    }
    return rows;
}

// The baseline's model: the fetched rows as they are, offered to the view a step at a time.
class RowsModel : public QAbstractTableModel {
public:
    RowsModel(const orv::fb::RowBuffer& rows, const QStringList& titles)
        : m_rows(rows), m_titles(titles), m_shown(std::min<qsizetype>(rows.rowCount(), kStep)) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_shown);
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_rows.columnCount();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return m_rows.variant(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
        return m_titles.value(section);
    }
    bool canFetchMore(const QModelIndex& parent) const override {
        return !parent.isValid() && m_shown < m_rows.rowCount();
    }
    void fetchMore(const QModelIndex& parent) override {
        if (!canFetchMore(parent)) return;
        const qsizetype to = std::min(m_rows.rowCount(), m_shown + kStep);
        beginInsertRows({}, int(m_shown), int(to - 1));
        m_shown = to;
        endInsertRows();
    }

private:
    static constexpr qsizetype kStep = 256;
    const orv::fb::RowBuffer& m_rows;
    QStringList m_titles;
    qsizetype m_shown;
};

// How the program's window shows a list's columns: title and whether shown, in the baseline's
// column order.
struct ColumnLook {
    QStringList titles;
    QList<bool> hidden;
};

ColumnLook lookOf(const orv::data::Dataset& ds, const QStringList& columns) {
    ColumnLook look;
    for (const QString& c : columns) {
        const orv::data::Field* f = ds.findField(c);
        look.titles << (f && !f->displayLabel().isEmpty() ? f->displayLabel() : c);
        look.hidden << (f && !f->visible());
    }
    return look;
}

struct ListCase {
    const char* name;
    void (SearchCommands::*command)();
    QString answer;      // the text typed into the input box
    bool period = false; // the command asks for a period
    QString baseline;    // the best single statement giving the same rows
    orv::fb::Params params;
};

// The declarations not yet invoiced with the broker's roubles, in one statement: his rouble
// payments and his currency payments at the dollar rate of the declaration's date (null when
// that rate is missing), summed per declaration through the payment indexes.
const QString kWithoutBfStatement = QStringLiteral(
    "SELECT X.ID_GTD, X.GTD_DATE, X.GTD_TYPE, X.ID_UCHCARD, X.ID_DOG, X.ID_ORGANIZ, X.NAME_ORGANIZ, "
    "CASE WHEN X.VBR = 0 THEN X.BR "
    "WHEN X.K IS NULL OR X.K <= 0 OR X.E IS NULL OR X.E <= 0 THEN NULL "
    "ELSE X.BR + CAST(X.VBR * X.K / X.E AS NUMERIC(18,2)) END AS SUM_GTD_BR "
    "FROM (SELECT Y.*, "
    "CASE WHEN Y.VBR <> 0 THEN (SELECT FIRST 1 K.KURS FROM KURS K WHERE K.ID_VAL = '840' AND K.DATE_KURS <= "
    "Y.GTD_DATE "
    "ORDER BY K.DATE_KURS DESC) END AS K, "
    "CASE WHEN Y.VBR <> 0 THEN (SELECT FIRST 1 COALESCE(K.EDINIC, 1) FROM KURS K WHERE K.ID_VAL = '840' "
    "AND K.DATE_KURS <= Y.GTD_DATE ORDER BY K.DATE_KURS DESC) END AS E "
    "FROM (SELECT G.ID_GTD, G.GTD_DATE, G.GTD_TYPE, U.ID_UCHCARD, D.ID_DOG, O.ID_ORGANIZ, O.NAME_ORGANIZ, "
    "(SELECT COALESCE(SUM(CASE WHEN COALESCE(P.R_WHOPAID, 0) = 0 THEN "
    "COALESCE(P.R_TAMPROC, 0) + COALESCE(P.R_IMPPOSHL, 0) + COALESCE(P.R_AKCIZ, 0) + COALESCE(P.R_NDS, 0) + "
    "COALESCE(P.R_SPECPOSHL, 0) + COALESCE(P.R_DOP3, 0) + COALESCE(P.R_PENI, 0) + COALESCE(P.R_DOPLATA, 0) + "
    "COALESCE(P.R_KTS, 0) END), 0) FROM PAY_RUBLE P WHERE P.ID_GTD = G.ID_GTD) AS BR, "
    "(SELECT COALESCE(SUM(CASE WHEN COALESCE(P.V_WHOPAID, 0) = 0 THEN "
    "COALESCE(P.V_TAMPROC, 0) + COALESCE(P.V_IMPPOSHL, 0) + COALESCE(P.V_AKCIZ, 0) + COALESCE(P.V_NDS, 0) + "
    "COALESCE(P.V_SPECPOSHL, 0) + COALESCE(P.V_DOP3, 0) + COALESCE(P.V_PENI, 0) + COALESCE(P.V_DOPLATA, 0) "
    "END), 0) "
    "FROM PAY_VALUTE P WHERE P.ID_GTD = G.ID_GTD) AS VBR "
    "FROM GTD G JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG "
    "JOIN ORGANIZ O ON O.ID_ORGANIZ = D.ID_ORGANIZ WHERE G.ID_STAT IS NULL) Y) X "
    "ORDER BY X.NAME_ORGANIZ, X.ID_GTD");

// The completeness check of a period in one statement: one pass over the period's declarations
// per check, the gaps found joined to their card and contract, in the order of the checks.
const QString kCheckStatement = QStringLiteral(
    "SELECT X.ID_GTD, X.GTD_DATE, X.GTD_TYPE, "
    "CAST(CASE X.K WHEN 1 THEN 'Не введены товары' WHEN 2 THEN 'Не введены платежи' "
    "WHEN 3 THEN 'Не указан тип ГТД' ELSE 'Не указан декларант' END AS VARCHAR(100)) AS ERROR_MESSAGE, "
    "D.ID_ORGANIZ, D.ID_DOG, U.ID_UCHCARD "
    "FROM (SELECT G.ID_GTD, G.GTD_DATE, G.GTD_TYPE, G.ID_UCHCARD, 1 AS K FROM GTD G "
    "WHERE G.GTD_DATE BETWEEN :B AND :E AND NOT EXISTS (SELECT 1 FROM GTD_TOV T WHERE T.ID_GTD = G.ID_GTD) "
    "UNION ALL SELECT G.ID_GTD, G.GTD_DATE, G.GTD_TYPE, G.ID_UCHCARD, 2 FROM GTD G "
    "WHERE G.GTD_DATE BETWEEN :B AND :E AND NOT EXISTS (SELECT 1 FROM PAY_RUBLE P WHERE P.ID_GTD = G.ID_GTD) "
    "AND NOT EXISTS (SELECT 1 FROM PAY_VALUTE P WHERE P.ID_GTD = G.ID_GTD) "
    "UNION ALL SELECT G.ID_GTD, G.GTD_DATE, G.GTD_TYPE, G.ID_UCHCARD, 3 FROM GTD G "
    "WHERE G.GTD_DATE BETWEEN :B AND :E AND G.TPO IS NULL AND TRIM(COALESCE(G.GTD_TYPE, '')) = '' "
    "UNION ALL SELECT G.ID_GTD, G.GTD_DATE, G.GTD_TYPE, G.ID_UCHCARD, 4 FROM GTD G "
    "WHERE G.GTD_DATE BETWEEN :B AND :E AND TRIM(COALESCE(G.DECL_FIO, '')) = '') X "
    "LEFT JOIN UCHCARD U ON U.ID_UCHCARD = X.ID_UCHCARD LEFT JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG "
    "ORDER BY X.GTD_DATE, X.ID_GTD, X.K");

// Contracts with something not yet invoiced, each once, by organisation name and contract
// number (as the union of the three kinds gives them).
const QString kCandidatesStatement = QStringLiteral(
    "SELECT O.NAME_ORGANIZ AS COLUMN1, O.ID_ORGANIZ AS COLUMN2, D.ID_DOG AS COLUMN3, D.NUM_DOG AS COLUMN4 "
    "FROM DOGOVOR D, ORGANIZ O WHERE (O.ID_ORGANIZ=D.ID_ORGANIZ) AND EXISTS (SELECT 1 FROM UCHCARD U, GTD G "
    "WHERE (U.ID_DOG=D.ID_DOG) AND (G.ID_UCHCARD=U.ID_UCHCARD) AND (G.ID_STAT IS NULL)) "
    "UNION SELECT O.NAME_ORGANIZ, O.ID_ORGANIZ, D.ID_DOG, D.NUM_DOG FROM COMISSION C, UCHCARD U, DOGOVOR D, "
    "ORGANIZ O "
    "WHERE (C.ID_STAT IS NULL) AND (C.SUM_VAL>0) AND (C.ID_UCHCARD=U.ID_UCHCARD) AND (D.ID_DOG=U.ID_DOG) "
    "AND (O.ID_ORGANIZ=D.ID_ORGANIZ) "
    "UNION SELECT O.NAME_ORGANIZ, O.ID_ORGANIZ, D.ID_DOG, D.NUM_DOG FROM OKAZALA_USLUGU OU, UCHCARD_USL UU, "
    "UCHCARD U, "
    "DOGOVOR D, ORGANIZ O WHERE (OU.ID_STAT IS NULL) AND (OU.NUM_BF_STORG=UU.NUM_BF_STORG) "
    "AND (OU.DATE_BF_STORG=UU.DATE_BF_STORG) AND (OU.ID_STOR_ORGANIZ=UU.ID_STOR_ORGANIZ) AND "
    "(UU.ID_UCHCARD=U.ID_UCHCARD) "
    "AND (D.ID_DOG=U.ID_DOG) AND (O.ID_ORGANIZ=D.ID_ORGANIZ) ORDER BY 1,4");

void searchLists(const Context& ctx) {
    // On a copy: bringing the schema up to date writes into the database.
    const QString database = databaseCopy(ctx, ctx.workFolder + QStringLiteral("/search"));
    orv::fb::Attachment db = orv::fb::Attachment::openLocal(database);
    // The lists' procedures are part of the schema: a database made by an older program is
    // brought up to this one's first.
    try {
        if (orv::fb::upgradeSchema(db, sqlFolder() + QStringLiteral("/upgrade")) > 0) {
            const orv::fb::ConnectParams params = db.params();
            db.detach();
            db = orv::fb::Attachment(params);
        }
    } catch (const orv::fb::Error& e) {
        std::printf(
            "search-lists: the database was not upgraded (%s); its procedures are measured as they are\n",
            qPrintable(e.message()));
    }
    orv::SettingsIni settings(ctx.workFolder + QStringLiteral("/search-bench.ini"));
    orv::dm::TDM::Context hooks;
    hooks.bindDataSources = [](orv::dm::TDM&) {};
    hooks.rateMissingForToday = [] {};
    hooks.repaintSplash = [] {};
    hooks.trace = [](const QString&) {};
    hooks.today = [] { return QDate::currentDate(); };
    hooks.timers = [](const QString&) { return std::unique_ptr<orv::dm::CascadeTimer>(new ManualTimer); };
    orv::dm::TDM dm(db, settings, std::move(hooks));
    NoProgress progress;
    dm.DMCreate(progress);
    BenchDialogs dialogs;
    SearchCommands commands(dm, settings, nullptr, &dialogs);

    // The period lists take the last year of declarations; the client's list the organisation
    // with the most declarations (it is made the current one).
    const auto span = db.query(QStringLiteral("SELECT MAX(GTD_DATE) FROM GTD"));
    const QDate lastDay =
        span.value(0, 0).isNull() ? QDate::currentDate() : span.value(0, 0).toVariant().toDate();
    const QDate firstDay = lastDay.addYears(-1).addDays(1);
    const auto busiest = db.query(QStringLiteral(
        "SELECT FIRST 1 D.ID_ORGANIZ FROM GTD G JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD "
        "JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG GROUP BY D.ID_ORGANIZ ORDER BY COUNT(*) DESC, D.ID_ORGANIZ"));
    const int org = busiest.rowCount() ? busiest.value(0, 0).toVariant().toInt() : 0;
    dm.qOrganiz->locate(QStringLiteral("ID_ORGANIZ"), org);

    const orv::fb::Params periodParams{{QStringLiteral("B"), firstDay}, {QStringLiteral("E"), lastDay}};
    const ListCase cases[] = {
        {"search_surname",
         &SearchCommands::mnUchCardFindSurnameClick,
         QStringLiteral("ИВ"),
         false,
         QStringLiteral("SELECT U.ID_UCHCARD, U.ID_DOG, O.ID_ORGANIZ, U.SURNAME, O.NAME_ORGANIZ FROM ORGANIZ "
                        "O, DOGOVOR D, "
                        "UCHCARD U WHERE U.ARCHIVED=0 AND D.ID_ORGANIZ=O.ID_ORGANIZ AND D.ID_DOG=U.ID_DOG "
                        "AND U.SURNAME STARTING WITH :S"),
         {{QStringLiteral("S"), QStringLiteral("ИВ")}}},
        {"search_without_gtd",
         &SearchCommands::mnUchCardFindWithoutGTDClick,
         QString(),
         false,
         QStringLiteral(
             "SELECT U.ID_UCHCARD, U.ID_DOG, O.ID_ORGANIZ, O.NAME_ORGANIZ, U.UCHCARD_OUT, U.UCHCARD_DATE "
             "FROM UCHCARD U, DOGOVOR D, ORGANIZ O WHERE NOT EXISTS(SELECT ID_GTD FROM GTD G "
             "WHERE G.ID_UCHCARD=U.ID_UCHCARD) AND D.ID_ORGANIZ=O.ID_ORGANIZ AND D.ID_DOG=U.ID_DOG"),
         {}},
        {"search_not_invoiced",
         &SearchCommands::mnGTDFindGTDBFClick,
         QString(),
         false,
         kWithoutBfStatement,
         {}},
        {"search_released", &SearchCommands::mnGTDFindGTDOutClick, QString(), true,
         QStringLiteral(
             "SELECT G.ID_GTD, G.GTD_OUT, U.SURNAME, U.ID_UCHCARD, D.ID_DOG, O.NAME_ORGANIZ, O.ID_ORGANIZ "
             "FROM GTD G, UCHCARD U, DOGOVOR D, ORGANIZ O WHERE G.ID_UCHCARD=U.ID_UCHCARD AND "
             "U.ID_DOG=D.ID_DOG "
             "AND D.ID_ORGANIZ=O.ID_ORGANIZ AND G.GTD_OUT BETWEEN :B AND :E ORDER BY G.ID_GTD"),
         periodParams},
        {"search_client",
         &SearchCommands::mnGTDFindCurClientClick,
         QString(),
         false,
         QStringLiteral(
             "SELECT G.ID_GTD, U.ID_UCHCARD, D.ID_DOG, O.ID_ORGANIZ FROM GTD G, UCHCARD U, DOGOVOR D, "
             "V_ORGANIZ O WHERE G.ID_UCHCARD=U.ID_UCHCARD AND U.ID_DOG=D.ID_DOG AND "
             "D.ID_ORGANIZ=O.ID_ORGANIZ "
             "AND O.ID_ORGANIZ = :O"),
         {{QStringLiteral("O"), org}}},
        {"search_check", &SearchCommands::mnGTDFindWithoutTovClick, QString(), true, kCheckStatement,
         periodParams},
        {"search_candidates",
         &SearchCommands::mnVirtBillFindCandidatClick,
         QString(),
         false,
         kCandidatesStatement,
         {}},
        {"search_all_gtd", &SearchCommands::mnGTDFindAllClick, QString(), true,
         QStringLiteral(
             "SELECT G.ID_GTD, G.GTD_DATE, G.GTD_TYPE, U.ID_UCHCARD, D.ID_DOG, O.ID_ORGANIZ, O.NAME_ORGANIZ, "
             "G.DECL_FIO FROM GTD G, UCHCARD U, DOGOVOR D, ORGANIZ O WHERE (G.GTD_DATE BETWEEN :B AND :E) "
             "AND G.ID_UCHCARD=U.ID_UCHCARD AND U.ID_DOG=D.ID_DOG AND D.ID_ORGANIZ=O.ID_ORGANIZ ORDER BY "
             "G.ID_GTD"),
         periodParams},
    };

    dialogs.begDate = firstDay.toString(QStringLiteral("dd.MM.yyyy"));
    dialogs.endDate = lastDay.toString(QStringLiteral("dd.MM.yyyy"));
    for (const ListCase& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        dialogs.answer = c.answer;
        // The baseline's statement, prepared once as the program's stays prepared after its first
        // open, and run in the connection's reading transaction, as the program's lists are; its
        // columns, in its order, are the names the list's rows are read by.
        orv::fb::Statement statement(db, orv::fb::readTransaction(db), c.baseline);
        QStringList columns;
        for (const auto& col : statement.columns())
            columns << col.name;
        // rep 0 warms up (the first results window, the first preparing of the program's
        // statement); each further one is three rounds, the best of each side printed, as the
        // other measures do.
        // The two sides take turns at going first, so that neither always finds the pages the
        // other has just read.
        // The titles and hidden columns the baseline's view takes from the program's window (the
        // warm-up round runs the program first).
        std::optional<ColumnLook> look;
        int round = 0;
        for (int rep = 0; rep <= ctx.repeat; ++rep) {
            double bestProgram = -1, bestBaseline = -1, bestPeak = 0;
            int count = -1;
            for (int r = 0; r < (rep == 0 ? 1 : 3); ++r, ++round) {
                Rows expected;
                Timing base;
                auto baseline = [&] {
                    orv::fb::RowBuffer buffer;
                    base = timed([&] {
                        statement.bind(c.params);
                        buffer = statement.fetchInto(orv::fb::readTransaction(db));
                        RowsModel model(buffer, look->titles);
                        QTableView view;
                        view.setModel(&model);
                        for (int col = 0; col < look->hidden.size(); ++col)
                            if (look->hidden[col]) view.setColumnHidden(col, true);
                        view.resizeColumnsToContents();
                    });
                    expected = rowsOf(buffer);
                };

                Rows shown;
                qint64 reading = 0; // time spent reading the rows for the comparison, not counted
                count = -1;
                double programMs = 0, peak = 0;
                auto program = [&] {
                    dialogs.onShow = [&](TfSearch& window) {
                        orv::data::Dataset* ds = window.dataset();
                        count = ds->recordCount(); // the whole list, as a scroll to its end needs
                        QElapsedTimer t;
                        t.start();
                        shown = rowsOf(*ds, columns);
                        if (!look) look = lookOf(*ds, columns);
                        reading += t.nsecsElapsed();
                    };
                    resetPeakMemory();
                    QElapsedTimer total;
                    total.start();
                    (commands.*c.command)();
                    programMs = double(total.nsecsElapsed() - reading) / 1e6;
                    peak = peakMib();
                };
                if (round % 2 == 1) {
                    baseline();
                    program();
                } else {
                    program();
                    baseline();
                }
                if (count < 0)
                    throw std::runtime_error(qPrintable(name + QStringLiteral(": no list was shown")));
                if (shown != expected) {
                    int at = 0;
                    while (at < std::min(shown.size(), expected.size()) && shown[at] == expected[at])
                        ++at;
                    throw std::runtime_error(qPrintable(
                        name +
                        QStringLiteral(
                            ": the list differs from the statement's rows (%1 against %2 rows, first "
                            "difference at row %3: %4 | %5)")
                            .arg(shown.size())
                            .arg(expected.size())
                            .arg(at)
                            .arg(at < shown.size() ? shown[at].join(QLatin1Char(',')) : QString(),
                                 at < expected.size() ? expected[at].join(QLatin1Char(',')) : QString())));
                }
                bestProgram = bestProgram < 0 ? programMs : std::min(bestProgram, programMs);
                bestBaseline = bestBaseline < 0 ? base.ms : std::min(bestBaseline, base.ms);
                bestPeak = std::max(bestPeak, peak);
            }
            if (rep == 0) continue;
            printBenchLine(name, count, bestProgram, bestBaseline, bestPeak);
            std::fflush(stdout);
        }
    }
}

} // namespace

void addSearchBenchmarks(std::vector<Benchmark>& out) {
    out.push_back({QStringLiteral("search-lists"), QStringLiteral("db"), searchLists});
}

} // namespace orv::bench
