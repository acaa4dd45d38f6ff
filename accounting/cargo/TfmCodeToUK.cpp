/*
 * Attaches one catalogue code to a typed list of card numbers. The groups and all codes are loaded
 * on the first show. Choosing a group fills a checkable code list, and codeChanged keeps at most
 * one code checked in it. A one-second timer copies the current time into Time until a mouse press
 * on that box or its children stops it, and another press starts it again, so a moment can be
 * held. Button2Click joins Date and Time, splits the mUK memo with memoLines, runs
 * AttachCodeToCards and shows its lines in mRes.
 */
#include "accounting/cargo/TfmCodeToUK.h"

#include "ui_TfmCodeToUK.h"

#include "accounting/cargo/CodeCatalog.h"
#include "app/AppException.h"
#include "app/AppMessages.h"
#include "platform/data/NullableDateEdit.h"
#include "platform/fb/Attachment.h"

#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

namespace orv::accounting {

TfmCodeToUK::TfmCodeToUK(orv::fb::Attachment& db, QWidget* owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::TfmCodeToUK>()), m_db(db), m_timer(new QTimer(this)) {
    m_ui->setupUi(this);
    m_timer->setInterval(1000);
    using orv::app::guarded;
    connect(m_timer, &QTimer::timeout, this, [this] { Timer1Timer(); });
    // A click and a row change can both call lTreeClick for the same group; the m_shownGroup test
    // turns the second call into a no-op.
    connect(m_ui->lTree, &QListWidget::itemClicked, this, guarded(m_ui->lTree, [this] { lTreeClick(); }));
    connect(m_ui->lTree, &QListWidget::currentRowChanged, this,
            guarded(m_ui->lTree, [this] { lTreeClick(); }));
    connect(m_ui->lCodes, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { codeChanged(item); });
    connect(m_ui->Button2, &QPushButton::clicked, this, guarded(m_ui->Button2, [this] { Button2Click(); }));
    connect(m_ui->Button1, &QPushButton::clicked, this, &QDialog::close);
    // Presses on the box's child widgets reach those children rather than the box, so each child
    // is watched as well.
    m_ui->Time->installEventFilter(this);
    for (QObject* child : m_ui->Time->children())
        child->installEventFilter(this);
    // The menu is built anew on each request and runs modally at the point clicked.
    const auto clearMenu = [this](QPlainTextEdit* memo, std::function<void()> clear) {
        connect(memo, &QWidget::customContextMenuRequested, this, [memo, clear](const QPoint& pos) {
            QMenu menu(memo);
            menu.addAction(QStringLiteral("Очистить"), clear);
            menu.exec(memo->mapToGlobal(pos));
        });
    };
    clearMenu(m_ui->mUK, [this] { NClearClick(); });
    clearMenu(m_ui->mRes, [this] { NClearUKResClick(); });
    m_timer->start();
    // Called once at once, so the box shows the time before the first one-second tick.
    Timer1Timer();
}

TfmCodeToUK::~TfmCodeToUK() = default;

void TfmCodeToUK::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show loads the catalogue; later shows keep the groups, the codes and the
    // checked code.
    if (!m_shown) {
        m_shown = true;
        orv::app::runGuarded(orv::app::ErrorSender::of(this), [this] { FormShow(); });
    }
}

void TfmCodeToUK::FormShow() {
    // Signals are blocked so that rebuilding the list does not call lTreeClick; setCurrentRow(-1)
    // leaves no group chosen, so the code list stays empty until the user picks one.
    m_ui->lTree->blockSignals(true);
    m_ui->lTree->clear();
    for (const CatalogItem& g : CodeCatalog(m_db).groups()) {
        auto* item = new QListWidgetItem(g.name, m_ui->lTree);
        item->setData(Qt::UserRole, g.id);
    }
    m_ui->lTree->setCurrentRow(-1);
    m_ui->lTree->blockSignals(false);
    m_codes.clear();
    const orv::fb::ResultSet rs =
        m_db.query(QStringLiteral("SELECT ID, NAME, IDTREE FROM ZZUCTYPE ORDER BY ID"));
    for (int r = 0; r < rs.rowCount(); ++r)
        m_codes << Code{rs.value(r, 0).toInt(), rs.value(r, 1).toString(), rs.value(r, 2).toInt()};
    // Reset so that the next group chosen is always filled, even one with the ID shown before the
    // reload.
    m_shownGroup = -1;
    m_ui->lCodes->clear();
    m_ui->Date->setDate(QDate::currentDate());
}

