/*
 * Implements the settings dialog. It loads every page from SettingsIni when it is built, lets the
 * user browse for folders, and lets the user edit small reference tables through a grid and a
 * navigator bar. Options are written back on OK, except the 392 box, which is written as soon as
 * it is clicked. FormCreate fills every page but Internet, which fillInternet fills on its first
 * visit; m_internetFilled then decides whether writeSettings writes the Internet values. The
 * reference-table page shares m_tSprav and m_navDataset among combTablesChange, navigate, bOKClick
 * and done.
 */
#include "shell/setup/TfSetup.h"

#include "app/AppException.h"
#include "app/AppMessages.h"
#include "app/ErrorLog.h"
#include "app/HelpViewer.h"
#include "platform/data/Query.h"
#include "platform/data/TableModel.h"
#include "platform/dialup/TmvDialer.h"
#include "platform/fb/Attachment.h"
#include "platform/settings/SettingsIni.h"
#include "shell/setup/ReferenceTables.h"
#include "ui_TfSetup.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QStyle>

namespace orv::setup {

namespace cfg = orv::cfg;

namespace {

// Help contexts of the pages, in page order.
constexpr int kPageHelp[] = {24, 25, 26, 260, 27, 270, 28, 75};

// Sets the checked button of a group by its id; -1 leaves none checked.
void checkButton(QButtonGroup* group, int id) {
    // Exclusivity is switched off while the states are set, because an exclusive group will not
    // let its checked button be unchecked. An id that no button has leaves all of them unchecked.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons())
        b->setChecked(group->id(b) == id);
    group->setExclusive(true);
}

} // namespace

QString TfSetup::databaseText(orv::fb::Attachment* db) {
    // A null or detached database gives the not-connected text. Otherwise the text shows the path,
    // plus user and role for a remote connection.
    if (!db || !db->isAttached()) return QStringLiteral("База данных: не подключена");
    const orv::fb::ConnectParams& p = db->params();
    QString text = QStringLiteral("База данных: %1").arg(p.database);
    if (p.isRemote()) {
        text += QStringLiteral(", пользователь %1").arg(p.user);
        if (!p.role.isEmpty()) text += QStringLiteral(", роль %1").arg(p.role);
    } else {
        text += QStringLiteral(" (локальная)");
    }
    return text;
}

TfSetup::TfSetup(const SetupContext& context, QWidget* owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::TfSetup>()), m_context(context),
      m_settings(*context.settings) {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("fSetup"));
    // The dialog takes the size of its layout and cannot be resized by the user.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // The radio buttons get ids 0 and 1, so checkedId() can be stored as the setting's integer and
    // checkButton can restore it.
    m_zagolovok = new QButtonGroup(this);
    m_zagolovok->addButton(m_ui->rbZagolovok0, 0);
    m_zagolovok->addButton(m_ui->rbZagolovok1, 1);
    m_manifest = new QButtonGroup(this);
    m_manifest->addButton(m_ui->rbManifest0, 0);
    m_manifest->addButton(m_ui->rbManifest1, 1);

    for (QLineEdit* e : {m_ui->deBFActDir, m_ui->edDeclPath, m_ui->edValPath, m_ui->edULMEXPath,
                         m_ui->edTPOPath, m_ui->edDBFExport})
        addFolderButton(e);
    // Number fields take digits only.
    for (QLineEdit* e : {m_ui->edKursViewBottom, m_ui->edKursViewTop, m_ui->edAutoLoad, m_ui->edTimeout,
                         m_ui->edProxyPort, m_ui->edRASTimeout, m_ui->edRASRedial, m_ui->edRASInterval}) {
        // The pattern also accepts an empty field, so a cleared number field is accepted and
        // written as empty text.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        e->setToolTip(QStringLiteral("Только цифры"));
    }
    // Every page's tab shows: the dialog is as wide as its tabs.
    m_ui->pcSetup->setUsesScrollButtons(false);
    for (QLineEdit* e : {m_ui->edDeclPath, m_ui->edULMEXPath, m_ui->edTPOPath})
        connect(e, &QLineEdit::editingFinished, this, orv::app::guarded(e, [this, e] { DisconnectBase(e); }));

    m_ui->lDatabase->setText(databaseText(m_context.db));

    // Created before FormCreate and before combTables can fire, since combTablesChange, bOKClick
    // and done all use it.
    m_tSprav = std::make_unique<orv::data::Query>();
    m_tSprav->setObjectName(QStringLiteral("tSprav"));
    m_tSprav->setAttachment(m_context.db);

    // Runs before the signal connections are made, so its setCurrentWidget does not run
    // pcSetupChange. FormCreate calls the enable-state slots itself.
    FormCreate();

