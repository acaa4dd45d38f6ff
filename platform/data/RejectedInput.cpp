#include "platform/data/RejectedInput.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QToolTip>

namespace orv::data {

namespace {

const char* const kWatched = "orvRejectedInputWatched";
const char* const kTold = "orvRejectedInputTold";

// Keeps the text of the key being typed: the box's rejection comes while the key is handled,
// without saying which key it was.
class LastKey : public QObject {
public:
    explicit LastKey(QLineEdit* edit) : QObject(edit) { edit->installEventFilter(this); }
    QString text;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) text = static_cast<QKeyEvent*>(event)->text();
        return false;
    }
};

bool hasLetter(const QString& text) {
    for (const QChar c : text)
        if (c.isLetter()) return true;
    return false;
}

} // namespace

QString lettersRejectedText() {
    return QStringLiteral("Здесь вводится только число: буквы не принимаются.");
}

QString tooLongText(int maxLength) {
    return QStringLiteral("Здесь помещается не более %1 символов: лишнее не вводится.").arg(maxLength);
}

void tellRejectedInput(QLineEdit* edit) {
    if (!edit || edit->property(kWatched).toBool()) return;
    edit->setProperty(kWatched, true);
    auto* key = new LastKey(edit);
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit, key] {
        if (edit->property(kTold).toBool()) return;
        QString text;
        if (edit->validator() && hasLetter(key->text))
            text = lettersRejectedText();
        else if (!key->text.isEmpty() && edit->text().size() >= edit->maxLength())
            text = tooLongText(edit->maxLength());
        // Other refusals (a fraction, a range) have messages of their own.
        if (text.isEmpty()) return;
        edit->setProperty(kTold, true);
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), text, edit);
    });
}

} // namespace orv::data
