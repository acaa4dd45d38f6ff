/*
 * Contract dialog on the contract list, keyed by ID_DOG with keys drawn for DOGOVOR. The
 * constructor binds the form's editors and lookup combos and limits the shared commission
 * catalogue to its top level. It also adds a before-post hook that writes the certified flag from
 * its check box; the destructor undoes both. PrepareAdd or PrepareEdit sets up the row before the
 * dialog is shown, and showEvent then sets the check box from that row. The three extra buttons
 * generate a contract number, choose the text file and open it in the office suite, each through a
 * guarded slot that reports errors.
 */
#include "accounting/TfDogovor.h"

#include "ui_TfDogovor.h"

#include "accounting/FieldsDefaults.h"
#include "accounting/KeyProcedures.h"
#include "app/AppException.h"
#include "platform/data/Dataset.h"
#include "platform/data/FieldBinder.h"
#include "platform/settings/SettingsIni.h"

#include <QAbstractItemView>
#include <QFileDialog>

namespace orv::accounting {

namespace {

const QString kBrDog = QStringLiteral("BR_DOG");

// Only the top level of the commission catalogue offers tariffs.
bool isTopLevelTariff(const orv::data::Record& r) {
    // Only an explicit 0 passes: PARENT 0 is kept, while PARENT 12 or NULL is hidden.
    const QVariant parent = r.value(QStringLiteral("PARENT"));
    return !parent.isNull() && parent.toInt() == 0;
}

} // namespace

TfDogovor::TfDogovor(const RecordContext& context, QWidget* owner)
    : RecordDialog(context, context.lists.qDogovor, QStringLiteral("ID_DOG"), QStringLiteral("DOGOVOR"),
                   owner),
      m_ui(std::make_unique<Ui::TfDogovor>()) {
    m_ui->setupUi(this);
    setHelpContext(51);
    const RecordLists& l = context.lists;
    if (l.tComissCatalog) {
        // The catalogue is a shared dataset, so the destructor must clear both the filter and the
        // filtered state again.
        l.tComissCatalog->setFilter(isTopLevelTariff);
        l.tComissCatalog->setFiltered(true);
    }

    orv::data::FieldBinder* b = binder();
    b->bind(m_ui->edNAME_ORGANIZ, QStringLiteral("NAME_ORGANIZ"));
    b->bind(m_ui->edNUM_DOG, QStringLiteral("NUM_DOG"));
    b->bind(m_ui->deDOG_DATE, QStringLiteral("DOG_DATE"));
    b->bind(m_ui->deSROK, QStringLiteral("SROK"));
    b->bind(m_ui->edPAY_DAYS, QStringLiteral("PAY_DAYS"));
    b->bind(m_ui->edKOD_CENTRA, QStringLiteral("KOD_CENTRA"));
    b->bind(m_ui->edSOTRUDNIK, QStringLiteral("SOTRUDNIK"));
    b->bind(m_ui->edTEXT_DOG_FILE, QStringLiteral("TEXT_DOG_FILE"));
    // A missing lookup dataset leaves its combo unbound instead of failing; ID is the stored key
    // and display is the shown column.
    const auto lookup = [b](QComboBox* combo, const char* field, orv::data::Dataset* list,
                            const char* display) {
        if (list)
            b->bindLookup(combo, QString::fromLatin1(field), list, QStringLiteral("ID"),
                          QString::fromLatin1(display));
    };
    lookup(m_ui->cbDOG_TYPE, "DOG_TYPE", l.tDogType, "NAME");
    lookup(m_ui->cbSTATE, "STATE", l.tDogState, "NAME");
    lookup(m_ui->cbPAY_TYPE, "PAY_TYPE", l.tPayType, "NAME");
    lookup(m_ui->cbTRANSPORT, "TRANSPORT", l.tTransport, "NAME");
    lookup(m_ui->RxDBLookupComboTarif, "TARIF_ID", l.tComissCatalog, "TEXT");
    m_ui->RxDBLookupComboTarif->view()->setMinimumWidth(300);
    // The certified-contract flag is 1 or NULL, never 0; it is written with the contract
    // itself, in the same post.
    b->bind(m_ui->cbBR_DOG, kBrDog, 1, QVariant());
    // Before each post the hook writes BR_DOG from the check box, and only when the field differs.
    // Box checked and field NULL gives 1; box unchecked and field 1 gives NULL; box checked and
    // field 2 gives 1. The returned id is kept for removal.
    m_brDogHook = dataset()->addBeforePostHook([this] {
        orv::data::Field& f = dataset()->fieldByName(kBrDog);
        const QVariant wanted = m_ui->cbBR_DOG->isChecked() ? QVariant(1) : QVariant();
        if (f.isNull() != wanted.isNull() || (!f.isNull() && f.asInteger() != 1)) f.setValue(wanted);
    });

    // A contract without a state is hidden by the contract list's usual filter (contracts in
    // force): it must have one.
    if (l.tDogState) requireInput(m_ui->cbSTATE);

    connectButtons(m_ui->bOK, m_ui->bCancel);
    using orv::app::guarded;
    // guarded reports an exception from the click instead of letting it leave the slot.
    connect(m_ui->btnGenDogNumber, &QPushButton::clicked, this,
            guarded(m_ui->btnGenDogNumber, [this] { btnGenDogNumberClick(); }));
    connect(m_ui->bSelPath, &QPushButton::clicked, this,
            guarded(m_ui->bSelPath, [this] { bSelPathClick(); }));
    connect(m_ui->RxSpeedButton1, &QPushButton::clicked, this,
            guarded(m_ui->RxSpeedButton1, [this] { RxSpeedButton1Click(); }));
}

TfDogovor::~TfDogovor() {
    // The hook captures this and m_ui, which die with the dialog while the dataset lives on, so it
    // must go first. dataset() is null once the dataset itself is gone.
    if (dataset()) dataset()->removeBeforePostHook(m_brDogHook);
    if (orv::data::Dataset* cat = context().lists.tComissCatalog) {
        cat->setFiltered(false);
        cat->setFilter(nullptr);
    }
}

void TfDogovor::PrepareAdd(int idOrganiz, const QString& nameOrganiz) {
    beginAdd(QStringLiteral("Добавление договора"));
    orv::data::Dataset* ds = dataset();
    // The parent keys come first, then the stored defaults for DOGOVOR, then the snapshot. Closing
    // a fresh add that holds only these values asks nothing.
    ds->fieldByName(QStringLiteral("ID_ORGANIZ")).setValue(idOrganiz);
    ds->fieldByName(QStringLiteral("NAME_ORGANIZ")).setValue(nameOrganiz);
    if (context().settings) ApplyFieldsDefaults(*ds, *context().settings, QStringLiteral("DOGOVOR"));
    keepPreparedValues();
}

void TfDogovor::PrepareEdit() {
    beginEdit(QStringLiteral("Редактирование договора"));
}

void TfDogovor::showEvent(QShowEvent* event) {
    // The check box shows whether the contract is a certified brokerage contract.
    const orv::data::Field* f = dataset()->findField(kBrDog);
    // A missing, NULL or non-1 field leaves the box unchecked. The box is set on show, after the
    // Prepare call, so it reflects the row being edited.
    m_ui->cbBR_DOG->setChecked(f && !f->isNull() && f->asInteger() == 1);
    RecordDialog::showEvent(event);
}

void TfDogovor::btnGenDogNumberClick() {
    // Without a database nothing happens; without settings an empty licence is passed on.
    if (!context().db) return;
    const QString license =
        context().settings ? context().settings->readString(orv::cfg::Settings::License) : QString();
    const QString number = GenerateDogovorNumber(*context().db, license);
    orv::data::Dataset* ds = dataset();
    // The row is put into edit state when it is not, so the number can always be written.
    if (!ds->isEditing()) ds->edit();
    ds->fieldByName(QStringLiteral("NUM_DOG")).setValue(number);
}

void TfDogovor::bSelPathClick() {
    const QString path = QFileDialog::getOpenFileName(
        this, QString(), m_ui->edTEXT_DOG_FILE->text(),
        QStringLiteral("Word files (*.doc);;Excel files (*.xls);;All files (*)"));
    // A cancelled file dialog returns an empty path and the field stays as it was.
    if (path.isEmpty()) return;
    orv::data::Dataset* ds = dataset();
    if (!ds->isEditing()) ds->edit();
    ds->fieldByName(QStringLiteral("TEXT_DOG_FILE")).setValue(path);
}

void TfDogovor::RxSpeedButton1Click() {
    // The opener gets the text now in the box, which may not be posted yet. The context's opener
    // takes precedence over the office default, whose OfficeError the guarded slot reports.
    const QString path = m_ui->edTEXT_DOG_FILE->text();
    if (context().openContractDocument)
        context().openContractDocument(path);
    else
        OpenContractDocumentInOffice(path);
}

} // namespace orv::accounting
