#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace orv::app {

// The application's title, the caption of plain message boxes.
QString applicationTitle();

// Shows a plain message box captioned with the application's title.
void showPlainMessage(const QString& text, QWidget* parent = nullptr);

// Where plain messages go instead of a box (a test collects them); an empty function
// restores the box. Returns the previous sink.
using PlainMessageSink = std::function<void(const QString&)>;
PlainMessageSink setPlainMessageSink(PlainMessageSink sink);
// Whether plain messages go to a sink.
bool hasPlainMessageSink();

} // namespace orv::app