    connect(m_ui->pcSetup, &QTabWidget::currentChanged, this,
            orv::app::guarded(this, [this] { pcSetupChange(); }));
    connect(m_ui->bOK, &QPushButton::clicked, this, orv::app::guarded(m_ui->bOK, [this] { bOKClick(); }));
    connect(m_ui->bCancel, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only on the user's choice, so the setCurrentIndex(-1) in FormCreate opens no
    // table.
    connect(m_ui->combTables, &QComboBox::activated, this,
            orv::app::guarded(m_ui->combTables, [this](int index) { combTablesChange(index); }));
    connect(m_ui->cbUseProxy, &QCheckBox::clicked, this, [this] { cbUseProxyClick(); });
    connect(m_ui->cbUsePrintSetup, &QCheckBox::clicked, this, [this] { cbUsePrintSetupClick(); });
    connect(m_ui->CheckBoxTitlePlus, &QCheckBox::clicked, this, [this] { CheckBoxTitlePlusClick(); });
    connect(m_ui->cb392, &QCheckBox::clicked, this, [this] { cb392Click(); });

    const struct {
        QToolButton* button;
        int id;
    } nav[] = {{m_ui->nbFirst, 0}, {m_ui->nbPrior, 1},  {m_ui->nbNext, 2},
               {m_ui->nbLast, 3},  {m_ui->nbInsert, 4}, {m_ui->nbDelete, 5},
               {m_ui->nbEdit, 6},  {m_ui->nbPost, 7},   {m_ui->nbCancel, 8}};
    for (const auto& n : nav) {
        // Each button's id is copied into its lambda and becomes the case number in navigate.
        const int id = n.id;
        connect(n.button, &QToolButton::clicked, this,
                orv::app::guarded(n.button, [this, id] { navigate(id); }));
    }

    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    // F1 opens the help topic of the current page, or of the focused field that has one of its
    // own.
    connect(help, &QShortcut::activated, this, [this] { orv::app::showHelpContext(helpContextOfPage()); });
}

TfSetup::~TfSetup() {
    // Members such as m_spravModel are destroyed before QDialog's destructor deletes the child
    // grid, so the grid lets go of the model first.
    m_ui->grSprav->setModel(nullptr);
}

int TfSetup::helpContextOfPage() const {
    // The cash-payment percentage has a topic of its own.
    if (m_ui->edBeznal->hasFocus()) return 68;
    const int page = m_ui->pcSetup->currentIndex();
    // A page index outside the table, for example -1, falls back to the first page's topic.
    return page >= 0 && page < int(std::size(kPageHelp)) ? kPageHelp[page] : kPageHelp[0];
}

void TfSetup::addFolderButton(QLineEdit* edit) {
    // Adds an open-folder icon at the right end of the line edit. Triggering it browses for a
    // folder.
    QAction* browse =
        edit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    browse->setToolTip(QStringLiteral("Выбрать папку"));
    connect(browse, &QAction::triggered, this, orv::app::guarded(edit, [this, edit] { browseFolder(edit); }));
}

void TfSetup::browseFolder(QLineEdit* edit) {
    // The context's chooseFolder replaces the standard dialog. Both start at the current text and
    // give empty text on cancel.
    const QString folder =
        m_context.chooseFolder
            ? m_context.chooseFolder(this, edit->text())
            : QFileDialog::getExistingDirectory(this, QStringLiteral("Выбор папки"), edit->text());
    // On cancel, the text stays and no connection is closed.
    if (folder.isEmpty()) return;
    // Stored with the platform's own separators, for example backslashes on Windows.
    edit->setText(QDir::toNativeSeparators(folder));
    AfterDialogsOK(edit);
}

void TfSetup::closeConnectionOf(QLineEdit* edit) {
    // Each folder closes only its own connection, and only when the context provides the hook.
    if (edit == m_ui->edDeclPath && m_context.closeDbDecl) m_context.closeDbDecl();
    if (edit == m_ui->edULMEXPath && m_context.closeDbUlmex) m_context.closeDbUlmex();
}

void TfSetup::DisconnectBase(QLineEdit* edit) {
    // The modified flag makes a focus change without typing close nothing. Clearing it means a
    // second editingFinished for the same text closes nothing again.
    if (!edit->isModified()) return;
    edit->setModified(false);
    closeConnectionOf(edit);
}

void TfSetup::AfterDialogsOK(QLineEdit* edit) {
    // setText resets isModified, so the browse path clears the flag and closes the connection
    // without testing it.
    edit->setModified(false);
    closeConnectionOf(edit);
}

void TfSetup::FormCreate() {
    const orv::SettingsIni& s = m_settings;
    // Основные
    m_ui->cbKurs->setChecked(s.readBool(cfg::Settings::USDKursQueryOnStartup));
    m_ui->cbEnvir->setChecked(s.readBool(cfg::Settings::EnvirRestSave));
    m_ui->cbBeznal->setChecked(s.readBool(cfg::Settings::Beznal));
    m_ui->cbQuest->setChecked(s.readBool(cfg::Settings::DoQueries));
    m_ui->cbGenUchCard->setChecked(s.readBool(cfg::Settings::GenerateUchCard));
    m_ui->cbWhatsNew->setChecked(s.readBool(cfg::Settings::WhatsNew));
    m_ui->cbErrorLog->setChecked(s.readBool(cfg::Settings::ErrorLog));
    m_ui->cbTimeInReports->setChecked(s.readBool(cfg::Reports::PrilTime));
    m_ui->edKursViewBottom->setText(s.readString(cfg::KursView::Bottom));
    m_ui->edKursViewTop->setText(s.readString(cfg::KursView::Top));
    m_ui->edTBLicense->setText(s.readString(cfg::Settings::License));
    m_ui->edRealiz->setText(s.readString(cfg::Reports::IncludeRealiz));
    m_ui->seTimer->setValue(s.readInteger(cfg::Settings::Timer));

    // Счет-фактура
    m_ui->edTamNDS->setText(s.readString(cfg::BF::NDSTam));
    m_ui->edStorgNDS->setText(s.readString(cfg::BF::NDSStorg));
    m_ui->edComissNDS->setText(s.readString(cfg::BF::NDSComiss));
    // Two digits, the decimal separator (a comma, as the program shows numbers), one digit; the
    // same text is the default of both values.
    const QString percentMask = QStringLiteral("00,0");
    m_ui->edUseMoney->setInputMask(percentMask);
    m_ui->edBeznal->setInputMask(percentMask);
    // The masks are set before the stored texts, so each text is laid into its mask.
    m_ui->edUseMoney->setText(s.readString(cfg::BF::UseMoney));
    m_ui->edBeznal->setText(s.readString(cfg::BF::Beznal));
    m_ui->cbFullBF->setChecked(s.readBool(cfg::BF::FullBF));
    m_ui->cbLocalNalog->setChecked(s.readBool(cfg::BF::LocalNalog));
    m_ui->cbSeparateDopplat->setChecked(s.readBool(cfg::BF::SeparateDopplat));
    m_ui->edChief->setText(s.readString(cfg::BF::Manager));
    m_ui->edAccounter->setText(s.readString(cfg::BF::Accounter));
    m_ui->edCashier->setText(s.readString(cfg::BF::Cashier));
    m_ui->edDirectorTitle->setText(s.readString(cfg::BF::DirectorTitle));
    m_ui->edAccounterTitle->setText(s.readString(cfg::BF::AccounterTitle));
    // A stored value other than 0 or 1 leaves both title buttons unchecked.
    checkButton(m_zagolovok, s.readInteger(cfg::BF::Zagolovok));
    m_ui->CheckBoxTitlePlus->setChecked(s.readBool(cfg::BF::TitlePlus));
    m_ui->EditTitlePlus->setText(s.readString(cfg::BF::TitlePlus_));
    m_ui->CheckBoxGetGive->setChecked(s.readBool(cfg::BF::GetGive));
    m_ui->cbNUM_BF20->setChecked(s.readBool(cfg::BF::UseNUM_BF20));
    m_ui->cbBFBlankType->setCurrentIndex(s.readInteger(cfg::BF::BFBlankType));
    m_ui->cbSum5->setChecked(s.readBool(cfg::BF::printSum5));
    m_ui->deBFActDir->setText(s.readString(cfg::BF::BFActDir));

    // ГТД
    m_ui->edDeclPath->setText(s.readString(cfg::Decl::Path));
    m_ui->edValPath->setText(s.readString(cfg::Decl::ValPath));
    m_ui->edULMEXPath->setText(s.readString(cfg::Decl::ULMEX));
    m_ui->edTPOPath->setText(s.readString(cfg::Decl::TPO));
    m_ui->edAutoLoad->setText(s.readString(cfg::Decl::AutoLoad));
    m_ui->cbResetDBF->setChecked(s.readBool(cfg::Decl::ResetDBF));
    m_ui->cbSpravTPO->setChecked(s.readBool(cfg::Decl::SpravTPO));
    // Radio buttons of one box: checking one unchecks the other (unchecking alone does nothing).
    (s.readBool(cfg::Decl::TPODocNum) ? m_ui->rbDocNumFirst : m_ui->rbDocNumOther)->setChecked(true);
    m_ui->cobTPODogNumberKeyWord->setCurrentIndex(s.readInteger(cfg::Decl::TPODogNumberKeyWord));
    m_ui->cbDogG44->setChecked(s.readBool(cfg::Decl::DogG44));
    m_ui->edDogG44->setText(s.readString(cfg::Decl::DogG44Num));
    m_ui->cbNewULMEX->setChecked(s.readBool(cfg::Decl::ULMEXNEW));
    m_ui->cbLoadKTS->setChecked(s.readBool(cfg::Decl::LoadKTS));
    checkButton(m_manifest, s.readInteger(cfg::Decl::Manifest));
    m_ui->cbSZTUYear->setChecked(s.readBool(cfg::Reports::SZTUYear));
    // The three watched paths start unmodified, so DisconnectBase closes nothing until the user
    // types.
    for (QLineEdit* e : {m_ui->edDeclPath, m_ui->edULMEXPath, m_ui->edTPOPath})
        e->setModified(false);

    // Отчеты
    m_ui->cbPril6Sum->setChecked(s.readBool(cfg::Reports::Pril6Sum));
    m_ui->cbPrilChopCust->setChecked(s.readBool(cfg::Reports::PrilChopCust));
    m_ui->cbStatCostRub->setChecked(s.readBool(cfg::Reports::StatCostRub));
    m_ui->cbStatCostRubDiv1000->setChecked(s.readBool(cfg::Reports::StatCostRubDiv1000));
    m_ui->cbExcel_insPageBreak->setChecked(s.readBool(cfg::Reports::Excel_insPageBreak));
    m_ui->cbGTD->setChecked(s.readBool(cfg::Reports::PrilIncludeGTD));
    m_ui->cbTPO->setChecked(s.readBool(cfg::Reports::PrilIncludeTPO));
    m_ui->cbDKD->setChecked(s.readBool(cfg::Reports::PrilIncludeDKD));
    m_ui->cbVremVVNum->setChecked(s.readBool(cfg::Reports::PrilVremVVNum));
    m_ui->cbINNVisible->setChecked(s.readBool(cfg::Reports::PrilINNVisible));
    m_ui->cbRubCode810->setChecked(s.readBool(cfg::Reports::PrilRubCode810));

    // Печать
    m_ui->edUCCaption->setText(s.readString(cfg::Reports::UCCaption));
    m_ui->edDBFExport->setText(s.readString(cfg::Reports::ExportDBF));
    m_ui->cbUsePrintSetup->setChecked(s.readBool(cfg::PrinterSetup::UsePrinterSetup));
    m_ui->edPrintMarginLeft->setValue(s.readInteger(cfg::PrinterSetup::MarginLeft));
    m_ui->edPrintMarginRight->setValue(s.readInteger(cfg::PrinterSetup::MarginRight));
    m_ui->edPrintMarginTop->setValue(s.readInteger(cfg::PrinterSetup::MarginTop));
    m_ui->edPrintMarginBottom->setValue(s.readInteger(cfg::PrinterSetup::MarginBottom));
    // Called directly because the check box was set without a click, so the margin fields get
    // their enabled state here.
    cbUsePrintSetupClick();

    // Знач. по умолч.
    m_ui->edNumPost->setText(s.readString(cfg::FieldsDefaults::UCHCARD_NUM_POST));
    m_ui->cb392->setChecked(s.readBool(cfg::Settings::Light392));
    QStringList exclude;
    // The whole ExcludeFromPril7 section is shown, one entry per line, in the form that
    // writeSettings splits again.
    s.readSectionValues(SettingsIni::sectionOf(cfg::ExcludeFromPril7::List), exclude);
    m_ui->memExcludeFromPril7->setPlainText(exclude.join(QLatin1Char('\n')));
    m_ui->CheckBoxAllDog->setChecked(s.readBool(cfg::FieldsDefaults::Dogovor_SHOW_ALL));
    m_ui->CheckBoxAllUK->setChecked(s.readBool(cfg::FieldsDefaults::UCHCARD_SHOW_ALL));

    // Справочники: no table until the user chooses one.
    m_ui->combTables->setCurrentIndex(-1);

    // Sets the title edit's enabled state from the loaded box, as a click would.
    CheckBoxTitlePlusClick();
    // The main page shows first, so the Internet page is not filled at creation.
    m_ui->pcSetup->setCurrentWidget(m_ui->tsSetupMain);
}

void TfSetup::pcSetupChange() {
    QWidget* page = m_ui->pcSetup->currentWidget();
    // The Internet page is filled from the store the first time it is shown, never again: what
    // the user typed there survives a visit to another page and is what OK writes.
    if (page == m_ui->tsInternet && !m_internetFilled) fillInternet();
    // The margin fields' enabled state is refreshed each time the print page shows.
    if (page == m_ui->tsPrint) cbUsePrintSetupClick();
}

void TfSetup::setProxyEnabled(bool on) {
    // The labels and both password fields follow the proxy box together.
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_ui->edProxyAddress, m_ui->edProxyPort, m_ui->edProxyUser, m_ui->edProxyPassword,
             m_ui->edProxyPassword2, m_ui->lProxyAddress, m_ui->lProxyPort, m_ui->lProxyUser,
             m_ui->lProxyPassword, m_ui->lProxyPassword2})
        w->setEnabled(on);
}

