/*
 * Builds the licence window from the field table: buildPages places one editor for each plain
 * field and one list editor for each list field, and keys each one by field name in m_editors or
 * m_lists. record() and setRecord() then walk LicenceFields() through those maps to convert
 * between widgets and record. Each button command runs under the error guard and reads record()
 * before asking for a file, so a mistyped value stops it early. File choices and the save question
 * go through m_questions, which tests can replace.
 */
#include "accounting/licence/TfLicense.h"

#include "ui_TfLicense.h"

#include "accounting/licence/LicenceListEditor.h"
#include "accounting/licence/RepresentedPersons.h"
#include "accounting/licence/TbFile.h"
#include "accounting/licence/TfLicPrint.h"
#include "app/AppException.h"
#include "platform/data/NullableDateEdit.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orv::accounting::licence {

namespace {

// The filters used by the file dialogs; each is passed with the suffix that is added when the user
// types a name without one.
const QString kCdsFilter = QStringLiteral("Внутренний формат (*.cds)");
const QString kTbFilter = QStringLiteral("Формат для таможни (*.tb)");

} // namespace

QString DialogLicenceQuestions::saveFileName(QWidget* parent, const QString& filter,
                                             const QString& defaultSuffix) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(defaultSuffix);
    // Keeps the overwrite confirmation on, so the dialog asks before replacing an existing file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    // An empty result means cancelled, and every caller returns without writing or reading.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

