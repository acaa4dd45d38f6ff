#include "accounting/invoices/AcceptanceAct.h"

#include "accounting/UserQuestions.h"
#include "accounting/invoices/InvoiceTexts.h"
#include "app/helpers/StringHelpers.h"
#include "platform/core/OwnFile.h"
#include "platform/office/OfficeInstance.h"
#include "platform/office/TextDocument.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>

#include <fcntl.h>
#include <stdio.h>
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

// True when the document was saved.
bool saveDocument(ActDocument& document, const QString& file, orv::accounting::UserQuestions& questions) {
    for (;;) {
        try {
            document.saveAs(file);
            return true;
        } catch (const std::exception& e) {
            const QString text =
                QStringLiteral("        Ошибка при сохранении документа ") + QLatin1Char('\n') + file +
                QLatin1Char('\n') + QString::fromUtf8(e.what()) + QLatin1Char('\n') +
                QStringLiteral("Возможно файл открыт для редактирования в MSWord") + QLatin1Char('\n') +
                QStringLiteral("Если это так то закройте его и нажмите :") + QLatin1Char('\n') +
                QStringLiteral("    Yes - попробовать еще раз") + QLatin1Char('\n') +
                QStringLiteral("    No  - пропустить документ");
            if (!questions.askYesNo(text)) return false;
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

// Of the numbers that share a plain name, the one that takes it: nothing in it was replaced but
// "/" (the separator of act numbers such as "15/1") and nothing was cut, and it has no "_" of its
// own. The name tells which number that is, so no record on the file is needed for it.
bool ownsPlainName(const QString& number, const ActFileNames& names) {
    if (number.contains(QLatin1Char('_'))) return false;
    QString asName = number;
    asName.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QFileInfo(names.plain).fileName() == QStringLiteral("AKT_") + asName + QStringLiteral(".doc");
}

// Whether the file at `path` may hold the act of `number`: it records that number, or none (an
// act of an earlier build, or of a file system that keeps no record).
bool mayHold(const QString& path, const QString& number) {
    const std::optional<QString> kept = ActFileNumber(path);
    return !kept || *kept == number;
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
    return ownsPlainName(number, names) ? names.plain : names.digest;
}

QString ExistingActFile(const QString& actFolder, const QString& defaultFolder, const QString& number) {
    const ActFileNames names = ActFileNamesOf(actFolder, defaultFolder, number);
    const bool exists[] = {QFileInfo::exists(names.plain), QFileInfo::exists(names.digest)};
    if (ownsPlainName(number, names)) {
        if (exists[0] && mayHold(names.plain, number)) return names.plain;
        // An earlier build gave it the digest name while another number's act held the plain one.
        return exists[1] ? names.digest : QString();
    }
    if (exists[1]) return names.digest;
    // Earlier builds gave the plain name to whichever number came first.
    return exists[0] && mayHold(names.plain, number) ? names.plain : QString();
}

namespace {

// Before the act of `number` is issued as `file`: an act an earlier build left under the plain
// name for another number (recorded on it) moves to that number's digest name, where acts of
// that number go now, unless one is there already.
void moveOtherNumbersAct(const ActFileNames& names, const QString& file, const QString& number) {
    if (file != names.plain || !QFileInfo::exists(names.plain)) return;
    const std::optional<QString> kept = ActFileNumber(names.plain);
    if (!kept || *kept == number) return;
    const QString digest = ActFileNamesOf(QFileInfo(names.plain).absolutePath(), QString(), *kept).digest;
    // The name is taken only when it is free (a link is a name too): nothing there is replaced.
    ::renameat2(AT_FDCWD, QFile::encodeName(names.plain).constData(), AT_FDCWD,
                QFile::encodeName(digest).constData(), RENAME_NOREPLACE);
}

// After the act of `number` was issued as `file`: the act of the same number that an earlier
// build left under its other name is an older issue of it, and goes.
void removeEarlierIssue(const ActFileNames& names, const QString& file, const QString& number) {
    const QString other = file == names.plain ? names.digest : names.plain;
    const QFileInfo info(other);
    if (!info.exists() || info.isSymLink() || !info.isFile()) return;
    // Under the plain name only an act that records this very number is surely its.
    if (other == names.plain && ActFileNumber(other) != number) return;
    QFile::remove(other);
}

} // namespace

void MakeAcceptanceAct(const TfmBFAct& act, ActDocument& document, orv::accounting::UserQuestions& questions,
                       const QString& templatePath, const QString& defaultFolder) {
    const QString templ = templatePath;
    const QString folder = orv::AddBackslash(act.actFolder.isEmpty() ? defaultFolder : act.actFolder);
    if (!QFileInfo::exists(templ)) throw ActError(QStringLiteral("Не найден шаблон Акта приемки : ") + templ);
    // The act folder of the settings is made for the colleagues who share it as well.
    const bool made = act.actFolder.isEmpty() ? QDir().mkpath(folder) : orv::makeDocumentFolder(folder);
    if (!made) throw ActError(QStringLiteral("Невозможно создать папку : ") + folder);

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
    const ActFileNames names = ActFileNamesOf(act.actFolder, defaultFolder, act.number);
    const QString file = ActFileName(act.actFolder, defaultFolder, act.number);
    moveOtherNumbersAct(names, file, act.number);
    document.createFrom(templ);
    for (const auto& [name, text] : ActBookmarks(act)) {
        try {
            document.fillBookmark(name, text);
        } catch (...) {
            // A bookmark the template lacks is passed over.
        }
    }
    if (!saveDocument(document, file, questions)) return;
    RecordActFileNumber(file, act.number);
    removeEarlierIssue(names, file, act.number);
}

} // namespace orv::accounting::invoices