void TfSetup::fillInternet() {
    // m_animationDone is set only at the end, so the animation and the wait cursor appear at most
    // once per dialog.
    const bool firstTime = !m_animationDone;
    if (firstTime) {
        m_ui->A1->show();
        // Processes events so A1 shows before the dial-up listing, which may be slow.
        QApplication::processEvents();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    const orv::SettingsIni& s = m_settings;
    auto secret = [this](const SettingDef& def) {
        // A missing hook, or no stored secret, gives an empty password.
        return m_context.readSecret ? m_context.readSecret(def).value_or(QString()) : QString();
    };
    m_ui->cbUseProxy->setChecked(s.readBool(cfg::Internet::UseProxy));
    m_ui->edProxyAddress->setText(s.readString(cfg::Internet::ProxyAddress));
    m_ui->edProxyPort->setText(s.readString(cfg::Internet::ProxyPort));
    m_ui->edProxyUser->setText(s.readString(cfg::Internet::ProxyUser));
    // The repeat gets the stored password too, so that confirming unchanged settings is not
    // refused as a mismatch.
    const QString proxyPassword = secret(cfg::Internet::ProxyPassword);
    m_ui->edProxyPassword->setText(proxyPassword);
    m_ui->edProxyPassword2->setText(proxyPassword);
    (s.readBool(cfg::Internet::UseFTP) ? m_ui->rbFTP : m_ui->rbHTTP)->setChecked(true);
    m_ui->edTimeout->setText(s.readString(cfg::Internet::Timeout));
    // The proxy fields' enabled state follows the loaded box, as cbUseProxyClick sets it on a
    // click.
    setProxyEnabled(m_ui->cbUseProxy->isChecked());

    QStringList entries;
    // A failing listing leaves entries with whatever was added before the failure, possibly
    // nothing.
    try {
        if (m_context.rasEntries)
            m_context.rasEntries(entries);
        else
            orv::dialup::GetRASEntries(entries);
    } catch (...) {
        // The listing's errors are not the user's concern here.
    }
    QComboBox* combo = m_ui->cbRASEntries;
    // The text in the edit part is saved before clear() and put back after the new items are
    // added.
    const QString typed = combo->currentText();
    combo->clear();
    combo->addItems(entries);
    // No entry is selected unless the stored name matches one below.
    combo->setCurrentIndex(-1);
    combo->setEditText(typed);
    const QString stored = s.readString(cfg::Internet::RASEntry);
    // The first entry that starts with the stored name, ignoring case, is selected. Example: a
    // stored "ab" selects an entry "ABC".
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).startsWith(stored, Qt::CaseInsensitive)) {
            combo->setCurrentIndex(i);
            break;
        }
    }
    m_ui->edRASLogin->setText(s.readString(cfg::Internet::RASLogin));
    const QString rasPassword = secret(cfg::Internet::RASPassword);
    m_ui->edRASPassword->setText(rasPassword);
    m_ui->edRASPassword2->setText(rasPassword);
    m_ui->edRASTimeout->setText(s.readString(cfg::Internet::RASTimeout));
    m_ui->edRASRedial->setText(s.readString(cfg::Internet::RASRedial));
    m_ui->edRASInterval->setText(s.readString(cfg::Internet::RASInterval));
    // Set before the cleanup, so later visits to the page do not refill it and OK writes the
    // Internet values.
    m_internetFilled = true;

    if (firstTime) {
        m_ui->A1->hide();
        m_animationDone = true;
        QApplication::restoreOverrideCursor();
    }
}

