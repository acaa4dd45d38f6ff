#pragma once
// The progress window of the Excel exports: a bar stepped per record, a status line, and
// "Отмена", through which the user cancels an export. Closing the window in any way sets its
// ExportCancelled; the export looks at it between records.

#include <QDialog>
#include <memory>

namespace Ui {
class TfExpProgr;
}
class QLabel;
class QProgressBar;

namespace orv::reports {

class TfExpProgr : public QDialog {
    Q_OBJECT
public:
    explicit TfExpProgr(QWidget* parent = nullptr);
    ~TfExpProgr() override;

    QProgressBar* pb() const;
    QLabel* Label2() const;
    // The bar's range 0..`count` with step 1, at 0.
    void setRecordCount(int count);
    // One step further.
    void stepIt();
    // Set when the window closes; a new window starts clear.
    bool ExportCancelled() const { return m_cancelled; }

public slots:
    // Esc and every other way a dialog ends (accept, reject) cancel the export too.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::TfExpProgr> m_ui;
    bool m_cancelled = false;
};

} // namespace orv::reports
