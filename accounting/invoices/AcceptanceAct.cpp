#include "accounting/invoices/AcceptanceAct.h"

#include "accounting/UserQuestions.h"
#include "accounting/invoices/InvoiceTexts.h"
#include "app/helpers/StringHelpers.h"
#include "platform/office/OfficeInstance.h"
#include "platform/office/TextDocument.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPair>

namespace orv::accounting::invoices {

namespace {

QString dotted(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

class OfficeDocument : public ActDocument {
public:
    void createFrom(const QString& path) override {
        m_office = orv::office::OfficeInstance::acquire(orv::office::OfficeInstance::Mode::ForUser);
        m_doc = orv::office::TextDocument::fromTemplate(m_office, path, false);
        m_doc.setVisible(true);
    }
    bool fillBookmark(const QString& name, const QString& text) override {
        return m_doc.setBookmarkText(name, text);
    }
    void saveAs(const QString& path) override { m_doc.saveAs(path, QStringLiteral("MS Word 97")); }

private:
    std::shared_ptr<orv::office::OfficeInstance> m_office;
    orv::office::TextDocument m_doc;
};

void saveDocument(ActDocument& document, const QString& file, orv::accounting::UserQuestions& questions) {
    for (;;) {
        try {
            document.saveAs(file);
            return;
        } catch (const std::exception& e) {
            const QString text =
                QStringLiteral("        Ошибка при сохранении документа ") + QLatin1Char('\n') + file +
                QLatin1Char('\n') + QString::fromUtf8(e.what()) + QLatin1Char('\n') +
                QStringLiteral("Возможно файл открыт для редактирования в MSWord") + QLatin1Char('\n') +
                QStringLiteral("Если это так то закройте его и нажмите :") + QLatin1Char('\n') +
                QStringLiteral("    Yes - попробовать еще раз") + QLatin1Char('\n') +
                QStringLiteral("    No  - пропустить документ");
            if (!questions.askYesNo(text)) return;
        }
    }
}

} // namespace

std::unique_ptr<ActDocument> OfficeActDocument() {
    return std::make_unique<OfficeDocument>();
}

QList<QPair<QString, QString>> ActBookmarks(const TfmBFAct& a) {
    const QString monthGen = orv::MonthNameGenitive(a.actDate);
    const QString actDate = a.actDate.isValid()
                                ? a.actDate.toString(QStringLiteral("dd")) + QLatin1Char(' ') + monthGen +
                                      QLatin1Char(' ') + a.actDate.toString(QStringLiteral("yyyy")) +
                                      QStringLiteral(" г.")
                                : QString();
    return {
        {QStringLiteral("IspolnitelNaim0"), a.executorOrg},
        {QStringLiteral("WorkMonth1"), a.workMonth},
        {QStringLiteral("ActDateDay"),
         a.actDate.isValid() ? a.actDate.toString(QStringLiteral("dd")) : QString()},
        {QStringLiteral("ActDateMonth"), monthGen},
        {QStringLiteral("ActDateYear"),
         a.actDate.isValid() ? a.actDate.toString(QStringLiteral("yyyy")) : QString()},
        {QStringLiteral("ZakazchikFIO00"), a.customer},
        {QStringLiteral("ActDate"), actDate},
        {QStringLiteral("ZakazchikNaim"), a.customerOrg},
        {QStringLiteral("ZakazchikFIO"), a.customerGen},
        {QStringLiteral("IspolnitelNaim"), a.executorOrg},
        {QStringLiteral("IspolnitelFIO"), a.executorGen},
        {QStringLiteral("DoverenostNum"), a.doverNum},
        {QStringLiteral("DoverenostDate"), dotted(a.doverDate)},
        {QStringLiteral("WorkMonth"), a.workMonth},
        {QStringLiteral("DogNum"), a.dogNum},
        {QStringLiteral("DogDate"), dotted(a.dogDate)},
        {QStringLiteral("BFNum"), a.number},
        {QStringLiteral("BFDate"), dotted(a.invoiceDate)},
        {QStringLiteral("SumCyph"), a.totalText},
        {QStringLiteral("SumCyph0"), AmountWholePart(a.totalText)},
        {QStringLiteral("SumKop"), AmountKopecks(a.totalText)},
        {QStringLiteral("SumText"), a.totalWords},
        {QStringLiteral("NDSCyph"), a.vatText},
        {QStringLiteral("NDSCyph0"), AmountWholePart(a.vatText)},
        {QStringLiteral("NDSKop"), AmountKopecks(a.vatText)},
        {QStringLiteral("NDSText"), a.vatWords},
        {QStringLiteral("ZakazchikDolgnost"), TitleBeforeName(a.customer)},
        {QStringLiteral("ZakazchikFIO0"), NameFromTitle(a.customer)},
        {QStringLiteral("IspolnitelFIO0"), a.executor},
    };
}

QString ActFileName(const QString& actFolder, const QString& defaultFolder, const QString& number) {
    const QString folder = orv::AddBackslash(actFolder.isEmpty() ? defaultFolder : actFolder);
    const QString prefix = QStringLiteral("AKT_");
    const QString extension = QStringLiteral(".doc");
    // One name in the folder, however the number reads, short enough for the file system.
    const int room = MaxFileNameBytes - int(prefix.size() + extension.size());
    const QString plain = SafeFileName(number, room);
    if (plain == number) return folder + prefix + plain + extension;
    // A number that could not be kept as it is ("a\b\c" and "a*b?c" both read "a_b_c") takes
    // the beginning of its own digest as well, so that two acts never share one file and a
    // reprint finds its act again.
    const QString mark =
        QLatin1Char('_') +
        QString::fromLatin1(
            QCryptographicHash::hash(number.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    return folder + prefix + SafeFileName(number, room - int(mark.size())) + mark + extension;
}

void MakeAcceptanceAct(const TfmBFAct& act, ActDocument& document, orv::accounting::UserQuestions& questions,
                       const QString& templatePath, const QString& defaultFolder) {
    const QString templ = templatePath;
    const QString folder = orv::AddBackslash(act.actFolder.isEmpty() ? defaultFolder : act.actFolder);
    const QString file = ActFileName(act.actFolder, defaultFolder, act.number);
    if (!QFileInfo::exists(templ)) throw ActError(QStringLiteral("Не найден шаблон Акта приемки : ") + templ);
    if (!QDir().mkpath(folder)) throw ActError(QStringLiteral("Невозможно создать папку : ") + folder);

    if (act.reprint) {
        if (!QFileInfo::exists(file)) {
            questions.message(QStringLiteral("АКТ приемки ") + file + QStringLiteral(" не найден.") +
                              QLatin1Char('\n') + QStringLiteral("Возможно файл был удален.") +
                              QLatin1Char('\n') +
                              QStringLiteral("Для формирования акта заново выставьте Счет-Фактуру."));
            return;
        }
        document.createFrom(file);
        saveDocument(document, file, questions);
        return;
    }
    document.createFrom(templ);
    for (const auto& [name, text] : ActBookmarks(act)) {
        try {
            document.fillBookmark(name, text);
        } catch (...) {
            // A bookmark the template lacks is passed over.
        }
    }
    saveDocument(document, file, questions);
}

} // namespace orv::accounting::invoices
