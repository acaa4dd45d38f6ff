/*
 * Two modal pickers over a lookup dataset, plus two helpers they share. Each dialog connects a
 * TableModel to its grid, reopens the lookup every time it is shown, and on OK reads the current
 * row's number and date through currentNumberAndDate. TfPPGrid adds more: a memo that follows the
 * current row's PRIM, a double click that presses OK only while the click timer runs, and a check
 * in done() against KodTam that asks through `confirm` before it closes.
 */
#include "accounting/payments/TfPPGrid.h"

#include "app/AppException.h"
#include "platform/data/Dataset.h"
#include "platform/data/GridColumns.h"
#include "platform/data/Query.h"
#include "platform/data/TableModel.h"

#include "ui_TfPPGrid.h"
#include "ui_TfZPGrid.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QTimer>

namespace {

// Put in front of every PP column title except the PRIM one.
const QChar nbsp(0x00A0);

// Title clicks sort through the query's ORDERFIELD macro, as on the main window's grids.
void setUpGrid(QTableView* view, orv::data::TableModel* model, orv::data::Dataset* lookup) {
    view->setModel(model);
    model->attachView(view);
    // Title sorting is switched on only when the lookup is a Query that has the ORDERFIELD macro;
    // otherwise the header is left as it was.
    if (auto* q = qobject_cast<orv::data::Query*>(lookup); q && q->hasMacro(QStringLiteral("ORDERFIELD"))) {
        model->setSortMacro(QStringLiteral("ORDERFIELD"));
        view->horizontalHeader()->setSectionsClickable(true);
        QObject::connect(view->horizontalHeader(), &QHeaderView::sectionClicked, view,
                         orv::app::guarded(view, [model](int section) { model->toggleSort(section); }));
    }
}

} // namespace

namespace orv::load {

// The controls are enabled again on both paths, and the reopen's error is raised again after that.
void reopenLookup(orv::data::Dataset& lookup) {
    lookup.disableControls();
    try {
        lookup.reopen();
    } catch (...) {
        lookup.enableControls();
        throw;
    }
    lookup.enableControls();
}

void currentNumberAndDate(orv::data::Dataset& lookup, const QString& numberField, const QString& dateField,
                          QString& number, QString& date, int maxLength) {
    // Cleared first, so earlier values held by the caller never survive a call that finds no row.
    number.clear();
    date.clear();
    if (!lookup.isActive() || lookup.isEmpty() || lookup.recNo() < 0) return;
    // Both texts are cut to maxLength, so a maxLength under 10 also cuts the date text.
    number = lookup.fieldByName(numberField).asString().left(maxLength);
    const QDate d = lookup.fieldByName(dateField).asDate();
    // A null or invalid date gives an empty date text.
    date = d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")).left(maxLength) : QString();
}

} // namespace orv::load

TfPPGrid::TfPPGrid(orv::data::Dataset* lookup, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TfPPGrid>()), m_lookup(lookup) {
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    // Empty until the caller sets it, so by default done() makes no office check.
    KodTam.clear();

    m_model = new orv::data::TableModel(m_lookup, this);
    const QStringList columns{QStringLiteral("PP_NUMBER"), QStringLiteral("PP_DATE"),
                              QStringLiteral("SUMMA"),     QStringLiteral("OSTATOK_RUB"),
                              QStringLiteral("KOD_TAM"),   QStringLiteral("PRIM")};
    m_model->setColumns(columns);
    m_model->setColumnTitle(QStringLiteral("PP_NUMBER"), nbsp + QStringLiteral("Номер:"));
    m_model->setColumnTitle(QStringLiteral("PP_DATE"), nbsp + QStringLiteral("Дата:"));
    m_model->setColumnTitle(QStringLiteral("SUMMA"), nbsp + QStringLiteral("Сумма, руб.:"));
    m_model->setColumnTitle(QStringLiteral("OSTATOK_RUB"), nbsp + QStringLiteral("Остаток, руб.:"));
    m_model->setColumnTitle(QStringLiteral("KOD_TAM"), nbsp + QStringLiteral("Код таможни платежа:"));
    m_model->setColumnTitle(QStringLiteral("PRIM"), QStringLiteral("Примечание"));
    setUpGrid(m_ui->RxDBGrid1, m_model, m_lookup);
    // Widths for the first five columns only; the sixth, PRIM, gets none here.
    const int widths[] = {75, 70, 100, 100, 126};
    for (int c = 0; c < 5; ++c)
        m_ui->RxDBGrid1->setColumnWidth(c, widths[c]);

    // Repeating by setting, but CTTimer stops it at the first timeout, so each click opens a
    // single 300 ms window.
    m_ct = new QTimer(this);
    m_ct->setObjectName(QStringLiteral("CT"));
    m_ct->setInterval(300);
    m_ct->setSingleShot(false);
    connect(m_ct, &QTimer::timeout, this, [this] { CTTimer(); });
    connect(m_ui->RxDBGrid1, &QTableView::clicked, this, [this](const QModelIndex&) { gridCellClick(); });
    connect(m_ui->RxDBGrid1, &QTableView::doubleClicked, this,
            [this](const QModelIndex&) { gridDblClick(); });

    // Without a lookup the memo is filled only by showEvent and stays empty.
    if (m_lookup) {
        connect(m_lookup, &orv::data::Dataset::activeRowChanged, this, [this] { showPrim(); });
        connect(m_lookup, &orv::data::Dataset::dataSetChanged, this, [this] { showPrim(); });
    }
    // The default answer: Yes/No buttons with Russian texts, and true only for Yes; tests can
    // replace it.
    confirm = [this](const QString& question) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Подтвердите"), question,
                        QMessageBox::Yes | QMessageBox::No, this);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
        box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
        return box.exec() == QMessageBox::Yes;
    };
}

