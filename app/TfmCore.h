#pragma once
// The base form of the windows that remember their layout: placement and state, zoom steps,
// the columns of their data grids, splitter positions and panel sizes. The layout is read on
// every show and written on every close, in the layout store named by AppKey (one INI file in
// the settings folder), section "Окна\<form name>" with a subsection per grid, splitter and
// panel. A stored value that does not read is passed over: one stale value never stops a window.
// Ctrl with numpad plus / minus zooms the window by 110/100 / 100/110.

#include <QDialog>
#include <QRect>
#include <QString>

class QSplitter;
class QTableView;
class QFrame;

namespace orv {
class SettingsIni;
}

class TfmCore : public QDialog {
    Q_OBJECT
public:
    explicit TfmCore(QWidget* parent = nullptr);
    ~TfmCore() override;

    // The name of the layout store; "Контракты ВЛМ" when empty at show time. The program's
    // windows set "Ливорт" before their first show.
    QString AppKey;
    // The net zoom steps applied to the window.
    int SizeCount = 0;

    void FormCreate();
    void FormShow();
    void FormClose();
    // Handles the zoom keys; true when the key was a zoom key.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

    void RestoreLayout();
    void SaveLayout();
    void FitToScreen();
    // Scales the window (its size and font) by num/den.
    void ScaleBy(int num, int den);

    // The layout store's file: the settings folder, AppKey, ".ini".
    QString layoutFilePath() const;
    // The screen the window fits into; tests may fix it.
    void setScreenRect(const QRect& rect) { m_screenRect = rect; }
    QRect screenRect() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    QString section() const;
    void restoreGrid(orv::SettingsIni& store, QTableView* grid);
    void saveGrid(orv::SettingsIni& store, QTableView* grid);
    bool m_saved = false;
    QRect m_screenRect;
};

namespace orv::app {

// The column layout of a grid as value lines "0", "1", ...: field name ":" width, in the shown
// order; shared with the main window's grid layouts. Grids with no field columns give none.
QStringList gridLayoutLines(const QTableView* grid);
// Applies such lines (in the order of their numeric names): each named, visible field's column
// moves to the next place and takes its width when above 0; unknown or hidden fields and
// unreadable widths are passed over.
void applyGridLayout(QTableView* grid, const QStringList& nameValueLines);
// Whether a grid is remembered: it has a table model with at least one field column.
bool gridHasLayout(const QTableView* grid);

} // namespace orv::app

namespace orv::app {
// Keeps a grid's column order and widths when its model is reset (a reopen): the layout shown
// before the reset, or the one set by setGridLayout, is applied again afterwards.
void keepGridLayout(QTableView* grid);
// Applies layout lines now and keeps them for the grid's next reset (a grid whose dataset is
// not open yet gets them when its columns appear).
void setGridLayout(QTableView* grid, const QStringList& nameValueLines);
} // namespace orv::app
