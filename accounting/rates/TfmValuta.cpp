/*
 * Shows the rates of the marked currencies for the date in the box, read through GET_KURSES into a
 * read-only query and grid. The constructor fills m_prompts with message-box versions that a test
 * can swap, and builds a RateDownload that calls back through this window's private DownloadWindow
 * side. Each button reaches ButtonClick through its "tag" property. Manual entry, history and the
 * currency list open modal dialogs. File import and download run with m_running set, so other
 * buttons are ignored meanwhile, except hang-up. Closing the dialog tells the download first.
 */
#include "accounting/rates/TfmValuta.h"

#include "ui_TfmValuta.h"

#include "accounting/rates/RatesWindowSupport.h"
#include "accounting/rates/TfDetails.h"
#include "accounting/rates/TfKurs.h"
#include "accounting/rates/TfKursView.h"
#include "accounting/rates/TfValutes.h"
#include "app/AppException.h"
#include "app/AppMessages.h"
#include "app/ErrorLog.h"
#include "platform/data/EditorCaption.h"
#include "platform/data/GridColumns.h"
#include "platform/data/Query.h"
#include "platform/data/TableModel.h"
#include "platform/settings/SettingsIni.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>

namespace orv::rates {

namespace {

// Runs `f` with the override cursor set, whatever way it ends.
struct CursorGuard {
    // The destructor restores the cursor, so the wait cursor goes away even when the import
    // throws.
    CursorGuard() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorGuard() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TfmValuta::TfmValuta(const RatesContext& context, QWidget* owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::TfmValuta>()), m_context(context) {
    m_ui->setupUi(this);
    installHelp(this, RatesHelpContext);
    m_ui->deDate->setNullableDate(QDate::currentDate());

    m_prompts.chooseRateFiles = [this](const QString& folder) {
        return QFileDialog::getOpenFileNames(this, QString(), folder, QStringLiteral("файлы dbf (*.dbf)"));
    };
    m_prompts.information = [this](const QString& text) {
        QMessageBox::information(this, windowTitle(), text);
    };
    m_prompts.error = [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); };
    // Yes is the default button. Any answer other than Yes or Retry, such as closing the box,
    // counts as No.
    m_prompts.askNoConnection = [this](const QString& text) {
        const auto answer =
            QMessageBox::critical(this, windowTitle(), text,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Retry, QMessageBox::Yes);
        if (answer == QMessageBox::Yes) return ConnectAnswer::Yes;
        if (answer == QMessageBox::Retry) return ConnectAnswer::Retry;
        return ConnectAnswer::No;
    };
    m_prompts.showDetails = [this](const QString& message, const QStringList& details) {
        TfDetails dialog(this);
        dialog.setMessage(message);
        dialog.setDetails(details);
        dialog.exec();
    };
    m_prompts.confirm = [this](const QString& text) {
        return QMessageBox::question(this, QStringLiteral("Подтвердите"), text,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    };
    m_prompts.askPassword = [this](const QString& caption) -> std::optional<QString> {
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, caption, caption, QLineEdit::Password, QString(), &ok);
        // Cancel gives no value, which differs from an empty password confirmed with OK.
        if (!ok) return std::nullopt;
        return text;
    };

