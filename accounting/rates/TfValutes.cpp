/*
 * Lists every VALUTA row as a check item by name and writes back only the MARKED values the user
 * changed. fill reads the rows once in the constructor and keeps each row's ID_VAL and MARKED in
 * lists indexed like the items. apply compares the check states with those marks, updates the
 * changed rows in one transaction, then adopts the new marks and calls reopenRates.
 */
#include "accounting/rates/TfValutes.h"

#include "ui_TfValutes.h"

#include "app/AppException.h"
#include "platform/fb/Attachment.h"

namespace orv::rates {

TfValutes::TfValutes(orv::fb::Attachment& db, std::function<void()> reopenRates, QWidget* owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::TfValutes>()), m_db(db),
      m_reopenRates(std::move(reopenRates)) {
    m_ui->setupUi(this);
    fill();
    connect(m_ui->bMarkAll, &QPushButton::clicked, this, [this] { markAll(true); });
    connect(m_ui->bUnmarkAll, &QPushButton::clicked, this, [this] { markAll(false); });
    connect(m_ui->bApply, &QPushButton::clicked, this, orv::app::guarded(m_ui->bApply, [this] { apply(); }));
    connect(m_ui->bOK, &QPushButton::clicked, this, orv::app::guarded(m_ui->bOK, [this] {
                apply();
                accept();
            }));
}

TfValutes::~TfValutes() = default;

void TfValutes::fill() {
    m_ui->clbValutes->clear();
    m_codes.clear();
    m_marked.clear();
    const orv::fb::ResultSet rs = m_db.query(QStringLiteral("SELECT *\nFROM VALUTA\nORDER BY NAME_VAL"));
    const int id = rs.columnIndex(QStringLiteral("ID_VAL"));
    const int name = rs.columnIndex(QStringLiteral("NAME_VAL"));
    const int marked = rs.columnIndex(QStringLiteral("MARKED"));
    for (int i = 0; i < rs.rowCount(); ++i) {
        auto* item = new QListWidgetItem(rs.value(i, name).toString(), m_ui->clbValutes);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const int mark = rs.value(i, marked).toInt();
        // A MARKED value other than 1 shows unchecked.
        item->setCheckState(mark == 1 ? Qt::Checked : Qt::Unchecked);
        m_codes << rs.value(i, id).toString();
        m_marked << mark;
    }
}

void TfValutes::markAll(bool on) {
    for (int i = 0; i < m_ui->clbValutes->count(); ++i)
        m_ui->clbValutes->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TfValutes::apply() {
    orv::fb::TransactionGuard tx(m_db);
    // The work is done on a copy, so m_marked still matches the database if a statement throws
    // before the commit.
    QList<int> marks = m_marked;
    for (int i = 0; i < m_ui->clbValutes->count(); ++i) {
        const bool checked = m_ui->clbValutes->item(i)->checkState() == Qt::Checked;
        int wanted = marks[i];
        // Only 0 and 1 flip: a row stored with 2 keeps 2 whether or not it is checked, because
        // neither branch applies and the row is skipped.
        if (checked && marks[i] == 0)
            wanted = 1;
        else if (!checked && marks[i] == 1)
            wanted = 0;
        if (wanted == marks[i]) continue;
        m_db.exec(tx, QStringLiteral("UPDATE VALUTA SET MARKED = :MARKED WHERE ID_VAL = :ID_VAL"),
                  {{QStringLiteral("MARKED"), wanted}, {QStringLiteral("ID_VAL"), m_codes[i]}});
        marks[i] = wanted;
    }
    tx.commit();
    // The new marks are adopted only after the commit succeeds, so the next apply compares against
    // what was stored.
    m_marked = marks;
    // The rate window's list is reopened after the commit, so its MARKED = 1 filter sees the
    // stored marks.
    if (m_reopenRates) m_reopenRates();
}

} // namespace orv::rates
