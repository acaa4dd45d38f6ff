/*
 * Runs the code search dialog. Two Picker records each pair a group list with a checkable code
 * list: lTree/lCodes for required codes and lTree1/lCodes1 for excluded ones. FormCreate loads all
 * codes once from ZZUCTYPE into m_codes. Each group change rebuilds the picker's code list from
 * m_codes and sets each check from the picker's `chosen` IDs, which is why checks survive moving
 * between groups. criteria() gathers the chosen lists, the And/Or choice and the four date boxes,
 * and bApplyClick passes them to FillMemUchcard.
 */
#include "accounting/cargo/TfUCCodes.h"

#include "ui_TfUCCodes.h"

#include "accounting/cargo/CodeCatalog.h"
#include "app/AppException.h"
#include "app/AppMessages.h"
#include "platform/data/MemoryDataset.h"
#include "platform/fb/Attachment.h"

namespace orv::accounting {

TfUCCodes::TfUCCodes(orv::fb::Attachment& db, orv::data::MemoryDataset& memUchcard, QWidget* owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::TfUCCodes>()), m_db(db), m_mem(memUchcard) {
    m_ui->setupUi(this);
    // The pickers are wired to their widgets before any connection or FormCreate, because the
    // handlers reach the widgets through them.
    m_upper.groups = m_ui->lTree;
    m_upper.codes = m_ui->lCodes;
    m_lower.groups = m_ui->lTree1;
    m_lower.codes = m_ui->lCodes1;
    using orv::app::guarded;
    connect(m_ui->lTree, &QListWidget::currentRowChanged, this,
            guarded(m_ui->lTree, [this] { lTreeClick(); }));
    connect(m_ui->lTree1, &QListWidget::currentRowChanged, this,
            guarded(m_ui->lTree1, [this] { lTree1Click(); }));
    // itemChanged also fires for the setCheckState calls in fillCodes; codeStateChange ignores
    // those while the picker's `filling` flag is set.
    connect(m_ui->lCodes, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* i) { codeStateChange(m_upper, i); });
    connect(m_ui->lCodes1, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* i) { codeStateChange(m_lower, i); });
    connect(m_ui->bApply, &QPushButton::clicked, this, [this] {
        // The button carries OK: the window closes with it whatever the search did, once the
        // date boxes read (an empty box sets no limit).
        const QString uc = m_ui->gbUCDate->title(), code = m_ui->gbCodeDate->title();
        // When a date box fails the check, the dialog stays open and no search runs.
        if (!orv::app::checkDateInputs({{m_ui->dUCFrom, uc + QStringLiteral(": с"), false},
                                        {m_ui->dUCTo, uc + QStringLiteral(": по"), false},
                                        {m_ui->dCodeFrom, code + QStringLiteral(": с"), false},
                                        {m_ui->dCodeTo, code + QStringLiteral(": по"), false}},
                                       this))
            return;
        orv::app::runGuarded(orv::app::ErrorSender::of(m_ui->bApply), [this] { bApplyClick(); });
        accept();
    });
    connect(m_ui->bCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

TfUCCodes::~TfUCCodes() = default;

void TfUCCodes::FormCreate() {
    // An empty box yields an invalid QDate, which criteria() passes on; CodeSearchCriteria then
    // treats that range as absent.
    for (orv::data::NullableDateEdit* d : {m_ui->dUCFrom, m_ui->dUCTo, m_ui->dCodeFrom, m_ui->dCodeTo})
        d->setNullableDate(QDate());
    const QList<CatalogItem> groups = CodeCatalog(m_db).groups();
    const orv::fb::ResultSet rs =
        m_db.query(QStringLiteral("SELECT ID, NAME, IDTREE FROM ZZUCTYPE ORDER BY ID"));
    for (int r = 0; r < rs.rowCount(); ++r)
        m_codes << Code{rs.value(r, 0).toInt(), rs.value(r, 1).toString(), rs.value(r, 2).toInt()};
    for (Picker* p : {&m_upper, &m_lower}) {
        // `filling` mutes lTreeClick while the groups are added and row 0 is chosen; fillCodes is
        // then called once, explicitly. Both pickers receive the same groups.
        p->filling = true;
        for (const CatalogItem& g : groups) {
            auto* item = new QListWidgetItem(g.name, p->groups);
            item->setData(Qt::UserRole, g.id);
        }
        if (!groups.isEmpty()) p->groups->setCurrentRow(0);
        p->filling = false;
        fillCodes(*p);
    }
}

void TfUCCodes::fillCodes(Picker& p) {
    // With no group at all the free codes (group 0) are offered.
    const QListWidgetItem* g = p.groups->currentItem();
    // A picker with no current group shows the codes whose IDTREE is 0.
    const int group = g ? g->data(Qt::UserRole).toInt() : 0;
    // The flag stops the setCheckState calls below from being taken as user checks.
    p.filling = true;
    p.codes->clear();
    for (const Code& c : m_codes) {
        if (c.group != group) continue;
        auto* item = new QListWidgetItem(c.name, p.codes);
        item->setData(Qt::UserRole, c.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The check comes from `chosen`, so a code checked in another visit to this group shows as
        // checked again.
        item->setCheckState(p.chosen.contains(c.id) ? Qt::Checked : Qt::Unchecked);
    }
    p.filling = false;
}

void TfUCCodes::codeStateChange(Picker& p, QListWidgetItem* item) {
    if (p.filling) return;
    const int id = item->data(Qt::UserRole).toInt();
    if (item->checkState() == Qt::Checked) {
        // A code is appended only once, which keeps the order of checking; unchecking removes it
        // wherever it is.
        if (!p.chosen.contains(id)) p.chosen << id;
    } else {
        p.chosen.removeAll(id);
    }
}

void TfUCCodes::lTreeClick() {
    // currentRowChanged also fires while FormCreate selects row 0; the flag leaves that fill to
    // FormCreate.
    if (!m_upper.filling) fillCodes(m_upper);
}

void TfUCCodes::lTree1Click() {
    if (!m_lower.filling) fillCodes(m_lower);
}

void TfUCCodes::setCodeChecked(bool upper, const QString& codeName, bool checked) {
    Picker& p = upper ? m_upper : m_lower;
    const QList<QListWidgetItem*> found = p.codes->findItems(codeName, Qt::MatchExactly);
    // The search covers only the codes shown for the picker's current group; a name not in that
    // list changes nothing. A match goes through itemChanged and codeStateChange, just as a click
    // does.
    if (!found.isEmpty()) found.first()->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

CodeSearchCriteria TfUCCodes::criteria() const {
    CodeSearchCriteria c;
    c.required = m_upper.chosen;
    c.excluded = m_lower.chosen;
    // Any state other than rbOr checked means And.
    c.criterion = m_ui->rbOr->isChecked() ? CodeCriterion::Or : CodeCriterion::And;
    c.cardFrom = m_ui->dUCFrom->nullableDate();
    c.cardTo = m_ui->dUCTo->nullableDate();
    c.codeFrom = m_ui->dCodeFrom->nullableDate();
    c.codeTo = m_ui->dCodeTo->nullableDate();
    return c;
}

void TfUCCodes::bApplyClick() {
    // The count of cards found is not used here; MemUchcard itself carries the result.
    FillMemUchcard(m_db, criteria(), m_mem);
}

orv::data::Dataset* ChooseCardsByCodes(orv::fb::Attachment& db, orv::data::MemoryDataset& memUchcard,
                                       QWidget* owner) {
    TfUCCodes chooser(db, memUchcard, owner);
    // Accepted means "Далее" passed the date checks, whatever the search then did.
    return chooser.exec() == QDialog::Accepted ? &memUchcard : nullptr;
}

} // namespace orv::accounting
