#include "import/xml/TXMLLoad.h"

#include "app/AppException.h"
#include "app/ProgramPaths.h"
#include "import/ulmex/UlmexTables.h"
#include "import/xml/TfmGTDDBF.h"
#include "import/xml/XmlConfig.h"
#include "import/xml/XmlSettings.h"
#include "ui_TXMLLoad.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStyle>

TXMLLoad::TXMLLoad(orv::SettingsIni& settings, const QString& exePath, QWidget* parent)
    : QDialog(parent), m_conversion(exePath.isEmpty() ? orv::app::ProgramPaths::programDir() : exePath, this),
      ExePath(m_conversion.ExePath), XMLPath(m_conversion.XMLPath), DBFPath(m_conversion.DBFPath),
      ClearDBFPath(m_conversion.ClearDBFPath), SchemaList(m_conversion.SchemaList),
      ui(std::make_unique<Ui::TXMLLoad>()), m_settings(settings) {
    ui->setupUi(this);
    for (QLineEdit* edit : {ui->deXMLin, ui->deDBFout, ui->deDBFclear}) {
        QAction* a =
            edit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
        a->setToolTip(QStringLiteral("Выбрать папку"));
        connect(a, &QAction::triggered, this, [this, edit] { browse(edit); });
    }
    m_conversion.setConverter(orv::xmlimport::converterProgramSetting(settings),
                              orv::xmlimport::converterScriptSetting(settings));
    m_conversion.setConverterTimeout(orv::xmlimport::converterTimeoutSetting(settings));
    connect(ui->cbSetXMLSchema, &QCheckBox::toggled, ui->cbXMLSchemas, &QWidget::setVisible);
    connect(ui->bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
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

void TXMLLoad::FormCreate() {
    SchemaList.clear();
    if (orv::xmlimport::ReadXmlSchemaList(ExePath, SchemaList,
                                          [this](const QString& t) { showWarning(t); })) {
        ui->cbXMLSchemas->addItems(m_conversion.schemaNames());
        ui->cbXMLSchemas->setCurrentIndex(ui->cbXMLSchemas->count() - 1);
    }
}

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
    XMLPath = ui->deXMLin->text();
    DBFPath = ui->deDBFout->text();
    ClearDBFPath = ui->deDBFclear->text();
    const bool converted = orv::app::runGuarded(orv::app::ErrorSender::of(ui->bOK), [this] {
        ConvertAll();
        if (orv::xmlimport::XmlConversion::HasMissingCustomsNumber(DBFPath) && m_openEditor)
            m_openEditor(DBFPath);
    });
    // A conversion that stopped leaves no set worth loading: the dialog ends as cancelled.
    if (converted)
        accept();
    else
        reject();
}

void TXMLLoad::ConvertAll() {
    m_conversion.setSchemaChoice(ui->cbSetXMLSchema->isChecked(), ui->cbXMLSchemas->currentIndex());
    ui->pbGTDcnt->setValue(0);
    m_conversion.ConvertAll();
}

void TXMLLoad::mouseDoubleClickEvent(QMouseEvent* event) {
    // On the dialog's background: an empty table set in the output folder last set.
    orv::app::runGuarded(orv::app::ErrorSender::of(this),
                         [this] { orv::ulmex::CreateUlmexNTables(DBFPath); });
    event->accept();
}

void TXMLLoad::showWarning(const QString& text) {
    if (m_warn)
        m_warn(text);
    else
        QMessageBox::warning(this, QStringLiteral("Предупреждение"), text);
}

void TXMLLoad::browse(QLineEdit* edit) {
    const QString dir = QFileDialog::getExistingDirectory(this, windowTitle(), edit->text());
    if (!dir.isEmpty()) edit->setText(dir);
}

void TXMLLoad::warning(const QString& text) {
    showWarning(text);
}

void TXMLLoad::progressRange(int maximum) {
    ui->pbGTDcnt->setRange(0, maximum);
    ui->pbGTDcnt->setValue(0);
}

void TXMLLoad::progressStep() {
    ui->pbGTDcnt->setValue(ui->pbGTDcnt->value() + 1);
    // The bar is drawn between converter runs; the user's input waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
