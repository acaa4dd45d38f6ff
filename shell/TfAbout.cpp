/*
 * Fills the About dialog from the program's version data, the database-version callback,
 * /proc/meminfo, the log folder and the home page. It also holds a hidden credits panel.
 * Ctrl+Alt+Shift+A, caught in keyPressEvent, swaps the info panel and buttons for that panel, and
 * a 1.5-second timer cycles its label through a fixed list. A double click on the panel or its
 * label, caught by eventFilter, swaps back and stops the timer. The static text helpers only
 * format and can be called without a dialog.
 */
#include "shell/TfAbout.h"

#include "app/LogProtocol.h"
#include "app/VersionInfo.h"
#include "ui_TfAbout.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLocale>
#include <QRegularExpression>
#include <QTimer>

namespace {

// One shared list, built on the first call. The timer steps through it modulo its size, so it must
// not be empty.
const QStringList& creditLines() {
    static const QStringList lines = {
        QStringLiteral("Ливорт"),
        QStringLiteral("Учет таможенного оформления"),
        QStringLiteral("Перенос на Linux: C++, Qt, Firebird"),
        QStringLiteral("Спасибо всем, кто работает с программой!"),
    };
    return lines;
}

} // namespace

TfAbout::TfAbout(const std::function<QString()>& readDbVersion, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfAbout>()) {
    ui->setupUi(this);

    const QString version = orv::app::productVersion();
    if (!version.isEmpty()) {
        ui->lbProductName->setText(orv::app::productName());
        ui->lbProductVersion->setText(QStringLiteral("Версия ") + version);
        ui->lbLegalCopyright->setText(orv::app::legalCopyright());
        ui->lbPhysMem->setText(physMemText(totalPhysicalMemoryKb()));
    }

    QString dbVersion;
    try {
        // A null callback leaves the text empty. An exception from the callback is swallowed
        // before anything is assigned, so the label ends up empty too.
        if (readDbVersion) dbVersion = QStringLiteral("Версия БД: ") + readDbVersion();
    } catch (...) {
        dbVersion.clear();
    }
    ui->lbDBVersion->setText(dbVersion);
    // An installed program cannot write beside itself: the user is told where its logs lie.
    ui->lbDataFolder->setText(dataFolderText(orv::app::logFolder()));
    ui->lbLink->setText(linkText(orv::app::homePage()));
    // Hidden whenever linkText gave nothing, that is, for a blank or whitespace-only address.
    ui->lbLink->setHidden(ui->lbLink->text().isEmpty());

    // Parented to the dialog, so Qt deletes it with the dialog.
    creditsTimer_ = new QTimer(this);
    creditsTimer_->setInterval(1500);
    connect(creditsTimer_, &QTimer::timeout, this, [this] {
        // Wraps around: with four lines the index runs 0, 1, 2, 3, 0 and so on. showCredits resets
        // it to 0, so each opening starts at the first line.
        creditsLine_ = (creditsLine_ + 1) % int(creditLines().size());
        ui->lbCredits->setText(creditLines().at(creditsLine_));
    });
    // Both are watched because a double click on the label is delivered to the label, not to the
    // panel behind it.
    ui->pnCredits->installEventFilter(this);
    ui->lbCredits->installEventFilter(this);
    // Starts in the info view with the credits hidden and the timer stopped. This must come after
    // creditsTimer_ is created, since showCredits dereferences it.
    showCredits(false);
}

TfAbout::~TfAbout() = default;

// Opening or matching can fail, and either failure gives 0. Example: the line "MemTotal:
// 16314372 kB" gives 16314372.
qint64 TfAbout::totalPhysicalMemoryKb() {
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
    // Multiline mode lets ^ match at the start of any line of the file, not only the first.
    static const QRegularExpression re(QStringLiteral("^MemTotal:\\s*(\\d+)\\s*kB"),
                                       QRegularExpression::MultilineOption);
    const auto m = re.match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

// The Russian locale groups digits in threes, so 16314372 is shown with separators as 16 314 372
// followed by " КБ".
QString TfAbout::physMemText(qint64 kilobytes) {
    return QStringLiteral("Доступная физическая память: ") +
           QLocale(QLocale::Russian, QLocale::Russia).toString(kilobytes) + QStringLiteral(" КБ");
}

QString TfAbout::dataFolderText(const QString& folder) {
    return QStringLiteral("Журналы и документы: ") + QDir::toNativeSeparators(folder);
}

// The address is trimmed and HTML-escaped once, then used as both the href and the visible text.
// Escaping keeps quotes or angle brackets in the address from breaking the anchor markup.
QString TfAbout::linkText(const QString& url) {
    if (url.trimmed().isEmpty()) return {};
    const QString shown = url.trimmed().toHtmlEscaped();
    return QStringLiteral("<a href=\"%1\">%1</a>").arg(shown);
}

bool TfAbout::creditsShown() const {
    return !ui->pnCredits->isHidden();
}

// Switches between two views: the info panel with the buttons, or the credits panel alone. Turning
// the credits on always restarts them at the first line.
void TfAbout::showCredits(bool on) {
    ui->pnInfo->setHidden(on);
    ui->buttonBox->setHidden(on);
    ui->pnCredits->setHidden(!on);
    if (on) {
        creditsLine_ = 0;
        ui->lbCredits->setText(creditLines().first());
        creditsTimer_->start();
    } else {
        creditsTimer_->stop();
    }
}

void TfAbout::keyPressEvent(QKeyEvent* event) {
    // Only the four modifier flags are compared, so other flags such as keypad do not block a
    // match. Meta is masked in so that Ctrl+Alt+Shift+Meta+A does not count.
    const auto mods =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    if (event->key() == Qt::Key_A && mods == (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) {
        showCredits(true);
        return;
    }
    QDialog::keyPressEvent(event);
}

// The double click is consumed so it goes no further; all other events go to the default filter.
bool TfAbout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == ui->pnCredits || watched == ui->lbCredits)) {
        showCredits(false);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
