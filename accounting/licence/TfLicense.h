#pragma once
// "Сведения о таможенном брокере": the brokerage's licence record, kept in a ".cds" file,
// filled with the represented persons from the main database, printed, and exported for the
// customs authority (".tb").

#include "accounting/licence/LicenceRecord.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <memory>

namespace Ui {
class TfLicense;
}
namespace orv::fb {
class Attachment;
}

namespace orv::accounting::licence {

class LicenceListEditor;

// The window's questions and file choices, so that it runs headless in tests.
class LicenceWindowQuestions {
public:
    enum class Answer { Yes, No, Cancel };
    virtual ~LicenceWindowQuestions() = default;
    // A file to write; empty when the user cancels. Asks before overwriting.
    virtual QString saveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix) = 0;
    // An existing file to read; empty when the user cancels.
    virtual QString openFileName(QWidget* parent, const QString& filter) = 0;
    // "Сохранить изменения?" with Yes, No and Cancel.
    virtual Answer askSaveChanges(QWidget* parent) = 0;
};

// The file dialogs and the message box.
class DialogLicenceQuestions : public LicenceWindowQuestions {
public:
    QString saveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix) override;
    QString openFileName(QWidget* parent, const QString& filter) override;
    Answer askSaveChanges(QWidget* parent) override;
};

class TfLicense : public QDialog {
    Q_OBJECT
public:
    // queriesOff: true when Settings\DoQueries is off (closing then discards without asking).
    // questions: nullptr for the ordinary dialogs.
    TfLicense(orv::fb::Attachment& dbORV, std::function<bool()> queriesOff, QWidget* owner,
              LicenceWindowQuestions* questions = nullptr);
    ~TfLicense() override;

    // The record as the window's editors hold it; throws std::invalid_argument for a typed value
    // that is no date or number.
    LicenceRecord record() const;
    void setRecord(const LicenceRecord& record);

    QWidget* editor(const QString& fieldName) const { return m_editors.value(fieldName.toUpper()); }
    LicenceListEditor* listEditor(const QString& fieldName) const {
        return m_lists.value(fieldName.toUpper());
    }
    Ui::TfLicense* ui() const { return m_ui.get(); }

    // The commands of the window's buttons.
    // True when the record was written (not when the user cancelled or an error came).
    bool bSaveClick();
    void bOpenClick();
    void bExitClick();
    void bLoadFromBKClick();
    void bLoadClick();
    void bPrintClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildPages();
    QWidget* makeEditor(const FieldDef& field, QWidget* parent);
    void addFields(QWidget* page, std::initializer_list<const char*> names,
                   const QString& groupTitle = QString());
    void addList(QWidget* page, const char* name);
    // Runs a command under the application's error guard; the window stays open on an error.
    bool run(const std::function<void()>& command);

    std::unique_ptr<Ui::TfLicense> m_ui;
    orv::fb::Attachment& m_db;
    std::function<bool()> m_queriesOff;
    std::unique_ptr<LicenceWindowQuestions> m_ownQuestions;
    LicenceWindowQuestions* m_questions;
    QHash<QString, QWidget*> m_editors;
    QHash<QString, LicenceListEditor*> m_lists;
};

} // namespace orv::accounting::licence
