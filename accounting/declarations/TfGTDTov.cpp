/*
 * Builds the goods-line editor on RecordDialog over qGTDTov. FieldBinder ties each line edit and
 * check box to its field, and the transport combo is a lookup into a small in-memory list of
 * transport codes. PrepareAdd starts a new row, links it to the current declaration of qGetGTD and
 * sets the four conditional flags to 0. PrepareEdit only starts editing. bOKClick moves the focus
 * first, so that the box being edited writes its text, and then leaves posting to RecordDialog.
 */
#include "accounting/declarations/TfGTDTov.h"

#include "ui_TfGTDTov.h"

#include "platform/data/Dataset.h"
#include "platform/data/EditorCaption.h"
#include "platform/data/FieldBinder.h"
#include "platform/data/MemoryDataset.h"

namespace orv::accounting {

using orv::data::Dataset;
using orv::data::FieldType;

namespace {
// The four flags are in the same order as the check boxes bound below; PrepareAdd sets each of
// them to 0 on a new line.
const char* const kFlags[] = {"T_TAMPROC_U", "T_IMPPOSHL_U", "T_AKCIZ_U", "T_NDS_U"};
}

const QList<QPair<QString, QString>>& TfGTDTov::transportKinds() {
    // The list is a function-local static: it is built on the first call and shared afterwards.
    // Each code is two characters of text, which matches the size 2 of the CODE field.
    static const QList<QPair<QString, QString>> kinds = {
        {QStringLiteral("10"), QStringLiteral("морской транспорт")},
        {QStringLiteral("12"), QStringLiteral("железнодорожный вагон на морском судне")},
        {QStringLiteral("16"), QStringLiteral("автотранспортное средство на морском судне")},
        {QStringLiteral("20"), QStringLiteral("железнодорожный транспорт")},
        {QStringLiteral("30"), QStringLiteral("автомобильный транспорт")},
        {QStringLiteral("40"), QStringLiteral("воздушный транспорт")},
        {QStringLiteral("50"), QStringLiteral("почтовое отправление")},
        {QStringLiteral("70"), QStringLiteral("стационарные транспортные установки")},
        {QStringLiteral("80"), QStringLiteral("внутренний водный транспорт")},
        {QStringLiteral("90"), QStringLiteral("транспортное средство, перемещающееся своим ходом")},
    };
    return kinds;
}

TfGTDTov::TfGTDTov(const DeclarationContext& context, QWidget* owner)
    // The goods number is typed by the user: no key is taken.
    : RecordDialog(context.records, context.records.lists.qGTDTov, QString(), QString(), owner),
      m_ui(std::make_unique<Ui::TfGTDTov>()), m_transport(std::make_unique<orv::data::MemoryDataset>()) {
    m_ui->setupUi(this);
    setHelpContext(53);
    setWindowTitle(QStringLiteral("Товар по ГТД"));

    // Only the codes go into the dataset; the names appear only in tooltips.
    m_transport->addField(QStringLiteral("CODE"), FieldType::Text, 2);
    m_transport->open();
    // The hint collects lines such as "30 - автомобильный транспорт" for the combo's tooltip.
    QStringList hint;
    for (const auto& [code, name] : transportKinds()) {
        m_transport->append();
        m_transport->fieldByName(QStringLiteral("CODE")).setValue(code);
        m_transport->post();
        hint << code + QStringLiteral(" - ") + name;
    }

    orv::data::FieldBinder* b = binder();
    const std::pair<QLineEdit*, const char*> edits[] = {
        {m_ui->edID_TOV, "ID_TOV"},
        {m_ui->edNAME_TOV, "NAME_TOV"},
        {m_ui->edT_TNVED, "T_TNVED"},
        {m_ui->edT_STATCOST, "T_STATCOST"},
        {m_ui->edT_TAMPROC, "T_TAMPROC"},
        {m_ui->edT_IMPPOSHL, "T_IMPPOSHL"},
        {m_ui->edT_AKCIZ, "T_AKCIZ"},
        {m_ui->edT_NDS, "T_NDS"},
        {m_ui->edT_DOP3, "T_DOP3"},
        {m_ui->edT_SPECPOSHL, "T_SPECPOSHL"},
        {m_ui->edT_PENI, "T_PENI"},
        {m_ui->edT_DOPLATA, "T_DOPLATA"},
        {m_ui->edT_OTSR, "T_OTSR"},
        {m_ui->edU_T_TAMPROC, "U_T_TAMPROC"},
        {m_ui->edU_T_IMPPOSHL, "U_T_IMPPOSHL"},
        {m_ui->edU_T_AKCIZ, "U_T_AKCIZ"},
        {m_ui->edU_T_NDS, "U_T_NDS"},
    };
    for (const auto& [edit, field] : edits)
        b->bind(edit, QString::fromLatin1(field));
    // The conditional amount stands beside the "Условно" box of its payment's line: messages
    // call it by that line's label.
    const std::pair<QLabel*, QLineEdit*> conditional[] = {{m_ui->lT_TAMPROC, m_ui->edU_T_TAMPROC},
                                                          {m_ui->lT_IMPPOSHL, m_ui->edU_T_IMPPOSHL},
                                                          {m_ui->lT_AKCIZ, m_ui->edU_T_AKCIZ},
                                                          {m_ui->lT_NDS, m_ui->edU_T_NDS}};
    // Each conditional box gets the caption of its payment's label followed by " (условно)".
    for (const auto& [label, edit] : conditional)
        edit->setProperty("caption", orv::data::captionText(label->text()) + QStringLiteral(" (условно)"));
    const std::pair<QCheckBox*, const char*> flags[] = {
        {m_ui->cbT_TAMPROC_U, kFlags[0]},
        {m_ui->cbT_IMPPOSHL_U, kFlags[1]},
        {m_ui->cbT_AKCIZ_U, kFlags[2]},
        {m_ui->cbT_NDS_U, kFlags[3]},
    };
    // The flag boxes are bound with 1 and 0, the same 0 that PrepareAdd writes for a new line.
    for (const auto& [box, field] : flags)
        b->bind(box, QString::fromLatin1(field), 1, 0);

    // Both the key and the shown field are CODE, so the combo displays the codes themselves.
    b->bindLookup(m_ui->cbT_TRANSPORT, QStringLiteral("T_TRANSPORT"), m_transport.get(),
                  QStringLiteral("CODE"), QStringLiteral("CODE"));
    // Item i takes the name of transportKinds()[i], which assumes the items are in insertion
    // order; beyond the end of the list, value(i) gives an empty tooltip.
    for (int i = 0; i < m_ui->cbT_TRANSPORT->count(); ++i)
        m_ui->cbT_TRANSPORT->setItemData(i, transportKinds().value(i).second, Qt::ToolTipRole);
    m_ui->cbT_TRANSPORT->setToolTip(hint.join(QLatin1Char('\n')));

    connect(m_ui->bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
    connect(m_ui->bCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TfGTDTov::~TfGTDTov() = default;

void TfGTDTov::PrepareAdd() {
    beginAdd(QStringLiteral("Товар по ГТД"));
    Dataset* ds = dataset();
    // With no active declaration or no current row, ID_GTD keeps whatever beginAdd set.
    if (Dataset* gtd = context().lists.qGetGTD; gtd && gtd->isActive() && gtd->recNo() >= 0)
        ds->fieldByName(QStringLiteral("ID_GTD"))
            .setValue(gtd->currentRecord().value(QStringLiteral("ID_GTD")));
    for (const char* f : kFlags)
        ds->fieldByName(QString::fromLatin1(f)).setValue(0);
}

void TfGTDTov::PrepareEdit() {
    beginEdit(QStringLiteral("Товар по ГТД"));
}

void TfGTDTov::bOKClick() {
    // Moving the focus makes the editor being left write its text before the post.
    m_ui->bOK->setFocus();
    RecordDialog::bOKClick();
}

} // namespace orv::accounting
