#pragma once
// The behaviour of a preview tool bar, shared by every window that shows a report: the three
// zoom buttons (at most one down, all may be up), the zoom and page fields, page moves and
// print. The window owns the buttons (its .ui form); this object wires them to the viewer.

#include <QObject>
#include <functional>

class QAbstractButton;
class QLineEdit;
class QWidget;

namespace orv::report {

class ReportPreview;

struct PreviewBarControls {
    QWidget* bar = nullptr; // takes the focus after a zoom button
    QAbstractButton* print = nullptr;
    QAbstractButton* whole = nullptr;
    QAbstractButton* width = nullptr;
    QAbstractButton* percent100 = nullptr;
    QAbstractButton* first = nullptr;
    QAbstractButton* prior = nullptr;
    QAbstractButton* next = nullptr;
    QAbstractButton* last = nullptr;
    QLineEdit* percentage = nullptr; // "999 %"
    QLineEdit* page = nullptr;       // "99999"
};

// The controls of a window's preview bar, named as the preview windows name them
// (pnlPreviewBar, spbPreview..., mskPreviewPercentage, mskPreviewPage).
template <class Form> PreviewBarControls previewBarControlsOf(const Form& ui) {
    PreviewBarControls c;
    c.bar = ui.pnlPreviewBar;
    c.print = ui.spbPreviewPrint;
    c.whole = ui.spbPreviewWhole;
    c.width = ui.spbPreviewWidth;
    c.percent100 = ui.spbPreview100Percent;
    c.first = ui.spbPreviewFirst;
    c.prior = ui.spbPreviewPrior;
    c.next = ui.spbPreviewNext;
    c.last = ui.spbPreviewLast;
    c.percentage = ui.mskPreviewPercentage;
    c.page = ui.mskPreviewPage;
    return c;
}

class PreviewBarController : public QObject {
    Q_OBJECT
public:
    PreviewBarController(const PreviewBarControls& controls, ReportPreview* preview,
                         QObject* parent = nullptr);

    // What the print button does; by default the print dialog, then the printer.
    std::function<void()> onPrint;
    QString documentName;
    // The report's own title, offered as the file name of a print to a file; the document
    // name when empty.
    QString documentTitle;

    // Enter in the zoom field: its number (100 when it is none) becomes the zoom.
    void applyPercentage();
    // Enter in the page field: goes to its page; a text that is no number is ignored.
    void applyPage();

private:
    void zoomButton(QAbstractButton* button, int mode);
    void showState();
    void releaseZoomButtons();

    PreviewBarControls m_c;
    ReportPreview* m_preview;
};

} // namespace orv::report
