/*
 * Dialog that merges one organisation into another, or one contract into another, using two
 * read-only lists side by side. List 1 is the one that receives and list 2 the one merged away.
 * Each mode has its own pair of queries. PrepareOrganizMerge or PrepareDogovorMerge opens and
 * shows one pair and must run before the dialog is shown. Moving in list 1 drags list 2 to a row
 * with the same INN (and name, for contracts). Each list's current name is mirrored in a lookup
 * combo filled from that list whenever it opens. bMergeClick checks the choice, asks, calls the
 * merge procedure and reopens the lists. Any close makes the main window's organisation list
 * relocate.
 */
#include "accounting/TfOrgMerge.h"

#include "ui_TfOrgMerge.h"

#include "accounting/MergeProcedures.h"
#include "accounting/RecordCommands.h"
#include "accounting/UserQuestions.h"
#include "app/AppException.h"
#include "app/HelpViewer.h"
#include "platform/data/Query.h"
#include "platform/data/TableModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QShortcut>

namespace orv::accounting {

namespace {

using orv::data::Query;

// %ORDERFIELD is a macro filled with the chosen sort; makeList registers its starting value and
// the columns a sort may use.
const QString kOrgSql = QStringLiteral("SELECT ID_ORGANIZ, NAME_ORGANIZ, INN, OKPO\n"
                                       "FROM V_ORGANIZ\n"
                                       "ORDER BY %ORDERFIELD");
// The join yields one row per contract, carrying its organisation's name and INN, so an
// organisation without contracts never appears here.
const QString kDogSql = QStringLiteral("SELECT VO.ID_ORGANIZ, VO.NAME_ORGANIZ, VO.INN, D.ID_DOG, D.NUM_DOG\n"
                                       "FROM V_ORGANIZ VO, DOGOVOR D\n"
                                       "WHERE VO.ID_ORGANIZ = D.ID_ORGANIZ\n"
                                       "ORDER BY %ORDERFIELD");

const QString kName = QStringLiteral("NAME_ORGANIZ");
const QString kInn = QStringLiteral("INN");

// Returns an empty QVariant when the list is closed or has no current row, so text() gives "" and
// toInt() gives 0.
QVariant current(const Query* q, const QString& field) {
    if (!q->isActive() || q->recNo() < 0) return {};
    return q->currentRecord().value(field);
}

bool hasRow(const Query* q) {
    return q->isActive() && q->recNo() >= 0;
}

QString text(const Query* q, const QString& field) {
    return current(q, field).toString();
}

} // namespace

TfOrgMerge::TfOrgMerge(const RecordContext& context, QWidget* owner)
    : TfmCore(owner), m_context(context), m_ui(std::make_unique<Ui::TfOrgMerge>()) {
    m_ui->setupUi(this);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [] { orv::app::showHelpContext(74); });
    m_ui->bOk->setVisible(false);

    const QStringList orgSort{kName, kInn, QStringLiteral("OKPO"), QStringLiteral("ID_ORGANIZ")};
    const QStringList dogSort{kName,
                              kInn,
                              QStringLiteral("NUM_DOG"),
                              QStringLiteral("ID_DOG"),
                              QStringLiteral("NAME_ORGANIZ,NUM_DOG"),
                              QStringLiteral("INN,NAME_ORGANIZ,NUM_DOG")};
    // List 1 starts sorted by name and list 2 by INN, which suits finding duplicate INNs across
    // the two sides.
    m_qOrg1 = makeList(kOrgSql, kName, orgSort);
    m_qOrg2 = makeList(kOrgSql, kInn, orgSort);
    m_qDog1 = makeList(kDogSql, QStringLiteral("NAME_ORGANIZ,NUM_DOG"), dogSort);
    m_qDog2 = makeList(kDogSql, QStringLiteral("INN,NAME_ORGANIZ,NUM_DOG"), dogSort);

