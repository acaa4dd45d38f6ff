#pragma once
// "Отчеты по приказу 2636 от 28.12.2010": the customs representative's report built into a grid
// and exported to Excel (optionally laid into the Excel template) or to Word / Writer through
// the document template. Only report kind 1 has content.

#include "app/TfmCore.h"
#include "reports/order2636/Rep2636Document.h"
#include "reports/order2636/Rep2636Report.h"

#include <functional>
#include <memory>

namespace Ui {
class TfmRep_2636;
}
namespace orv {
class SettingsIni;
}
namespace orv::fb {
class Attachment;
}
namespace orv::data {
class MemoryDataset;
class TableModel;
} // namespace orv::data

class TfmRep_2636 : public TfmCore {
    Q_OBJECT
public:
    // `programDir` holds NSI, TEMPLATE and DOTS.
    TfmRep_2636(orv::fb::Attachment& dbORV, orv::SettingsIni& settings, const QString& programDir,
                QWidget* parent = nullptr);
    ~TfmRep_2636() override;

    // The report kind from the menu item's tag (1, 2, 3).
    int ReportKind = 1;
    // Set by "Прервать" (also by Esc or the close button while an operation runs); read after
    // every row of the build and of both exports, and while the office works for an export (the
    // export then stops; during the fill of the Word export only the fill ends).
    bool BreakRequested = false;
    // CustomsNames, Payers, DeclarantNames, DeclarantDocs, DeclarantAttestats.
    orv::order2636::Rep2636Lists Lists;

    void FormCreate();
    void FormDestroy();
    // Prepares the window before the base form restores its layout.
    void PrepareShow();
    void bbRepPredstClick();
    void bbUnloadExcelClick();
    void bbUnloadWordClick();
    void bbBreakClick();
    // A progress notice of the document layer: the bar steps by `units` (1 for 0).
    void WMProgressStep(int units);

    void LoadCustomsNames();
    void GetBrokerName(QString& Name);
    void LoadPayers();
    void LoadDeclarants();
    void GetKindFilter(QString& Filter) const;
    void DisableInputs();
    void EnableInputs();
    void ExportGridToExcel();

    // The visible grid columns' fields in the grid's order.
    QStringList visibleColumns() const;

    // Where warnings and messages go (message boxes unless set), how the document layer is made and how an
    // office application is looked for; tests set their own.
    void setWarningSink(std::function<void(const QString&)> sink) { m_warn = std::move(sink); }
    void setDocumentFactory(orv::order2636::Rep2636DocumentFactory factory) {
        m_documents = std::move(factory);
    }
    void setOfficeProbe(std::function<bool(const QString&)> probe) { m_isRegistered = std::move(probe); }
    // Called after every row of the build and of the exports (after pending events ran).
    void setRowHook(std::function<void()> hook) { m_rowHook = std::move(hook); }

    orv::data::MemoryDataset* mdTamPredst() const { return m_table; }
    Ui::TfmRep_2636* form() const { return ui.get(); }

    // At rest the window closes; while an operation runs it stays and the operation is broken.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void warning(const QString& text);
    void information(const QString& text);
    // Steps the bar, lets pending events run; false when "Прервать" was pressed (the request
    // is then cleared).
    bool afterRow();
    void startOperation(const QString& status, int rows);
    void endOperation();
    void setupGrid();

    std::unique_ptr<Ui::TfmRep_2636> ui;
    orv::fb::Attachment& m_db;
    orv::SettingsIni& m_settings;
    QString m_programDir;
    orv::data::MemoryDataset* m_table = nullptr;
    orv::data::TableModel* m_model = nullptr;
    orv::order2636::Rep2636Document* m_runningDocument = nullptr;
    // A build or an export runs.
    bool m_running = false;
    std::function<void(const QString&)> m_warn;
    orv::order2636::Rep2636DocumentFactory m_documents;
    std::function<bool(const QString&)> m_isRegistered;
    std::function<void()> m_rowHook;
};
