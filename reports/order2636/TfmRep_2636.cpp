#include "reports/order2636/TfmRep_2636.h"

#include "ui_TfmRep_2636.h"

#include "app/AppException.h"
#include "app/excel/ExcelFunc.h"
#include "platform/data/MemoryDataset.h"
#include "platform/data/TableModel.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/ResultSet.h"
#include "platform/office/OfficeWait.h"
#include "platform/office/UnseenDocuments.h"
#include "platform/settings/SettingsIni.h"
#include "reports/order2636/Rep2636Excel.h"
#include "reports/order2636/Rep2636LayerDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QShowEvent>
#include <QStyledItemDelegate>

#include <utility>

using namespace orv::order2636;

namespace {

// What an export stopped by the user says once the window is back to its normal state.
QString stoppedText() {
    return QStringLiteral("Операция была прервана по требованию пользователя!");
}

const QString kTemplateName = QStringLiteral("2636_TAMPREDST_CUSTOM");

// Centres the values of one grid column (the customs procedure).
class CentredDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignCenter;
    }
};

} // namespace

TfmRep_2636::TfmRep_2636(orv::fb::Attachment& dbORV, orv::SettingsIni& settings, const QString& programDir,
                         QWidget* parent)
    : TfmCore(parent), ui(std::make_unique<Ui::TfmRep_2636>()), m_db(dbORV), m_settings(settings),
      m_programDir(programDir), m_isRegistered(IsOfficeAppRegistered) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("fmRep_2636"));
    m_documents = [](DocumentMode mode) { return makeLayerDocument(mode); };
    m_table = new orv::data::MemoryDataset(this);
    m_table->setObjectName(QStringLiteral("mdTamPredst"));
    declareTamPredstFields(*m_table);
    setupGrid();

    ui->eBegDate->setNullableDate(QDate());
    ui->eEndDate->setNullableDate(QDate());
    ui->pTop->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    ui->bbBreak->hide();
    ui->pbTamPredst->hide();

    connect(ui->bbRepPredst, &QPushButton::clicked, this,
            orv::app::guarded(ui->bbRepPredst, [this] { bbRepPredstClick(); }));
    connect(ui->bbUnloadExcel, &QPushButton::clicked, this,
            orv::app::guarded(ui->bbUnloadExcel, [this] { bbUnloadExcelClick(); }));
    connect(ui->bbUnloadWord, &QPushButton::clicked, this,
            orv::app::guarded(ui->bbUnloadWord, [this] { bbUnloadWordClick(); }));
    connect(ui->bbBreak, &QPushButton::clicked, this, [this] { bbBreakClick(); });
    FormCreate();
}

TfmRep_2636::~TfmRep_2636() {
    FormDestroy();
}

void TfmRep_2636::FormCreate() {
    Lists = {};
}
void TfmRep_2636::FormDestroy() {
    Lists = {};
}

void TfmRep_2636::setupGrid() {
    m_model = new orv::data::TableModel(m_table, this);
    ui->grTamPredst->setModel(m_model);
    m_model->attachView(ui->grTamPredst);
    auto* header = ui->grTamPredst->horizontalHeader();
    header->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    header->setMinimumHeight(4 * fontMetrics().height() + 8);
    const int proc = m_model->columnOf(QStringLiteral("CustProc"));
    if (proc >= 0) ui->grTamPredst->setItemDelegateForColumn(proc, new CentredDelegate(ui->grTamPredst));
}

void TfmRep_2636::warning(const QString& text) {
    if (m_warn)
        m_warn(text);
    else
        QMessageBox::warning(this, windowTitle(), text, QMessageBox::Ok);
}

void TfmRep_2636::information(const QString& text) {
    if (m_warn)
        m_warn(text);
    else
        QMessageBox::information(this, windowTitle(), text, QMessageBox::Ok);
}

void TfmRep_2636::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) PrepareShow();
    TfmCore::showEvent(event);
}

void TfmRep_2636::PrepareShow() {
    for (int i = 1; i < ui->pcReports->count(); ++i)
        ui->pcReports->setTabVisible(i, false);
    ui->pcReports->setCurrentIndex(std::clamp(ReportKind - 1, 0, ui->pcReports->count() - 1));
    const auto sender = orv::app::ErrorSender::of(this);
    orv::app::runGuarded(sender, [this] {
        QString name;
        GetBrokerName(name);
        ui->mBrokerName->setPlainText(name);
    });
    ui->eBrokerLicNum->setText(m_settings.readString(orv::cfg::Settings::License));
    orv::app::runGuarded(sender, [this] { LoadCustomsNames(); });
    orv::app::runGuarded(sender, [this] { LoadDeclarants(); });
    const bool hasTemplate = QFileInfo::exists(templatePath(m_programDir, kTemplateName));
    ui->cbUseTemplate->setVisible(hasTemplate);
    ui->cbUseTemplate->setChecked(hasTemplate);
}

