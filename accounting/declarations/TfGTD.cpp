/*
 * Edits one declaration row of qGTD through RecordDialog. Most fields are bound to their boxes,
 * but the kind, the type and the declarant's surname are written by the dialog itself. The type is
 * written on every edit of its box; the kind and the surname are written only in bOKClick. The
 * declarant directory is loaded into an in-memory dataset filtered to the surname in the box. With
 * copying from the directory checked, the matching declarant's document details go into the row.
 * showRowInBoxes fills the unbound boxes from the row and sets m_showing so the change handlers do
 * not write back.
 */
#include "accounting/declarations/TfGTD.h"

#include "ui_TfGTD.h"

#include "accounting/FieldsDefaults.h"
#include "app/AppException.h"
#include "platform/data/Dataset.h"
#include "platform/data/FieldBinder.h"
#include "platform/data/MemoryDataset.h"
#include "platform/fb/Attachment.h"
#include "platform/settings/SettingsIni.h"

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace orv::accounting {

using orv::data::Dataset;
using orv::data::FieldType;

namespace {

const QString kTpo = QStringLiteral("TPO");
const QString kDeclFio = QStringLiteral("DECL_FIO");
const QString kGtdType = QStringLiteral("GTD_TYPE");

QString text(const orv::data::Record& r, const char* field) {
    // A null value reads as an empty text, so a missing TPO, type or surname shows as empty.
    const QVariant v = r.value(QString::fromLatin1(field));
    return v.isNull() ? QString() : v.toString();
}

} // namespace

QStringList TfGTD::builtInTypes() {
    return {QStringLiteral("ИМ40"), QStringLiteral("ЭК10"), QStringLiteral("ИМ74")};
}

TfGTD::TfGTD(const DeclarationContext& context, QWidget* owner)
    // The number is typed by the user: no key is taken.
    : RecordDialog(context.records, context.records.lists.qGTD, QString(), QString(), owner),
      m_ui(std::make_unique<Ui::TfGTD>()), m_mdDecl(std::make_unique<orv::data::MemoryDataset>()) {
    m_ui->setupUi(this);
    setHelpContext(53);
    orv::data::FieldBinder* b = binder();
    b->bind(m_ui->edID_GTD, QStringLiteral("ID_GTD"));
    b->bind(m_ui->deGTD_DATE, QStringLiteral("GTD_DATE"));
    b->bind(m_ui->deGTD_OUT, QStringLiteral("GTD_OUT"));
    b->bind(m_ui->edGBSum, QStringLiteral("GBSUM"));
    b->bind(m_ui->edG47Sum, QStringLiteral("G47SUM"));
    b->bind(m_ui->edAKT_NUM, QStringLiteral("AKT_NUM"));
    b->bind(m_ui->deAKT_DAT, QStringLiteral("AKT_DAT"));
    b->bind(m_ui->edDECL_DUL_SER, QStringLiteral("DECL_DUL_SER"));
    b->bind(m_ui->edDECL_DUL_NUM, QStringLiteral("DECL_DUL_NUM"));
    b->bind(m_ui->edDECL_ATT_NUM, QStringLiteral("DECL_ATT_NUM"));
    b->bind(m_ui->deDECL_ATT_DAT, QStringLiteral("DECL_ATT_DAT"));

    // The boxes the program writes itself, so that a server error about their column puts the
    // focus there.
    m_ui->cbKind->setProperty("dataField", kTpo);
    m_ui->cbGTD_TYPE->setProperty("dataField", kGtdType);
    m_ui->cbDECL_FIO->setProperty("dataField", kDeclFio);
    // NoInsert keeps typed text from being added to the box's item list when Enter is pressed.
    m_ui->cbGTD_TYPE->setInsertPolicy(QComboBox::NoInsert);
    m_ui->cbGTD_TYPE->lineEdit()->setMaxLength(7);
    m_ui->cbDECL_FIO->setInsertPolicy(QComboBox::NoInsert);
    m_ui->cbDECL_FIO->lineEdit()->setMaxLength(50);

    // The surname column is named DECL_FIO, as in the declaration row, so the filter reads it
    // under that name.
    m_mdDecl->addField(kDeclFio, FieldType::Text, 50);
    m_mdDecl->addField(QStringLiteral("DECL_I"), FieldType::Text, 50);
    m_mdDecl->addField(QStringLiteral("DECL_O"), FieldType::Text, 50);
    m_mdDecl->addField(QStringLiteral("DUL_SER"), FieldType::Text, 12);
    m_mdDecl->addField(QStringLiteral("DUL_NUM"), FieldType::Text, 30);
    m_mdDecl->addField(QStringLiteral("ATT_NUM"), FieldType::Text, 50);
    m_mdDecl->addField(QStringLiteral("ATT_DAT"), FieldType::Date);
    // The filter compares each declarant with the surname box. It takes effect only once
    // loadDeclarants calls setFiltered(true) at its end.
    m_mdDecl->setFilter([this](const orv::data::Record& r) { return mdDeclFilterRecord(r); });

    loadTypes();
    loadDeclarants();

    // The type box writes what is chosen or typed into the row.
    connect(m_ui->cbGTD_TYPE, &QComboBox::editTextChanged, this,
            orv::app::guarded(m_ui->cbGTD_TYPE, [this](const QString& t) {
                // Skipped while showRowInBoxes fills the box, so merely showing a row does not put
                // the dataset into edit.
                if (m_showing) return;
                Dataset* ds = dataset();
                if (!ds->isEditing()) ds->edit();
                // An empty type is stored as null, not as an empty text.
                ds->fieldByName(kGtdType).setValue(t.isEmpty() ? QVariant() : QVariant(t));
            }));
    connect(m_ui->cbDECL_FIO, &QComboBox::editTextChanged, this,
            orv::app::guarded(m_ui->cbDECL_FIO, [this](const QString&) {
                // Typing refilters through DeclFioChange; the activated connection below covers
                // picking an item from the list.
                if (!m_showing) DeclFioChange();
            }));
    connect(m_ui->cbDECL_FIO, qOverload<int>(&QComboBox::activated), this,
            orv::app::guarded(m_ui->cbDECL_FIO, [this](int) { DeclFioChange(); }));
    connect(m_ui->cbFromRef, &QCheckBox::clicked, this,
            orv::app::guarded(m_ui->cbFromRef, [this] { cbFromRefClick(); }));

    connect(m_ui->bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
    connect(m_ui->bCancel, &QPushButton::clicked, this, [this] { reject(); });

    // Enter moves to the next control in every editor.
    const QList<QWidget*> editors = findChildren<QWidget*>();
    for (QWidget* w : editors)
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QCheckBox*>(w))
            w->installEventFilter(this);
}

TfGTD::~TfGTD() = default;

void TfGTD::loadTypes() {
    if (!context().db) return;
    const orv::fb::ResultSet rows = context().db->query(QStringLiteral("Select Name From ZZGTDTypes"));
    // With no rows returned, the box keeps its designed items; the list is replaced only when the
    // query has rows.
    if (rows.isEmpty()) return;
    QStringList names;
    for (int i = 0; i < rows.rowCount(); ++i)
        names << rows.value(i, 0).toVariant().toString();
    m_ui->cbGTD_TYPE->clear();
    m_ui->cbGTD_TYPE->addItems(names);
}

void TfGTD::loadDeclarants() {
    // Filtering is off while the directory reloads, so every appended row stays visible to post;
    // it is turned back on at the end.
    m_mdDecl->setFiltered(false);
    if (!m_mdDecl->isActive()) m_mdDecl->open();
    m_mdDecl->emptyTable();
    m_ui->cbDECL_FIO->clear();
    if (!context().db) return;
    const orv::fb::ResultSet rows =
        context().db->query(QStringLiteral("select * from ZZDeclarants order by name"));
    const auto col = [&](int row, const char* name) {
        return rows.value(row, QString::fromLatin1(name)).toVariant();
    };
    for (int i = 0; i < rows.rowCount(); ++i) {
        m_mdDecl->append();
        m_mdDecl->fieldByName(kDeclFio).setValue(col(i, "NAME"));
        m_mdDecl->fieldByName(QStringLiteral("DECL_I")).setValue(col(i, "FNAME"));
        m_mdDecl->fieldByName(QStringLiteral("DECL_O")).setValue(col(i, "TNAME"));
        for (const char* f : {"DUL_SER", "DUL_NUM", "ATT_NUM", "ATT_DAT"})
            m_mdDecl->fieldByName(QString::fromLatin1(f)).setValue(col(i, f));
        m_mdDecl->post();
        const QVariant name = col(i, "NAME");
        // Items follow the query's order by name; a null name adds an empty item.
        m_ui->cbDECL_FIO->addItem(name.isNull() ? QString() : name.toString());
    }
    m_mdDecl->setFiltered(true);
}

bool TfGTD::mdDeclFilterRecord(const orv::data::Record& row) const {
    // The whole surname must match, ignoring case. For example, typing "abc" matches a row "ABC",
    // but "ab" matches nothing, so copyDeclarant finds no row while the name is still being typed.
    return text(row, "DECL_FIO").toUpper() == m_ui->cbDECL_FIO->currentText().toUpper();
}

void TfGTD::DeclFioChange() {
    m_mdDecl->refilter();
    // Details are copied only when copying from the directory is checked.
    if (m_ui->cbFromRef->isChecked()) copyDeclarant();
}

void TfGTD::cbFromRefClick() {
    m_mdDecl->refilter();
    copyDeclarant();
}

void TfGTD::copyDeclarant() {
    // Only a declarant that matches is copied: while a surname is being typed the particulars
    // already in the row stay as they are.
    if (m_mdDecl->isEmpty()) return;
    // With several declarants of the same surname, the first in name order is copied.
    m_mdDecl->first();
    const orv::data::Record r = m_mdDecl->currentRecord();
    Dataset* ds = dataset();
    if (!ds->isEditing()) ds->edit();
    ds->fieldByName(QStringLiteral("DECL_DUL_SER")).setValue(r.value(QStringLiteral("DUL_SER")));
    ds->fieldByName(QStringLiteral("DECL_DUL_NUM")).setValue(r.value(QStringLiteral("DUL_NUM")));
    ds->fieldByName(QStringLiteral("DECL_ATT_NUM")).setValue(r.value(QStringLiteral("ATT_NUM")));
    ds->fieldByName(QStringLiteral("DECL_ATT_DAT")).setValue(r.value(QStringLiteral("ATT_DAT")));
}

void TfGTD::PrepareAdd() {
    beginAdd(QStringLiteral("Добавление ГТД"));
    Dataset* ds = dataset();
    // A new declaration is tied to the card that is current in the card list, when there is one.
    // The GTD defaults from the settings are applied after that.
    if (Dataset* cards = context().lists.qUchCard; cards && cards->isActive() && cards->recNo() >= 0)
        ds->fieldByName(QStringLiteral("ID_UCHCARD"))
            .setValue(cards->currentRecord().value(QStringLiteral("ID_UCHCARD")));
    if (context().settings) ApplyFieldsDefaults(*ds, *context().settings, QStringLiteral("GTD"));
    showRowInBoxes();
}

void TfGTD::PrepareEdit() {
    beginEdit(QStringLiteral("Редактирование ГТД"));
    showRowInBoxes();
}

void TfGTD::showRowInBoxes() {
    const Dataset* ds = dataset();
    // Nothing is shown when the dataset is closed, or when it has no current row and is not
    // editing.
    if (!ds->isActive() || (ds->recNo() < 0 && !ds->isEditing())) return;
    m_showing = true;
    const orv::data::Record r = ds->currentRecord();
    const QString tpo = text(r, "TPO");
    // TPO "1" and "2" select items 1 and 2. Any other or null value selects item 0, which bOKClick
    // writes back as null.
    m_ui->cbKind->setCurrentIndex(tpo == QLatin1String("1") ? 1 : tpo == QLatin1String("2") ? 2 : 0);
    m_ui->cbGTD_TYPE->setEditText(text(r, "GTD_TYPE"));
    m_ui->cbDECL_FIO->setEditText(text(r, "DECL_FIO"));
    // The manual refilter is needed because the surname change above was skipped by the m_showing
    // guard.
    m_mdDecl->refilter();
    m_showing = false;
}

void TfGTD::showEvent(QShowEvent* event) {
    // The kind follows the row's TPO on every activation.
    showRowInBoxes();
    RecordDialog::showEvent(event);
}

bool TfGTD::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return and Enter are consumed, so the key reaches neither the editor nor the dialog.
            // Focus moves to the next control in tab order.
            focusNextChild();
            return true;
        }
    }
    return RecordDialog::eventFilter(watched, event);
}

void TfGTD::bOKClick() {
    const bool ok = orv::app::runGuarded(orv::app::ErrorSender::of(this), [this] {
        Dataset* ds = dataset();
        // Outside edit or insert nothing is written, but the base OK still runs.
        if (!ds->isEditing()) return;
        const int kind = m_ui->cbKind->currentIndex();
        // This is the reverse of showRowInBoxes: items 1 and 2 store "1" and "2", and item 0
        // stores null.
        ds->fieldByName(kTpo).setValue(kind == 1   ? QVariant(QStringLiteral("1"))
                                       : kind == 2 ? QVariant(QStringLiteral("2"))
                                                   : QVariant());
        // An empty box leaves no surname (not an empty text), so a declaration without a
        // declarant is not changed by merely being opened and saved.
        const QString fio = m_ui->cbDECL_FIO->currentText();
        ds->fieldByName(kDeclFio).setValue(fio.isEmpty() ? QVariant() : QVariant(fio));
    });
    // An error while writing these fields is reported by runGuarded and stops the base OK from
    // posting the row.
    if (ok) RecordDialog::bOKClick();
}

} // namespace orv::accounting
