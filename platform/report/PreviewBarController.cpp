/*
 * Wires a preview window's tool bar controls to a ReportPreview. Each control may be null and is
 * then skipped. Buttons and Enter in the two masked fields call into the viewer, and the viewer's
 * pageChanged and zoomChanged signals refresh both fields through showState. The three zoom
 * buttons are kept checked by hand in zoomButton and releaseZoomButtons, so typing a percentage
 * can leave all of them up. Print runs onPrint when it is set, otherwise the print dialog over the
 * viewer's pages.
 */
#include "platform/report/PreviewBarController.h"

#include "platform/report/PagePainter.h"
#include "platform/report/ReportPreview.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QRegularExpression>

namespace orv::report {

namespace {
// The digits of a masked field ("150 %" -> 150); nullopt when there are none.
std::optional<int> digitsOf(const QString& text) {
    // Accepts up to nine digits, optionally followed by a percent sign, with spaces around them.
    // Nine digits always fit in an int. For example "  75 %" gives 75, while "" or "1.5" gives
    // nullopt.
    static const QRegularExpression rx(QStringLiteral("^\\s*(\\d{1,9})\\s*%?\\s*$"));
    const auto m = rx.match(text);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toInt();
}
} // namespace

PreviewBarController::PreviewBarController(const PreviewBarControls& c, ReportPreview* preview,
                                           QObject* parent)
    : QObject(parent), m_c(c), m_preview(preview) {
    // The buttons are made checkable so a zoom button stays down after a press. The whole-page
    // button starts down only when the viewer already shows whole pages.
    for (QAbstractButton* b : {m_c.whole, m_c.width, m_c.percent100})
        if (b) b->setCheckable(true);
    if (m_c.whole) m_c.whole->setChecked(m_preview->zoomMode() == ReportPreview::ZoomMode::WholePage);
    // The masks' blank character is a space, which the pattern in digitsOf tolerates around the
    // digits.
    if (m_c.percentage) m_c.percentage->setInputMask(QStringLiteral("000 %; "));
    if (m_c.page) m_c.page->setInputMask(QStringLiteral("00000; "));

    // The mode travels as an int and is cast back to ZoomMode inside the click handler.
    zoomButton(m_c.whole, int(ReportPreview::ZoomMode::WholePage));
    zoomButton(m_c.width, int(ReportPreview::ZoomMode::PageWidth));
    zoomButton(m_c.percent100, int(ReportPreview::ZoomMode::Percentage));
    auto bind = [this](QAbstractButton* b, void (ReportPreview::*slot)()) {
        if (b) connect(b, &QAbstractButton::clicked, m_preview, slot);
    };
    bind(m_c.first, &ReportPreview::firstPage);
    bind(m_c.prior, &ReportPreview::priorPage);
    bind(m_c.next, &ReportPreview::nextPage);
    bind(m_c.last, &ReportPreview::lastPage);
    // The viewer's pages, documentName and documentTitle are read at click time, so values set
    // after construction still take effect.
    if (m_c.print)
        connect(m_c.print, &QAbstractButton::clicked, this, [this] {
            if (onPrint)
                onPrint();
            else
                PagePainter::printWithDialog(m_preview->pages(), documentName, m_preview->window(),
                                             documentTitle);
        });
    if (m_c.percentage)
        connect(m_c.percentage, &QLineEdit::returnPressed, this, &PreviewBarController::applyPercentage);
    if (m_c.page) connect(m_c.page, &QLineEdit::returnPressed, this, &PreviewBarController::applyPage);
    // Both signals refresh the two fields; the showState call below fills them once before any
    // signal arrives.
    connect(m_preview, &ReportPreview::pageChanged, this, &PreviewBarController::showState);
    connect(m_preview, &ReportPreview::zoomChanged, this, &PreviewBarController::showState);
    showState();
}

void PreviewBarController::zoomButton(QAbstractButton* button, int mode) {
    if (!button) return;
    connect(button, &QAbstractButton::clicked, this, [this, button, mode] {
        // One group: pressing a button releases the others; the pressed one stays down.
        for (QAbstractButton* b : {m_c.whole, m_c.width, m_c.percent100})
            if (b) b->setChecked(b == button);
        // The 100 % button sets a percentage, not a mode.
        if (ReportPreview::ZoomMode(mode) == ReportPreview::ZoomMode::Percentage)
            m_preview->setZoomPercent(100);
        else
            m_preview->setZoomMode(ReportPreview::ZoomMode(mode));
        showState();
        // Focus moves off the clicked button onto the bar, when a bar is given.
        if (m_c.bar) m_c.bar->setFocus();
    });
}

void PreviewBarController::releaseZoomButtons() {
    for (QAbstractButton* b : {m_c.whole, m_c.width, m_c.percent100})
        if (b) b->setChecked(false);
}

void PreviewBarController::applyPercentage() {
    // No field, no digits or zero all fall back to 100. For example empty text gives 100, "0"
    // gives 100 and "250" gives 250. Afterwards all three zoom buttons go up, even for a typed
    // 100.
    const int percent = m_c.percentage ? digitsOf(m_c.percentage->text()).value_or(100) : 100;
    m_preview->setZoomPercent(percent > 0 ? percent : 100);
    releaseZoomButtons();
    showState();
}

void PreviewBarController::applyPage() {
    if (!m_c.page) return;
    // The number goes to gotoPage as typed. showState then rewrites the field from the viewer's
    // current page, so the field shows whatever page the viewer ends up on.
    if (const auto page = digitsOf(m_c.page->text())) m_preview->gotoPage(*page);
    showState();
}

void PreviewBarController::showState() {
    if (m_c.percentage)
        m_c.percentage->setText(QString::number(m_preview->zoomPercent()).rightJustified(3, u' '));
    if (m_c.page) m_c.page->setText(QString::number(m_preview->currentPage()));
}

} // namespace orv::report
