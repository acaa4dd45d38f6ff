#include "accounting/invoices/AcceptanceAct.h"

#include "accounting/UserQuestions.h"
#include "accounting/invoices/InvoiceTexts.h"
#include "app/helpers/StringHelpers.h"
#include "platform/office/OfficeInstance.h"
#include "platform/office/TextDocument.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>

#include <sys/xattr.h>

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

ActFileNames ActFileNamesOf(const QString& actFolder, const QString& defaultFolder, const QString& number) {
    const QString folder = orv::AddBackslash(actFolder.isEmpty() ? defaultFolder : actFolder);
    const QString prefix = QStringLiteral("AKT_");
    const QString extension = QStringLiteral(".doc");
    // One name in the folder, however the number reads, short enough for the file system.
    const int room = MaxFileNameBytes - int(prefix.size() + extension.size());
    const QString mark =
        QLatin1Char('_') +
        QString::fromLatin1(
            QCryptographicHash::hash(number.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    return {folder + prefix + SafeFileName(number, room) + extension,
            folder + prefix + SafeFileName(number, room - int(mark.size())) + mark + extension};
}

namespace {

// On the act file itself, never through a link to another file.
const char* const kNumberAttribute = "user.orv.act-number";

// The plain name can be no other number's: nothing was replaced or cut, and no "_" was typed
// that a replaced character could also have made.
bool ownsPlainName(const QString& number) {
    return SafeFileName(number) == number && !number.contains(QLatin1Char('_'));
}

} // namespace

std::optional<QString> ActFileNumber(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    char value[1024];
    const ssize_t n = ::lgetxattr(name.constData(), kNumberAttribute, value, sizeof value);
    if (n < 0) return std::nullopt;
    return QString::fromUtf8(value, n);
}

bool RecordActFileNumber(const QString& path, const QString& number) {
    const QByteArray name = QFile::encodeName(path);
    const QByteArray value = number.toUtf8();
    return ::lsetxattr(name.constData(), kNumberAttribute, value.constData(), size_t(value.size()), 0) == 0;
}

QString ActFileName(const QString& actFolder, const QString& defaultFolder, const QString& number) {
    const ActFileNames names = ActFileNamesOf(actFolder, defaultFolder, number);
    if (ownsPlainName(number)) return names.plain;
    if (QFileInfo::exists(names.digest)) return names.digest;
    if (!QFileInfo::exists(names.plain) || ActFileNumber(names.plain) == number) return names.plain;
    return names.digest;
}

QString ExistingActFile(const QString& actFolder, const QString& defaultFolder, const QString& number) {
    const ActFileNames names = ActFileNamesOf(actFolder, defaultFolder, number);
    if (!ownsPlainName(number) && QFileInfo::exists(names.digest)) return names.digest;
    if (!QFileInfo::exists(names.plain)) return {};
    const std::optional<QString> kept = ActFileNumber(names.plain);
    return !kept || *kept == number ? names.plain : QString();
}

void MakeAcceptanceAct(const TfmBFAct& act, ActDocument& document, orv::accounting::UserQuestions& questions,
                       const QString& templatePath, const QString& defaultFolder) {
    const QString templ = templatePath;
    const QString folder = orv::AddBackslash(act.actFolder.isEmpty() ? defaultFolder : act.actFolder);
    if (!QFileInfo::exists(templ)) throw ActError(QStringLiteral("Не найден шаблон Акта приемки : ") + templ);
    if (!QDir().mkpath(folder)) throw ActError(QStringLiteral("Невозможно создать папку : ") + folder);

    if (act.reprint) {
        const QString file = ExistingActFile(act.actFolder, defaultFolder, act.number);
        if (file.isEmpty()) {
            questions.message(QStringLiteral("АКТ приемки ") +
                              ActFileNamesOf(act.actFolder, defaultFolder, act.number).plain +
                              QStringLiteral(" не найден.") + QLatin1Char('\n') +
                              QStringLiteral("Возможно файл был удален.") + QLatin1Char('\n') +
                              QStringLiteral("Для формирования акта заново выставьте Счет-Фактуру."));
            return;
        }
        // Saved again over itself, the act keeps the number it recorded (or none).
        const std::optional<QString> kept = ActFileNumber(file);
        document.createFrom(file);
        saveDocument(document, file, questions);
        if (kept) RecordActFileNumber(file, *kept);
        return;
    }
    const QString file = ActFileName(act.actFolder, defaultFolder, act.number);
    document.createFrom(templ);
    for (const auto& [name, text] : ActBookmarks(act)) {
        try {
            document.fillBookmark(name, text);
        } catch (...) {
            // A bookmark the template lacks is passed over.
        }
    }
    saveDocument(document, file, questions);
    if (QFileInfo::exists(file)) RecordActFileNumber(file, act.number);
}

} // namespace orv::accounting::invoices
