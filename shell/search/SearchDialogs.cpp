/*
 * Shows the search windows as real Qt dialogs, each modal over the owner given at construction.
 * The input box and the warning are built for each call; the period chooser is the program-wide
 * one when present, otherwise one made on first need and kept, so it keeps the last period.
 */
#include "shell/search/SearchDialogs.h"

#include "app/AppGlobals.h"
#include "app/TfDateChos.h"
#include "shell/search/TfSearch.h"

#include <QInputDialog>
#include <QMessageBox>

namespace orv::search {

WidgetSearchDialogs::WidgetSearchDialogs(QWidget* owner) : m_owner(owner) {}

WidgetSearchDialogs::~WidgetSearchDialogs() = default;

std::optional<QString> WidgetSearchDialogs::InputQuery(const QString& caption, const QString& prompt,
                                                       const QString& value) {
    QInputDialog box(m_owner);
    box.setWindowTitle(caption);
    box.setLabelText(prompt);
    box.setTextValue(value);
    // Any close but OK, Escape or the title bar's close button included, reads as Cancel.
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return box.textValue();
}

void WidgetSearchDialogs::warning(const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Предупреждение"), text, QMessageBox::Ok, m_owner);
    box.exec();
}

void WidgetSearchDialogs::choosePeriod(QString& begDate, QString& endDate) {
    TfDateChos* chooser = orv::app::fDateChos.data();
    if (!chooser) {
        if (!m_ownChooser) m_ownChooser = std::make_unique<TfDateChos>(m_owner);
        chooser = m_ownChooser.get();
    }
    chooser->exec();
    chooser->GetDates(begDate, endDate);
}

void WidgetSearchDialogs::showResults(TfSearch& window) {
    window.exec();
}

} // namespace orv::search
