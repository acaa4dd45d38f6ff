/*
 * Carries out add, edit, delete, refresh and the payment tools over the lists of a RecordContext.
 * Switches map each RecordList to its dataset, its key-field string and its title. Dialogs and
 * tools are kept in arrays indexed by the enum value and filled through setDialogOpener and
 * setToolOpener; the constructor fills the organisation and contract slots. After OK or a
 * deletion, afterOk and afterDelete reread the affected datasets through relocate, which reads the
 * current key, reopens, then locates that key again. Refusals go through the context's question
 * object, which may be null; the command then returns false without a message.
 */
#include "accounting/RecordCommands.h"

#include "accounting/TfDogovor.h"
#include "accounting/TfOrganiz.h"
#include "accounting/UserQuestions.h"
#include "app/AppException.h"
#include "app/AppMessages.h"
#include "app/ErrorLog.h"
#include "platform/data/Dataset.h"
#include "platform/data/Query.h"
#include "platform/fb/Attachment.h"

namespace orv::accounting {

namespace {

using orv::data::Dataset;

// The enum value is used directly as an index into the RecordListCount-slot opener array, so a new
// enumerator needs RecordListCount raised as well.
int idx(RecordList l) {
    return int(l);
}

const QString kOrganizZero =
    QStringLiteral("Нельзя удалить организацию с кодом 0: это сам таможенный брокер.");
// A list whose new rows belong to a row of another list: that list, the key field, and what the
// clerk is told when it has no current row.
struct Master {
    // A pointer to member, read as lists.*list, so one Master serves whatever RecordLists the
    // context holds.
    Dataset* RecordLists::*list;
    const char* key;
    const char* missing;
};

const Master kOrganizMaster{
    &RecordLists::qOrganiz, "ID_ORGANIZ",
    "Не выбрана организация. Сначала выберите организацию на странице «Организации»."};
const Master kDogovorMaster{&RecordLists::qDogovor, "ID_DOG",
                            "Не выбран договор. Сначала выберите договор на странице «Договоры»."};
const Master kUchCardMaster{&RecordLists::qUchCard, "ID_UCHCARD",
                            "Не выбрана учетная карточка. Сначала выберите учетную карточку на странице "
                            "«Учетные карточки»."};
const Master kGTDMaster{&RecordLists::qGetGTD, "ID_GTD",
                        "Не выбрана ГТД. Сначала выберите ГТД на странице «ГТД - ТПО»."};

// Only Organiz, PP and ZP have no master and may be added freely. Declarations, goods, documents,
// commission and storage services need a card; payments and declaration goods need a row of
// qGetGTD, not qGTD.
const Master* masterOf(RecordList list) {
    switch (list) {
    case RecordList::Dogovor:
    case RecordList::VirtBillDebit:
        return &kOrganizMaster;
    case RecordList::UchCard:
    case RecordList::VirtBillCredit:
        return &kDogovorMaster;
    case RecordList::TovUchCard:
    case RecordList::DocUchCard:
    case RecordList::GTD:
    case RecordList::Comiss:
    case RecordList::StorOrg:
        return &kUchCardMaster;
    case RecordList::PayRub:
    case RecordList::PayVal:
    case RecordList::GTDTov:
        return &kGTDMaster;
    default:
        return nullptr;
    }
}

// Only Accepted counts; a rejected or otherwise closed dialog gives false.
bool runDialog(QDialog& dialog) {
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

RecordCommands::RecordCommands(const RecordContext& context, QWidget* owner)
    : m_context(context), m_owner(owner) {
    // Both built-in openers capture this and read m_context when called, so they stay tied to this
    // object.
    setDialogOpener(RecordList::Organiz, [this](QWidget* o, DialogMode mode) {
        TfOrganiz dialog(m_context, o);
        if (mode == DialogMode::Add)
            dialog.PrepareAdd();
        else
            dialog.PrepareEdit();
        return runDialog(dialog);
    });
    setDialogOpener(RecordList::Dogovor, [this](QWidget* o, DialogMode mode) {
        TfDogovor dialog(m_context, o);
        if (mode == DialogMode::Add) {
            // The new contract belongs to the organisation current in qOrganiz, read when the
            // dialog opens; add has already checked through missingMaster that this row has an
            // ID_ORGANIZ.
            const Dataset* org = m_context.lists.qOrganiz;
            const orv::data::Record r = org->currentRecord();
            dialog.PrepareAdd(r.value(QStringLiteral("ID_ORGANIZ")).toInt(),
                              r.value(QStringLiteral("NAME_ORGANIZ")).toString());
        } else {
            dialog.PrepareEdit();
        }
        return runDialog(dialog);
    });
}

void RecordCommands::setDialogOpener(RecordList list, DialogOpener opener) {
    // Replaces whatever the slot held, built-in openers included; an empty function empties the
    // slot, and hasDialog then turns false.
    m_openers[size_t(idx(list))] = std::move(opener);
}

void RecordCommands::setToolOpener(PaymentTool tool, ToolOpener opener) {
    m_tools[size_t(tool)] = std::move(opener);
}

// With no tool registered the clerk is told the window is not available, false is returned and the
// caller rereads nothing; `name` is used only in that message.
bool RecordCommands::openTool(PaymentTool tool, const QString& name) {
    const ToolOpener& opener = m_tools[size_t(tool)];
    if (!opener) {
        if (m_context.questions)
            m_context.questions->message(QStringLiteral("Окно «%1» пока недоступно.").arg(name));
        return false;
    }
    return opener(m_owner);
}

// Unlike split there is no emptiness check. After OK the declaration picker is relocated by
// ID_GTD, its payment list is reopened without relocation, then the orders or applications and the
// credit invoices are relocated by their own keys.
bool RecordCommands::peni(bool rub) {
    const RecordLists& l = m_context.lists;
    if (!openTool(rub ? PaymentTool::PeniRub : PaymentTool::PeniVal, QStringLiteral("Пени и доплата")))
        return false;
    relocate(l.qGetGTD, QStringLiteral("ID_GTD"));
    reopen(rub ? l.qPayRub : l.qPayVal);
    if (rub)
        relocate(l.qPP, keyFields(RecordList::PP));
    else
        relocate(l.qZP, keyFields(RecordList::ZP));
    relocate(l.qVirtBillCredit, keyFields(RecordList::VirtBillCredit));
    return true;
}

// An empty or closed payment list returns false before any message or dialog.
bool RecordCommands::split(bool rub) {
    const RecordLists& l = m_context.lists;
    Dataset* payments = rub ? l.qPayRub : l.qPayVal;
    if (isEmpty(payments)) return false;
    const QVariant payer =
        currentKey(payments, rub ? QStringLiteral("R_WHOPAID") : QStringLiteral("V_WHOPAID"));
    // A null payer or payer 0 is refused; organisation 0 is the brokerage itself, as del also
    // treats it.
    if (payer.isNull() || payer.toInt() == 0) {
        if (m_context.questions)
            m_context.questions->message(QStringLiteral("Нельзя раскидать брокерский платеж"));
        return false;
    }
    if (!openTool(rub ? PaymentTool::SplitRub : PaymentTool::SplitVal, QStringLiteral("Раскидать")))
        return false;
    relocate(l.qGetGTD, QStringLiteral("ID_GTD"));
    reopen(payments);
    if (rub)
        relocate(l.qPP, keyFields(RecordList::PP));
    else
        relocate(l.qZP, keyFields(RecordList::ZP));
    return true;
}

// True only when the slot holds a callable; add and edit use it to choose between the checked path
// and the plain "not available" message.
bool RecordCommands::hasDialog(RecordList list) const {
    return bool(m_openers[size_t(idx(list))]);
}

// All fifteen lists are covered, so the trailing nullptr is reached only for a value outside the
// enum. A covered list can still give null when the context's field is null; isEmpty and relocate
// both accept null.
Dataset* RecordCommands::dataset(RecordList list) const {
    const RecordLists& l = m_context.lists;
    switch (list) {
    case RecordList::Organiz:
        return l.qOrganiz;
    case RecordList::Dogovor:
        return l.qDogovor;
    case RecordList::UchCard:
        return l.qUchCard;
    case RecordList::TovUchCard:
        return l.qTovUchCard;
    case RecordList::DocUchCard:
        return l.qDocUchCard;
    case RecordList::GTD:
        return l.qGTD;
    case RecordList::PayRub:
        return l.qPayRub;
    case RecordList::PayVal:
        return l.qPayVal;
    case RecordList::GTDTov:
        return l.qGTDTov;
    case RecordList::Comiss:
        return l.qComiss;
    case RecordList::StorOrg:
        return l.qStorOrg;
    case RecordList::PP:
        return l.qPP;
    case RecordList::ZP:
        return l.qZP;
    case RecordList::VirtBillDebit:
        return l.qVirtBillDebit;
    case RecordList::VirtBillCredit:
        return l.qVirtBillCredit;
    }
    return nullptr;
}

// Several key fields are joined by ';' and split again by currentKey; e.g. "PP_NUMBER;PP_DATE"
// yields a two-value list. TovUchCard and GTDTov both use ID_TOV, each on its own dataset.
QString RecordCommands::keyFields(RecordList list) {
    switch (list) {
    case RecordList::Organiz:
        return QStringLiteral("ID_ORGANIZ");
    case RecordList::Dogovor:
        return QStringLiteral("ID_DOG");
    case RecordList::UchCard:
        return QStringLiteral("ID_UCHCARD");
    case RecordList::TovUchCard:
        return QStringLiteral("ID_TOV");
    case RecordList::DocUchCard:
        return QStringLiteral("ID_DOCS");
    case RecordList::GTD:
        return QStringLiteral("ID_GTD");
    case RecordList::PayRub:
        return QStringLiteral("ID_RPAY");
    case RecordList::PayVal:
        return QStringLiteral("ID_VPAY");
    case RecordList::GTDTov:
        return QStringLiteral("ID_TOV");
    case RecordList::Comiss:
        return QStringLiteral("ID_COMISSION");
    case RecordList::StorOrg:
        return QStringLiteral("ID_STOR_ORGANIZ;NUM_BF_STORG;DATE_BF_STORG");
    case RecordList::PP:
        return QStringLiteral("PP_NUMBER;PP_DATE");
    case RecordList::ZP:
        return QStringLiteral("ZP_NUMBER;ZP_DATE");
    case RecordList::VirtBillDebit:
        return QStringLiteral("NUM_PP_PKO;DATE_PP_PKO;ID_ORGANIZ");
    case RecordList::VirtBillCredit:
        return QStringLiteral("NUM_BF;DATE_BF");
    }
    return {};
}

QString RecordCommands::title(RecordList list) {
    switch (list) {
    case RecordList::Organiz:
        return QStringLiteral("Организации");
    case RecordList::Dogovor:
        return QStringLiteral("Договоры");
    case RecordList::UchCard:
        return QStringLiteral("Учетные карточки");
    case RecordList::TovUchCard:
        return QStringLiteral("Товары");
    case RecordList::DocUchCard:
        return QStringLiteral("Документы");
    case RecordList::GTD:
        return QStringLiteral("ГТД");
    case RecordList::PayRub:
        return QStringLiteral("Рублевые");
    case RecordList::PayVal:
        return QStringLiteral("Валютные");
    case RecordList::GTDTov:
        return QStringLiteral("Товары ГТД");
    case RecordList::Comiss:
        return QStringLiteral("Комисс. вознагр.");
    case RecordList::StorOrg:
        return QStringLiteral("Услуги стор.орг.");
    case RecordList::PP:
        return QStringLiteral("Платежные поручения");
    case RecordList::ZP:
        return QStringLiteral("Заявления на перевод");
    case RecordList::VirtBillDebit:
        return QStringLiteral("Дебет");
    case RecordList::VirtBillCredit:
        return QStringLiteral("Кредит");
    }
    return {};
}

namespace {

// A field of the current row, null when the list has no such field.
QVariant fieldValue(const Dataset* ds, const char* field) {
    // A name the dataset has no column for gives a null QVariant without touching the record, so
    // describeCurrent prints empty text for it.
    const QString name = QLatin1String(field);
    return ds->fieldIndex(name) < 0 ? QVariant() : ds->currentRecord().value(name);
}

// "№ N от dd.MM.yyyy", without the date when it is empty.
QString numberAndDate(const Dataset* ds, const char* number, const char* date) {
    // A number " 17 " with a valid date gives "№ 17 от " followed by the date as dd.MM.yyyy; a
    // null or invalid date leaves only "№ 17".
    QString out = QStringLiteral("№ ") + fieldValue(ds, number).toString().trimmed();
    const QDate d = fieldValue(ds, date).toDate();
    if (d.isValid()) out += QStringLiteral(" от ") + d.toString(QStringLiteral("dd.MM.yyyy"));
    return out;
}

} // namespace

// An inactive dataset, or recNo below zero, counts as no current row and yields an empty string.
// Lists without a case of their own are named by their title.
QString RecordCommands::describeCurrent(RecordList list) const {
    const Dataset* ds = dataset(list);
    if (!ds || !ds->isActive() || ds->recNo() < 0) return {};
    switch (list) {
    case RecordList::Organiz:
        return QStringLiteral("организация «%1»").arg(fieldValue(ds, "NAME_ORGANIZ").toString().trimmed());
    case RecordList::Dogovor:
        return QStringLiteral("договор ") + numberAndDate(ds, "NUM_DOG", "DOG_DATE");
    case RecordList::UchCard:
        return QStringLiteral("учетная карточка ") + numberAndDate(ds, "ID_UCHCARD", "UCHCARD_DATE");
    case RecordList::GTD:
        return QStringLiteral("ГТД ") + numberAndDate(ds, "ID_GTD", "GTD_DATE");
    case RecordList::PP:
        return QStringLiteral("платежное поручение ") + numberAndDate(ds, "PP_NUMBER", "PP_DATE");
    case RecordList::ZP:
        return QStringLiteral("заявление на перевод ") + numberAndDate(ds, "ZP_NUMBER", "ZP_DATE");
    default:
        return QStringLiteral("текущая строка списка «%1»").arg(title(list));
    }
}

// Returns an invalid QVariant without a current row, which relocate tests with isValid. One name
// gives the bare field value, which may itself be null; "NUM_BF;DATE_BF" gives a QVariantList of
// two values in the listed order. Names are trimmed, so spaces around ';' are harmless.
QVariant RecordCommands::currentKey(const Dataset* ds, const QString& keyFields) {
    if (!ds || !ds->isActive() || ds->recNo() < 0) return {};
    const QStringList names = keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const orv::data::Record r = ds->currentRecord();
    if (names.size() == 1) return r.value(names.first().trimmed());
    QVariantList values;
    for (const QString& n : names)
        values << r.value(n.trimmed());
    return values;
}

// The key is read before reopen because it is the row current now that must be found afterwards.
// With no current row the dataset is only reopened.
void RecordCommands::relocate(Dataset* ds, const QString& keyFields) {
    if (!ds) return;
    const QVariant key = currentKey(ds, keyFields);
    if (!key.isValid()) {
        ds->reopen();
        return;
    }
    ds->reopenAndLocate(keyFields, key);
}

void RecordCommands::reopen(Dataset* ds) {
    if (ds) ds->reopen();
}

// A null or inactive dataset counts as empty, so del does nothing and edit turns into add.
bool RecordCommands::isEmpty(const Dataset* ds) const {
    return !ds || !ds->isActive() || ds->isEmpty();
}

// Without an opener the clerk gets the title in the message and false is returned, so add and edit
// skip afterOk.
bool RecordCommands::openDialog(RecordList list, DialogMode mode) {
    const DialogOpener& opener = m_openers[size_t(idx(list))];
    if (!opener) {
        if (m_context.questions)
            m_context.questions->message(
                QStringLiteral("Окно редактирования списка «%1» пока недоступно.").arg(title(list)));
        return false;
    }
    return opener(m_owner, mode);
}

// The master key counts as chosen only when valid, non-null and non-empty as text; ID_ORGANIZ 0
// reads as "0" and passes, so the brokerage can own new contracts.
QString RecordCommands::missingMaster(RecordList list) const {
    const Master* master = masterOf(list);
    if (!master) return {};
    const QVariant key = currentKey(m_context.lists.*(master->list), QString::fromLatin1(master->key));
    if (key.isValid() && !key.isNull() && !key.toString().isEmpty()) return {};
    return QString::fromUtf8(master->missing);
}

// A list without an opener skips the master check: openDialog only tells the clerk the window is
// missing.
bool RecordCommands::add(RecordList list) {
    if (!hasDialog(list)) return openDialog(list, DialogMode::Add);
    // A row that belongs to no organisation, contract, card or declaration would be refused by
    // the database at OK, or saved where its list never shows it: the clerk chooses first.
    if (const QString missing = missingMaster(list); !missing.isEmpty()) {
        if (m_context.questions) m_context.questions->message(missing);
        return false;
    }
    // afterOk gets an empty key for Add; only the PayRub edit branch reads it.
    if (!openDialog(list, DialogMode::Add)) return false;
    afterOk(list, DialogMode::Add, {});
    return true;
}

// An empty list is turned into add, including add's master check.
bool RecordCommands::edit(RecordList list) {
    const RecordLists& l = m_context.lists;
    if (!hasDialog(list)) return openDialog(list, DialogMode::Edit);
    if (isEmpty(dataset(list))) return add(list);
    if (list == RecordList::PayRub && l.qPaysRub && l.qPayRub) {
        // The payment edited is the one selected in the combined payments list.
        const QVariant selected = currentKey(l.qPaysRub, QStringLiteral("ID_RPAY"));
        if (selected.isValid()) l.qPayRub->reopenAndLocate(QStringLiteral("ID_RPAY"), selected);
    }
    if (!openDialog(list, DialogMode::Edit)) return false;
    // The key is read after the dialog closed, from the dataset's current row at that moment.
    afterOk(list, DialogMode::Edit, currentKey(dataset(list), keyFields(list)));
    return true;
}

// All refusals come before the question: empty list, organisation 0, payments drawn on an order,
// then an organisation's contracts. The question is asked only when every check passed.
bool RecordCommands::del(RecordList list) {
    Dataset* ds = dataset(list);
    if (isEmpty(ds)) return false;
    // Organisation 0 is the brokerage itself: it is never deleted.
    if (const QVariant org =
            list == RecordList::Organiz ? currentKey(ds, QStringLiteral("ID_ORGANIZ")) : QVariant();
        !org.isNull() && org.toInt() == 0) {
        tell(kOrganizZero);
        return false;
    }
    // An order with payments drawn on it keeps them: the clerk is told which declarations'
    // payments, instead of the server's refusal after the question.
    if ((list == RecordList::PP || list == RecordList::ZP) && m_context.db) {
        if (const QString drawn = drawnPayments(list); !drawn.isEmpty()) {
            tell(drawn);
            return false;
        }
    }
    if (list == RecordList::Organiz && m_context.db) {
        // Its contracts keep an organisation: the clerk is told so instead of the server's
        // refusal after the question.
        const QVariant org = currentKey(ds, QStringLiteral("ID_ORGANIZ"));
        // Counts every contract of the organisation, whatever its state.
        const std::int64_t contracts =
            m_context.db
                ->scalar(QStringLiteral("SELECT COUNT(*) FROM DOGOVOR WHERE ID_ORGANIZ = :ID_ORGANIZ"),
                         {{QStringLiteral("ID_ORGANIZ"), org.toInt()}})
                .toInt64();
        if (contracts > 0) {
            tell(QStringLiteral("У организации есть договоры: %1").arg(contracts));
            return false;
        }
    }
    // With no question object the deletion goes ahead without asking.
    if (m_context.questions &&
        !m_context.questions->ConfirmAction(orv::app::deletionWhat(describeCurrent(list))))
        return false;
    // Contracts are deleted by a statement, and afterDelete is not run for them. The list is
    // reopened, not relocated, since the deleted row cannot be found again; on failure it is
    // reopened before the error is rethrown.
    if (list == RecordList::Dogovor) {
        // The contract goes through a statement of its own; the list is reopened whether or
        // not the statement succeeded.
        const QVariant id = currentKey(ds, QStringLiteral("ID_DOG"));
        try {
            m_context.db->exec(QStringLiteral("DELETE FROM DOGOVOR WHERE ID_DOG = :ID_DOG"),
                               {{QStringLiteral("ID_DOG"), id.toInt()}});
        } catch (...) {
            reopen(ds);
            throw;
        }
        reopen(ds);
        return true;
    }
    // Every other list deletes through its dataset, and afterDelete then rereads the lists that
    // depend on it.
    ds->deleteRecord();
    afterDelete(list);
    return true;
}

void RecordCommands::tell(const QString& refusal) const {
    // The refusal is logged under the owner's sender key even when there is no question object to
    // show it.
    orv::app::logShownError(orv::app::ErrorSender::of(m_owner).key(), refusal);
    if (m_context.questions) m_context.questions->message(refusal);
}

// Number and date are read as two single-field keys; if either is null, no query runs and the
// order counts as free.
QString RecordCommands::drawnPayments(RecordList list) const {
    const bool pp = list == RecordList::PP;
    const Dataset* ds = dataset(list);
    const QVariant number = currentKey(ds, pp ? QStringLiteral("PP_NUMBER") : QStringLiteral("ZP_NUMBER"));
    const QVariant date = currentKey(ds, pp ? QStringLiteral("PP_DATE") : QStringLiteral("ZP_DATE"));
    if (number.isNull() || date.isNull()) return {};
    const QString sql =
        pp ? QStringLiteral(
                 "SELECT DISTINCT P.ID_GTD FROM RUB_PO_PP L JOIN PAY_RUBLE P ON P.ID_RPAY = L.ID_RPAY "
                 "WHERE L.PP_NUMBER = :N AND L.PP_DATE = :D ORDER BY 1")
           : QStringLiteral(
                 "SELECT DISTINCT P.ID_GTD FROM VAL_PO_ZP L JOIN PAY_VALUTE P ON P.ID_VPAY = L.ID_VPAY "
                 "WHERE L.ZP_NUMBER = :N AND L.ZP_DATE = :D ORDER BY 1");
    const orv::fb::ResultSet rs = m_context.db->query(
        sql, {{QStringLiteral("N"), number.toString()}, {QStringLiteral("D"), date.toDate()}});
    // With thirteen declarations, ten are joined by ", " and " и еще 3" follows; the list is
    // ordered by ID_GTD.
    if (rs.rowCount() == 0) return {};
    // Ten declarations by number, then how many more, as the order's sum check names them.
    QStringList declarations;
    for (int r = 0; r < rs.rowCount() && r < 10; ++r)
        declarations << rs.value(r, 0).toString().trimmed();
    QString names = declarations.join(QStringLiteral(", "));
    if (rs.rowCount() > 10) names += QStringLiteral(" и еще %1").arg(rs.rowCount() - 10);
    QString what = describeCurrent(list);
    // Capitalises the description, e.g. "платежное поручение № 5" becomes "Платежное поручение №
    // 5", since it opens the sentence.
    what[0] = what[0].toUpper();
    return QStringLiteral("%1 нельзя удалить: с него списаны платежи (ГТД: %2).").arg(what, names);
}

// A declaration is relocated in both the picker qGetGTD and qGTD by ID_GTD. Storage services also
// reopen their name and service lookups, so new choices appear there.
void RecordCommands::refresh(RecordList list) {
    const RecordLists& l = m_context.lists;
    switch (list) {
    case RecordList::GTD:
        relocate(l.qGetGTD, keyFields(list));
        relocate(l.qGTD, keyFields(list));
        break;
    case RecordList::StorOrg:
        relocate(l.qStorOrg, keyFields(list));
        reopen(l.qStOrgNameLookup);
        reopen(l.qStOrgUslLookup);
        break;
    default:
        relocate(dataset(list), keyFields(list));
        break;
    }
}

// Adding an organisation does not relocate qOrganiz, which keeps the new row current; only the
// lookup list is reopened. Edits relocate it back to the edited row.
void RecordCommands::afterOk(RecordList list, DialogMode mode, const QVariant& editedKey) {
    const RecordLists& l = m_context.lists;
    const QString gtdKey = QStringLiteral("ID_GTD");
    switch (list) {
    case RecordList::Organiz:
        if (mode == DialogMode::Edit) relocate(l.qOrganiz, keyFields(list));
        reopen(l.qOrganizLookup);
        break;
    case RecordList::PayRub:
        if (mode == DialogMode::Add) {
            relocate(l.qGetGTD, gtdKey);
            reopen(l.qPayRub);
        } else {
            // Here editedKey is the ID_RPAY read after the dialog; both the combined list and
            // qPayRub are put on it, so the edited payment stays selected.
            const QVariant id = editedKey;
            relocate(l.qGetGTD, gtdKey);
            if (l.qPaysRub) l.qPaysRub->reopenAndLocate(QStringLiteral("ID_RPAY"), id);
            if (l.qPayRub) l.qPayRub->reopenAndLocate(QStringLiteral("ID_RPAY"), id);
        }
        relocate(l.qPP, keyFields(RecordList::PP));
        break;
    case RecordList::PayVal:
        // Currency payments reopen qPayVal whether added or edited, with no relocation.
        relocate(l.qGetGTD, gtdKey);
        reopen(l.qPayVal);
        relocate(l.qZP, keyFields(RecordList::ZP));
        break;
    case RecordList::VirtBillDebit:
        relocate(l.qVirtBillDebit, keyFields(list));
        // A debit also changes the organisation's virtual-account row, so that list is relocated
        // by ID_ORGANIZ.
        relocate(l.qOrganizVB, QStringLiteral("ID_ORGANIZ"));
        break;
    case RecordList::GTD:
        relocate(l.qGetGTD, gtdKey);
        relocate(l.qGTD, gtdKey);
        break;
    default:
        relocate(dataset(list), keyFields(list));
        break;
    }
}

// Only lists that other lists depend on have a case; the deleted dataset itself is not reread
// here.
void RecordCommands::afterDelete(RecordList list) {
    const RecordLists& l = m_context.lists;
    switch (list) {
    case RecordList::Organiz:
        reopen(l.qOrganizLookup);
        break;
    case RecordList::PayRub:
        relocate(l.qPP, keyFields(RecordList::PP));
        relocate(l.qGetGTD, QStringLiteral("ID_GTD"));
        break;
    case RecordList::PayVal:
        relocate(l.qZP, keyFields(RecordList::ZP));
        relocate(l.qGetGTD, QStringLiteral("ID_GTD"));
        break;
    case RecordList::VirtBillDebit:
        relocate(l.qOrganizVB, QStringLiteral("ID_ORGANIZ"));
        reopen(l.qOrganizVB);
        break;
    case RecordList::GTD:
        // The picker is only reopened; after the deletion the orders, the applications and the
        // three blank candidate and state lists are reread as well.
        reopen(l.qGetGTD);
        relocate(l.qPP, keyFields(RecordList::PP));
        relocate(l.qZP, keyFields(RecordList::ZP));
        reopen(l.qGTDBlanksCand);
        reopen(l.qGTDBlanksCandAll);
        reopen(l.qGTDBlanksSost);
        break;
    default:
        break;
    }
}

} // namespace orv::accounting
