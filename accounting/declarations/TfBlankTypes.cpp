/*
 * Edits one row of the blank-kind table through RecordDialog, with the name box bound to
 * BLANK_NAME. A before-post hook added to that shared table refuses a null or blank name. The
 * destructor removes the hook, so later posts on the table no longer call into a dialog that has
 * gone.
 */
#include "accounting/declarations/TfBlankTypes.h"

#include "ui_TfBlankTypes.h"

#include "platform/data/Dataset.h"
#include "platform/data/FieldBinder.h"

namespace orv::accounting {

namespace {
const QString kName = QStringLiteral("BLANK_NAME");
}

TfBlankTypes::TfBlankTypes(const DeclarationContext& context, QWidget* owner)
    : RecordDialog(context.records, context.tBlankTypes, QStringLiteral("ID_BLANK"),
                   QStringLiteral("BLANK_TYPES"), owner),
      m_ui(std::make_unique<Ui::TfBlankTypes>()) {
    m_ui->setupUi(this);
    setFocusErrorColumn(false);
    // A kind without a name cannot be told apart in the lists: the name is required (an empty
    // or blank text as well as none).
    m_nameHook = dataset()->addBeforePostHook([this] {
        const orv::data::Field& f = dataset()->fieldByName(kName);
        if (f.isNull() || f.asString().trimmed().isEmpty()) {
            // The focus moves to the name box before the throw, so the user lands on it when the
            // post is refused.
            m_ui->edBLANK_NAME->setFocus(Qt::OtherFocusReason);
            throw orv::data::DataError(
                orv::data::DataError::Kind::Required,
                QStringLiteral("Поле «%1» должно быть заполнено.").arg(captionOf(m_ui->edBLANK_NAME)));
        }
    });
    binder()->bind(m_ui->edBLANK_NAME, kName);
    connectButtons(m_ui->bOK, m_ui->bCancel);
}

TfBlankTypes::~TfBlankTypes() {
    // m_nameHook is the id that addBeforePostHook returned; it is removed only while the dataset
    // still exists.
    if (dataset()) dataset()->removeBeforePostHook(m_nameHook);
}

void TfBlankTypes::PrepareAdd() {
    beginAdd(QStringLiteral("Добавление типа бланка"));
}

void TfBlankTypes::PrepareEdit() {
    beginEdit(QStringLiteral("Редактирование типа бланка"));
}

} // namespace orv::accounting