    const QList<QPair<QString, QString>> orgTitles{{kName, QStringLiteral("Название")},
                                                   {kInn, QStringLiteral("ИНН")},
                                                   {QStringLiteral("OKPO"), QStringLiteral("ОКПО")}};
    const QList<QPair<QString, QString>> dogTitles{
        {kName, QStringLiteral("Название орг-ии")},
        {QStringLiteral("NUM_DOG"), QStringLiteral("Номер договора")}};
    attachGrid(m_ui->grOrg1, m_qOrg1, {kName, kInn, QStringLiteral("OKPO")}, orgTitles);
    attachGrid(m_ui->grOrg2, m_qOrg2, {kName, kInn, QStringLiteral("OKPO")}, orgTitles);
    attachGrid(m_ui->grDog1, m_qDog1, {kName, QStringLiteral("NUM_DOG")}, dogTitles);
    attachGrid(m_ui->grDog2, m_qDog2, {kName, QStringLiteral("NUM_DOG")}, dogTitles);
    // Column 0 is the name and column 1 the INN or contract number, following the column lists
    // passed to attachGrid.
    for (QTableView* g : {m_ui->grOrg1, m_ui->grOrg2}) {
        g->setColumnWidth(0, 195);
        g->setColumnWidth(1, 85);
    }
    for (QTableView* g : {m_ui->grDog1, m_ui->grDog2}) {
        g->setColumnWidth(0, 200);
        g->setColumnWidth(1, 140);
    }

    connect(m_qOrg1, &Query::afterScroll, this, [this] { qOrg1AfterScroll(); });
    connect(m_qOrg2, &Query::afterScroll, this, [this] { qOrg2AfterScroll(); });
    connect(m_qDog1, &Query::afterScroll, this, [this] { qDog1AfterScroll(); });
    connect(m_qDog2, &Query::afterScroll, this, [this] { qDog2AfterScroll(); });

    // A name chosen in a lookup box moves its list to the first row of that name.
    const auto chooseName = [this](QComboBox* box, int side) {
        // The list is chosen when the name is picked, from the current mode, so the same two
        // combos serve both modes.
        connect(box, &QComboBox::activated, this, [this, box, side](int) {
            Query* list =
                side == 1 ? (m_dogovorMode ? m_qDog1 : m_qOrg1) : (m_dogovorMode ? m_qDog2 : m_qOrg2);
            if (list->isActive()) list->locate(kName, box->currentText());
        });
        // The filter turns Return or Enter in the box into a jump to that side's grid (see
        // eventFilter).
        box->installEventFilter(this);
    };
    chooseName(m_ui->LookupOrganiz1, 1);
    chooseName(m_ui->LookupOrganiz2, 2);
    // Only the left grids are watched: entering one repeats the sync of list 2 to list 1.
    m_ui->grOrg1->installEventFilter(this);
    m_ui->grDog1->installEventFilter(this);

    auto* ctrlA = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), this);
    // The box is the connection's context object, so the connection ends when the box is
    // destroyed.
    connect(ctrlA, &QShortcut::activated, m_ui->LookupOrganiz1, [this] { m_ui->LookupOrganiz1->setFocus(); });
    auto* ctrlX = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_X), this);
    connect(ctrlX, &QShortcut::activated, m_ui->LookupOrganiz2, [this] { m_ui->LookupOrganiz2->setFocus(); });

    connect(m_ui->bMerge, &QPushButton::clicked, this,
            orv::app::guarded(m_ui->bMerge, [this] { bMergeClick(); }));
    connect(m_ui->bCancel, &QPushButton::clicked, this, &QDialog::reject);
    // bOk is hidden, so in practice the dialog closes through Cancel or the close box.
    connect(m_ui->bOk, &QPushButton::clicked, this, &QDialog::accept);
}

TfOrgMerge::~TfOrgMerge() {
    // All four queries are closed here, whether or not the mode ever opened them.
    for (Query* q : {m_qOrg1, m_qOrg2, m_qDog1, m_qDog2})
        q->close();
}

Query* TfOrgMerge::makeList(const QString& sql, const QString& order, const QStringList& sortFields) {
    auto* q = new Query(m_context.db, sql, this);
    // The starting order is the macro's initial value; allowSortFields limits which orders
    // toggleSort may pick.
    q->registerMacro(QStringLiteral("ORDERFIELD"), {order}, order);
    q->allowSortFields(QStringLiteral("ORDERFIELD"), sortFields);
    q->setReadOnly(true);
    // Each opening refills the matching combo: the m_qOrg1 and m_qDog1 lists feed the left box,
    // and the other two feed the right one.
    connect(q, &Query::afterOpen, this, [this, q] {
        if (q == m_qOrg1 || q == m_qDog1)
            fillLookup(m_ui->LookupOrganiz1, q);
        else
            fillLookup(m_ui->LookupOrganiz2, q);
    });
    return q;
}

