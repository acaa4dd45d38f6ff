#pragma once
// Every window of the program fits the smallest screen it is used on, 800×600 with the desktop's
// frame and title: a window whose fields need more room than that has its content in a scroll
// area (the row of buttons at its foot stays below it, and the field the keyboard reaches is
// scrolled into view).

#include <QSize>

class QWidget;

namespace orv::app {

// The room a window has on the smallest screen, inside the desktop's frame and title.
QSize smallestScreenRoom();

// Puts the content of `window` in a scroll area when its layout needs more than that room; once
// per window. Returns whether it did.
bool fitToSmallestScreen(QWidget* window);

// What `window`'s layout wants: with its fields in a scroll area, the room they all need.
QSize naturalSize(const QWidget* window);

// Sizes `window` as it first shows: at the size its maker gave it or its layout wants (a window
// that scrolls its fields, no smaller than they want), as far as its screen has room. Once per
// window.
void openAtFittingSize(QWidget* window);

} // namespace orv::app
