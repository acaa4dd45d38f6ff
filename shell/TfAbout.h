#pragma once

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TfAbout;
}
class QTimer;

// The About box. `readDbVersion` gives the database's version (it may throw: the label is
// then left empty).
class TfAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfAbout(const std::function<QString()>& readDbVersion, QWidget* parent = nullptr);
    ~TfAbout() override;

    // The machine's total physical memory in kilobytes (0 when unknown).
    static qint64 totalPhysicalMemoryKb();
    // "Доступная физическая память: " + kilobytes with thousands separators + " KB".
    static QString physMemText(qint64 kilobytes);
    // Where the program writes its logs and documents: "Журналы и документы: " + the folder.
    static QString dataFolderText(const QString& folder);
    // The link label's text for the maker's web page; empty (no link shown) without an address.
    static QString linkText(const QString& url);

    bool creditsShown() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCredits(bool on);

    std::unique_ptr<Ui::TfAbout> ui;
    QTimer* creditsTimer_ = nullptr;
    int creditsLine_ = 0;
};