void TfSetup::cbUseProxyClick() {
    setProxyEnabled(m_ui->cbUseProxy->isChecked());
}

void TfSetup::cbUsePrintSetupClick() {
    const bool on = m_ui->cbUsePrintSetup->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_ui->edPrintMarginLeft, m_ui->edPrintMarginRight,
                                                      m_ui->edPrintMarginTop, m_ui->edPrintMarginBottom})
        w->setEnabled(on);
}

void TfSetup::CheckBoxTitlePlusClick() {
    m_ui->EditTitlePlus->setEnabled(m_ui->CheckBoxTitlePlus->isChecked());
}

void TfSetup::cb392Click() {
    // Written to the store at once, unlike the other options, which wait for OK. Cancel does not
    // undo it.
    m_settings.writeBool(cfg::Settings::Light392, m_ui->cb392->isChecked());
}

void TfSetup::combTablesChange(int index) {
    // The grid and the navigator go back to tSprav, which forgets its table.
    m_ui->grSprav->setModel(nullptr);
    m_spravModel.reset();
    m_tSprav->close();
    m_tSprav->setSql(QString());
    m_navDataset = m_tSprav.get();
    int height = 269;

    const QList<SpravTable>& tables = spravTables();
    // The card codes use the data module's dataset in whatever state it is in. It is not opened
    // here, so a closed list gives a grid with no columns.
    if (index == kCardCodesChoice) {
        m_navDataset = m_context.codes;
        height = 240;
    } else if (index >= 0 && index < tables.size()) {
        // The table name comes from the fixed list above, never from the user.
        const SpravTable& t = tables.at(index);
        m_tSprav->setSql(QStringLiteral("SELECT * FROM ") + t.table);
        m_tSprav->setKeyFields(t.keyFields);
        m_tSprav->setUpdateTable(t.table, t.keyFields);
        // An index of -1, meaning no choice yet, opens nothing and leaves m_navDataset on the
        // closed tSprav.
        m_tSprav->open();
    }
    m_ui->grSprav->setFixedHeight(height);
    // Only a null card-code list ends here without a model.
    if (!m_navDataset) return;

    m_spravModel = std::make_unique<orv::data::TableModel>(m_navDataset);
    m_spravModel->setEditable(true);
    // Grid edit errors go to the application's handler with the grid as sender.
    // std::current_exception is read, so the model must call this handler while the exception is
    // being handled.
    m_spravModel->setErrorHandler([this](const std::exception&) {
        orv::app::handleApplicationException(orv::app::ErrorSender::of(m_ui->grSprav),
                                             std::current_exception());
    });
    QStringList fields;
    // A closed dataset gives no field names, and so no columns.
    if (m_navDataset->isActive())
        for (orv::data::Field* f : m_navDataset->fields())
            fields << f->name();
    // Example: for index 5 with three fields, the first two are kept, titled Идентификатор and
    // Название, and the third is dropped.
    const QList<SpravColumn> columns = spravColumns(index, fields);
    QStringList names;
    for (const SpravColumn& c : columns)
        names << c.field;
    m_spravModel->setColumns(names);
    for (const SpravColumn& c : columns)
        if (!c.title.isEmpty()) m_spravModel->setColumnTitle(c.field, c.title);
    m_ui->grSprav->setModel(m_spravModel.get());
    m_spravModel->attachView(m_ui->grSprav);
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).width >= 0) m_ui->grSprav->setColumnWidth(i, columns.at(i).width);
}

