#include "import/manifest/ManifestWindowParts.h"

#include "import/manifest/ManifestGrid.h"
#include "import/manifest/ManifestProtocol.h"

#include "app/AppMessages.h"
#include "platform/data/MemoryDataset.h"
#include "platform/data/NullableDateEdit.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTableView>

namespace orv::manifest {

namespace {

// Restores the cursor when the scope ends.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

// Reads the manifest under a wait cursor, then lets the window follow the list.
void LoadManifestFile(ManifestList& list, const QString& fileName, const std::function<void()>& afterOpen) {
    struct Finally {
        const std::function<void()>& f;
        ~Finally() {
            if (f) f();
        }
    } finally{afterOpen};
    WaitCursor wait;
    list.LoadManifest(fileName);
}

// Writes the current row or all rows as cards once the date was checked, and shows the messages.
void WriteManifestCards(QWidget* window, ManifestList& list, const ManifestContext& env,
                        orv::data::NullableDateEdit* date, const QString& dateLabel,
                        const CardCommonData& common, bool all) {
    orv::data::MemoryDataset* rows = list.RxMD();
    if (!rows->isActive() || rows->isEmpty()) return;
    if (!orv::app::checkDateInputs({{date, dateLabel}}, window)) return;
    const QStringList messages = all ? list.writeAll(common) : list.writeCurrent(common);
    if (env.showMessages) env.showMessages(messages);
}

// Builds the protocol of the rows and hands it to the preview.
void PrintManifestProtocol(QWidget* window, ManifestList& list, const ManifestContext& env) {
    list.RxMD()->checkBrowseMode();
    const orv::report::ReportPages pages = GenerateManifestProtocol(*list.RxMD(), *env.db);
    if (env.previewProtocol) env.previewProtocol(pages, window);
}

// Focuses the grid on the current row's cell of the field's column.
void FocusManifestGridColumn(QTableView* grid, const ManifestGridModel& model, ManifestList& list,
                             const QString& field) {
    grid->setFocus(Qt::OtherFocusReason);
    const int column = model.columnOf(field);
    const int row = std::max(0, list.RxMD()->recNo());
    if (column >= 0 && row < model.rowCount()) grid->setCurrentIndex(model.index(row, column));
}

// The chooser a printable key typed in the receiver or contract column goes to.
QComboBox* ChooserForGridKey(QTableView* grid, const ManifestGridModel& model, const QKeyEvent& key,
                             QComboBox* receivers, QComboBox* dogovors) {
    const QString text = key.text();
    if (text.size() != 1 || text.at(0).unicode() < 32 ||
        (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return nullptr;
    const orv::data::Field* field = model.fieldAt(grid->currentIndex().column());
    if (field && field->name() == QLatin1String("RECEIVER")) return receivers;
    if (field && field->name() == QLatin1String("NumBrokerDog")) return dogovors;
    return nullptr;
}

} // namespace orv::manifest
