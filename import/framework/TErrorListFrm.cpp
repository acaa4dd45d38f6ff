#include "import/framework/TErrorListFrm.h"

#include "ui_TErrorListFrm.h"

TErrorListFrm::TErrorListFrm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TErrorListFrm>()) {
    m_ui->setupUi(this);
}

TErrorListFrm::~TErrorListFrm() = default;

void TErrorListFrm::addLines(const QStringList& lines) {
    // Empty lines count as lines too, the first one included.
    m_lines += lines;
    m_ui->Memo1->setPlainText(m_lines.join(QLatin1Char('\n')));
}

namespace orv::load {

void ShowErrorList(const QStringList& lines) {
    TErrorListFrm window;
    window.addLines(lines);
    window.exec();
}

} // namespace orv::load
