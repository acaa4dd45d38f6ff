/*
 * A grid over qUCUsl where the user marks services, and OK toggles each marked service's link to
 * the current card. Marks are kept in m_order as ServiceKeys in the order they were made, not as
 * row numbers. The style rule shades marked rows and colours them by ID_STAT and COLUMN7, and a
 * model reset drops every mark. Grid actions add, edit and delete services through TfPayStOrg over
 * qStorOrg. Afterwards qUCUsl is reopened on the affected service.
 */
#include "accounting/storage/TfUCUsl.h"

#include "ui_TfUCUsl.h"

#include "accounting/UserQuestions.h"
#include "accounting/storage/TfPayStOrg.h"
#include "app/AppException.h"
#include "app/AppMessages.h"
#include "app/HelpViewer.h"
#include "platform/data/TableModel.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>

namespace orv::accounting {

namespace {

const QString kNotOfCard = QStringLiteral("Услуга не относится к текущей учетной карточке.");

// Null or any value other than 1 counts as false: a COLUMN7 of 0 or null means not linked.
bool isOne(const QVariant& v) {
    return !v.isNull() && v.toInt() == 1;
}

} // namespace

TfUCUsl::TfUCUsl(const StorageContext& context, QWidget* owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::TfUCUsl>()), m_context(context),
      m_model(new orv::data::TableModel(context.qUCUsl, this)) {
    m_ui->setupUi(this);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [] { orv::app::showHelpContext(55); });

    m_model->setColumns({QStringLiteral("NUM_BF_STORG"), QStringLiteral("DATE_BF_STORG"),
                         QStringLiteral("STORG"), QStringLiteral("USLUGA")});
    m_model->setColumnTitle(QStringLiteral("NUM_BF_STORG"), QStringLiteral("Номер счета-фактуры"));
    m_model->setColumnTitle(QStringLiteral("DATE_BF_STORG"), QStringLiteral("Дата счета-фактуры"));
    m_model->setColumnTitle(QStringLiteral("STORG"), QStringLiteral("Название сторонней орг-ии"));
    m_model->setColumnTitle(QStringLiteral("USLUGA"), QStringLiteral("Оказанная услуга"));
    // Invoiced services are green, whether linked or not; other linked ones red.
    m_model->setStyleRule(
        [this](const orv::data::Record& row, const orv::data::Field&, orv::data::CellStyle& style) {
            // The lookup uses ServiceKey::operator==, which ignores `linked`, so a mark is found
            // whatever the row's COLUMN7.
            if (m_order.contains(keyOf(row))) style.background = QColor(0xC8, 0xDC, 0xF0);
            // ID_STAT is tested first, so an invoiced row that is also linked is drawn green, not
            // red.
            if (!row.isNull(QStringLiteral("ID_STAT")))
                style.foreground = QColor(Qt::darkGreen);
            else if (isOne(row.value(QStringLiteral("COLUMN7"))))
                style.foreground = QColor(Qt::red);
        });
    m_model->setErrorHandler([this](const std::exception&) {
        orv::app::handleApplicationException(orv::app::ErrorSender::of(this), std::current_exception());
    });
    m_ui->grUCUsl->setModel(m_model);
    m_model->attachView(m_ui->grUCUsl);
    m_ui->grUCUsl->installEventFilter(this);
    // Rows may differ after a reset, so marks tied to the old rows are dropped.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_order.clear(); });
    // Mouse events reach the viewport, not the view itself, so the viewport is filtered too.
    m_ui->grUCUsl->viewport()->installEventFilter(this);