void TfOrgMerge::attachGrid(QTableView* grid, Query* list, const QStringList& columns,
                            const QList<QPair<QString, QString>>& titles) {
    // The model is parented to the grid, so it is destroyed with it.
    auto* model = new orv::data::TableModel(list, grid);
    model->setColumns(columns);
    for (const auto& [field, title] : titles)
        model->setColumnTitle(field, title);
    model->setSortMacro(QStringLiteral("ORDERFIELD"));
    model->attachView(grid);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // A click on a column title sorts the list by that column.
    grid->horizontalHeader()->setSectionsClickable(true);
    // A click toggles the sort on that column through the ORDERFIELD macro. A failure while the
    // list reopens is reported by guarded.
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, model,
            orv::app::guarded(grid, [model](int section) { model->toggleSort(section); }));
}

void TfOrgMerge::fillLookup(QComboBox* box, Query* list) {
    // Signals are blocked, so rebuilding the box fires no change signals.
    QSignalBlocker block(box);
    box->clear();
    QStringList names;
    // Duplicate names appear once, in list order: rows A, B, A give the items A, B.
    for (int r = 0; r < list->recordCount(); ++r) {
        const QString name = list->record(r).value(kName).toString();
        if (!names.contains(name)) names << name;
    }
    box->addItems(names);
    showName(box, list);
}

void TfOrgMerge::showName(QComboBox* box, Query* list) {
    QSignalBlocker block(box);
    // findText returns -1 for a name missing from the box, and that clears the shown selection.
    box->setCurrentIndex(box->findText(text(list, kName)));
}

bool TfOrgMerge::organizMode() const {
    return !m_dogovorMode;
}

void TfOrgMerge::PrepareOrganizMerge() {
    // Only the organisation pair is opened. The contract queries stay closed, and the handlers
    // that test isActive skip them.
    m_dogovorMode = false;
    m_ui->grOrg1->setVisible(true);
    m_ui->grOrg2->setVisible(true);
    m_ui->grDog1->setVisible(false);
    m_ui->grDog2->setVisible(false);
    m_qOrg1->open();
    m_qOrg2->open();
    // Called directly so that list 2 syncs to list 1's first row at once, without waiting for a
    // scroll.
    qOrg1AfterScroll();
}

void TfOrgMerge::PrepareDogovorMerge() {
    m_dogovorMode = true;
    setWindowTitle(QStringLiteral("Слияние договоров"));
    m_ui->grOrg1->setVisible(false);
    m_ui->grOrg2->setVisible(false);
    m_ui->grDog1->setVisible(true);
    m_ui->grDog2->setVisible(true);
    m_qDog1->open();
    m_qDog2->open();
    qDog1AfterScroll();
}

void TfOrgMerge::qOrg1AfterScroll() {
    // List 2 moves only when its INN differs. Example: list 1 on INN 7701 and list 2 on 7702 makes
    // list 2 jump to the first 7701 row, while moving between rows of one INN leaves list 2 in
    // place.
    if (hasRow(m_qOrg1) && m_qOrg2->isActive()) {
        const QString inn = text(m_qOrg1, kInn);
        if (text(m_qOrg2, kInn) != inn) m_qOrg2->locate(kInn, inn);
    }
    showName(m_ui->LookupOrganiz1, m_qOrg1);
}

void TfOrgMerge::qOrg2AfterScroll() {
    showName(m_ui->LookupOrganiz2, m_qOrg2);
}

void TfOrgMerge::qDog1AfterScroll() {
    if (hasRow(m_qDog1) && m_qDog2->isActive()) {
        const QString inn = text(m_qDog1, kInn);
        const QString name = text(m_qDog1, kName);
        // For contracts both INN and name must match before list 2 stays; otherwise it locates the
        // first row with both.
        if (text(m_qDog2, kInn) != inn || text(m_qDog2, kName) != name)
            m_qDog2->locate(QStringLiteral("INN;NAME_ORGANIZ"), QVariantList{inn, name});
    }
    showName(m_ui->LookupOrganiz1, m_qDog1);
}

void TfOrgMerge::qDog2AfterScroll() {
    showName(m_ui->LookupOrganiz2, m_qDog2);
}