void TfmRep_2636::LoadCustomsNames() {
    Lists.CustomsNames = loadCustomsNames(ktamPath(m_programDir));
}
void TfmRep_2636::GetBrokerName(QString& Name) {
    Name = getBrokerName(m_db);
}
void TfmRep_2636::LoadPayers() {
    Lists.Payers = loadPayers(m_db, ui->eBegDate->nullableDate(), ui->eEndDate->nullableDate());
}
void TfmRep_2636::LoadDeclarants() {
    loadDeclarants(m_db, Lists);
}
void TfmRep_2636::GetKindFilter(QString& Filter) const {
    Filter = getKindFilter(ui->cbGTD->isChecked(), ui->cbTPO->isChecked(), ui->cbDKD->isChecked());
}

void TfmRep_2636::DisableInputs() {
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->eNpp, ui->mBrokerName, ui->eBrokerLicNum, ui->eBegDate, ui->eEndDate, ui->cbGTD, ui->cbTPO,
             ui->cbDKD, ui->grTamPredst, ui->bbRepPredst, ui->bbUnloadExcel, ui->bbUnloadWord})
        w->setEnabled(false);
}

void TfmRep_2636::EnableInputs() {
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->eNpp, ui->mBrokerName, ui->eBrokerLicNum, ui->eBegDate, ui->eEndDate, ui->cbGTD, ui->cbTPO,
             ui->cbDKD, ui->grTamPredst, ui->bbRepPredst, ui->bbUnloadExcel, ui->bbUnloadWord})
        w->setEnabled(true);
}

bool TfmRep_2636::afterRow() {
    ui->pbTamPredst->setValue(ui->pbTamPredst->value() + 1);
    QCoreApplication::processEvents();
    if (m_rowHook) m_rowHook();
    if (BreakRequested) {
        BreakRequested = false;
        return false;
    }
    return true;
}

void TfmRep_2636::startOperation(const QString& status, int rows) {
    ui->pbTamPredst->setRange(0, rows);
    ui->pbTamPredst->setValue(0);
    ui->stMain->showMessage(status);
    DisableInputs();
    BreakRequested = false;
    ui->bbBreak->show();
    m_running = true;
}

void TfmRep_2636::endOperation() {
    ui->pbTamPredst->hide();
    EnableInputs();
    ui->bbBreak->hide();
    ui->stMain->clearMessage();
    m_running = false;
}

void TfmRep_2636::bbRepPredstClick() {
    // A text that is no date is named first, at its box; an empty box gets the report's own
    // messages below.
    for (const auto& [box, label] :
         {std::pair{ui->eBegDate, ui->lbBegDate}, std::pair{ui->eEndDate, ui->lbEndDate}}) {
        const QString problem = box->inputProblem(label->text(), false);
        if (problem.isEmpty()) continue;
        box->setFocus();
        box->selectAll();
        return warning(problem);
    }
    const bool noBeg = ui->eBegDate->isNull();
    const bool noEnd = ui->eEndDate->isNull();
    if (noBeg && noEnd) return warning(QStringLiteral("Укажите дату начала и конца периода"));
    if (noBeg) return warning(QStringLiteral("Укажите дату начала периода"));
    if (noEnd) return warning(QStringLiteral("Укажите дату конца периода"));
    bool ok = false;
    const int startNpp = ui->eNpp->text().toInt(&ok);
    if (!ok) return warning(QStringLiteral("Номер для начала нумерации должен быть числом"));
    if (!ui->cbGTD->isChecked() && !ui->cbTPO->isChecked() && !ui->cbDKD->isChecked())
        return warning(QStringLiteral("Необходимо отметить типы док-ов, включаемые в отчет"));

    LoadPayers();
    QString filter;
    GetKindFilter(filter);

    startOperation(QStringLiteral("Выполняется запрос, пожалуйста, подождите..."), 0);
    bool tableDisabled = false;
    struct Cleanup {
        TfmRep_2636& w;
        bool& tableDisabled;
        ~Cleanup() {
            if (tableDisabled) w.m_table->enableControls();
            w.endOperation();
        }
    } cleanup{*this, tableDisabled};

    const auto rs = runReportQuery(m_db, filter, ui->eBegDate->nullableDate(), ui->eEndDate->nullableDate());
    ui->pbTamPredst->setRange(0, rs.rowCount());
    ui->pbTamPredst->setValue(0);
    m_table->close();
    m_table->open();
    m_table->disableControls();
    tableDisabled = true;
    ui->pbTamPredst->show();
    const QString broker = ui->mBrokerName->toPlainText();
    int npp = startNpp;
    for (int r = 0; r < rs.rowCount(); ++r) {
        appendTamPredstRow(*m_table, makeRow(rs, r, npp++, Lists, broker));
        if (!afterRow()) break;
    }
    m_table->first();
}

