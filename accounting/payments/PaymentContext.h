#pragma once
// What the payment dialogs work with: the record context (database, questions, shared lists),
// the data module, the questions of their own (warnings with OK and Cancel, plain warnings) and
// the pickers of payment orders and transfer applications. The program gives the message boxes
// and the pickers created at start-up; tests give their own answers.

#include "accounting/RecordContext.h"

#include <QString>
#include <memory>
#include <stdexcept>

class QWidget;
class TfPPGrid;
class TfZPGrid;

namespace orv::dm {
class TDM;
}

namespace orv::accounting {

// The questions and messages of the payment dialogs.
class PaymentQuestions {
public:
    virtual ~PaymentQuestions() = default;
    // A warning with OK and Cancel; true for OK.
    virtual bool warningOkCancel(const QString& text) = 0;
    // A warning with OK only.
    virtual void warning(const QString& text) = 0;
    // A confirmation with Yes and No; true for Yes.
    virtual bool confirmYesNo(const QString& text) = 0;
    // A plain message.
    virtual void message(const QString& text) = 0;
};

// Message boxes over a parent window.
class MessageBoxPaymentQuestions : public PaymentQuestions {
public:
    explicit MessageBoxPaymentQuestions(QWidget* parent = nullptr) : m_parent(parent) {}
    bool warningOkCancel(const QString& text) override;
    void warning(const QString& text) override;
    bool confirmYesNo(const QString& text) override;
    void message(const QString& text) override;

private:
    QWidget* m_parent;
};

// The choice of a payment order (П/П) or a transfer application (З/П): the chosen document's
// number and its date as text ("dd.MM.yyyy"), or two empty texts when the user cancelled.
class PaymentPickers {
public:
    virtual ~PaymentPickers() = default;
    // `kodTam`: the customs-office code the order should carry (empty: no check). The picker's
    // filter is emptied again afterwards.
    virtual void selectPP(const QString& kodTam, QString& number, QString& date) = 0;
    virtual void selectZP(QString& number, QString& date) = 0;
};

// The picker windows over the data module's lookup lists (qPPLookup, qZPLookup): the program
// makes them at start-up and keeps them, with their sort order, until it ends; a picker not made
// yet is made on first use.
class ProgramPaymentPickers : public PaymentPickers {
public:
    explicit ProgramPaymentPickers(orv::dm::TDM& dm);
    ~ProgramPaymentPickers() override;
    ProgramPaymentPickers(const ProgramPaymentPickers&) = delete;
    ProgramPaymentPickers& operator=(const ProgramPaymentPickers&) = delete;

    // Make the picker when it is not there yet.
    void createPPGrid();
    void createZPGrid();
    // The picker windows made so far (null: not yet).
    TfPPGrid* fPPGrid() const { return m_pp.get(); }
    TfZPGrid* fZPGrid() const { return m_zp.get(); }

    void selectPP(const QString& kodTam, QString& number, QString& date) override;
    void selectZP(QString& number, QString& date) override;

private:
    orv::dm::TDM& m_dm;
    std::unique_ptr<TfPPGrid> m_pp;
    std::unique_ptr<TfZPGrid> m_zp;
};

struct PaymentContext {
    RecordContext context;             // database, ConfirmAction, the shared lists
    orv::dm::TDM* dm = nullptr;        // the data module (datasets, customs-card orders)
    PaymentQuestions* ask = nullptr;   // the dialogs' own questions
    PaymentPickers* pickers = nullptr; // П/П and З/П choice
};

// Refusing to take a payment beyond the client's virtual-account balance. Not a database error.
class PaymentRefused : public std::runtime_error {
public:
    PaymentRefused();
    static QString text();
};

} // namespace orv::accounting
