/*
 * Prepares and shows the invoice report window from the context it is given. In issue mode the
 * constructor reads the blank type, margins, signatures and titles from the settings, and reads
 * the date text and both organisations from the database inside the issue's transaction. It takes
 * the header texts from the parameters window and the lines from DO_BF reopened in that
 * transaction; on blank 0 or 1 it then generates the pages, shows them and stores their packed
 * copy. In reprint mode it unpacks the stored copy instead, and the destructor makes the
 * acceptance act through FormDestroy at most once.
 */
#include "accounting/invoices/TfBFReport.h"

#include "ui_TfBFReport.h"

#include "accounting/UserQuestions.h"
#include "accounting/invoices/InvoiceIssue.h"
#include "accounting/invoices/InvoiceTexts.h"
#include "accounting/invoices/TfBFParams.h"
#include "app/AppException.h"
#include "app/ProgramPaths.h"
#include "app/helpers/Amounts.h"
#include "app/helpers/LzhCoder.h"
#include "app/helpers/StringHelpers.h"
#include "platform/data/Query.h"
#include "platform/fb/Attachment.h"
#include "platform/report/PageArchive.h"
#include "platform/report/PreviewBarController.h"
#include "platform/report/ReportEngine.h"
#include "platform/settings/SettingsCatalog.h"
#include "platform/settings/SettingsIni.h"

#include <QApplication>
#include <QDir>

namespace orv::accounting::invoices {

namespace {

// The ORGANIZ columns copied into OrganizFields; a column that is missing or null is left out of
// the map.
const QStringList kOrganizFields{QStringLiteral("NAME_ORGANIZ"),  QStringLiteral("ADR_ORGANIZ"),
                                 QStringLiteral("PHONE_ORGANIZ"), QStringLiteral("INN"),
                                 QStringLiteral("KPP"),           QStringLiteral("BANK"),
                                 QStringLiteral("BANK_RS"),       QStringLiteral("BANK_KS"),
                                 QStringLiteral("BANK_BIK"),      QStringLiteral("BANK_CITY")};

// The database's wait cursor while the window prepares.
struct WaitCursor {
    // As a scope guard it restores the cursor even when prepareIssue throws out of the
    // constructor.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TfBFReport::TfBFReport(const BFReportContext& context, QWidget* owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::TfBFReport>()), m_c(context) {
    m_ui->setupUi(this);
    setWindowState(windowState() | Qt::WindowMaximized);
    m_bar = std::make_unique<orv::report::PreviewBarController>(orv::report::previewBarControlsOf(*m_ui),
                                                                m_ui->ppViewer1);
    m_bar->documentName = QStringLiteral("Счет-фактура");

