#pragma once
// The caption a user sees for an editor of a form: what a message about the editor's value
// calls the field.
//
// In order: the editor's own "caption" property, when the form sets one; the text of a label
// whose buddy is the editor; the label next to it in its layout (the cell to the left in a grid,
// the label row of a form layout, the label just before it in a box layout, or the label just
// above it in a grid); the text of a check box or button; the title of the group box that holds
// the editor alone. The text comes without accelerator marks and without a trailing colon.
// Empty when none is found.

#include <QString>

class QWidget;

namespace orv::data {

QString editorCaption(const QWidget* editor);

// A label's text as a caption: "&" marks and a trailing ":" removed, blanks trimmed.
QString captionText(const QString& labelText);

} // namespace orv::data