    m_rates = std::make_unique<orv::data::Query>(
        m_context.db, QStringLiteral("SELECT * FROM GET_KURSES (:NEEDED_DATE)\nWHERE MARKED = 1"));
    m_rates->setReadOnly(true);
    connect(m_rates.get(), &orv::data::Dataset::afterOpen, this, [this] {
        m_rates->fieldByName(QStringLiteral("NAME_VAL")).setDisplayLabel(QStringLiteral("Валюта"));
        m_rates->fieldByName(QStringLiteral("ID_VAL")).setDisplayLabel(QStringLiteral("Код"));
        m_rates->fieldByName(QStringLiteral("EDINIC")).setDisplayLabel(QStringLiteral("За"));
        m_rates->fieldByName(QStringLiteral("KURS"))
            .setDisplayLabel(QStringLiteral("Курс"))
            .setDisplayFormat(QStringLiteral("0.00"));
        m_rates->fieldByName(QStringLiteral("DATE_KURS")).setDisplayLabel(QStringLiteral("Дата курса"));
    });
    m_model = new orv::data::TableModel(m_rates.get(), this);
    m_model->setColumns({QStringLiteral("NAME_VAL"), QStringLiteral("ID_VAL"), QStringLiteral("EDINIC"),
                         QStringLiteral("KURS"), QStringLiteral("DATE_KURS")});
    // A rate older than the date asked stands out.
    m_model->setStyleRule(
        [this](const orv::data::Record& row, const orv::data::Field&, orv::data::CellStyle& style) {
            // The rule compares against the date the query was opened with, not the box, so a date
            // typed but not yet shown does not recolour the rows: asked the 10th, a rate dated the
            // 8th is coloured.
            const QDate asked = m_rates->param(QStringLiteral("NEEDED_DATE")).toDate();
            const QDate rateDate = row.value(QStringLiteral("DATE_KURS")).toDate();
            if (asked.isValid() && rateDate.isValid() && rateDate < asked) style.foreground = oldRateColor();
        });
    m_ui->grValuta->setModel(m_model);
    m_model->attachView(m_ui->grValuta);
    // Code, units, rate and date as wide as they need; the currency's name takes the rest.
    m_ui->grValuta->verticalHeader()->setDefaultSectionSize(m_ui->grValuta->fontMetrics().height() + 8);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        QTableView* g = m_ui->grValuta;
        // A closed query leaves the model with no columns, so there is nothing to fit.
        if (g->model()->columnCount() == 0) return;
        orv::data::fitColumns(g);
        g->horizontalHeader()->setStretchLastSection(false);
        // Column 0 is NAME_VAL, following the setColumns order above; it alone stretches once the
        // others are fitted.
        g->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    });

    DownloadContext download;
    download.db = m_context.db;
    download.settings = m_context.settings;
    download.dialer = m_context.dialer;
    // The server is read from the settings once, when the window is built.
    download.server = RateServer::fromSettings(*m_context.settings);
    download.tempFolder = m_context.tempFolder;
    download.secret = [this](const orv::SettingDef& s) { return secretFor(s); };
    // The private base is reachable here because the cast is inside a member; RateDownload talks
    // to the window only through that interface.
    m_download = std::make_unique<RateDownload>(download, static_cast<DownloadWindow&>(*this));

    connect(m_ui->bShow, &QPushButton::clicked, this,
            orv::app::guarded(m_ui->bShow, [this] { bShowClick(); }));
    for (QPushButton* b :
         {m_ui->bManual, m_ui->bFromFile, m_ui->bFromInt, m_ui->bStatistics, m_ui->bValutes, m_ui->bHangUp})
        connect(b, &QPushButton::clicked, this,
                orv::app::guarded(b, [this, b] { ButtonClick(b->property("tag").toInt()); }));
    connect(m_ui->grValuta, &QAbstractItemView::doubleClicked, this,
            orv::app::guarded(m_ui->grValuta, [this] { ButtonClick(4); }));
}

TfmValuta::~TfmValuta() = default;

void TfmValuta::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    orv::app::runGuarded(orv::app::ErrorSender::of(this), [this] { bShowClick(); });
}

void TfmValuta::done(int result) {
    // The download is told before QDialog::done runs, while the window still exists, whether it is
    // closed by OK, Cancel or the close box.
    m_download->windowClosing();
    QDialog::done(result);
}

void TfmValuta::bShowClick() {
    // A date the box cannot read is named here rather than showing the rates of an older one.
    if (!orv::app::checkDateInputs({{m_ui->deDate, orv::data::captionText(m_ui->lDate->text())}}, this))
        return;
    reopenRates();
}

