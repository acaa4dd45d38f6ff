#pragma once
// The message list of a load ("Процесс загрузки деклараций"): the lines in a read-only memo.

#include "import/framework/LoadInterfaces.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TErrorListFrm;
}

class TErrorListFrm : public QDialog {
    Q_OBJECT
public:
    explicit TErrorListFrm(QWidget* parent = nullptr);
    ~TErrorListFrm() override;
    void addLines(const QStringList& lines);
    Ui::TErrorListFrm* ui() const { return m_ui.get(); }

private:
    std::unique_ptr<Ui::TErrorListFrm> m_ui;
    QStringList m_lines;
};

namespace orv::load {

// Shows the lines modally in a new TErrorListFrm (without owner), then frees it.
void ShowErrorList(const QStringList& lines);

// The message list shown in the window.
class ErrorListWindowSink : public MessageListSink {
public:
    void showMessages(const QStringList& lines) override { ShowErrorList(lines); }
};

} // namespace orv::load
