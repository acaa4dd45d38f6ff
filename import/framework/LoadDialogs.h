#pragma once
// The load's questions and messages in message boxes, as the program shows them.

#include "import/framework/LoadInterfaces.h"

class QWidget;

namespace orv::load {

class LoadQuestionsDialogs : public LoadQuestions {
public:
    explicit LoadQuestionsDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    // A confirmation captioned "Подтвердите" with "Да", "Нет", "Нет для всех", "Да для всех";
    // Escape answers "Нет".
    Answer askReplace(const QString& question) override;
    // The program's plain message (captioned "Ливорт").
    void inform(const QString& message) override;

private:
    QWidget* m_parent;
};

} // namespace orv::load