void TfSetup::navigate(int button) {
    orv::data::Dataset* ds = m_navDataset;
    // With a closed dataset, every button does nothing.
    if (!ds || !ds->isActive()) return;
    switch (button) {
    // The ids are those given to the buttons in the constructor, in order: first, prior, next,
    // last, insert, delete, edit, post, cancel.
    case 0:
        ds->first();
        break;
    case 1:
        ds->prior();
        break;
    case 2:
        ds->next();
        break;
    case 3:
        ds->last();
        break;
    case 4:
        ds->insert();
        break;
    case 5: {
        // An empty dataset has nothing to delete, so no question is asked.
        if (ds->isEmpty()) break;
        const bool yes =
            m_context.confirmDelete
                ? m_context.confirmDelete(this)
                : QMessageBox::question(this, orv::app::applicationTitle(), QStringLiteral("Удалить запись?"),
                                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        if (yes) ds->deleteRecord();
        break;
    }
    case 6:
        ds->edit();
        break;
    case 7:
        // Post and cancel act only while the dataset reports that it is editing.
        if (ds->isEditing()) ds->post();
        break;
    case 8:
        if (ds->isEditing()) ds->cancel();
        break;
    default:
        break;
    }
}

void TfSetup::showError(const QString& text) {
    // Each shown error is logged first, whichever way it is then shown.
    orv::app::logShownError(QStringLiteral("TfSetup"), text);
    if (m_context.showError)
        m_context.showError(this, text);
    else
        QMessageBox::critical(this, orv::app::applicationTitle(), text, QMessageBox::Ok);
}

void TfSetup::bOKClick() {
    // A pending reference-table row is posted first, so a rejected row stops OK before any setting
    // is written.
    if (m_tSprav->isEditing()) {
        // A refused row keeps the dialog open; the error goes to the application's handler.
        if (!orv::app::runGuarded(orv::app::ErrorSender::of(m_tSprav.get()), [this] { m_tSprav->post(); }))
            return;
    }
    // The proxy passwords are compared only when the proxy is used. The dial-up passwords are
    // always compared.
    if (m_ui->cbUseProxy->isChecked() && m_ui->edProxyPassword->text() != m_ui->edProxyPassword2->text()) {
        showError(
            QStringLiteral("Не удается сохранить настройки. Пароль proxy (вкладка 'Интернет') отличается от "
                           "введенного повторно!"));
        return;
    }
    if (m_ui->edRASPassword->text() != m_ui->edRASPassword2->text()) {
        showError(QStringLiteral(
            "Не удается сохранить настройки. Пароль соединения с интернет (вкладка 'Интернет') "
            "отличается от введенного повторно!"));
        return;
    }
    // Runs only after every check passes. accept() then closes through done, which finds no
    // pending row.
    writeSettings();
    accept();
}

void TfSetup::writeSettings() {
    orv::SettingsIni& s = m_settings;
    auto text = [&s](const SettingDef& d, const QString& v) { s.writeString(d, v); };
    auto flag = [&s](const SettingDef& d, bool v) { s.writeBool(d, v); };
    auto number = [&s](const SettingDef& d, int v) { s.writeInteger(d, v); };

    // Settings
    text(cfg::Settings::License, m_ui->edTBLicense->text());
    flag(cfg::Settings::DoQueries, m_ui->cbQuest->isChecked());
    flag(cfg::Settings::USDKursQueryOnStartup, m_ui->cbKurs->isChecked());
    flag(cfg::Settings::EnvirRestSave, m_ui->cbEnvir->isChecked());
    flag(cfg::Settings::Beznal, m_ui->cbBeznal->isChecked());
    flag(cfg::Settings::GenerateUchCard, m_ui->cbGenUchCard->isChecked());
    flag(cfg::Settings::WhatsNew, m_ui->cbWhatsNew->isChecked());
    flag(cfg::Settings::ErrorLog, m_ui->cbErrorLog->isChecked());
    number(cfg::Settings::Timer, m_ui->seTimer->value());
    // KursView
    text(cfg::KursView::Bottom, m_ui->edKursViewBottom->text());
    text(cfg::KursView::Top, m_ui->edKursViewTop->text());
    // BF
    text(cfg::BF::NDSTam, m_ui->edTamNDS->text());
    text(cfg::BF::NDSStorg, m_ui->edStorgNDS->text());
    text(cfg::BF::NDSComiss, m_ui->edComissNDS->text());
    text(cfg::BF::UseMoney, m_ui->edUseMoney->text());
    text(cfg::BF::Beznal, m_ui->edBeznal->text());
    flag(cfg::BF::FullBF, m_ui->cbFullBF->isChecked());
    flag(cfg::BF::LocalNalog, m_ui->cbLocalNalog->isChecked());
    flag(cfg::BF::SeparateDopplat, m_ui->cbSeparateDopplat->isChecked());
    text(cfg::BF::Manager, m_ui->edChief->text());
    text(cfg::BF::Accounter, m_ui->edAccounter->text());
    text(cfg::BF::Cashier, m_ui->edCashier->text());
    text(cfg::BF::DirectorTitle, m_ui->edDirectorTitle->text());
    text(cfg::BF::AccounterTitle, m_ui->edAccounterTitle->text());
    // checkedId() is -1 when no title button is checked, and that -1 is what gets stored.
    number(cfg::BF::Zagolovok, m_zagolovok->checkedId());
    flag(cfg::BF::TitlePlus, m_ui->CheckBoxTitlePlus->isChecked());
    text(cfg::BF::TitlePlus_, m_ui->EditTitlePlus->text());
    flag(cfg::BF::GetGive, m_ui->CheckBoxGetGive->isChecked());
    flag(cfg::BF::UseNUM_BF20, m_ui->cbNUM_BF20->isChecked());
    number(cfg::BF::BFBlankType, m_ui->cbBFBlankType->currentIndex());
    flag(cfg::BF::printSum5, m_ui->cbSum5->isChecked());
    text(cfg::BF::BFActDir, m_ui->deBFActDir->text());
    // Decl folders
    text(cfg::Decl::Path, m_ui->edDeclPath->text());
    text(cfg::Decl::ValPath, m_ui->edValPath->text());
    text(cfg::Decl::ULMEX, m_ui->edULMEXPath->text());
    text(cfg::Decl::TPO, m_ui->edTPOPath->text());
    text(cfg::Reports::ExportDBF, m_ui->edDBFExport->text());
    // ExcludeFromPril7: written anew, one value per line ("name=type"); a line without a name
    // gives no value.
    const QString exclude = SettingsIni::sectionOf(cfg::ExcludeFromPril7::List);
    // Erased first, so lines removed from the memo also disappear from the store.
    s.eraseSection(exclude);
    for (const QString& line : m_ui->memExcludeFromPril7->toPlainText().split(QLatin1Char('\n'))) {
        // Example: "A=B" writes A with value B, and "A" alone writes A with an empty value. "=B"
        // writes B with an empty value, because empty parts are skipped. A blank line writes
        // nothing.
        const QStringList words = line.split(QLatin1Char('='), Qt::SkipEmptyParts);
        if (words.isEmpty()) continue;
        s.writeString(exclude, words.at(0), words.value(1));
    }
    // Decl
    text(cfg::Decl::AutoLoad, m_ui->edAutoLoad->text());
    flag(cfg::Decl::ResetDBF, m_ui->cbResetDBF->isChecked());
    flag(cfg::Decl::SpravTPO, m_ui->cbSpravTPO->isChecked());
    // The two radio buttons are kept as one flag: true for the first.
    flag(cfg::Decl::TPODocNum, m_ui->rbDocNumFirst->isChecked());
    number(cfg::Decl::TPODogNumberKeyWord, m_ui->cobTPODogNumberKeyWord->currentIndex());
    flag(cfg::Decl::DogG44, m_ui->cbDogG44->isChecked());
    text(cfg::Decl::DogG44Num, m_ui->edDogG44->text());
    flag(cfg::Decl::ULMEXNEW, m_ui->cbNewULMEX->isChecked());
    flag(cfg::Decl::LoadKTS, m_ui->cbLoadKTS->isChecked());
    number(cfg::Decl::Manifest, m_manifest->checkedId());
    // FieldsDefaults
    text(cfg::FieldsDefaults::UCHCARD_NUM_POST, m_ui->edNumPost->text());
    flag(cfg::FieldsDefaults::Dogovor_SHOW_ALL, m_ui->CheckBoxAllDog->isChecked());
    flag(cfg::FieldsDefaults::UCHCARD_SHOW_ALL, m_ui->CheckBoxAllUK->isChecked());
    // Reports
    flag(cfg::Reports::PrilTime, m_ui->cbTimeInReports->isChecked());
    text(cfg::Reports::IncludeRealiz, m_ui->edRealiz->text());
    flag(cfg::Reports::Pril6Sum, m_ui->cbPril6Sum->isChecked());
    flag(cfg::Reports::PrilChopCust, m_ui->cbPrilChopCust->isChecked());
    flag(cfg::Reports::StatCostRub, m_ui->cbStatCostRub->isChecked());
    flag(cfg::Reports::StatCostRubDiv1000, m_ui->cbStatCostRubDiv1000->isChecked());
    flag(cfg::Reports::Excel_insPageBreak, m_ui->cbExcel_insPageBreak->isChecked());
    flag(cfg::Reports::SZTUYear, m_ui->cbSZTUYear->isChecked());
    flag(cfg::Reports::PrilIncludeGTD, m_ui->cbGTD->isChecked());
    flag(cfg::Reports::PrilIncludeTPO, m_ui->cbTPO->isChecked());
    flag(cfg::Reports::PrilIncludeDKD, m_ui->cbDKD->isChecked());
    flag(cfg::Reports::PrilVremVVNum, m_ui->cbVremVVNum->isChecked());
    flag(cfg::Reports::PrilINNVisible, m_ui->cbINNVisible->isChecked());
    flag(cfg::Reports::PrilRubCode810, m_ui->cbRubCode810->isChecked());
    text(cfg::Reports::UCCaption, m_ui->edUCCaption->text());
    // PrinterSetup
    flag(cfg::PrinterSetup::UsePrinterSetup, m_ui->cbUsePrintSetup->isChecked());
    number(cfg::PrinterSetup::MarginLeft, m_ui->edPrintMarginLeft->value());
    number(cfg::PrinterSetup::MarginRight, m_ui->edPrintMarginRight->value());
    number(cfg::PrinterSetup::MarginTop, m_ui->edPrintMarginTop->value());
    number(cfg::PrinterSetup::MarginBottom, m_ui->edPrintMarginBottom->value());
    // Internet: only what the page showed; the passwords go to the keyring, never to the file.
    if (!m_internetFilled) return;
    flag(cfg::Internet::UseProxy, m_ui->cbUseProxy->isChecked());
    text(cfg::Internet::ProxyAddress, m_ui->edProxyAddress->text());
    text(cfg::Internet::ProxyPort, m_ui->edProxyPort->text());
    text(cfg::Internet::ProxyUser, m_ui->edProxyUser->text());
    if (m_context.writeSecret)
        m_context.writeSecret(cfg::Internet::ProxyPassword, m_ui->edProxyPassword->text());
    text(cfg::Internet::Timeout, m_ui->edTimeout->text());
    flag(cfg::Internet::UseFTP, m_ui->rbFTP->isChecked());
    // The combo's text is stored, whether it was typed or chosen.
    text(cfg::Internet::RASEntry, m_ui->cbRASEntries->currentText());
    text(cfg::Internet::RASLogin, m_ui->edRASLogin->text());
    if (m_context.writeSecret) m_context.writeSecret(cfg::Internet::RASPassword, m_ui->edRASPassword->text());
    text(cfg::Internet::RASTimeout, m_ui->edRASTimeout->text());
    text(cfg::Internet::RASRedial, m_ui->edRASRedial->text());
    text(cfg::Internet::RASInterval, m_ui->edRASInterval->text());
}

void TfSetup::done(int result) {
    // Every way of closing passes through here, so an unposted reference-table row is cancelled
    // rather than kept.
    if (m_tSprav && m_tSprav->isEditing()) m_tSprav->cancel();
    QDialog::done(result);
}

bool ShowSetupDialog(const SetupContext& context, QWidget* owner) {
    // Modal. Returns true only when the user confirmed with OK and the settings were written.
    TfSetup dialog(context, owner);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace orv::setup
