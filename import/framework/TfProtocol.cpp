/*
 * Presents a load's error table in a grid. The rows are copied into the window's own read-only
 * dataset, shown through a TableModel with four titled columns, coloured by error code and
 * filtered by the checked radio button. Filtering is on only while the window is active. The
 * filter predicate reads the radio buttons each time it runs, so switching a button only asks the
 * dataset to filter again. ShowLoadProtocol opens the window maximized and modal over a given
 * error table.
 */
#include "import/framework/TfProtocol.h"

#include "app/AppException.h"
#include "app/HelpViewer.h"
#include "app/print/TfPrint.h"
#include "import/framework/LoadErrors.h"
#include "platform/data/MemoryDataset.h"
#include "platform/data/TableModel.h"

#include "ui_TfProtocol.h"

#include <QHeaderView>
#include <QKeyEvent>

using orv::data::CellStyle;
using orv::data::Field;
using orv::data::Record;

TfProtocol::TfProtocol(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TfProtocol>()), m_rxd(orv::load::makeLoadErrorTable()) {
    m_ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint);

    m_rxd->setObjectName(QStringLiteral("RxD"));
    m_rxd->setReadOnly(true);
    m_model = new orv::data::TableModel(m_rxd.get(), this);
    m_model->setColumns({QStringLiteral("ErrorClass"), QStringLiteral("GTDNumber"),
                         QStringLiteral("TovarNumber"), QStringLiteral("ErrorText")});
    m_model->setColumnTitle(QStringLiteral("ErrorClass"), QStringLiteral("Код ошибки"));
    m_model->setColumnTitle(QStringLiteral("GTDNumber"), QStringLiteral("Номер ГТД"));
    m_model->setColumnTitle(QStringLiteral("TovarNumber"), QStringLiteral("№ товара"));
    m_model->setColumnTitle(QStringLiteral("ErrorText"), QStringLiteral("Описание ошибки"));
    // Codes up to 99 are red and exactly 1000 is dark green; every other code keeps the default
    // colour.
    m_model->setStyleRule([](const Record& row, const Field&, CellStyle& style) {
        const int code = row.value(QStringLiteral("ErrorClass")).toInt();
        if (code <= 99)
            style.foreground = QColor(Qt::red);
        else if (code == 1000)
            style.foreground = QColor(Qt::darkGreen);
    });
    m_ui->Gr->setModel(m_model);
    m_model->attachView(m_ui->Gr);
    // These are the widths of the four columns in display order; the last column then stretches to
    // fill the window.
    const int widths[] = {85, 140, 70, 480};
    for (int c = 0; c < 4; ++c)
        m_ui->Gr->setColumnWidth(c, widths[c]);
    // A long description (a damaged row named by its table, record and field) is read whole:
    // it wraps within its column, which takes the rest of the window, each row as tall as its text.
    m_ui->Gr->setWordWrap(true);
    m_ui->Gr->horizontalHeader()->setStretchLastSection(true);
    m_ui->Gr->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    m_rxd->setFilter([this](const Record& row) {
        const int code = row.value(QStringLiteral("ErrorClass")).toInt();
        // A row passes when its code is in the checked group. Code 150 passes Below900 and
        // Below1000 but not Below100 or Equal1000. With All checked, or no button checked, every
        // row passes.
        switch (filter()) {
        case Filter::Below100:
            return code < 100;
        case Filter::Below900:
            return code < 900;
        case Filter::Below1000:
            return code < 1000;
        case Filter::Equal1000:
            return code == 1000;
        case Filter::All:
            break;
        }
        return true;
    });
    for (QRadioButton* rb :
         {m_ui->rbBelow100, m_ui->rbBelow900, m_ui->rbBelow1000, m_ui->rbEqual1000, m_ui->rbAll})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            // Only the button being checked reacts, so one switch refreshes once even though the
            // unchecked button also signals.
            if (on) refreshFilter();
        });
    connect(m_ui->prnButton, &QToolButton::clicked, this,
            orv::app::guarded(m_ui->prnButton, [this] { print(); }));
}

TfProtocol::~TfProtocol() = default;

void TfProtocol::copyRows(orv::data::Dataset& errors) {
    // The dataset is writable only for the copy. The arguments go in the order AddLoadErrorRow
    // takes them, not in column order.
    m_rxd->setReadOnly(false);
    m_rxd->emptyTable();
    for (int r = 0; r < errors.recordCount(); ++r) {
        const Record src = errors.record(r);
        orv::load::AddLoadErrorRow(*m_rxd, src.value(QStringLiteral("ErrorClass")).toInt(),
                                   src.value(QStringLiteral("GTDNumber")).toString(),
                                   src.value(QStringLiteral("ErrorText")).toString(),
                                   src.value(QStringLiteral("TovarNumber")).toInt());
    }
    m_rxd->setReadOnly(true);
    m_rxd->first();
}

TfProtocol::Filter TfProtocol::filter() const {
    if (m_ui->rbBelow100->isChecked()) return Filter::Below100;
    if (m_ui->rbBelow900->isChecked()) return Filter::Below900;
    if (m_ui->rbBelow1000->isChecked()) return Filter::Below1000;
    if (m_ui->rbEqual1000->isChecked()) return Filter::Equal1000;
    return Filter::All;
}

void TfProtocol::setFilter(Filter f) {
    QRadioButton* buttons[] = {m_ui->rbBelow100, m_ui->rbBelow900, m_ui->rbBelow1000, m_ui->rbEqual1000,
                               m_ui->rbAll};
    // The enum values index this array, so the enumerators and the buttons must stay in the same
    // order. Checking the button fires toggled, which refilters.
    buttons[int(f)]->setChecked(true);
}

void TfProtocol::refreshFilter() {
    // While the window is inactive filtering is off, so nothing is refiltered until the next
    // activation.
    if (m_rxd->filtered()) m_rxd->refilter();
}

bool TfProtocol::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) {
        // Activation applies the current choice at once; deactivation turns filtering off, so the
        // dataset holds all rows again.
        m_rxd->setFiltered(true);
        m_rxd->refilter();
    } else if (e->type() == QEvent::WindowDeactivate) {
        m_rxd->setFiltered(false);
    }
    return QDialog::event(e);
}

void TfProtocol::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        orv::app::showHelpContext(HelpContext);
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfProtocol::print() {
    // Controls are enabled again on both paths, and an exception from printing is rethrown after
    // that.
    m_rxd->disableControls();
    try {
        orv::print::TfPrint::printGrid(m_ui->Gr, QStringLiteral("Протокол рассогласований"), this);
    } catch (...) {
        m_rxd->enableControls();
        throw;
    }
    m_rxd->enableControls();
}

namespace orv::load {

void ShowLoadProtocol(orv::data::Dataset& errors) {
    // An empty table shows nothing; otherwise the source is moved to its first row before the
    // copy.
    if (errors.isEmpty()) return;
    errors.first();
    TfProtocol window;
    window.copyRows(errors);
    window.setWindowState(Qt::WindowMaximized);
    window.exec();
}

void ShowLoadProtocol() {
    // Nothing is shown when there is no error table.
    if (auto* errors = Errors()) ShowLoadProtocol(*errors);
}

} // namespace orv::load
