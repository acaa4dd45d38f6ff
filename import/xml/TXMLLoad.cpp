/*
 * The dialog that converts a folder of XML files into a ULMEX table set and also serves as the
 * conversion's user interface. The constructor binds the public folder and schema fields to the
 * strings inside m_conversion, so whatever the caller or the dialog writes there is what the
 * conversion reads. Showing the dialog copies the folders into the edits, and OK copies them back
 * before converting. While ConvertAll runs on this thread, progressStep pumps events, so Cancel
 * reaches reject, which only raises the flag that cancelRequested hands to the conversion.
 */
#include "import/xml/TXMLLoad.h"

#include "app/AppException.h"
#include "app/ProgramPaths.h"
#include "import/ulmex/UlmexTables.h"
#include "import/xml/RunHiddenAndWait.h"
#include "import/xml/TfmGTDDBF.h"
#include "import/xml/XmlConfig.h"
#include "import/xml/XmlSettings.h"
#include "ui_TXMLLoad.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStyle>

// m_conversion is built first, so the references below bind to its live members; an empty exePath
// falls back to the running program's folder.
TXMLLoad::TXMLLoad(orv::SettingsIni& settings, const QString& exePath, QWidget* parent)
    : QDialog(parent), m_conversion(exePath.isEmpty() ? orv::app::ProgramPaths::programDir() : exePath, this),
      ExePath(m_conversion.ExePath), XMLPath(m_conversion.XMLPath), DBFPath(m_conversion.DBFPath),
      ClearDBFPath(m_conversion.ClearDBFPath), SchemaList(m_conversion.SchemaList),
      ui(std::make_unique<Ui::TXMLLoad>()), m_settings(settings) {
    ui->setupUi(this);
    // Each folder edit gets a trailing button that opens a folder chooser starting at the edit's
    // current text.
    for (QLineEdit* edit : {ui->deXMLin, ui->deDBFout, ui->deDBFclear}) {
        QAction* a =
            edit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
        a->setToolTip(QStringLiteral("Выбрать папку"));
        connect(a, &QAction::triggered, this, [this, edit] { browse(edit); });
    }
    // The converter's program, script and timeout are read from the settings once, when the dialog
    // is built.
    m_conversion.setConverter(orv::xmlimport::converterProgramSetting(settings),
                              orv::xmlimport::converterScriptSetting(settings));
    m_conversion.setConverterTimeout(orv::xmlimport::converterTimeoutSetting(settings));
    connect(ui->cbSetXMLSchema, &QCheckBox::toggled, ui->cbXMLSchemas, &QWidget::setVisible);
    connect(ui->bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
    // This is the default opener, which setEditorOpener can replace. It runs the editor modally
    // from bOKClick once the conversion has finished.
    m_openEditor = [this](const QString& folder) {
        TfmGTDDBF editor(m_settings, this);
        editor.DBFPath = folder;
        editor.exec();
    };
    FormCreate();
}

TXMLLoad::~TXMLLoad() = default;

QLineEdit* TXMLLoad::deXMLin() const {
    return ui->deXMLin;
}
QLineEdit* TXMLLoad::deDBFout() const {
    return ui->deDBFout;
}
QLineEdit* TXMLLoad::deDBFclear() const {
    return ui->deDBFclear;
}
QCheckBox* TXMLLoad::cbSetXMLSchema() const {
    return ui->cbSetXMLSchema;
}
QComboBox* TXMLLoad::cbXMLSchemas() const {
    return ui->cbXMLSchemas;
}
QProgressBar* TXMLLoad::pbGTDcnt() const {
    return ui->pbGTDcnt;
}
QPushButton* TXMLLoad::bOK() const {
    return ui->bOK;
}
QPushButton* TXMLLoad::bCancel() const {
    return ui->bCancel;
}

void TXMLLoad::FormCreate() {
    SchemaList.clear();
    // SchemaList is m_conversion's own list, so reading fills the conversion directly. On success
    // the last name is selected; with three schemas the index is 2.
    if (orv::xmlimport::ReadXmlSchemaList(ExePath, SchemaList,
                                          [this](const QString& t) { showWarning(t); })) {
        ui->cbXMLSchemas->addItems(m_conversion.schemaNames());
        ui->cbXMLSchemas->setCurrentIndex(ui->cbXMLSchemas->count() - 1);
    }
}

// FormShow runs on every show, so folders the caller sets between construction and exec appear in
// the edits.
void TXMLLoad::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TXMLLoad::FormShow() {
    ui->deXMLin->setText(XMLPath);
    ui->deDBFout->setText(DBFPath);
    ui->deDBFclear->setText(ClearDBFPath);
}

void TXMLLoad::bOKClick() {
    if (ExePath.isEmpty()) {
        // Without the program's folder there is no schema to convert with.
        showWarning(QStringLiteral("Не найдены схемы для загрузки из формата XML") + QLatin1Char('\n') +
                    QStringLiteral("При установленном Мирдексе схемы берутся из него") + QLatin1Char('\n') +
                    QStringLiteral("иначе из каталога ") + orv::app::ProgramPaths::programDir() +
                    QStringLiteral("/xml"));
        reject();
        return;
    }
    // The edited folders are written back before converting, because the conversion reads them
    // through the bound references.
    XMLPath = ui->deXMLin->text();
    DBFPath = ui->deDBFout->text();
    ClearDBFPath = ui->deDBFclear->text();
    bool cancelled = false;
    // The dialog is accepted only when runGuarded reports success and the user did not cancel; an
    // error or a cancel rejects it.
    const bool converted = orv::app::runGuarded(orv::app::ErrorSender::of(ui->bOK), [this, &cancelled] {
        {
            // Only Cancel is usable while the conversion runs, however it ends.
            struct Converting {
                TXMLLoad* dialog;
                // This guard disables the inputs for the run and re-enables them on every exit, a
                // thrown error included.
                explicit Converting(TXMLLoad* d) : dialog(d) { dialog->setConverting(true); }
                ~Converting() { dialog->setConverting(false); }
            } converting(this);
            try {
                ConvertAll();
            } catch (const orv::xmlimport::ConversionCancelled&) {
                cancelled = true; // the user's own choice: nothing to report
                // Leaving here skips the customs-number editor, and bOKClick then rejects the
                // dialog.
                return;
            }
        }
        // This runs outside the guard's scope, so the inputs are enabled again before the editor
        // opens.
        if (orv::xmlimport::XmlConversion::HasMissingCustomsNumber(DBFPath) && m_openEditor)
            m_openEditor(DBFPath);
    });
    // A conversion that stopped leaves no set worth loading: the dialog ends as cancelled.
    if (converted && !cancelled)
        accept();
    else
        reject();
}

void TXMLLoad::ConvertAll() {
    // The schema choice and a zeroed progress bar are set anew for each run.
    m_conversion.setSchemaChoice(ui->cbSetXMLSchema->isChecked(), ui->cbXMLSchemas->currentIndex());
    ui->pbGTDcnt->setValue(0);
    m_conversion.ConvertAll();
}

void TXMLLoad::reject() {
    // During a run, Esc, closing the window or Cancel only set the flag that the conversion polls.
    // The dialog stays open until bOKClick rejects it again after the run has ended.
    if (m_converting) {
        m_cancelRequested = true;
        return;
    }
    QDialog::reject();
}

void TXMLLoad::setConverting(bool converting) {
    // The flag is cleared both on entering and on leaving a run, so a cancel left over from one
    // run cannot stop the next.
    m_converting = converting;
    m_cancelRequested = false;
    for (QWidget* w : std::initializer_list<QWidget*>{ui->deXMLin, ui->deDBFout, ui->deDBFclear,
                                                      ui->cbSetXMLSchema, ui->cbXMLSchemas, ui->bOK})
        w->setEnabled(!converting);
}

void TXMLLoad::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    // During a run a double click is swallowed without creating tables.
    if (m_converting) return;
    // On the dialog's background: an empty table set in the output folder last set.
    orv::app::runGuarded(orv::app::ErrorSender::of(this),
                         [this] { orv::ulmex::CreateUlmexNTables(DBFPath); });
}

void TXMLLoad::showWarning(const QString& text) {
    // A sink set through setWarningSink takes precedence over the message box.
    if (m_warn)
        m_warn(text);
    else
        QMessageBox::warning(this, QStringLiteral("Предупреждение"), text);
}

void TXMLLoad::browse(QLineEdit* edit) {
    const QString dir = QFileDialog::getExistingDirectory(this, windowTitle(), edit->text());
    // A cancelled folder chooser returns an empty string and leaves the edit unchanged.
    if (!dir.isEmpty()) edit->setText(dir);
}

void TXMLLoad::warning(const QString& text) {
    showWarning(text);
}

void TXMLLoad::progressRange(int maximum) {
    ui->pbGTDcnt->setRange(0, maximum);
    // A new range restarts the bar at 0; with a maximum of 5, five steps fill it.
    ui->pbGTDcnt->setValue(0);
}

void TXMLLoad::progressStep() {
    ui->pbGTDcnt->setValue(ui->pbGTDcnt->value() + 1);
    // The bar is drawn between converter runs, and a click on Cancel is taken.
    QCoreApplication::processEvents();
}
