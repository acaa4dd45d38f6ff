/*
 * Builds the database fixture the search tests run on: a private config directory, an application
 * exception handler that collects messages into errors, the shared DmFixture database with extra
 * search rows, the data module and a SearchCommands wired to the scripted dialogs. SetUp must seed
 * before the module is created so its first reads see the rows; TearDown destroys in the reverse
 * order and puts the environment back. The helpers read the current value of a field, a whole
 * column, a window's grid titles, and move a window's dataset to a keyed row.
 */
#include "SearchFixture.h"

#include "app/AppException.h"
#include "platform/data/TableModel.h"
#include "platform/fb/Attachment.h"

#include <QTableView>

#include "ui_TfSearch.h"

namespace orv::search::test {

namespace {

// All the statements run in one transaction, committed only after every one succeeds. They give
// two cards ARCHIVED = 1 (K11-1 and the new K11-2), add declarations, goods and a broker payment,
// and double the apostrophe in О''Брайен to write it inside an SQL literal.
void seedSearch(orv::fb::Attachment& db) {
    orv::fb::TransactionGuard tx(db);
    const char* statements[] = {
        "UPDATE ORGANIZ SET INN = '7701000001' WHERE ID_ORGANIZ = 1",
        "UPDATE ORGANIZ SET INN = '6901000002' WHERE ID_ORGANIZ = 2",
        "UPDATE UCHCARD SET SURNAME = 'ИВАНОВ' WHERE ID_UCHCARD = 'K10-1'",
        "UPDATE UCHCARD SET SURNAME = 'ИВАНЧЕНКО' WHERE ID_UCHCARD = 'K10-2'",
        "UPDATE UCHCARD SET SURNAME = 'ПЕТРОВ' WHERE ID_UCHCARD = 'K20-1'",
        "UPDATE UCHCARD SET SURNAME = 'ИВАНОВ', ARCHIVED = 1, UCHCARD_OUT = '2024-01-20' WHERE ID_UCHCARD = "
        "'K11-1'",
        "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE, ARCHIVED) VALUES ('K11-2', 11, '2024-01-14', "
        "1)",
        "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('K20-2', 20, '2024-02-01')",
        "INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE, GTD_TYPE, DECL_FIO) "
        "VALUES ('10001010/030124/0000004', 'K11-2', '2024-01-03', 'ИМ40', 'Петров')",
        "UPDATE GTD SET GTD_OUT = '2024-01-05', DECL_FIO = 'Сидоров', GTD_TYPE = 'ИМ40' "
        "WHERE ID_GTD = '10001010/010124/0000001'",
        "UPDATE GTD SET GTD_OUT = '2024-02-10', DECL_FIO = 'О''Брайен', GTD_TYPE = 'ЭК10' "
        "WHERE ID_GTD = '10002020/010124/0000002'",
        "UPDATE GTD SET ID_STAT = 7, DECL_FIO = 'сидоров' WHERE ID_GTD = '10001010/020124/0000003'",
        "INSERT INTO GTD_TOV (ID_TOV, ID_GTD, NAME_TOV) VALUES (1, '10001010/010124/0000001', 'Станок')",
        "INSERT INTO PAY_RUBLE (ID_RPAY, ID_GTD, R_WHOPAID, R_TAMPROC) VALUES (502, "
        "'10002020/010124/0000002', 0, 1000.50)",
    };
    for (const char* s : statements)
        db.exec(tx, QString::fromUtf8(s));
    tx.commit();
}

} // namespace

void SearchDb::SetUp() {
    // Saved so TearDown can restore the variable or unset it if it was empty.
    oldConfigDir = qgetenv("ORV_CONFIG_DIR");
    qputenv("ORV_CONFIG_DIR", configDir.path().toUtf8());
    orv::app::setApplicationExceptionHandler(
        [this](const orv::app::ErrorSender&, std::exception_ptr e) { errors << orv::app::rawMessage(e); });
    f = std::make_unique<orv::dmtest::DmFixture>();
    seedSearch(f->database.attachment());
    dm = f->makeModule();
    orv::dmtest::RecordingProgress progress;
    dm->DMCreate(progress);
    // Passing the scripted dialogs makes every find read its answers and report its warnings
    // through them.
    commands = std::make_unique<SearchCommands>(*dm, *f->settings, nullptr, &dialogs);
}

void SearchDb::TearDown() {
    // SearchCommands holds the module and the module reads the fixture's database, so each is
    // destroyed before what it uses.
    commands.reset();
    dm.reset();
    f.reset();
    orv::app::setApplicationExceptionHandler({});
    if (oldConfigDir.isEmpty())
        qunsetenv("ORV_CONFIG_DIR");
    else
        qputenv("ORV_CONFIG_DIR", oldConfigDir);
}

QString SearchDb::current(const orv::data::Dataset* ds, const QString& field) {
    // A missing, closed or unpositioned dataset gives an empty string, the same as an empty field
    // value.
    if (!ds || !ds->isActive() || ds->recNo() < 0) return QString();
    return ds->currentRecord().value(field).toString();
}

QStringList SearchDb::column(const orv::data::Dataset& ds, const QString& field) {
    QStringList out;
    // A closed dataset gives an empty list rather than an error.
    if (!ds.isActive()) return out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.record(r).value(field).toString();
    return out;
}

QStringList SearchDb::titles(const TfSearch& window) {
    QStringList out;
    const QAbstractItemModel* m = window.ui()->RxDBGrid1->model();
    // A grid with no model gives no titles.
    for (int c = 0; m && c < m->columnCount(); ++c)
        out << m->headerData(c, Qt::Horizontal).toString();
    return out;
}

void SearchDb::moveTo(TfSearch& window, const QString& field, const QString& value) {
    // An ASSERT in a helper returns only from moveTo; the calling test goes on after the recorded
    // failure.
    ASSERT_TRUE(window.dataset()->locate(field, value)) << value.toStdString();
}

} // namespace orv::search::test
