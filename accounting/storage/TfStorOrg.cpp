/*
 * One name dialog for three tables. specOf maps a StorOrgTable to its list, key field, name field
 * and captions. prepare binds the dialog to that list and starts an append or an edit. OK checks
 * the name, gives a new row a key from GenerateID and posts it. Cancel, close and destruction each
 * cancel a row still in edit, and closing with changes asks first. prepare comes before exec,
 * because bOkClick and FormClose work on the dataset and binder that prepare sets.
 */
#include "accounting/storage/TfStorOrg.h"

#include "ui_TfStorOrg.h"

#include "accounting/KeyProcedures.h"
#include "accounting/UserQuestions.h"
#include "app/AppException.h"
#include "app/AppMessages.h"
#include "platform/data/DataError.h"
#include "platform/data/FieldBinder.h"

namespace orv::accounting {

namespace {

struct TableSpec {
    // A pointer to a member of the context copy. Null picks qStOrgNameLookup, which lives in the
    // record lists rather than directly in StorageContext.
    orv::data::Dataset* StorageContext::*list; // null member: the record lists' qStOrgNameLookup
    const char* key;
    const char* name;
    const char* label;
    const char* addCaption;
    const char* editCaption;
};

const TableSpec& specOf(StorOrgTable t) {
    static const TableSpec specs[] = {
        {nullptr, "ID_STOR_ORGANIZ", "NAME_STOR_ORGANIZ", "Название сторонней организации",
         "Добавление сторонней организации", "Редактирование сторонней организации"},
        {&StorageContext::tOtpravit, "GRUZ_FROM", "NAME_OTPR", "Название организации-отправителя",
         "Добавление организации-отправителя", "Редактирование организации-отправителя"},
        {&StorageContext::tPerevoz, "ID_PEREVOZ", "NAME_PEREVOZ", "Название организации-перевозчика",
         "Добавление организации-перевозчика", "Редактирование организации-перевозчика"},
    };
    // Indexed by the enum's value, so the entries must keep the order StorOrg, Otpravit, Perevoz.
    return specs[int(t)];
}

} // namespace

TfStorOrg::TfStorOrg(const StorageContext& context, QWidget* owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::TfStorOrg>()), m_context(context) {
    m_ui->setupUi(this);
    connect(m_ui->bOk, &QPushButton::clicked, this, [this] { bOkClick(); });
    connect(m_ui->bCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TfStorOrg::~TfStorOrg() {
    // A dialog that goes away without OK or Cancel leaves no half-edited row behind.
    try {
        // Kept inside try because a destructor must not throw. A failure here is reported, not
        // propagated.
        if (m_dataset && m_dataset->isEditing()) m_dataset->cancel();
    } catch (...) {
        orv::app::handleApplicationException(orv::app::ErrorSender::plain(QStringLiteral("TfStorOrg")),
                                             std::current_exception());
    }
}

void TfStorOrg::prepare(StorOrgTable table, bool add) {
    const TableSpec& spec = specOf(table);
    // m_dataset is a QPointer, so it reads as null if the list object is destroyed, and the null
    // checks elsewhere then skip work.
    m_dataset = spec.list ? m_context.*(spec.list) : m_context.lists().qStOrgNameLookup;
    m_keyField = QString::fromLatin1(spec.key);
    m_binder = new orv::data::FieldBinder(m_dataset, this);
    m_binder->setErrorHandler([this](const std::exception&) {
        orv::app::handleApplicationException(orv::app::ErrorSender::of(this), std::current_exception());
    });
    m_ui->lName->setText(QString::fromUtf8(spec.label));
    setWindowTitle(QString::fromUtf8(add ? spec.addCaption : spec.editCaption));
    if (add) {
        m_dataset->append();
        // -1 marks a row that has no key yet; bOkClick replaces it with a generated one.
        m_dataset->fieldByName(m_keyField).setValue(-1);
    } else {
        // Edit acts on the list's current row, so the caller positions the list first.
        m_dataset->edit();
    }
    m_binder->bind(m_ui->edName, QString::fromLatin1(spec.name));
}

void TfStorOrg::PrepareAddStorOrg() {
    prepare(StorOrgTable::StorOrg, true);
}
void TfStorOrg::PrepareEditStorOrg() {
    prepare(StorOrgTable::StorOrg, false);
}
void TfStorOrg::PrepareAddOtpr() {
    prepare(StorOrgTable::Otpravit, true);
}
void TfStorOrg::PrepareEditOtpr() {
    prepare(StorOrgTable::Otpravit, false);
}
void TfStorOrg::PrepareAddPerevoz() {
    prepare(StorOrgTable::Perevoz, true);
}
void TfStorOrg::PrepareEditPerevoz() {
    prepare(StorOrgTable::Perevoz, false);
}

void TfStorOrg::bOkClick() {
    // The key stays -1 if anything below throws, so a failed OK never reports an old key.
    m_lastKey = -1;
    try {
        if (m_dataset && m_dataset->isEditing()) {
            // The binder is flushed first, so the posted row holds what the editors show.
            m_binder->flush();
            // A nameless organisation could not be told apart in the lists that offer it.
            if (m_ui->edName->text().trimmed().isEmpty()) {
                m_ui->edName->setFocus(Qt::OtherFocusReason);
                // Thrown, not returned, so the catch below reports it and leaves the dialog open
                // with the focus in the name editor.
                throw orv::data::DataError(
                    orv::data::DataError::Kind::Required,
                    QStringLiteral("Поле «%1» должно быть заполнено.").arg(m_ui->lName->text()));
            }
            orv::data::Field& key = m_dataset->fieldByName(m_keyField);
            // Only a key still at -1 is replaced. An edited row keeps its key, and a null key or a
            // missing connection leaves it as it is. For example, a new carrier's -1 becomes the
            // next value of "DIF_ORG".
            if (!key.isNull() && key.asInteger() == -1 && m_context.db())
                key.setValue(GenerateID(*m_context.db(), QStringLiteral("DIF_ORG")));
            m_dataset->post();
        }
        // Read after post, so an added row gives its generated key. With no row in edit, the
        // current row's key is given.
        if (m_dataset) m_lastKey = int(m_dataset->fieldByName(m_keyField).asInteger());
    } catch (...) {
        orv::app::handleApplicationException(orv::app::ErrorSender::of(this), std::current_exception());
        return;
    }
    // Reached only when nothing threw; an error returns above and the dialog stays open.
    QDialog::accept();
}

bool TfStorOrg::FormClose() {
    if (m_dataset && m_dataset->isEditing()) {
        UserQuestions* q = m_context.record.questions;
        // Asks only when the row has changes and a questions object exists. A refusal keeps the
        // dialog open and the row in edit.
        if (m_dataset->modified() && q && !q->ConfirmAction(orv::app::unsavedInputWhat(windowTitle())))
            return false;
        m_dataset->cancel();
    }
    return true;
}

void TfStorOrg::reject() {
    bool mayClose = true;
    // runGuarded gives false when FormClose threw; the dialog then stays open.
    const bool ok = orv::app::runGuarded(orv::app::ErrorSender::of(this), [&] { mayClose = FormClose(); });
    if (ok && mayClose) QDialog::reject();
}

bool OpenStorOrgDialog(const StorageContext& context, QWidget* owner, StorOrgTable table, bool add) {
    TfStorOrg dialog(context, owner);
    dialog.prepare(table, add);
    return dialog.exec() == QDialog::Accepted;
}

std::optional<int> OpenSenderCarrierDialog(const StorageContext& context, QWidget* owner, StorOrgTable table,
                                           bool add) {
    TfStorOrg dialog(context, owner);
    dialog.prepare(table, add);
    // Cancel yields no key, so the caller cannot mistake the initial 0 or -1 for a saved row.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.LastStorOrgKey();
}

} // namespace orv::accounting
