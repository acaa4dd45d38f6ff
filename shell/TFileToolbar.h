#pragma once
// A dockable toolbar whose buttons are described by text lines, saved to and rebuilt from a
// section of the settings store or of an INI file. The section is named after the toolbar and
// holds, in the toolbar's order:
//   Caption=<caption>
//   <button>.GT_Action=<action>   a button with glyph and text
//   <button>.G_Action=<action>    a glyph-only button
//   <button>.T_Action=<action>    a text-only button
//   <separator>.Separator=X
// The store keeps values sorted by name, so the section also holds "LineOrder", the names of
// those lines in the toolbar's order ("|" between them); lines it does not name follow in the
// store's order. Other names are ignored when loading.
//
// User toolbars ("tbU..." names) take commands dragged from the customising dialog's command
// list; while the dialog is open their buttons can be dragged, and a button dropped where
// nothing takes it leaves the toolbar.

#include <QList>
#include <QPointer>
#include <QString>
#include <QToolBar>

#include <functional>

class QAction;
class QToolButton;
class QMimeData;

namespace orv {
class SettingsIni;
}

class TFileToolbar : public QToolBar {
    Q_OBJECT
public:
    enum class DisplayMode { GlyphText, Glyph, Text };
    struct Entry {
        QString name;
        bool separator = false;
        DisplayMode mode = DisplayMode::Glyph;
        QAction* action = nullptr; // null: a button without action
    };

    explicit TFileToolbar(QWidget* parent = nullptr);
    ~TFileToolbar() override;

    // The place is a section path of `Registry` instead of an INI file.
    bool UseRegistry = false;
    orv::SettingsIni* Registry = nullptr;
    // The actions buttons are bound to, found by name without regard to case.
    QList<QAction*> Actions;
    std::function<void()> OnSave;
    std::function<void()> OnLoad;

    // Writes the toolbar's section under `place` (a section path of Registry, or an INI file
    // name); nothing for an empty place.
    void SaveToFile(const QString& place);
    // Rebuilds the toolbar from its section under `place`; nothing for an empty place, an INI
    // file that does not exist or an empty section. `clear` frees every control first.
    void LoadFromfile(const QString& place, bool clear);

    // The lines SaveToFile writes, "name=value", "Caption" first.
    QStringList layoutLines() const;
    // Rebuilds from "name=value" lines in order (LoadFromfile after reading the section).
    void applyLayoutLines(const QStringList& lines, bool clear);

    // Adds a button (position -1: at the end); replaces a control of the same name.
    QToolButton* addButton(const QString& name, QAction* action, DisplayMode mode, int position = -1);
    QAction* addNamedSeparator(const QString& name, int position = -1);
    void removeEntry(const QString& name);
    QList<Entry> entries() const;
    int entryCount() const;

    // A user toolbar: its name begins with "tbU".
    bool isUserToolbar() const;
    // While the customising dialog is open its buttons can be dragged away.
    void setCustomizing(bool on);

    // "tbU" / "tbB" + MakeUniqueId(): day number since the first day of year 1 (counted from 1)
    // followed by the milliseconds since midnight; kept unique within the run.
    static QString MakeUniqueId();

    static const char* commandMimeType(); // carries an action's name
    static const char* sourceMimeType();  // carries the drag source's component name
    static const char* buttonMimeType();  // a button dragged from a user toolbar

    // Where a drop at `pos` inserts: over a button, that button's position; elsewhere the
    // horizontal offset divided by the button width.
    int dropPosition(const QPoint& pos) const;
    // A command dropped at `pos`: a new glyph-only button "tbB..." with the named action.
    QToolButton* dropCommand(const QString& actionName, const QPoint& pos);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* findAction(const QString& name) const;
    QAction* entryAction(const QString& name) const;
    bool acceptsDrag(const QMimeData* mime) const;
    void startButtonDrag(QToolButton* button);

    bool m_customizing = false;
    QPoint m_pressPos;
    QPointer<QToolButton> m_pressed;
};