void TfmValuta::reopenRates() {
    m_rates->close();
    // The parameter is set while the query is closed; open then reads the rates for the new date.
    m_rates->setParam(QStringLiteral("NEEDED_DATE"), m_ui->deDate->nullableDate());
    m_rates->open();
}

QString TfmValuta::currentCode() const {
    // Before the first open, or with no current row, both lookups give an empty string.
    if (!m_rates->isActive() || m_rates->recNo() < 0) return QString();
    return m_rates->currentRecord().value(QStringLiteral("ID_VAL")).toString().trimmed();
}

QString TfmValuta::currentName() const {
    if (!m_rates->isActive() || m_rates->recNo() < 0) return QString();
    return m_rates->currentRecord().value(QStringLiteral("NAME_VAL")).toString();
}

void TfmValuta::ButtonClick(int tag) {
    // A download or an import in progress keeps the window painting; only the hang-up button
    // acts meanwhile.
    if (m_running && tag != 6) return;
    // The flag gets back its earlier value, not false, even when the action throws.
    struct Running {
        bool& flag;
        bool was;
        explicit Running(bool& f) : flag(f), was(f) { flag = true; }
        ~Running() { flag = was; }
    };
    switch (tag) {
    case 1: {
        TfKurs dialog(*m_context.db, currentCode(), this);
        dialog.exec();
        // A rate entered by hand shows at once, on the row of its currency.
        const QString code = currentCode();
        reopenRates();
        if (!code.isEmpty()) m_rates->locate(QStringLiteral("ID_VAL"), code);
        break;
    }
    case 2: {
        Running running(m_running);
        importFromFiles();
        break;
    }
    case 3: {
        // An empty box means today; a text that is no date stops before anything is fetched.
        if (!orv::app::checkDateInputs({{m_ui->deDate, orv::data::captionText(m_ui->lDate->text()), false}},
                                       this))
            break;
        // m_running is set only after the date check, so a rejected date leaves the buttons
        // usable.
        Running running(m_running);
        m_download->bFromIntClick_New();
        break;
    }
    case 4: {
        // With no current row there is no currency whose history could be shown.
        if (currentCode().isEmpty()) break;
        TfKursView dialog(*m_context.db, *m_context.settings, currentCode(), currentName(), this);
        dialog.exec();
        break;
    }
    case 5: {
        // The callback lets the currency list reopen this window's rates once its marks are
        // stored.
        TfValutes dialog(
            *m_context.db, [this] { reopenRates(); }, this);
        dialog.exec();
        break;
    }
    case 6:
        // Hang-up alone passes the m_running check, so it can reach a download that is still
        // running.
        m_download->bHangUpClick();
        break;
    default:
        break;
    }
}

void TfmValuta::importFromFiles() {
    const QStringList files =
        m_prompts.chooseRateFiles(m_context.settings->readString(orv::cfg::Decl::ValPath));
    // Choosing no file, or cancelling the file dialog, leaves the rates as they are.
    if (files.isEmpty()) return;
    DiskImportResult result;
    {
        // The cursor scope ends before the reopen and the messages, so they appear with the normal
        // cursor.
        CursorGuard cursor;
        result = importKursFiles(
            *m_context.db, files, [this](const QString& m) { recordMessage(m); },
            [this](const QString& question) { return confirm(question); },
            [] { QApplication::processEvents(); });
    }
    // The rates are reopened whatever the outcome of the import.
    reopenRates();
    if (result.ok())
        m_prompts.information(result.readMessage());
    else {
        // The failure message and each failure line are logged as one newline-joined text, then
        // shown in the details dialog.
        orv::app::logShownError(
            QStringLiteral("TfmValuta"),
            (QStringList{result.failureMessage()} + result.failures).join(QLatin1Char('\n')));
        m_prompts.showDetails(result.failureMessage(), result.failures);
    }
}