    const WaitCursor wait;
    // runGuarded reports a reprint failure and returns, so the window is built with whatever pages
    // were unpacked, possibly none.
    if (m_c.mode == ReportMode::Reprint)
        orv::app::runGuarded(orv::app::ErrorSender::of(this), [&] { prepareReprint(); });
    else
        prepareIssue();
}

TfBFReport::~TfBFReport() {
    FormDestroy();
}

orv::report::ReportPreview* TfBFReport::preview() const {
    return m_ui->ppViewer1;
}

void TfBFReport::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_ui->ppViewer1->firstPage();
}

OrganizFields TfBFReport::organiz(int id) const {
    OrganizFields f;
    const orv::fb::ResultSet r =
        m_c.db->query(*m_c.tx, QStringLiteral("SELECT * FROM ORGANIZ WHERE ID_ORGANIZ = :ID"),
                      {{QStringLiteral("ID"), id}});
    if (r.isEmpty()) return f;
    for (const QString& name : kOrganizFields) {
        const int col = r.columnIndex(name);
        if (col >= 0 && !r.value(0, col).isNull()) f.insert(name, r.value(0, col).toString());
    }
    return f;
}

void TfBFReport::prepareIssue() {
    orv::SettingsIni& s = *m_c.settings;
    const int blank = s.readInteger(orv::cfg::BF::BFBlankType);
    m_data.blank = blank;
    // Only blanks 0 and 1 are printed here: any other type skips the margins and, below, the pages
    // and the stored copy, while the act flag is still set.
    if (blank == 0 || blank == 1) {
        if (s.readBool(orv::cfg::PrinterSetup::UsePrinterSetup))
            m_data.margins = QMarginsF(s.readInteger(orv::cfg::PrinterSetup::MarginLeft),
                                       s.readInteger(orv::cfg::PrinterSetup::MarginTop),
                                       s.readInteger(orv::cfg::PrinterSetup::MarginRight),
                                       s.readInteger(orv::cfg::PrinterSetup::MarginBottom));
    }
    m_data.heading = InvoiceHeading(s.readInteger(orv::cfg::BF::Zagolovok));
    // A non-empty numBf20 replaces the invoice number on the blank.
    m_data.number = m_c.numBf20.isEmpty() ? m_c.invoice.numBf : m_c.numBf20;
    // The date line is the server's text of the invoice date.
    m_data.dateText = m_c.db
                          ->scalar(*m_c.tx, QStringLiteral("SELECT C FROM DATETOSTR(:D)"),
                                   {{QStringLiteral("D"), m_c.invoice.dateBf}})
                          .toString();

    // The buyer is the organisation of the invoice's contract; with no such row the buyer's fields
    // stay empty.
    const orv::fb::Value buyer = m_c.db->scalar(
        *m_c.tx,
        QStringLiteral("SELECT O.ID_ORGANIZ FROM ORGANIZ O, DOGOVOR D, BF B WHERE B.NUM_BF = :NUM_BF"
                       " AND B.DATE_BF = :DATE_BF AND B.ID_DOG = D.ID_DOG AND D.ID_ORGANIZ = O.ID_ORGANIZ"),
        {{QStringLiteral("NUM_BF"), m_c.invoice.numBf}, {QStringLiteral("DATE_BF"), m_c.invoice.dateBf}});
    // The seller is read from the ORGANIZ row with ID 0.
    m_data.seller = organiz(0);
    m_data.buyer = buyer.isNull() ? OrganizFields() : organiz(buyer.toInt());

    const TfBFParams& p = *m_c.params;
    QStringList addition;
    if (!p.contractAndRate().isEmpty()) addition << p.contractAndRate();
    if (!p.gtdList().isEmpty()) addition << p.gtdList();
    // The trailing empty item makes the text end with a line break: a contract text A and a GTD
    // list B give "A\nB\n", and with neither the text is empty.
    addition << QString();
    m_data.addition = addition.join(QLatin1Char('\n'));
    if (!p.contractAndRate().isEmpty())
        m_data.dogNum = TextAfter(p.contractAndRate(), QStringLiteral("Договор №"));
    if (!p.gtdList().isEmpty()) m_data.gtdNums = p.gtdList();
    m_data.paymentDocument = p.paymentDocument();
    m_data.shipper = p.shipper();
    m_data.consignee = p.consignee();

    m_data.chief = s.readString(orv::cfg::BF::Manager);
    m_data.accounter = s.readString(orv::cfg::BF::Accounter);
    m_data.cashier = s.readString(orv::cfg::BF::Cashier);
    m_data.directorTitle = s.readString(orv::cfg::BF::DirectorTitle);
    m_data.accounterTitle = s.readString(orv::cfg::BF::AccounterTitle);
    // TitlePlus adds the same second line under both titles.
    if (s.readBool(orv::cfg::BF::TitlePlus)) {
        const QString plus = s.readString(orv::cfg::BF::TitlePlus_);
        m_data.directorTitle += QLatin1Char('\n') + plus;
        m_data.accounterTitle += QLatin1Char('\n') + plus;
    }
    m_data.localNalog = s.readBool(orv::cfg::BF::LocalNalog);
    m_data.getGive = s.readBool(orv::cfg::BF::GetGive);
    m_data.printSum5 = s.readBool(orv::cfg::BF::printSum5);

    // The lines, read again inside the issue's transaction.
    orv::data::Query& q = *m_c.qDoBF;
    // Declared before the query is touched, so every exit, a throw included, closes DO_BF and
    // unbinds it from the issue's transaction.
    struct Detach {
        orv::data::Query& q;
        ~Detach() {
            q.close();
            q.setTransaction(nullptr);
        }
    } detach{q};
    // Reopened inside the issue's transaction, so the lines are read within the same transaction
    // as the issue's own writes.
    q.close();
    q.setTransaction(m_c.tx);
    q.open();
    // The totals come from these copied rows, and actData uses them too, even when no blank is
    // printed.
    m_lines = InvoiceLinesSource(q);
    m_totals = TotalsOf(*m_lines);

    if (blank == 0 || blank == 1) {
        m_report = BuildInvoiceReport(m_data, m_lines.get());
        m_pages = orv::report::ReportEngine::generate(*m_report).pages;
        m_ui->ppViewer1->setPages(m_pages);
        m_bar->documentName = m_report->documentName;
        // These packed pages are what prepareReprint later reads back and unpacks.
        StoreReportCopy(*m_c.db, *m_c.tx, m_c.invoice, PackReportCopy(m_pages));
    }
    // Last: a failure above leaves the invoice without an act as well.
    m_actFlag = p.needAct();
}

void TfBFReport::prepareReprint() {
    const QByteArray stored = ReadReportCopy(*m_c.db, m_c.invoice);
    // Both unpacking failures become one ReportCopyError, naming the number shown on the blank and
    // the invoice date; an error from reading the copy passes on unchanged.
    try {
        m_pages = UnpackReportCopy(stored);
    } catch (const orv::LzError&) {
        throw ReportCopyError(m_c.numBf20.isEmpty() ? m_c.invoice.numBf : m_c.numBf20, m_c.invoice.dateBf);
    } catch (const orv::report::PageArchiveError&) {
        throw ReportCopyError(m_c.numBf20.isEmpty() ? m_c.invoice.numBf : m_c.numBf20, m_c.invoice.dateBf);
    }
    m_ui->ppViewer1->setPages(m_pages);
    // Without questions the act flag stays false and no act is made.
    if (m_c.questions)
        m_actFlag = m_c.questions->askYesNo(QStringLiteral("Печатать АКТ приемки выполненных работ?"));
}

TfmBFAct TfBFReport::actData() const {
    orv::SettingsIni& s = *m_c.settings;
    TfmBFAct a;
    a.reprint = m_c.mode == ReportMode::Reprint;
    // Unlike the blank, the act uses numBf20 only when UseNUM_BF20 is also set; with that setting
    // off, an invoice with numBf20 shows that number on the blank but the invoice number on the
    // act.
    a.number =
        s.readBool(orv::cfg::BF::UseNUM_BF20) && !m_c.numBf20.isEmpty() ? m_c.numBf20 : m_c.invoice.numBf;
    a.invoiceDate = m_c.invoice.dateBf;
    a.actFolder = s.readString(orv::cfg::BF::BFActDir);
    // A reprinted act carries only the number, the invoice date and the folder.
    if (a.reprint) return a;
    a.actDate = a.invoiceDate;
    a.customerOrg = orv::LegalFormFirst(m_data.buyer.value(QStringLiteral("NAME_ORGANIZ")));
    a.executorOrg = orv::LegalFormFirst(m_data.seller.value(QStringLiteral("NAME_ORGANIZ")));
    const orv::fb::ResultSet dog =
        m_c.db->query(QStringLiteral("SELECT NUM_DOG, DOG_DATE FROM DOGOVOR WHERE ID_DOG = :ID"),
                      {{QStringLiteral("ID"), m_c.idDog}});
    if (!dog.isEmpty()) {
        a.dogNum = dog.value(0, 0).isNull() ? QString() : dog.value(0, 0).toString();
        a.dogDate = dog.value(0, 1).toDate();
    }
    a.totalText = m_totals.totalText();
    a.totalWords = orv::SumInWords(m_totals.itogo);
    a.vatText = m_totals.vatText();
    a.vatWords = orv::SumInWords(m_totals.sum8);
    if (m_c.params) {
        const ActFields f = m_c.params->actFields();
        a.customer = f.customer;
        a.customerGen = f.customerGen;
        a.executor = f.executor;
        a.executorGen = f.executorGen;
        a.doverNum = f.doverNum;
        a.doverDate = f.doverDate;
        a.workMonth = f.workMonth;
    }
    return a;
}

void TfBFReport::FormDestroy() {
    // Runs once, and only when an act was asked for; m_actDone is set before the work, so a
    // failure is not retried either.
    if (m_actDone || !m_actFlag) return;
    m_actDone = true;
    // Errors are reported here rather than thrown, since the destructor calls this.
    orv::app::runGuarded(orv::app::ErrorSender::plain(QStringLiteral("TfBFReport")), [&] {
        const TfmBFAct act = actData();
        std::unique_ptr<ActDocument> doc = m_c.actDocument ? m_c.actDocument() : OfficeActDocument();
        const QString templ =
            !m_c.actTemplate.isEmpty()
                ? m_c.actTemplate
                : QDir(orv::app::ProgramPaths::resourcesDir()).filePath(QStringLiteral("DOTS/BF_Act.dot"));
        const QString docs =
            !m_c.actDefaultFolder.isEmpty()
                ? m_c.actDefaultFolder
                : QDir(orv::app::ProgramPaths::writableDir()).filePath(QStringLiteral("DOCS"));
        MakeAcceptanceAct(act, *doc, *m_c.questions, templ, docs);
    });
}

} // namespace orv::accounting::invoices