void TfmCodeToUK::lTreeClick() {
    const QListWidgetItem* item = m_ui->lTree->currentItem();
    if (!item) return;
    const int group = item->data(Qt::UserRole).toInt();
    // Choosing the group already shown keeps the list, and with it the checked code.
    if (group == m_shownGroup) return;
    m_shownGroup = group;
    // Mutes codeChanged for the setCheckState calls below.
    m_checking = true;
    m_ui->lCodes->clear();
    for (const Code& c : m_codes) {
        if (c.group != group) continue;
        auto* code = new QListWidgetItem(c.name, m_ui->lCodes);
        code->setData(Qt::UserRole, c.id);
        code->setFlags(code->flags() | Qt::ItemIsUserCheckable);
        code->setCheckState(Qt::Unchecked);
    }
    m_checking = false;
}

void TfmCodeToUK::codeChanged(QListWidgetItem* item) {
    // Radio buttons: checking one code unchecks the others.
    if (m_checking || item->checkState() != Qt::Checked) return;
    m_checking = true;
    for (int i = 0; i < m_ui->lCodes->count(); ++i)
        if (m_ui->lCodes->item(i) != item) m_ui->lCodes->item(i)->setCheckState(Qt::Unchecked);
    // The highlight follows the checked code.
    m_ui->lCodes->setCurrentItem(item);
    m_checking = false;
}

std::optional<ChosenCode> TfmCodeToUK::checkedCode() const {
    // Returns the first checked item; codeChanged ensures there is at most one.
    for (int i = 0; i < m_ui->lCodes->count(); ++i) {
        const QListWidgetItem* item = m_ui->lCodes->item(i);
        if (item->checkState() == Qt::Checked)
            return ChosenCode{item->data(Qt::UserRole).toInt(), item->text()};
    }
    return std::nullopt;
}

void TfmCodeToUK::Button2Click() {
    if (!orv::app::checkDateInputs({{m_ui->Date, QStringLiteral("Дата вставки кода")}}, this)) return;
    m_ui->mRes->clear();
    // The code written is the one checked, whatever item the highlight stands on.
    const QDateTime moment(m_ui->Date->date(), m_ui->Time->time());
    QStringList result;
    // When AttachCodeToCards throws, the lines gathered so far are shown first, and the exception
    // then goes on to the guarded handler, which reports it.
    try {
        AttachCodeToCards(m_db, checkedCode(), moment, memoLines(m_ui->mUK->toPlainText()), result);
    } catch (...) {
        m_ui->mRes->setPlainText(result.join(QLatin1Char('\n')));
        throw;
    }
    m_ui->mRes->setPlainText(result.join(QLatin1Char('\n')));
}

void TfmCodeToUK::Timer1Timer() {
    m_ui->Time->setTime(QTime::currentTime());
}

void TfmCodeToUK::TimeClick() {
    // Toggled by a mouse press on the time box; a stopped clock keeps the time last shown or typed
    // for Button2Click.
    if (m_timer->isActive())
        m_timer->stop();
    else
        m_timer->start();
}

bool TfmCodeToUK::clockRunning() const {
    return m_timer->isActive();
}

void TfmCodeToUK::NClearClick() {
    m_ui->mUK->clear();
}

void TfmCodeToUK::NClearUKResClick() {
    m_ui->mRes->clear();
}

bool TfmCodeToUK::eventFilter(QObject* watched, QEvent* event) {
    // Only mouse presses on Time or on its direct children count; the event still goes on, so the
    // box also receives the press.
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == m_ui->Time || watched->parent() == m_ui->Time))
        TimeClick();
    return QDialog::eventFilter(watched, event);
}

void ShowCodeToUK(orv::fb::Attachment& db) {
    // With no owner the window stands on its own; exec keeps the caller waiting until it closes.
    TfmCodeToUK window(db, nullptr);
    window.exec();
}

} // namespace orv::accounting