QString DialogLicenceQuestions::openFileName(QWidget* parent, const QString& filter) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(filter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

// Any result other than Yes or No, such as closing the box, counts as Cancel.
LicenceWindowQuestions::Answer DialogLicenceQuestions::askSaveChanges(QWidget* parent) {
    switch (QMessageBox::question(parent, QStringLiteral("Подтверждение"),
                                  QStringLiteral("Сохранить изменения?"),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

TfLicense::TfLicense(orv::fb::Attachment& dbORV, std::function<bool()> queriesOff, QWidget* owner,
                     LicenceWindowQuestions* questions)
    : QDialog(owner), m_ui(std::make_unique<Ui::TfLicense>()), m_db(dbORV),
      m_queriesOff(std::move(queriesOff)) {
    // With no injected questions, the window makes its own and owns them; an injected object is
    // not owned and has to outlive the window, since closeEvent still uses it.
    if (!questions) {
        m_ownQuestions = std::make_unique<DialogLicenceQuestions>();
        questions = m_ownQuestions.get();
    }
    m_questions = questions;
    m_ui->setupUi(this);
    // setupUi has to come first, because buildPages fills the pages that the form creates.
    buildPages();
    m_ui->pcMain->setCurrentIndex(0);

    connect(m_ui->bSave, &QPushButton::clicked, this, [this] { bSaveClick(); });
    connect(m_ui->bOpen, &QPushButton::clicked, this, [this] { bOpenClick(); });
    connect(m_ui->bExit, &QPushButton::clicked, this, [this] { bExitClick(); });
    connect(m_ui->bLoad, &QPushButton::clicked, this, [this] { bLoadClick(); });
    connect(m_ui->bPrint, &QPushButton::clicked, this, [this] { bPrintClick(); });
    connect(m_ui->bLoadFromBK, &QPushButton::clicked, this, [this] { bLoadFromBKClick(); });
}

TfLicense::~TfLicense() = default;

// A memo gets a plain-text box capped at 80 pixels, a field with picks gets an editable combo, and
// any other field gets a line edit or a date edit. The editor is registered under the field name,
// and its object name is "ed" plus that name.
QWidget* TfLicense::makeEditor(const FieldDef& field, QWidget* parent) {
    QWidget* w = nullptr;
    if (field.kind == FieldKind::Memo) {
        auto* memo = new QPlainTextEdit(parent);
        memo->setMaximumHeight(80);
        w = memo;
    } else if (!field.picks.isEmpty()) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->addItems(field.picks);
        // With no item selected, the combo shows empty text instead of its first pick until a
        // value is set.
        combo->setCurrentIndex(-1);
        combo->lineEdit()->setMaxLength(field.size);
        w = combo;
    } else {
        const bool isDate = field.kind == FieldKind::Date || field.kind == FieldKind::DateOnly;
        // Dates in the program's date box: typed with or without dots, or picked in its calendar.
        QLineEdit* edit = isDate ? new orv::data::NullableDateEdit(parent) : new QLineEdit(parent);
        // Only Text fields are capped at their size; the digit filter depends on IsDigitsField,
        // not on the kind.
        if (field.kind == FieldKind::Text) edit->setMaxLength(field.size);
        if (IsDigitsField(field)) SetDigitsOnly(edit);
        if (field.kind == FieldKind::Float) edit->setPlaceholderText(QStringLiteral("0,00"));
        w = edit;
    }
    w->setObjectName(QStringLiteral("ed") + field.name);
    m_editors.insert(field.name, w);
    return w;
}

// With a group title, the fields go into a group box on the page; without one, the form is added
// straight to the page layout. Both paths assume the page has a vertical box layout.
void TfLicense::addFields(QWidget* page, std::initializer_list<const char*> names,
                          const QString& groupTitle) {
    QWidget* holder = page;
    if (!groupTitle.isEmpty()) {
        auto* box = new QGroupBox(groupTitle, page);
        page->layout()->addWidget(box);
        holder = box;
    }
    auto* form = new QFormLayout;
    for (const char* n : names) {
        const FieldDef& f = LicenceField(QString::fromLatin1(n));
        form->addRow(f.label + QLatin1Char(':'), makeEditor(f, holder));
    }
    if (holder == page)
        static_cast<QVBoxLayout*>(page->layout())->addLayout(form);
    else
        holder->setLayout(form);
}

// The list goes into a box titled with the field's label, and its editor is registered in m_lists
// under the field name.
void TfLicense::addList(QWidget* page, const char* name) {
    const FieldDef& f = LicenceField(QString::fromLatin1(name));
    auto* box = new QGroupBox(f.label, page);
    auto* layout = new QVBoxLayout(box);
    auto* editor = new LicenceListEditor(f, box);
    layout->addWidget(editor);
    page->layout()->addWidget(box);
    m_lists.insert(f.name, editor);
}

// On each page, the order of the calls is the order of the fields on screen.
void TfLicense::buildPages() {
    Ui::TfLicense& u = *m_ui;
    addFields(u.tsMain, {"NAIMTB", "URADR", "FADR", "DATEZ", "INN", "OKPO", "STATUS", "DOP", "LINK"});
    addList(u.tsMain, "OTKAZS");
    addList(u.tsMain, "CONNECTIONS");
    addList(u.tsSchets, "SCHETS");
    addList(u.tsFilials, "FILIALS");
    addFields(u.tsStrah, {"STRAH", "INNSTRAH", "NSTRAH", "DESTRAH", "USTRAH", "SSTRAH"});
    addList(u.tsLicense, "LICTRANSES");
    addList(u.tsLicense, "LICTNVEDS");
    addList(u.tsLicense, "LICCOPYS");
    addFields(u.tsLicense, {"KTAM", "NLIC", "NPRIK", "DATELIC", "DATEELIC", "BLANK", "STATUSL", "PRICH",
                            "DATERESH", "DATEB", "DATEE", "STATUSTB", "KODTAM"});
    addFields(u.tsObespech, {"SUMMA", "KODVAL", "KODB"});
    addFields(u.tsObespech, {"INNPL", "DATEPL", "DATEGTK"}, QStringLiteral("Депозит"));
    addFields(u.tsObespech, {"BANKGB", "OKPOGB", "NOMGB", "DATEGB", "DATEEGB"},
              QStringLiteral("Гарантия банка"));
    addFields(u.tsObespech, {"ZALOG", "NZALOG", "DZALOG", "DEZALOG"}, QStringLiteral("Залог"));
    addList(u.tsSpecs, "SPECS");
    addFields(u.tsFhd, {"IFR", "USTKAP", "FONDS", "ACTIVES", "PLAT", "DATEPLAT", "DATEFHD", "REZFHD"});
    // The list goes above the page's "Загрузить" button.
    {
        const FieldDef& f = LicenceField(QStringLiteral("PREDLICS"));
        auto* editor = new LicenceListEditor(f, u.tsPredlics);
        static_cast<QVBoxLayout*>(u.tsPredlics->layout())->insertWidget(0, editor);
        m_lists.insert(f.name, editor);
    }
    // The stretch is added after everything else, so the fields stay packed at the top of these
    // pages.
    for (QWidget* page : {u.tsMain, u.tsStrah, u.tsObespech, u.tsFhd})
        static_cast<QVBoxLayout*>(page->layout())->addStretch();
}

// Goes through the whole field table. Lists copy their rows; every other field reads text
// according to its widget, and a date edit counts as a line edit. A parse error is thrown again
// with the field's label in front, so a label X gives "\"X\": " followed by the parser's message.
LicenceRecord TfLicense::record() const {
    LicenceRecord r;
    for (const FieldDef& f : LicenceFields()) {
        if (f.kind == FieldKind::List) {
            // Every list field in the table needs an editor from buildPages, since a missing key
            // gives nullptr here.
            r.list(f.name) = m_lists.value(f.name)->rows();
            continue;
        }
        QWidget* w = m_editors.value(f.name);
        QString text;
        // If a field has no editor, qobject_cast on null gives null, and the text stays empty.
        if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
            text = memo->toPlainText();
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            text = combo->currentText();
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            text = edit->text();
        try {
            r.setValue(f.name, ParseDisplayValue(f, text));
        } catch (const std::invalid_argument& e) {
            throw std::invalid_argument(
                QStringLiteral("\"%1\": %2").arg(f.label, QString::fromUtf8(e.what())).toStdString());
        }
    }
    return r;
}

// The reverse of record(): each plain value is formatted with DisplayValue and written into its
// widget by type.
void TfLicense::setRecord(const LicenceRecord& record) {
    for (const FieldDef& f : LicenceFields()) {
        if (f.kind == FieldKind::List) {
            m_lists.value(f.name)->setRows(record.list(f.name));
            continue;
        }
        const QString text = DisplayValue(f, record.value(f.name));
        QWidget* w = m_editors.value(f.name);
        if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
            memo->setPlainText(text);
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            combo->setCurrentText(text);
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setText(text);
    }
}

bool TfLicense::run(const std::function<void()>& command) {
    // Returns the guard's result; the commands here ignore it and rely on their own flags.
    return orv::app::runGuarded(orv::app::ErrorSender::of(this), command);
}

// saved becomes true only after SaveLicenceRecord returns, so a cancelled dialog or a thrown error
// both give false, which closeEvent relies on.
bool TfLicense::bSaveClick() {
    bool saved = false;
    run([&] {
        const LicenceRecord r = record(); // a mistyped value stops before the dialog
        const QString file = m_questions->saveFileName(this, kCdsFilter, QStringLiteral("cds"));
        if (file.isEmpty()) return;
        SaveLicenceRecord(r, file);
        saved = true;
    });
    return saved;
}

void TfLicense::bOpenClick() {
    run([&] {
        const QString file = m_questions->openFileName(this, kCdsFilter);
        if (file.isEmpty()) return;
        setRecord(LoadLicenceRecord(file));
    });
}

void TfLicense::bExitClick() {
    close();
}

// The current rows are handed in, so the loader works on what the user already has, and its result
// replaces the list. Repaints are held off while the rows are replaced.
void TfLicense::bLoadFromBKClick() {
    run([&] {
        LicenceListEditor* editor = m_lists.value(QStringLiteral("PREDLICS"));
        LicenceRecord persons;
        persons.list(QStringLiteral("PREDLICS")) = editor->rows();
        LoadRepresentedPersons(m_db, persons);
        editor->setUpdatesEnabled(false);
        editor->setRows(persons.list(QStringLiteral("PREDLICS")));
        editor->setUpdatesEnabled(true);
    });
}

// Exports the current record in the customs format; a file that cannot be written throws into the
// guard.
void TfLicense::bLoadClick() {
    run([&] {
        const LicenceRecord r = record();
        const QString file = m_questions->saveFileName(this, kTbFilter, QStringLiteral("tb"));
        if (file.isEmpty()) return;
        WriteTbFile(r, file);
    });
}

void TfLicense::bPrintClick() {
    run([&] {
        // A modal preview built from the current record; an error while reading or building it
        // goes to the guard and no dialog appears.
        TfLicPrint print(record(), this);
        print.exec();
    });
}

// Escape goes through close(), so it meets the same save question as the window's close button.
void TfLicense::reject() {
    close();
}

void TfLicense::closeEvent(QCloseEvent* event) {
    // An empty function counts as "ask", just like one that returns false.
    if (m_queriesOff && m_queriesOff()) {
        event->accept();
        // done() ends the dialog's exec loop; accepting the event alone would only close the
        // window.
        done(QDialog::Rejected);
        return;
    }
    switch (m_questions->askSaveChanges(this)) {
    // A successful save falls through and closes the window.
    case LicenceWindowQuestions::Answer::Yes:
        // A save that was cancelled or failed keeps the window and its changes.
        if (!bSaveClick()) {
            event->ignore();
            return;
        }
        break;
    case LicenceWindowQuestions::Answer::No:
        break;
    case LicenceWindowQuestions::Answer::Cancel:
        event->ignore();
        return;
    }
    event->accept();
    done(QDialog::Rejected);
}

} // namespace orv::accounting::licence
