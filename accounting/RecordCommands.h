#pragma once
// The main window's record commands: add, edit, delete and refresh for every list, with the
// relocation that puts each affected list back on its row afterwards.
//
//   add:     open the list's dialog prepared for adding; on OK relocate;
//   edit:    on an empty list add instead; otherwise open the dialog prepared for editing;
//            on OK relocate;
//   delete:  nothing on an empty list; ConfirmAction; delete the current row; relocate;
//   refresh: reopen the list and move back to the row that was current.
// Errors go to the caller (the main window runs every command under its error guard); a dialog
// is freed before its error leaves the command.
//
// The record dialogs are reached through openers, one per list. The organisation and contract
// dialogs are built in; the others are registered by their own code. For a list that has no
// opener yet, add and edit tell the user that the dialog is not available and change nothing;
// delete and refresh work on the dataset all the same.

#include "accounting/RecordContext.h"

#include <QString>
#include <QVariant>
#include <array>
#include <functional>

class QWidget;

namespace orv::accounting {

enum class RecordList {
    Organiz,        // organisations
    Dogovor,        // contracts
    UchCard,        // accounting cards
    TovUchCard,     // goods of a card
    DocUchCard,     // documents of a card
    GTD,            // declarations
    PayRub,         // rouble payments of a declaration
    PayVal,         // currency payments of a declaration
    GTDTov,         // goods of a declaration
    Comiss,         // commission items
    StorOrg,        // services of storage organisations
    PP,             // payment orders
    ZP,             // transfer applications
    VirtBillDebit,  // virtual-account debit (incoming payments)
    VirtBillCredit, // invoices (virtual-account credit)
};
inline constexpr int RecordListCount = 15;

enum class DialogMode { Add, Edit };

// The dialogs of the declaration payments that are not record dialogs of a list.
enum class PaymentTool { PeniRub, PeniVal, SplitRub, SplitVal };

class RecordCommands {
public:
    // Opens the list's dialog with `owner` as its owner, prepared for `mode`, modally; true
    // when it closed with OK.
    using DialogOpener = std::function<bool(QWidget* owner, DialogMode mode)>;

    RecordCommands(const RecordContext& context, QWidget* owner);

    void setDialogOpener(RecordList list, DialogOpener opener);
    bool hasDialog(RecordList list) const;
    // Opens a payment tool with `owner` as its owner, modally; true when it closed with OK.
    using ToolOpener = std::function<bool(QWidget* owner)>;
    void setToolOpener(PaymentTool tool, ToolOpener opener);

    // The four commands of a list. add and edit return true when the dialog closed with OK;
    // del returns true when a row was deleted.
    bool add(RecordList list);
    // What the clerk must choose before adding to the list (an organisation, a contract, a card
    // or a declaration), as they are told it; empty when the list's master row is there or the
    // list needs none.
    QString missingMaster(RecordList list) const;
    bool edit(RecordList list);
    bool del(RecordList list);
    void refresh(RecordList list);

    // "Пени и доплата" of the rouble (rub) or currency payments: no emptiness test, no question;
    // on OK the declaration, its payments, the orders and the invoices are read again.
    bool peni(bool rub);
    // "Раскидать": the current payment split between broker and client. A payment the broker
    // made is refused with "Нельзя раскидать брокерский платеж"; an empty list does nothing.
    bool split(bool rub);

    // The dataset of a list (the one add, edit and delete work on), the key fields it is
    // relocated by, and the list's name for the user.
    orv::data::Dataset* dataset(RecordList list) const;
    static QString keyFields(RecordList list);
    static QString title(RecordList list);
    // The current row as a deletion names it ("организация «...»", "платежное поручение № 5 от
    // 01.02.2026"); empty when the list has no current row.
    QString describeCurrent(RecordList list) const;

    // Reopens the dataset and moves to the row whose key fields hold the values the current
    // row holds now (only reopens when there is no current row). Null datasets are passed over.
    static void relocate(orv::data::Dataset* dataset, const QString& keyFields);
    static void reopen(orv::data::Dataset* dataset);
    // The values of the key fields in the current row (a single value for one field, a list
    // for several); null when there is no current row.
    static QVariant currentKey(const orv::data::Dataset* dataset, const QString& keyFields);

private:
    bool openDialog(RecordList list, DialogMode mode);
    void afterOk(RecordList list, DialogMode mode, const QVariant& editedKey);
    void afterDelete(RecordList list);
    bool isEmpty(const orv::data::Dataset* dataset) const;
    // Tells the clerk why a command refused (and keeps it in the error log).
    void tell(const QString& refusal) const;
    // For a payment order or a transfer application with payments drawn on it, why it cannot be
    // deleted, naming their declarations; empty when none are drawn on it.
    QString drawnPayments(RecordList list) const;

    RecordContext m_context;
    QWidget* m_owner;
    bool openTool(PaymentTool tool, const QString& name);
    std::array<DialogOpener, RecordListCount> m_openers;
    std::array<ToolOpener, 4> m_tools;
};

} // namespace orv::accounting
