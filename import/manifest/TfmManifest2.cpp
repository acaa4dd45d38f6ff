/*
 * Runs the second manifest window on TfmCore. It has the same file loading, card writing, protocol
 * and header commands as the first window, but its non-editable choosers are fed from two
 * in-memory datasets, mdReceivers and mdDogovors, whose row i matches combo item i. Receivers are
 * read from the list once, kept in m_receiverEntries, and rebuilt sorted after a leading
 * no-receiver entry with id -1. Contracts are rebuilt for the current row's receiver on each row
 * scroll or receiver choice. Browsing the receiver combo moves mdReceivers, whose scroll updates
 * the label, while a choice reaches the row only on activation.
 */
#include "import/manifest/TfmManifest2.h"

#include "ui_TfmManifest2.h"

#include "import/manifest/ManifestGrid.h"
#include "import/manifest/ManifestProtocol.h"
#include "import/manifest/ManifestWindowParts.h"

#include "app/AppException.h"
#include "app/AppMessages.h"
#include "platform/data/MemoryDataset.h"
#include "platform/data/NullableDateEdit.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>

using orv::data::FieldType;
using orv::data::MemoryDataset;
using orv::manifest::CardCommonData;
using orv::manifest::ManifestList;
using orv::manifest::ReceiverEntry;

namespace orv::manifest {

// Same closing rule as ShowManifest: cardsWritten fires only after at least one card was written.
void ShowManifest2(const ManifestContext& env, QWidget* owner) {
    TfmManifest2 window(env, owner);
    window.exec();
    if (window.list().writtenCount() > 0 && env.cardsWritten) env.cardsWritten();
}

} // namespace orv::manifest