    using orv::app::guarded;
    // Each action is a widget shortcut on the grid, so its key acts only while the grid has the
    // focus. guarded reports any exception the action throws.
    const auto action = [this](const QString& text, const QKeySequence& key, std::function<void()> run) {
        auto* a = new QAction(text, m_ui->grUCUsl);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetShortcut);
        connect(a, &QAction::triggered, this, guarded(m_ui->grUCUsl, std::move(run)));
        m_ui->grUCUsl->addAction(a);
    };
    action(QStringLiteral("Добавить"), QKeySequence(Qt::Key_Insert), [this] { pmPayStOrgAddClick(); });
    action(QStringLiteral("Редактировать"), QKeySequence(Qt::Key_Return), [this] { pmPayStOrgEditClick(); });
    action(QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete), [this] { pmPayStOrgDelClick(); });
    action(QStringLiteral("Обновить"), QKeySequence(Qt::CTRL | Qt::Key_R),
           [this] { m_context.qUCUsl->reopenKeepBookmark(); });
    connect(m_ui->siSelectAll, &QPushButton::clicked, this, [this] { siSelectAllClick(); });
    connect(m_ui->siUnselectAll, &QPushButton::clicked, this, [this] { siUnselectAllClick(); });
    connect(m_ui->bOk, &QPushButton::clicked, this, [this] { bOkClick(); });
    connect(m_ui->bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfUCUsl::~TfUCUsl() = default;

ServiceKey TfUCUsl::keyOfRow(int row) const {
    return keyOf(m_context.qUCUsl->record(row));
}

ServiceKey TfUCUsl::keyOf(const orv::data::Record& r) {
    ServiceKey k;
    k.number = r.value(QStringLiteral("NUM_BF_STORG")).toString();
    k.date = r.value(QStringLiteral("DATE_BF_STORG")).toDate();
    k.organiz = r.value(QStringLiteral("ID_STOR_ORGANIZ")).toInt();
    // `linked` later decides, in ToggleServiceLinks, between deleting and inserting the link row,
    // and in currentLinked whether the row belongs to the card.
    k.linked = isOne(r.value(QStringLiteral("COLUMN7")));
    return k;
}

QString TfUCUsl::currentCard() const {
    const orv::data::Dataset* card = m_context.lists().qUchCard;
    // An empty string when qUchCard is missing, closed or has no current row.
    if (!card || !card->isActive() || card->recNo() < 0) return {};
    return card->currentRecord().value(QStringLiteral("ID_UCHCARD")).toString();
}

bool TfUCUsl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->grUCUsl && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        grUCUslKeyPress();
        // Space is consumed so the view does not also act on it.
        return true;
    }
    // Ctrl+click marks or unmarks the row clicked.
    if (watched == m_ui->grUCUsl->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* me = static_cast<QMouseEvent*>(event);
        const QModelIndex index = m_ui->grUCUsl->indexAt(me->position().toPoint());
        // Acts on the release and still passes the event on below, so the view handles the click
        // as usual.
        if (me->button() == Qt::LeftButton && (me->modifiers() & Qt::ControlModifier) && index.isValid())
            toggle(index.row());
    }
    return QDialog::eventFilter(watched, event);
}