QStringList TfmRep_2636::visibleColumns() const {
    QStringList names;
    const auto* header = ui->grTamPredst->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (header->isSectionHidden(logical)) continue;
        if (const auto* f = m_model->fieldAt(logical)) names << f->name();
    }
    return names;
}

void TfmRep_2636::bbUnloadExcelClick() {
    ExportGridToExcel();
}

void TfmRep_2636::ExportGridToExcel() {
    bool stopped = false;
    // The file the workbook went to when the office could not show it.
    QString saved;
    {
        startOperation(QStringLiteral("Производится выгрузка в Excel, пожалуйста, подождите..."),
                       m_table->recordCount());
        ui->pbTamPredst->show();
        m_table->disableControls();
        struct Cleanup {
            TfmRep_2636& w;
            ~Cleanup() {
                w.m_table->enableControls();
                w.endOperation();
            }
        } cleanup{*this};
        // An office the spreadsheet routines already hold may have the user's workbooks in it; one
        // started for this export ends with it when the export is stopped.
        bool officeWasThere = false;
        if (const auto office = orv::ExcelOffice()) officeWasThere = office->isConnected();
        struct ShowExcel {
            bool armed = false;
            ~ShowExcel() {
                if (armed) orv::ExcelSetVisible(true);
            }
        } showExcel;
        orv::office::Workbook book;
        // While the office starts, adds the workbook, takes the cells and lays the template round
        // them, the window paints and "Прервать" stops the export: the workbook is closed unsaved.
        // While the records are gathered a break ends them instead, and the records so far are
        // exported.
        try {
            orv::office::OfficeWait wait([this] {
                QCoreApplication::processEvents();
                return BreakRequested;
            });
            // A stop the spreadsheet routines took for a failure, or a break no request of the
            // office got to.
            auto stopIfAsked = [this, &wait] {
                QCoreApplication::processEvents();
                if (wait.stopped() || BreakRequested) throw orv::office::OfficeCancelled();
            };
            const bool created = orv::ExcelCreate();
            stopIfAsked();
            if (!created) return;
            orv::ExcelSetVisible(false);
            showExcel.armed = true;
            const QStringList columns = visibleColumns();
            const bool added = orv::ExcelAddWorkbook();
            stopIfAsked();
            if (!added) return;
            book = orv::ExcelActiveWorkbook();
            orv::ExcelSelectSheet(1);
            stopIfAsked();
            SharedExcelCells cells;
            // The bar starts again for the lines as they reach the sheet.
            cells.progress = [this](int written, int total) {
                ui->pbTamPredst->setRange(0, total);
                ui->pbTamPredst->setValue(written);
            };
            exportRows(cells, *m_table, columns, true, [this] { return afterRow(); });
            stopIfAsked();
            ApplyExcelTemplate(book, int(columns.size()), ui->cbUseTemplate->isChecked(),
                               templatePath(m_programDir, kTemplateName));
            stopIfAsked();
            // An office that cannot show the workbook would keep it unseen: it is saved for the
            // user and closed.
            saved = orv::office::unseenWorkbookPath(book, kUnseenReportName);
            if (!saved.isEmpty()) {
                book.saveAs(saved, QStringLiteral("MS Excel 97"));
                stopIfAsked();
                showExcel.armed = false;
                book.close();
            }
        } catch (const orv::office::OfficeCancelled&) {
            stopped = true;
        }
        if (stopped) {
            BreakRequested = false;
            if (!saved.isEmpty()) QFile::remove(saved);
            saved.clear();
            try {
                book.close();
            } catch (const orv::office::OfficeError&) {
                // the workbook goes with its office all the same
            }
            if (!officeWasThere) {
                showExcel.armed = false;
                orv::ExcelQuit();
            }
        }
    }
    if (stopped) warning(stoppedText());
    if (!saved.isEmpty()) information(orv::office::savedUnseenMessage(saved));
}

