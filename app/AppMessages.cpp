/*
 * Builds and shows the program's plain messages and confirmation boxes. showPlainMessage hands its
 * text to an installed sink when there is one and otherwise runs a modal box; the sink is a
 * function-local static swapped through setPlainMessageSink. Confirmation texts are put together
 * from a sentence about what will be lost and a fixed question. announceUnreadableSettings hooks a
 * settings reader so that each bad number is reported once and later. checkDateInputs walks the
 * date editors in order and stops at the first problem.
 */
#include "app/AppMessages.h"

#include "platform/data/NullableDateEdit.h"

#include "platform/settings/SettingsIni.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QSet>
#include <QTimer>

#include <memory>
#include <utility>

namespace orv::app {

namespace {
PlainMessageSink& sinkRef() {
    static PlainMessageSink sink;
    return sink;
}
} // namespace

QString applicationTitle() {
    return QStringLiteral("Ливорт");
}

void showPlainMessage(const QString& text, QWidget* parent) {
    if (const PlainMessageSink& sink = sinkRef()) {
        sink(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, parent);
    box.exec();
}

QString confirmationText(const QString& what) {
    const QString sure = QStringLiteral("Вы уверены?");
    // An empty `what` gives the question alone; otherwise the sentence, a blank line, then the
    // question.
    return what.isEmpty() ? sure : what + QStringLiteral("\n\n") + sure;
}

QString deletionWhat(const QString& what) {
    return QStringLiteral("Будет удалено: ") + what + QLatin1Char('.');
}

QString unsavedInputWhat(const QString& windowTitle) {
    if (windowTitle.isEmpty()) return QStringLiteral("Введенные данные не сохранены и будут потеряны.");
    return QStringLiteral("Введенные в окне «%1» данные не сохранены и будут потеряны.").arg(windowTitle);
}

bool askConfirmationBox(const QString& what, QWidget* parent, bool okFocused) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Подтвердите"), confirmationText(what),
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    // Cancel takes Enter unless `okFocused`, so a quick Enter does not confirm a destructive step;
    // Escape always gives Cancel.
    box.setDefaultButton(okFocused ? QMessageBox::Ok : QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

PlainMessageSink setPlainMessageSink(PlainMessageSink sink) {
    return std::exchange(sinkRef(), std::move(sink));
}

bool hasPlainMessageSink() {
    return bool(sinkRef());
}

void announceUnreadableSettings(orv::SettingsIni& settings) {
    // The set of settings already reported is shared by every copy of the handler and lives as
    // long as the handler does.
    auto told = std::make_shared<QSet<QString>>();
    const QString file = QFileInfo(settings.filePath()).fileName();
    settings.setNumberProblemHandler(
        [told, file](const QString& section, const QString& name, const QString& text, int def) {
            // Lowercased so "Main\Width" and "main\WIDTH" count as one setting and are reported
            // once.
            const QString key = section.toLower() + QLatin1Char('\\') + name.toLower();
            if (told->contains(key)) return;
            told->insert(key);
            const QString message =
                QStringLiteral("В файле настроек %1 параметр «%2» раздела «%3» содержит «%4», а не число.\n"
                               "Используется значение по умолчанию: %5.")
                    .arg(file, name, section, text.trimmed())
                    .arg(def);
            // Deferred to the next turn of the event loop, so no box opens in the middle of the
            // read; the text is captured by value.
            QTimer::singleShot(0, qApp, [message] { showPlainMessage(message); });
        });
}

bool checkDateInputs(std::initializer_list<DateInput> inputs, QWidget* parent) {
    for (const DateInput& input : inputs) {
        orv::data::NullableDateEdit* edit = input.edit;
        // Null editors, editors hidden within their window and disabled ones are skipped, so their
        // text never blocks the command.
        if (!edit || !edit->isVisibleTo(edit->window()) || !edit->isEnabled()) continue;
        const QString problem = edit->inputProblem(input.title, input.required);
        if (problem.isEmpty()) continue;
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        // Without a parent, the box belongs to the editor's own window.
        showPlainMessage(problem, parent ? parent : edit->window());
        return false;
    }
    return true;
}

} // namespace orv::app