void TfUCUsl::toggle(int row) {
    const ServiceKey key = keyOfRow(row);
    // removeAll returns how many keys it removed; zero means the row was unmarked, so its key is
    // appended. For example, with marks [A,B], toggling A leaves [B], and then toggling C gives
    // [B,C].
    if (!m_order.removeAll(key)) m_order << key;
    // Repaints just that row so its shading follows the mark.
    emit m_model->dataChanged(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
}

void TfUCUsl::grUCUslKeyPress() {
    orv::data::Dataset* ds = m_context.qUCUsl;
    if (!ds || !ds->isActive() || ds->isEmpty() || ds->recNo() < 0) return;
    toggle(ds->recNo());
}

void TfUCUsl::siSelectAllClick() {
    // Rows not marked yet join the marks in the list's order.
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (!m_order.contains(keyOfRow(r))) m_order << keyOfRow(r);
    // No dataChanged is emitted here, so the whole viewport is repainted.
    m_ui->grUCUsl->viewport()->update();
}

void TfUCUsl::siUnselectAllClick() {
    m_order.clear();
    m_ui->grUCUsl->viewport()->update();
}

void TfUCUsl::bOkClick() {
    // The marks are copied before the call and stay in place afterwards; nothing here clears them.
    const QList<ServiceKey> services = m_order;
    if (!services.isEmpty())
        orv::app::runGuarded(orv::app::ErrorSender::of(m_ui->bOk),
                             [&] { ToggleServiceLinks(*m_context.db(), currentCard(), services); });
    // The dialog closes even when runGuarded has reported an error. The transaction then either
    // made every change or none.
    accept();
}

bool TfUCUsl::currentLinked(ServiceKey& key) {
    // Uses qUCUsl's current row; the callers return on an empty list before calling this.
    key = keyOfRow(m_context.qUCUsl->recNo());
    if (key.linked) return true;
    // A service of no concern to this card is not among the card's services: it is neither
    // edited nor deleted from here.
    if (m_context.record.questions) m_context.record.questions->message(kNotOfCard);
    return false;
}

void TfUCUsl::pmPayStOrgAddClick() {
    TfPayStOrg dialog(m_context, this);
    dialog.PrepareAdd();
    if (dialog.exec() != QDialog::Accepted) return;
    const ServiceKey added{dialog.dataset()->fieldByName(QStringLiteral("NUM_BF_STORG")).asString(),
                           dialog.dataset()->fieldByName(QStringLiteral("DATE_BF_STORG")).asDate(),
                           int(dialog.dataset()->fieldByName(QStringLiteral("ID_STOR_ORGANIZ")).asInteger())};
    // The three key fields are read from the dialog's row, and locateValues orders them as
    // kServiceLocateFields expects: organisation, number, date.
    m_context.qUCUsl->reopenAndLocate(kServiceLocateFields, added.locateValues());
}

void TfUCUsl::pmPayStOrgEditClick() {
    orv::data::Dataset* list = m_context.qUCUsl;
    // Editing in an empty list becomes an add.
    if (list->isEmpty()) return pmPayStOrgAddClick();
    ServiceKey key;
    if (!currentLinked(key)) return;
    orv::data::Dataset* services = m_context.lists().qStorOrg;
    // qStorOrg is positioned on the service before the dialog opens. If the service is not found,
    // nothing opens.
    if (!services->reopenAndLocate(kServiceLocateFields, key.locateValues())) return;
    TfPayStOrg dialog(m_context, this);
    dialog.PrepareEdit();
    if (dialog.exec() != QDialog::Accepted) return;
    // The key is read again after OK because the user may have changed the number, date or
    // organisation.
    const ServiceKey edited{services->fieldByName(QStringLiteral("NUM_BF_STORG")).asString(),
                            services->fieldByName(QStringLiteral("DATE_BF_STORG")).asDate(),
                            int(services->fieldByName(QStringLiteral("ID_STOR_ORGANIZ")).asInteger())};
    list->reopenAndLocate(kServiceLocateFields, edited.locateValues());
}

void TfUCUsl::pmPayStOrgDelClick() {
    orv::data::Dataset* list = m_context.qUCUsl;
    if (list->isEmpty()) return;
    ServiceKey key;
    if (!currentLinked(key)) return;
    // Confirmation is asked only when a questions object exists; without one, the deletion goes
    // ahead. The date is shown as day.month.year.
    if (m_context.record.questions &&
        !m_context.record.questions->ConfirmAction(
            orv::app::deletionWhat(QStringLiteral("услуга № %1 от %2")
                                       .arg(key.number, key.date.toString(QStringLiteral("dd.MM.yyyy"))))))
        return;
    orv::data::Dataset* services = m_context.lists().qStorOrg;
    if (!services->reopenAndLocate(kServiceLocateFields, key.locateValues())) return;
    // After the delete, qStorOrg's current row is whichever row the list moved to. That row is
    // used to position qUCUsl, and it may not be one of this card's services.
    services->deleteRecord();
    if (services->isEmpty()) {
        // With no rows left, there is nothing to locate, so the list is only reopened.
        list->reopen();
        return;
    }
    const orv::data::Record r = services->currentRecord();
    list->reopenAndLocate(kServiceLocateFields, QVariantList{r.value(QStringLiteral("ID_STOR_ORGANIZ")),
                                                             r.value(QStringLiteral("NUM_BF_STORG")),
                                                             r.value(QStringLiteral("DATE_BF_STORG"))});
}

bool ShowUCUsl(const StorageContext& context, QWidget* owner) {
    // The window runs modally as a local object, so its marks end when the function returns.
    TfUCUsl window(context, owner);
    return window.exec() == QDialog::Accepted;
}

} // namespace orv::accounting
