#pragma once
// Which commands the main window's common buttons (add, edit, delete, refresh, print and the
// filter drop-down) run: per page, and per grid while that grid has the focus. A command is
// named by its handler ("mnOrganizAddClick"); an empty name binds the button to nothing.

#include <QString>
#include <QStringList>

#include <optional>

namespace orv::app {

// The pages of the main window in tab order.
enum SheetsPage {
    OrganizPage = 0,
    DogovorPage = 1,
    UchCardPage = 2,
    GTDPage = 3,
    ComissPage = 4,
    StorOrgPage = 5,
    TamPage = 6,
    VirtBillPage = 7,
    SheetsPageCount = 8
};

struct ButtonBinding {
    QString add, edit, del, ref, print;
    QString filter; // the drop-down menu's name; empty: no drop-down
    bool operator==(const ButtonBinding&) const = default;
};

// The binding a page change makes.
ButtonBinding pageBinding(int page);

// The grids of a page whose focus keeps the binding unchanged when the page becomes current.
QStringList pageKeepingGrids(int page);

// The main-menu item of a page ("mnOrganiz", ...).
QString pageMenuName(int page);

struct GridFocusBinding {
    ButtonBinding enter; // bound when the grid gets the focus
    ButtonBinding leave; // bound when it loses it
};

// For the grids that bind on focus; nothing for the others.
std::optional<GridFocusBinding> gridFocusBinding(const QString& gridName);

// Every grid that binds on focus.
QStringList focusBindingGrids();

} // namespace orv::app