void TfOrgMerge::bMergeClick() {
    UserQuestions* ask = m_context.questions;
    const auto refuse = [ask](const QString& why) {
        if (ask) ask->message(why);
    };
    if (organizMode()) {
        // Closed lists end the merge silently; a list without a current row gets a message.
        if (!m_qOrg1->isActive() || !m_qOrg2->isActive()) return;
        if (!hasRow(m_qOrg1) || !hasRow(m_qOrg2)) {
            refuse(QStringLiteral("Выберите обе организации: куда лить и что лить."));
            return;
        }
        const int into = current(m_qOrg1, QStringLiteral("ID_ORGANIZ")).toInt();
        const int away = current(m_qOrg2, QStringLiteral("ID_ORGANIZ")).toInt();
        if (into == away) {
            refuse(QStringLiteral("Нельзя слить организацию саму с собой."));
            return;
        }
        // An organisation with ID 0 may receive a merge but is never merged away.
        if (away == 0) {
            refuse(QStringLiteral(
                "Организацию с кодом 0 (сам таможенный брокер) нельзя слить с другой организацией."));
            return;
        }
        const QString n1 = text(m_qOrg1, kName), n2 = text(m_qOrg2, kName);
        const QString question =
            QStringLiteral("Слить организацию \"%1\" (ИНН %2) в организацию \"%3\" (ИНН %4)?\n"
                           "Договоры, учетные карточки и платежи организации \"%1\" перейдут к \"%3\", "
                           "а сама она будет удалена.")
                .arg(n2, text(m_qOrg2, kInn), n1, text(m_qOrg1, kInn));
        // Without a questions object nothing is asked and the merge runs at once; refuse then
        // shows nothing either.
        if (ask && !ask->askYesNo(question)) return;
        // An exception from the merge leaves the method before the reopen, and the guarded slot
        // reports it.
        MergeOrganizations(*m_context.db, into, away);
    } else {
        if (!m_qDog1->isActive() || !m_qDog2->isActive()) return;
        if (!hasRow(m_qDog1) || !hasRow(m_qDog2)) {
            refuse(QStringLiteral("Выберите оба договора: куда лить и что лить."));
            return;
        }
        const int into = current(m_qDog1, QStringLiteral("ID_DOG")).toInt();
        const int away = current(m_qDog2, QStringLiteral("ID_DOG")).toInt();
        if (into == away) {
            refuse(QStringLiteral("Нельзя слить договор сам с собой."));
            return;
        }
        const QString question =
            QStringLiteral("Слить договор № %1 организации \"%2\" в договор № %3 организации \"%4\"?\n"
                           "Учетные карточки и счета-фактуры договора № %1 перейдут к договору № %3, "
                           "а сам он будет удален.")
                .arg(text(m_qDog2, QStringLiteral("NUM_DOG")), text(m_qDog2, kName),
                     text(m_qDog1, QStringLiteral("NUM_DOG")), text(m_qDog1, kName));
        if (ask && !ask->askYesNo(question)) return;
        MergeContracts(*m_context.db, into, away);
    }
    // Only the active pair is reopened. Reopening refills both combos through afterOpen.
    for (Query* q : {m_qOrg1, m_qOrg2, m_qDog1, m_qDog2})
        if (q->isActive()) q->reopen();
}

void TfOrgMerge::done(int result) {
    // The organisation list of the main window is read again and stays on its organisation
    // (the first row when that one was merged away).
    orv::app::runGuarded(orv::app::ErrorSender::of(this), [this] {
        // Every way of closing ends in done, so the relocation always runs. A failure in it is
        // reported and the dialog still closes.
        RecordCommands::relocate(m_context.lists.qOrganiz, QStringLiteral("ID_ORGANIZ"));
    });
    TfmCore::done(result);
}

void TfOrgMerge::showEvent(QShowEvent* event) {
    // AppKey is set before TfmCore's own showEvent runs.
    AppKey = QStringLiteral("Ливорт");
    TfmCore::showEvent(event);
    // The focus moves after the base class has shown the dialog.
    m_ui->LookupOrganiz1->setFocus();
}

bool TfOrgMerge::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Return or Enter in a lookup box moves the focus to the grid of the current mode on the
        // same side and is consumed. Other keys go on to TfmCore.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == m_ui->LookupOrganiz1) {
                (m_dogovorMode ? m_ui->grDog1 : m_ui->grOrg1)->setFocus();
                return true;
            }
            if (watched == m_ui->LookupOrganiz2) {
                (m_dogovorMode ? m_ui->grDog2 : m_ui->grOrg2)->setFocus();
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusIn) {
        // Entering a left grid repeats the sync, so list 2 follows even when list 1's row has not
        // moved.
        if (watched == m_ui->grOrg1)
            qOrg1AfterScroll();
        else if (watched == m_ui->grDog1)
            qDog1AfterScroll();
    }
    return TfmCore::eventFilter(watched, event);
}

} // namespace orv::accounting