TfPPGrid::~TfPPGrid() = default;

void TfPPGrid::showPrim() {
    QString prim;
    if (m_lookup && m_lookup->isActive() && !m_lookup->isEmpty() && m_lookup->recNo() >= 0)
        prim = m_lookup->fieldByName(QStringLiteral("PRIM")).asString();
    m_ui->DBMemoPrim->setPlainText(prim);
}

void TfPPGrid::showEvent(QShowEvent* event) {
    // The lookup is reopened each time the dialog is shown, so the list reflects the remaining
    // balances at that moment.
    if (m_lookup) orv::load::reopenLookup(*m_lookup);
    orv::data::fitColumns(m_ui->RxDBGrid1);
    orv::data::widenToColumns(m_ui->RxDBGrid1);
    showPrim();
    QDialog::showEvent(event);
}

void TfPPGrid::focusList() {
    m_ui->RxDBGrid1->setFocus();
}

void TfPPGrid::gridCellClick() {
    m_ct->start();
}

void TfPPGrid::CTTimer() {
    m_ct->stop();
}

void TfPPGrid::gridDblClick() {
    // Acts only while the window opened by the preceding click is still running, and only when OK
    // is enabled; the focus moves to OK before the click.
    if (!m_ct->isActive()) return;
    if (m_ui->bOK->isEnabled()) {
        m_ui->bOK->setFocus();
        m_ui->bOK->click();
    }
}

// Checked only on accept with a non-empty KodTam and a lookup that has rows. A missing confirm
// counts as No, and on No the dialog stays open because QDialog::done is not called.
void TfPPGrid::done(int r) {
    if (r == QDialog::Accepted && !KodTam.isEmpty() && m_lookup && m_lookup->isActive() &&
        !m_lookup->isEmpty() && m_lookup->fieldByName(QStringLiteral("KOD_TAM")).asString() != KodTam) {
        const QString question =
            QStringLiteral("Код таможни платежного поручения отличается от кода таможни, указанного в ГТД!") +
            QLatin1Char('\n') + QStringLiteral("Вы хотите продолжить?");
        if (!confirm || !confirm(question)) return;
    }
    QDialog::done(r);
}

bool TfPPGrid::SelectPP(QString& number, QString& date, int maxLength) {
    const bool ok = exec() == QDialog::Accepted;
    // With no lookup, an accepted dialog still returns true but gives empty texts.
    if (ok && m_lookup) {
        orv::load::currentNumberAndDate(*m_lookup, QStringLiteral("PP_NUMBER"), QStringLiteral("PP_DATE"),
                                        number, date, maxLength);
    } else {
        number.clear();
        date.clear();
    }
    return ok;
}

TfZPGrid::TfZPGrid(orv::data::Dataset* lookup, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TfZPGrid>()), m_lookup(lookup) {
    // Unlike TfPPGrid, there is no office check, no memo and no click timer, so a double click
    // does not press OK here.
    m_ui->setupUi(this);
    m_model = new orv::data::TableModel(m_lookup, this);
    m_model->setColumns({QStringLiteral("ZP_NUMBER"), QStringLiteral("ZP_DATE"), QStringLiteral("SUMMA"),
                         QStringLiteral("OSTATOK_VAL"), QStringLiteral("KOD_TAM")});
    m_model->setColumnTitle(QStringLiteral("ZP_NUMBER"), QStringLiteral("№ З/П"));
    m_model->setColumnTitle(QStringLiteral("ZP_DATE"), QStringLiteral("Дата З/П"));
    m_model->setColumnTitle(QStringLiteral("SUMMA"), QStringLiteral("Сумма"));
    m_model->setColumnTitle(QStringLiteral("OSTATOK_VAL"), QStringLiteral("Остаток"));
    setUpGrid(m_ui->RxDBGrid1, m_model, m_lookup);
    const int widths[] = {75, 75, 100, 100, 160};
    for (int c = 0; c < 5; ++c)
        m_ui->RxDBGrid1->setColumnWidth(c, widths[c]);
}

TfZPGrid::~TfZPGrid() = default;

void TfZPGrid::showEvent(QShowEvent* event) {
    // Reopened on every show, as in TfPPGrid.
    if (m_lookup) orv::load::reopenLookup(*m_lookup);
    orv::data::fitColumns(m_ui->RxDBGrid1);
    orv::data::widenToColumns(m_ui->RxDBGrid1);
    QDialog::showEvent(event);
}

void TfZPGrid::focusList() {
    m_ui->RxDBGrid1->setFocus();
}

bool TfZPGrid::SelectZP(QString& number, QString& date, int maxLength) {
    const bool ok = exec() == QDialog::Accepted;
    // Same result rules as SelectPP, read from the ZP fields.
    if (ok && m_lookup) {
        orv::load::currentNumberAndDate(*m_lookup, QStringLiteral("ZP_NUMBER"), QStringLiteral("ZP_DATE"),
                                        number, date, maxLength);
    } else {
        number.clear();
        date.clear();
    }
    return ok;
}