namespace {

// The address of the no-receiver entry, shown in the label after its blank name.
const QString kNoReceiverAddress = QStringLiteral("<нет организации>");

QString textOf(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

} // namespace

TfmManifest2::TfmManifest2(const orv::manifest::ManifestContext& env, QWidget* parent)
    : TfmCore(parent), m_ui(std::make_unique<Ui::TfmManifest2>()), m_env(env),
      m_list(std::make_unique<ManifestList>(env)), m_receivers(std::make_unique<MemoryDataset>()),
      m_dogovors(std::make_unique<MemoryDataset>()) {
    m_ui->setupUi(this);
    AppKey = QStringLiteral("Ливорт");

    // The field widths (150, 150 and 50) match the left() truncations used when rows are appended.
    m_receivers->setObjectName(QStringLiteral("mdReceivers"));
    m_receivers->addField(QStringLiteral("ID_ORGANIZ"), FieldType::Integer);
    m_receivers->addField(QStringLiteral("NAME_ORGANIZ"), FieldType::Text, 150);
    m_receivers->addField(QStringLiteral("ADR_ORGANIZ"), FieldType::Text, 150);
    m_dogovors->setObjectName(QStringLiteral("mdDogovors"));
    m_dogovors->addField(QStringLiteral("ID_DOG"), FieldType::Integer);
    m_dogovors->addField(QStringLiteral("NUM_DOG"), FieldType::Text, 50);

    // Non-editable combos have no line edit, so only the boxes themselves are filtered below and
    // this window has no type-ahead search.
    m_ui->cbReceivers->setEditable(false);
    m_ui->cbDogovors->setEditable(false);

    m_model = orv::manifest::SetupManifestGrid(
        m_ui->DBGridEh1, *m_list, {100, 66, 60, 62, 42, 150, 150, 112, 40}, [this](const QString& field) {
            run(m_ui->DBGridEh1, [this, field] { DBGridEh1TitleBtnClick(field); });
        });

    orv::manifest::ConnectManifestButtons(this, m_ui.get());
    connect(m_ui->cbReceivers, &QComboBox::activated, this,
            [this] { run(m_ui->cbReceivers, [this] { cbReceiversChange(); }); });
    connect(m_ui->cbDogovors, &QComboBox::activated, this,
            [this] { run(m_ui->cbDogovors, [this] { cbDogovorsChange(); }); });
    // Browsing the receivers moves the list's current entry, which the label follows.
    auto follow = [this](int index) {
        // Ignored while m_filling is set, for -1, and for indexes past mdReceivers' rows, so
        // clear() and refills leave the dataset's position alone.
        if (m_filling || index < 0 || index >= m_receivers->recordCount()) return;
        m_receivers->moveTo(index);
    };
    // Hovering an item in the open list and a change of the current index both move the dataset,
    // so the label previews the highlighted receiver before it is chosen.
    connect(m_ui->cbReceivers, &QComboBox::highlighted, this, follow);
    connect(m_ui->cbReceivers, &QComboBox::currentIndexChanged, this, follow);
    connect(m_receivers.get(), &orv::data::Dataset::afterScroll, this, [this] { dsReceiversDataChange(); });

    MemoryDataset* rows = m_list->RxMD();
    connect(rows, &orv::data::Dataset::afterOpen, this, [this] { RxMDAfterOpen(); });
    connect(rows, &orv::data::Dataset::afterScroll, this,
            [this] { run(m_ui->DBGridEh1, [this] { RxMDAfterScroll(); }); });

    m_ui->cbReceivers->installEventFilter(this);
    m_ui->cbDogovors->installEventFilter(this);
    m_ui->DBGridEh1->installEventFilter(this);

    // Creation.
    FormCreate();
    FillReceivers();
    m_ui->DateEditUKDate->setDate(QDate::currentDate());
    RxMDAfterOpen();
}

TfmManifest2::~TfmManifest2() = default;

template <typename F> void TfmManifest2::run(QObject* sender, F&& f) {
    orv::app::runGuarded(orv::app::ErrorSender::of(sender), std::forward<F>(f));
}

// The label is cleared only on the window's own show, not on a spontaneous one from the window
// system, dropping any text set before the window appeared.
void TfmManifest2::showEvent(QShowEvent* event) {
    TfmCore::showEvent(event);
    if (!event->spontaneous()) m_ui->LabelReceiver->clear();
}

CardCommonData TfmManifest2::commonData() const {
    return CardCommonData::of(*m_ui);
}

// ---- reading and writing ----

void TfmManifest2::Button4Click() {
    const QString fileName = m_env.chooseFile ? m_env.chooseFile(this) : QString();
    if (!fileName.isEmpty()) LoadManifest(fileName);
}

void TfmManifest2::LoadManifest(const QString& fileName) {
    orv::manifest::LoadManifestFile(*m_list, fileName, [this] { RxMDAfterOpen(); });
}

void TfmManifest2::btnAddCurrUKClick() {
    orv::manifest::WriteManifestCards(this, *m_list, m_env, m_ui->DateEditUKDate, m_ui->Label4->text(),
                                      commonData(), false);
}

void TfmManifest2::btnAddAllUKClick() {
    orv::manifest::WriteManifestCards(this, *m_list, m_env, m_ui->DateEditUKDate, m_ui->Label4->text(),
                                      commonData(), true);
}

void TfmManifest2::ButtonPrintManifestClick() {
    orv::manifest::PrintManifestProtocol(this, *m_list, m_env);
}

// ---- new organisations and contracts ----

void TfmManifest2::ButtonCreateOrganizClick() {
    // Stops when there is no addOrganiz or its dialog returns false. The new entry carries only id
    // and name, so its label shows no address; the whole list is then resorted and rebuilt.
    if (!m_env.addOrganiz || !m_env.addOrganiz(this)) return;
    const orv::data::Record org = m_env.qOrganiz->currentRecord();
    ReceiverEntry entry;
    entry.id = org.value(QStringLiteral("ID_ORGANIZ")).toInt();
    entry.name = textOf(org.value(QStringLiteral("NAME_ORGANIZ")));
    m_receiverEntries << entry;
    rebuildReceivers();
    // Looked up by id after the sort. m_filling keeps the index change from reaching the browse
    // handler, and the dataset is moved explicitly instead. If the id is not found, the index
    // stays -1 from the rebuild and cbReceiversChange does nothing.
    const int row = m_receivers->findRow(QStringLiteral("ID_ORGANIZ"), entry.id);
    if (row >= 0) {
        m_receivers->moveTo(row);
        m_filling = true;
        m_ui->cbReceivers->setCurrentIndex(row);
        m_filling = false;
    }
    // Applied at once: the receiver is written into the current row, contracts are refilled and
    // the label is set.
    cbReceiversChange();
}

void TfmManifest2::ButtonCreateDogovorClick() {
    const QVariant receiver = m_list->currentReceiver();
    // With no receiver on the current row, the dialog gets id 0 and an empty name.
    const int idOrganiz = receiver.isNull() ? 0 : receiver.toInt();
    const QString name = receiver.isNull() ? QString() : m_list->currentReceiverName();
    if (!m_env.addDogovor || !m_env.addDogovor(this, idOrganiz, name)) return;
    FillDogovors();
    const QVariant idDog = m_env.qDogovor->currentRecord().value(QStringLiteral("ID_DOG"));
    const int row = idDog.isNull() ? -1 : m_dogovors->findRow(QStringLiteral("ID_DOG"), idDog.toInt());
    // A contract not listed for the current receiver leaves the refilled chooser with nothing
    // selected; otherwise it is selected and written into the row.
    if (row < 0) return;
    m_dogovors->moveTo(row);
    m_ui->cbDogovors->setCurrentIndex(row);
    cbDogovorsChange();
}

void TfmManifest2::DBGridEh1TitleBtnClick(const QString& field) {
    if (field == QLatin1String("RECEIVER"))
        ButtonCreateOrganizClick();
    else if (field == QLatin1String("NumBrokerDog"))
        ButtonCreateDogovorClick();
}

// ---- the two lists ----

void TfmManifest2::FillReceivers() {
    // Kept as the master list that every later rebuild sorts and reloads.
    m_receiverEntries = m_list->receivers(false);
    rebuildReceivers();
}

void TfmManifest2::AddNoReceiverEntry() {
    // Row 0 of mdReceivers in every rebuild; FillDogovors checks for its id -1 to add the matching
    // no-contract entry.
    m_receivers->append();
    m_receivers->fieldByName(QStringLiteral("ID_ORGANIZ")).setValue(-1);
    m_receivers->fieldByName(QStringLiteral("NAME_ORGANIZ")).setValue(QStringLiteral(" "));
    m_receivers->fieldByName(QStringLiteral("ADR_ORGANIZ")).setValue(kNoReceiverAddress);
    m_receivers->post();
}

void TfmManifest2::rebuildReceivers() {
    // Sorted on the name ignoring case; the no-receiver entry, named by a blank, comes first.
    std::stable_sort(m_receiverEntries.begin(), m_receiverEntries.end(),
                     [](const ReceiverEntry& a, const ReceiverEntry& b) {
                         return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
                     });
    // Closing and reopening discards the previous rows before the rebuild.
    m_receivers->close();
    m_receivers->open();
    m_receivers->disableControls();
    AddNoReceiverEntry();
    for (const ReceiverEntry& e : m_receiverEntries) {
        m_receivers->append();
        m_receivers->fieldByName(QStringLiteral("ID_ORGANIZ")).setValue(e.id);
        // Names and addresses are cut to the 150-character field width, and an empty address is
        // stored as null, which textOf shows as empty.
        m_receivers->fieldByName(QStringLiteral("NAME_ORGANIZ")).setValue(e.name.left(150));
        m_receivers->fieldByName(QStringLiteral("ADR_ORGANIZ"))
            .setValue(e.address.isEmpty() ? QVariant() : QVariant(e.address.left(150)));
        m_receivers->post();
    }
    m_receivers->enableControls();
    showReceivers();
}

void TfmManifest2::showReceivers() {
    // m_filling spans clear(), the adds and the reset to -1, each of which can emit
    // currentIndexChanged; combo item i carries the id of dataset row i.
    m_filling = true;
    QComboBox* box = m_ui->cbReceivers;
    box->clear();
    for (int i = 0; i < m_receivers->recordCount(); ++i) {
        const orv::data::Record r = m_receivers->record(i);
        box->addItem(textOf(r.value(QStringLiteral("NAME_ORGANIZ"))), r.value(QStringLiteral("ID_ORGANIZ")));
    }
    box->setCurrentIndex(-1);
    m_filling = false;
}

void TfmManifest2::AddNoContractEntry() {
    m_dogovors->append();
    m_dogovors->fieldByName(QStringLiteral("ID_DOG")).setValue(-1);
    m_dogovors->fieldByName(QStringLiteral("NUM_DOG")).setValue(QStringLiteral(" "));
    m_dogovors->post();
}

void TfmManifest2::FillDogovors() {
    // Rebuilt on every call, and left empty when the row has no receiver. Receiver -1 first gets
    // the no-contract entry (id -1, blank number), then whatever contractsOf returns for -1.
    m_dogovors->close();
    m_dogovors->open();
    const QVariant receiver = m_list->currentReceiver();
    if (!receiver.isNull()) {
        if (receiver.toInt() == -1) AddNoContractEntry();
        for (const orv::manifest::ContractEntry& e : m_list->contractsOf(receiver.toInt(), false)) {
            m_dogovors->append();
            m_dogovors->fieldByName(QStringLiteral("ID_DOG")).setValue(e.id);
            m_dogovors->fieldByName(QStringLiteral("NUM_DOG")).setValue(e.number.left(50));
            m_dogovors->post();
        }
    }
    showDogovors();
}

void TfmManifest2::showDogovors() {
    // Uses the same index pairing as showReceivers, without m_filling, because the contract combo
    // has no browse handler.
    QComboBox* box = m_ui->cbDogovors;
    box->clear();
    for (int i = 0; i < m_dogovors->recordCount(); ++i) {
        const orv::data::Record r = m_dogovors->record(i);
        box->addItem(textOf(r.value(QStringLiteral("NUM_DOG"))), r.value(QStringLiteral("ID_DOG")));
    }
    box->setCurrentIndex(-1);
}

// ---- events ----

void TfmManifest2::RxMDAfterOpen() {
    MemoryDataset* rows = m_list->RxMD();
    const bool any = rows->isActive() && !rows->isEmpty();
    m_ui->cbReceivers->setEnabled(any);
    m_ui->cbDogovors->setEnabled(any);
}

void TfmManifest2::RxMDAfterScroll() {
    // Contracts are refilled first, so a row without a receiver empties the contract chooser but
    // leaves the receiver chooser as it was.
    FillDogovors();
    const QVariant receiver = m_list->currentReceiver();
    if (receiver.isNull()) return;
    const int row = m_receivers->findRow(QStringLiteral("ID_ORGANIZ"), receiver.toInt());
    if (row >= 0) m_receivers->moveTo(row);
    m_filling = true;
    // An id missing from mdReceivers gives row -1, which clears the selection without moving the
    // dataset; the contract below is handled the same way.
    m_ui->cbReceivers->setCurrentIndex(row);
    m_filling = false;
    const QVariant idDog = m_list->currentContract();
    // A row without a contract keeps the refilled contract chooser with nothing selected.
    if (idDog.isNull()) return;
    const int dog = m_dogovors->findRow(QStringLiteral("ID_DOG"), idDog.toInt());
    if (dog >= 0) m_dogovors->moveTo(dog);
    m_ui->cbDogovors->setCurrentIndex(dog);
}

void TfmManifest2::cbReceiversChange() {
    const int i = m_ui->cbReceivers->currentIndex();
    // Combo index i is also mdReceivers' row i; -1 or a row past the end changes nothing.
    if (i < 0 || i >= m_receivers->recordCount()) return;
    const orv::data::Record entry = m_receivers->record(i);
    const QString name = textOf(entry.value(QStringLiteral("NAME_ORGANIZ")));
    m_list->applyReceiver(entry.value(QStringLiteral("ID_ORGANIZ")), name);
    // Name, a space, then address; the no-receiver entry gives " " + " " + "<нет организации>".
    m_ui->LabelReceiver->setText(name + QLatin1Char(' ') +
                                 textOf(entry.value(QStringLiteral("ADR_ORGANIZ"))));
    FillDogovors();
    const QVariant idDog = m_list->currentContract();
    // findRow's -1 clears the selection when the row's contract is not among this receiver's
    // contracts.
    if (!idDog.isNull())
        m_ui->cbDogovors->setCurrentIndex(m_dogovors->findRow(QStringLiteral("ID_DOG"), idDog.toInt()));
}

void TfmManifest2::cbDogovorsChange() {
    const int i = m_ui->cbDogovors->currentIndex();
    if (i < 0 || i >= m_dogovors->recordCount()) return;
    const orv::data::Record entry = m_dogovors->record(i);
    // Choosing the no-contract entry writes id -1 and a blank number into the row.
    m_list->applyContract(entry.value(QStringLiteral("ID_DOG")),
                          textOf(entry.value(QStringLiteral("NUM_DOG"))));
}

void TfmManifest2::dsReceiversDataChange() {
    // Runs on every mdReceivers scroll, including browse moves, and does nothing before the
    // dataset is open or has a current row.
    if (!m_receivers->isActive() || m_receivers->recNo() < 0) return;
    const orv::data::Record entry = m_receivers->currentRecord();
    m_ui->LabelReceiver->setText(textOf(entry.value(QStringLiteral("NAME_ORGANIZ"))) + QLatin1Char(' ') +
                                 textOf(entry.value(QStringLiteral("ADR_ORGANIZ"))));
}

// ---- keys ----

void TfmManifest2::focusGridColumn(const QString& field) {
    orv::manifest::FocusManifestGridColumn(m_ui->DBGridEh1, *m_model, *m_list, field);
}

bool TfmManifest2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter on a closed combo only moves the focus, to contracts from receivers and to the
        // grid's NumBrokerDog cell from contracts; applying a choice happens through activated.
        if (watched == m_ui->cbReceivers && enter) {
            m_ui->cbDogovors->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (watched == m_ui->cbDogovors && enter) {
            focusGridColumn(QStringLiteral("NumBrokerDog"));
            return true;
        }
        // A grid key that ChooserForGridKey maps to a chooser moves the focus there and is
        // consumed; every other event goes to TfmCore's filter.
        if (watched == m_ui->DBGridEh1) {
            if (QComboBox* next = orv::manifest::ChooserForGridKey(m_ui->DBGridEh1, *m_model, *key,
                                                                   m_ui->cbReceivers, m_ui->cbDogovors)) {
                next->setFocus(Qt::OtherFocusReason);
                return true;
            }
        }
    }
    return TfmCore::eventFilter(watched, event);
}