QString TfmValuta::statusText() const {
    return m_ui->StatusBar->currentMessage();
}

void TfmValuta::setStatus(const QString& text) {
    // repaint draws the message at once, since it is set during long work that may not return to
    // the event loop soon.
    m_ui->StatusBar->showMessage(QLatin1Char(' ') + text);
    m_ui->StatusBar->repaint();
}

void TfmValuta::information(const QString& text) {
    m_prompts.information(text);
}

void TfmValuta::error(const QString& text) {
    // Errors are logged before they are shown, so the log holds them even if the box is dismissed.
    orv::app::logShownError(QStringLiteral("TfmValuta"), text);
    m_prompts.error(text);
}

DownloadWindow::ConnectAnswer TfmValuta::askNoConnection(const QString& text) {
    orv::app::logShownError(QStringLiteral("TfmValuta"), text);
    return m_prompts.askNoConnection(text);
}

void TfmValuta::setHangUpEnabled(bool on) {
    m_ui->bHangUp->setEnabled(on);
}

// The counter matches overrides and restores: on, on, off leaves one wait cursor. An off at zero
// restores nothing, so it cannot remove another caller's cursor.
void TfmValuta::setBusy(bool on) {
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_busy;
    } else if (m_busy > 0) {
        QApplication::restoreOverrideCursor();
        --m_busy;
    }
}

QDate TfmValuta::boxDate() const {
    return m_ui->deDate->nullableDate();
}

void TfmValuta::setBoxDate(const QDate& date) {
    m_ui->deDate->setNullableDate(date);
}

void TfmValuta::recordMessage(const QString& text) {
    m_prompts.information(text);
}

bool TfmValuta::confirm(const QString& text) {
    return m_prompts.confirm(text);
}

void TfmValuta::showTransfer(std::atomic<bool>& cancel) {
    m_transferCancel = &cancel;
    // The progress dialog is built once and reused. A range of 0..0 makes it a busy indicator, and
    // a minimum duration of 0 shows it at once. Cancel sets the flag of whichever transfer
    // registered last.
    if (!m_transfer) {
        m_transfer = new QProgressDialog(QStringLiteral("Загрузка курсов валют..."), QStringLiteral("Отмена"),
                                         0, 0, this);
        m_transfer->setWindowTitle(windowTitle());
        m_transfer->setWindowModality(Qt::WindowModal);
        m_transfer->setMinimumDuration(0);
        connect(m_transfer, &QProgressDialog::canceled, this, [this] {
            if (m_transferCancel) *m_transferCancel = true;
        });
    }
    m_transfer->show();
}

void TfmValuta::hideTransfer() {
    // The flag pointer is cleared first, so a Cancel after the transfer has ended sets nothing.
    m_transferCancel = nullptr;
    if (m_transfer) m_transfer->hide();
}

std::optional<QString> TfmValuta::secretFor(const orv::SettingDef& secret) {
    if (m_context.secret) {
        // A password kept in the keyring is used without asking.
        if (std::optional<QString> kept = m_context.secret(secret)) return kept;
    }
    const QString name = QString::fromUtf8(secret.name);
    const QString caption = name == QLatin1String("RASPassword") ? QStringLiteral("Пароль удаленного доступа")
                                                                 : QStringLiteral("Пароль прокси-сервера");
    std::optional<QString> given =
        m_context.askPassword ? m_context.askPassword(caption) : m_prompts.askPassword(caption);
    // Only a non-empty answer is kept; a cancelled or empty one is returned but not stored.
    if (given && !given->isEmpty() && m_context.keepSecret) m_context.keepSecret(secret, *given);
    return given;
}

void ShowKursWindow(const RatesContext& context, QWidget* owner) {
    // The window lives on the stack, so it is destroyed when exec returns.
    TfmValuta window(context, owner);
    window.exec();
}

} // namespace orv::rates
