#pragma once
// Asks the user for the folder of a DBF export when the settings name none.

#include <QString>

class QWidget;

namespace orv::print {

class ExportFolderQuestion {
public:
    virtual ~ExportFolderQuestion() = default;
    // The folder chosen, or an empty text when the user declined.
    virtual QString askFolder() = 0;
};

// The folder chooser dialog.
class DialogExportFolderQuestion : public ExportFolderQuestion {
public:
    explicit DialogExportFolderQuestion(QWidget* parent) : m_parent(parent) {}
    QString askFolder() override;

private:
    QWidget* m_parent;
};

} // namespace orv::print
