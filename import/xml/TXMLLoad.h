#pragma once
// The dialog "Загрузка из формата XML": the input and output folders and the schema version;
// OK converts every XML file of the input folder into the ULMEX table set of the output folder
// (XmlConversion) and, when a declaration still lacks its customs number, opens the
// customs-number editor. While it converts, Cancel (the button, Esc, closing the window) ends
// the running converter and the conversion, and the dialog ends as cancelled. The caller sets
// the three folders, shows it modally and reads them back after OK.

#include "import/xml/XmlConversion.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

namespace Ui {
class TXMLLoad;
}
namespace orv {
class SettingsIni;
}
class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

class TXMLLoad : public QDialog, private orv::xmlimport::XmlConversionUi {
    Q_OBJECT
    // Declared first: the public fields below refer to it.
    orv::xmlimport::XmlConversion m_conversion;

public:
    // `exePath`: the program folder (where the converter and its scripts lie); empty for the
    // running program's own.
    explicit TXMLLoad(orv::SettingsIni& settings, const QString& exePath = {}, QWidget* parent = nullptr);
    ~TXMLLoad() override;

    QString& ExePath;
    QString& XMLPath;
    QString& DBFPath;
    QString& ClearDBFPath;
    QStringList& SchemaList;
    bool HaveNumberList() const { return m_conversion.HaveNumberList; }
    orv::xmlimport::XmlConversion& conversion() { return m_conversion; }

    // The editor of missing customs numbers over a folder (TfmGTDDBF, modally, by default).
    void setEditorOpener(std::function<void(const QString& folder)> opener) {
        m_openEditor = std::move(opener);
    }
    // Where warnings go instead of a message box.
    void setWarningSink(std::function<void(const QString&)> sink) { m_warn = std::move(sink); }

    void bOKClick();
    void ConvertAll();
    // Closes the dialog as cancelled; during a conversion it stops the conversion first.
    void reject() override;

    QLineEdit* deXMLin() const;
    QLineEdit* deDBFout() const;
    QLineEdit* deDBFclear() const;
    QCheckBox* cbSetXMLSchema() const;
    QComboBox* cbXMLSchemas() const;
    QProgressBar* pbGTDcnt() const;
    QPushButton* bOK() const;
    QPushButton* bCancel() const;

protected:
    void showEvent(QShowEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void showWarning(const QString& text);
    void browse(QLineEdit* edit);
    // XmlConversionUi
    void warning(const QString& text) override;
    void progressRange(int maximum) override;
    void progressStep() override;
    bool cancelRequested() override { return m_cancelRequested; }
    // Only Cancel stays usable while the conversion runs; the cancel asked for is cleared.
    void setConverting(bool converting);

    std::unique_ptr<Ui::TXMLLoad> ui;
    orv::SettingsIni& m_settings;
    std::function<void(const QString&)> m_openEditor;
    std::function<void(const QString&)> m_warn;
    bool m_converting = false;
    bool m_cancelRequested = false;
};
