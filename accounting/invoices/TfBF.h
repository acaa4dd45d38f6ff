#pragma once
// The invoice dialog: one invoice of the current contract (BF, qVirtBillCredit) with its lines
// (BF_SOSTAV) and the candidate lines that may still be billed (GET_DATA_FOR_BF); moving lines
// between the two lists, issuing the invoice, returning it and printing it again.

#include "accounting/RecordDialog.h"
#include "accounting/invoices/InvoiceLines.h"
#include "accounting/invoices/InvoiceRates.h"
#include "app/HelpViewer.h"

#include <QDate>
#include <memory>
#include <stdexcept>

class QLineEdit;
class QTableView;

namespace Ui {
class TfBF;
}
namespace orv::data {
class Query;
class TableModel;
} // namespace orv::data
namespace orv::fb {
class Transaction;
}

namespace orv::accounting::invoices {

class TfBF;
class TfBFParams;

// An error the invoice dialog stops a command with, and its help topic.
class InvoiceError : public std::runtime_error, public orv::app::ErrorWithHelp {
public:
    InvoiceError(const QString& message, int helpContext)
        : std::runtime_error(message.toStdString()), m_help(helpContext) {}
    int helpContext() const override { return m_help; }

private:
    int m_help;
};

enum class ReportMode { Issue, Reprint };

struct InvoiceLists {
    orv::data::Query* qVirtBillCredit = nullptr;
    orv::data::Query* qDoBF = nullptr;
    orv::data::Dataset* qOrganizVB = nullptr;
    orv::data::Dataset* qDogovor = nullptr;
    orv::data::Dataset* qOrganiz = nullptr;
    orv::data::Dataset* qGetGTD = nullptr;
    orv::data::Dataset* qComiss = nullptr;
    orv::data::Dataset* qStorOrg = nullptr;
};

struct InvoiceContext {
    // The main window's rate check (CheckKursOnDate). Empty: a currency passes when it has a
    // rate on that very date.
    RateCheck checkKursOnDate;
    // Asks the non-cash percent (TfBeznal shown modally by default); returns its text.
    std::function<QString(QWidget* owner)> askBeznal;
    // Shows the parameters window modally; true for "Далее".
    std::function<bool(TfBFParams& params)> showParams;
    // The invoice report window: issue mode inside the issue's transaction with the parameters
    // window, or reprint mode (no transaction, no parameters). Its own failures are reported
    // where they happen and do not end the issue.
    std::function<void(TfBF& dialog, ReportMode mode, orv::fb::Transaction* tx, TfBFParams* params)>
        showReport;
};

class TfBF : public RecordDialog {
    Q_OBJECT
public:
    TfBF(const RecordContext& context, const InvoiceLists& lists, InvoiceContext hooks, QWidget* owner);
    ~TfBF() override;

    // Throws orv::NumberConversionError for a non-cash percent that is no number (nothing is
    // appended then).
    void PrepareAdd();
    void PrepareEdit();

    // Posts the invoice row when it is being edited; true when it stands posted. A database
    // error clears both selections, puts the focus into the column the server named and is
    // raised.
    bool postInvoice();
    // OK: postInvoice, then the dialog closes.
    void bOkClick();
    // "Переместить": the selected lines out of the invoice, the selected candidates into it.
    void siExchangeClick();
    // "Выставить счет-фактуру".
    void siDoBFClick();
    // "Вернуть счет-фактуру".
    void siUndoBFClick();
    // "Печать счета-фактуры": throws InvoiceError for an invoice not yet issued.
    void siPrintBFClick();
    // The space key in a list: toggles the current row and, for a declaration's line, the other
    // kinds of lines of that declaration.
    void toggleSelection(QTableView* grid);

    // Opens the candidates with the rate date (Algorithms: a failure checks the rates and tries
    // once more, then shows the error and leaves the candidates closed).
    void openCandidates(const QDate& rateDate);

    orv::data::Query* qBFSostav() const { return m_sostav.get(); }
    orv::data::Query* qBFCandidat() const { return m_candidat.get(); }
    InvoiceKey invoiceKey() const;
    const InvoiceLists& lists() const { return m_lists; }
    Ui::TfBF* ui() const { return m_ui.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void afterCancel() override;
    void done(int result) override;

private:
    void bindNumber(QLineEdit* edit, const QString& field);
    void setupGrid(QTableView* grid, orv::data::TableModel* model);
    void openSostav();
    void dateChanged();
    void restoreGrids();
    void saveGrids();
    QList<InvoiceLine> selectedLines(QTableView* grid) const;
    int currentDog() const;

    std::unique_ptr<Ui::TfBF> m_ui;
    InvoiceLists m_lists;
    InvoiceContext m_hooks;
    std::unique_ptr<orv::data::Query> m_sostav;
    std::unique_ptr<orv::data::Query> m_candidat;
    orv::data::TableModel* m_sostavModel = nullptr;
    orv::data::TableModel* m_candidatModel = nullptr;
    QMetaObject::Connection m_dateLink;
    QList<int> m_postHooks;
    QList<std::function<void()>> m_numberWrites;
};

} // namespace orv::accounting::invoices