void TfmRep_2636::bbUnloadWordClick() {
    DocumentMode mode;
    if (m_isRegistered(QStringLiteral("MSWord")))
        mode = DocumentMode::Word;
    else if (m_isRegistered(QStringLiteral("OpenOffice")))
        mode = DocumentMode::Writer;
    else
        return warning(
            QStringLiteral("На компьютере не установлен MSWord либо OOWriter\r\nВыгрузка невозможна."));
    const QString dots = QDir(m_programDir).filePath(QStringLiteral("DOTS"));
    const QString path = documentTemplatePath(m_programDir);
    if (!QFileInfo::exists(path))
        return warning(QStringLiteral("Не найден шаблон TamPredst.dot в каталоге :\r\n") +
                       QDir::toNativeSeparators(dots) + QStringLiteral("\r\n") +
                       QStringLiteral("Выгрузка невозможна."));

    bool stopped = false;
    bool savingStopped = false;
    QString saved;
    {
        startOperation(QStringLiteral("Производится выгрузка в Word, пожалуйста, подождите..."),
                       m_table->recordCount());
        ui->pbTamPredst->show();
        m_table->disableControls();
        std::unique_ptr<Rep2636Document> doc;
        struct Cleanup {
            TfmRep_2636& w;
            std::unique_ptr<Rep2636Document>& doc;
            ~Cleanup() {
                w.m_runningDocument = nullptr;
                doc.reset();
                w.m_table->enableControls();
                w.endOperation();
            }
        } cleanup{*this, doc};
        doc = m_documents(mode);
        m_runningDocument = doc.get();
        // While the office starts, loads the template and takes the bookmarks, the window paints
        // and "Прервать" stops the export. During the fill it only ends the fill (the layer's
        // own request) and the document is shown with the lines so far. A document the office
        // cannot show is saved then, and "Прервать" (shown again when the fill took it) ends the
        // save: nothing is saved.
        enum class Phase { Opening, Filling, Saving } phase = Phase::Opening;
        try {
            orv::office::OfficeWait wait([this, &phase] {
                QCoreApplication::processEvents();
                return BreakRequested && phase != Phase::Filling;
            });
            openDocument(*doc, path,
                         DocumentHeader{ui->mBrokerName->toPlainText(), ui->eBrokerLicNum->text(),
                                        ui->eBegDate->nullableDate(), ui->eEndDate->nullableDate()});
            // A break the office's last requests did not get to.
            QCoreApplication::processEvents();
            if (BreakRequested) throw orv::office::OfficeCancelled();
            const QStringList lines = documentLines(*m_table, [this] { return afterRow(); });
            phase = Phase::Filling;
            // Word mode reports each line as its block is written and as many units again while
            // it shapes the table; Writer mode one unit per line.
            ui->pbTamPredst->setRange(0, int(lines.size()) * (mode == DocumentMode::Word ? 2 : 1));
            ui->pbTamPredst->setValue(0);
            saved = fillDocument(
                *doc, lines, [this](int units) { WMProgressStep(units); },
                [this, &phase](const QString& file) {
                    phase = Phase::Saving;
                    BreakRequested = false; // a break the fill took ended the fill only
                    ui->stMain->showMessage(
                        QStringLiteral(
                            "Производится сохранение документа в файл %1, пожалуйста, подождите...")
                            .arg(QDir::toNativeSeparators(file)));
                    ui->bbBreak->show();
                });
        } catch (const orv::office::OfficeCancelled&) {
            stopped = true;
            savingStopped = phase == Phase::Saving;
        }
        if (stopped) {
            // The hidden, unfinished document is closed unsaved (a stopped save took it with its
            // office); nothing is left for the user.
            try {
                doc->Discard();
            } catch (const orv::office::OfficeError&) {
                // the document goes with its office all the same
            }
        }
    }
    if (savingStopped)
        warning(stoppedText() + QStringLiteral("\r\nСохранение прервано: документ не сохранён."));
    else if (stopped)
        warning(stoppedText());
    if (!saved.isEmpty()) information(orv::office::savedUnseenMessage(saved));
}

void TfmRep_2636::bbBreakClick() {
    BreakRequested = true;
    if (m_runningDocument) m_runningDocument->RequestStop();
    ui->bbBreak->hide();
}

void TfmRep_2636::reject() {
    // While a build or an export runs, Esc and the window's close button act as "Прервать": the
    // window stays until the operation has ended.
    if (m_running) {
        if (!ui->bbBreak->isHidden()) bbBreakClick();
        return;
    }
    TfmCore::reject();
}

void TfmRep_2636::WMProgressStep(int units) {
    if (ui->pcReports->currentIndex() == 0)
        ui->pbTamPredst->setValue(ui->pbTamPredst->value() + (units == 0 ? 1 : units));
    QCoreApplication::processEvents();
    if (m_rowHook) m_rowHook();
}
