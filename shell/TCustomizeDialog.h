#pragma once
// The toolbar customising dialog: the main window's user toolbars (create, rename, delete,
// show/hide) and its commands by category, dragged from the list onto a user toolbar. Created
// once at start-up and kept for the run.

#include <QDialog>
#include <QPointer>
#include <QTreeWidget>

#include <functional>

class QMainWindow;
class TFileToolbar;

namespace Ui {
class TCustomizeDialog;
}

// The command list: a drag carries the action's name and the list's own name.
class CommandsTree : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
};

class TCustomizeDialog : public QDialog {
    Q_OBJECT
public:
    // `actions` gives the main window's action list (name, caption, category, hint, icon).
    TCustomizeDialog(QMainWindow* mainWindow, std::function<QList<QAction*>()> actions,
                     QWidget* parent = nullptr);
    ~TCustomizeDialog() override;

    // A user toolbar on the owner: caption "<По умолчанию>", the given name or "tbU" + a new
    // id, the owner's actions, the settings store as its place.
    TFileToolbar* CreateToolbar(const QString& name, bool visible, QMainWindow* owner);
    static QString MakeUniqueId();

    // Every TFileToolbar of the main window.
    QList<TFileToolbar*> toolbars() const;

    void FormShow();
    void FormClose();
    void tbNewClick();
    // Asks "Изменить название" / "Введите название"; a test may replace the question.
    void tbRenameClick();
    void tbDeleteClick();
    void tbShowHideClick();
    void CatsClick();
    void CommandsChange();
    void TbListChange();
    void CloseDialogClick();

    std::function<bool(QString& caption)> askCaption;
    // Called for every toolbar the dialog creates (the main window sets its store and actions).
    std::function<void(TFileToolbar*)> onToolbarCreated;

    Ui::TCustomizeDialog* ui() const { return m_ui; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fillCommands(const QString& category);
    TFileToolbar* selectedToolbar() const;

    Ui::TCustomizeDialog* m_ui;
    QPointer<QMainWindow> m_main;
    std::function<QList<QAction*>()> m_actions;
};

// The running program's dialog (null until start-up made it).
extern QPointer<TCustomizeDialog> CustomizeDialog;
