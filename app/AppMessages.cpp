#include "app/AppMessages.h"

#include <QApplication>
#include <QMessageBox>

#include <utility>

namespace orv::app {

namespace {
PlainMessageSink& sinkRef() {
    static PlainMessageSink sink;
    return sink;
}
} // namespace

QString applicationTitle() { return QStringLiteral("Ливорт"); }

void showPlainMessage(const QString& text, QWidget* parent) {
    if (const PlainMessageSink& sink = sinkRef()) {
        sink(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, parent);
    box.exec();
}

PlainMessageSink setPlainMessageSink(PlainMessageSink sink) { return std::exchange(sinkRef(), std::move(sink)); }

bool hasPlainMessageSink() { return bool(sinkRef()); }

} // namespace orv::app
