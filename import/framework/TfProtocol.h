#pragma once
// The protocol window of a load ("Протокол рассогласований"): a copy of the error table in a
// grid, filtered by the chosen group of codes while the window is active; codes up to 99 red,
// 1000 green.

#include "import/framework/LoadInterfaces.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfProtocol;
}
namespace orv::data {
class Dataset;
class MemoryDataset;
class TableModel;
} // namespace orv::data

class TfProtocol : public QDialog {
    Q_OBJECT
public:
    enum class Filter { Below100, Below900, Below1000, Equal1000, All };

    explicit TfProtocol(QWidget* parent = nullptr);
    ~TfProtocol() override;

    // Copies every row of the error table into the window's own dataset.
    void copyRows(orv::data::Dataset& errors);

    orv::data::MemoryDataset& RxD() const { return *m_rxd; }
    orv::data::TableModel& model() const { return *m_model; }
    Ui::TfProtocol* ui() const { return m_ui.get(); }
    Filter filter() const;
    void setFilter(Filter f);

    static constexpr int HelpContext = 101;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void refreshFilter();
    void print();

    std::unique_ptr<Ui::TfProtocol> m_ui;
    std::unique_ptr<orv::data::MemoryDataset> m_rxd;
    orv::data::TableModel* m_model = nullptr;
};

namespace orv::load {
// Shows the protocol over the error table of the load in progress when it has rows.
void ShowLoadProtocol();
void ShowLoadProtocol(orv::data::Dataset& errors);

// The protocol shown in its window.
class ProtocolWindowViewer : public ProtocolViewer {
public:
    void showProtocol(orv::data::Dataset& errors) override { ShowLoadProtocol(errors); }
};
} // namespace orv::load
