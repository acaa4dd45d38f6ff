/*
 * Implements the organisation dialog over the organisation list. The constructor binds the edit
 * boxes to the list's fields. PrepareAdd or PrepareEdit then sets the mode and remembers the ИНН
 * the record started with. On OK, checkInput tests the ИНН only for a new organisation or a
 * changed ИНН. Cancelling re-emits the list's afterScroll so that its listeners follow the current
 * row again.
 */
#include "accounting/TfOrganiz.h"

#include "ui_TfOrganiz.h"

#include "accounting/UserQuestions.h"
#include "platform/data/DataError.h"
#include "platform/data/Dataset.h"
#include "platform/data/FieldBinder.h"

namespace orv::accounting {

TfOrganiz::TfOrganiz(const RecordContext& context, QWidget* owner)
    : RecordDialog(context, context.lists.qOrganiz, QStringLiteral("ID_ORGANIZ"),
                   QStringLiteral("ORGANIZATION"), owner),
      m_ui(std::make_unique<Ui::TfOrganiz>()) {
    m_ui->setupUi(this);
    setHelpContext(50);
    orv::data::FieldBinder* b = binder();
    const std::pair<QLineEdit*, const char*> edits[] = {
        {m_ui->edNAME_ORGANIZ, "NAME_ORGANIZ"},
        {m_ui->edADR_ORGANIZ, "ADR_ORGANIZ"},
        {m_ui->edADR_FACT, "ADR_FACT"},
        {m_ui->edPHONE_ORGANIZ, "PHONE_ORGANIZ"},
        {m_ui->edINN, "INN"},
        {m_ui->edOKPO, "OKPO"},
        {m_ui->edOKONX, "OKONX"},
        {m_ui->edKPP, "KPP"},
        {m_ui->edBANK, "BANK"},
        {m_ui->edBANK_CITY, "BANK_CITY"},
        {m_ui->edBANK_FIL, "BANK_FIL"},
        {m_ui->edBANK_RS, "BANK_RS"},
        {m_ui->edBANK_KS, "BANK_KS"},
        {m_ui->edBANK_BIK, "BANK_BIK"},
    };
    // Each line edit is bound to the field named beside it; the names are plain ASCII, so
    // converting them from Latin-1 is exact.
    for (const auto& [edit, field] : edits)
        b->bind(edit, QString::fromLatin1(field));
    b->bind(m_ui->mADR_ADD, QStringLiteral("ADR_ADD"), 250);
    requireInput(m_ui->edNAME_ORGANIZ);
    digitsOnly({m_ui->edINN, m_ui->edKPP, m_ui->edOKPO, m_ui->edBANK_RS, m_ui->edBANK_KS, m_ui->edBANK_BIK});
    // Twelve is the longest length checkInput accepts, so both the 10-digit and the 12-digit form
    // fit.
    m_ui->edINN->setMaxLength(12);
    connectButtons(m_ui->bOK, m_ui->bCancel);
}

TfOrganiz::~TfOrganiz() = default;

void TfOrganiz::PrepareAdd() {
    beginAdd(QStringLiteral("Добавление организации"));
    m_adding = true;
    // Cleared so that no ИНН from an earlier edit stays behind; while adding, checkInput never
    // compares with it anyway.
    m_innAtStart.clear();
    // The key still to be drawn is no input of the user's.
    keepPreparedValues();
}

void TfOrganiz::PrepareEdit() {
    beginEdit(QStringLiteral("Редактирование организации"));
    m_adding = false;
    // Trimmed in the same way as the box text in checkInput, so a value that differs only by
    // surrounding spaces counts as unchanged.
    m_innAtStart = dataset()->fieldByName(QStringLiteral("INN")).asString().trimmed();
}

QString TfOrganiz::noInnQuestion() {
    return QStringLiteral("У организации не указан ИНН. Сохранить её без ИНН?");
}

bool TfOrganiz::checkInput() {
    const QString inn = m_ui->edINN->text().trimmed();
    // An edit that leaves the ИНН as it was passes with no check, so a record stored earlier with,
    // say, 9 digits can still be saved.
    if (!m_adding && inn == m_innAtStart) return true;
    if (inn.isEmpty()) {
        // Without a questions object an empty ИНН is accepted silently; a No answer puts the focus
        // back on the ИНН and refuses the save.
        if (!context().questions || context().questions->askYesNo(noInnQuestion())) return true;
        m_ui->edINN->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Only the length is tested here, because digitsOnly already limits the characters:
    // "7701234567" (10) passes, while 11 characters go on to the error.
    if (inn.size() == 10 || inn.size() == 12) return true;
    m_ui->edINN->setFocus(Qt::OtherFocusReason);
    // Throws instead of returning false; the message carries the field's caption and the actual
    // length, e.g. 11.
    throw orv::data::DataError(orv::data::DataError::Kind::Conversion,
                               QStringLiteral("Поле «%1» должно содержать 10 цифр (организация) или 12 цифр "
                                              "(индивидуальный предприниматель), а не %2.")
                                   .arg(captionOf(m_ui->edINN))
                                   .arg(inn.size()));
}

void TfOrganiz::afterCancel() {
    // The organisation list's movement handling runs again, so the main window's selection and
    // the dependent lists follow the current row (a cancelled new row already moved it).
    emit dataset()->afterScroll(orv::data::ScrollCause::User);
}

} // namespace orv::accounting
