#include "import/xml/XmlConfig.h"

#include "app/helpers/StringHelpers.h"
#include "import/framework/LoadErrors.h"
#include "import/xml/XmlErrorText.h"
#include "platform/dbf/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <vector>

namespace orv::xmlimport {

namespace {

// The script package is a Python file of the converter's maker: UTF-8 in newer packages,
// Windows Cyrillic in older ones.
QString decodeLine(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return decodeText(CodePage::Cp1251, bytes);
}

} // namespace

QString schemaListFile(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("plib/gtd/xmlmap/__init__.py"));
}

bool ReadXmlSchemaList(const QString& folder, QStringList& list,
                       const std::function<void(const QString&)>& warn) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        if (warn) warn(QStringLiteral("Не найден каталог ") + folder);
        return false;
    }
    QFile file(schemaListFile(folder));
    if (!file.exists()) return false;
    if (!file.open(QIODevice::ReadOnly)) return !list.isEmpty();
    const QString marker = QStringLiteral("('Версия");
    while (!file.atEnd()) {
        const QByteArray raw = file.readLine();
        if (raw.isEmpty() && file.error() != QFileDevice::NoError) break;
        QByteArray bytes = raw;
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        const QString line = decodeLine(bytes).trimmed();
        if (line == QStringLiteral(")")) break;
        if (line.left(8) != marker) continue;
        QString name, value, entry;
        if (ParseSchemaLine(line, name, value, entry)) list << entry;
    }
    return !list.isEmpty();
}

bool ParseSchemaLine(const QString& line, QString& name, QString& value, QString& entry) {
    QStringList pieces;
    SplitStr(line, QStringLiteral(","), pieces);
    name = pieces.value(0);
    name.remove(QLatin1Char('(')).remove(QLatin1Char('\''));
    if (pieces.size() < 4) return false;
    value = pieces[3];
    value.remove(QLatin1Char(')'));
    entry = name + QLatin1Char('=') + value;
    return true;
}

QString GetXmlDocumentID(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw orv::load::LoadError(
            QStringLiteral("Не удается открыть файл %1: %2").arg(fileName, file.errorString()));
    // The file is read once as a stream, whatever its size and depth; only the one element path
    // is followed. On each step the first child element of that name counts, the name compared
    // with its namespace prefix ("cat_ru:DocumentID"), and ESADout goes before ESADout_CU.
    enum class Step { Other, Root, Container, Body, Esad, EsadCu, Id, IdCu };
    std::vector<Step> open;
    bool container = false, body = false, esad = false, esadCu = false, id = false, idCu = false;
    QString idText, idCuText;
    QString* collecting = nullptr; // the identifier being read, down to its end
    std::size_t collectingDepth = 0;

    QXmlStreamReader xml(&file);
    xml.setNamespaceProcessing(false);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = xml.qualifiedName();
            const Step parent = open.empty() ? Step::Other : open.back();
            Step step = Step::Other;
            const auto first = [&](bool& seen, const QString& wanted, Step next) {
                if (seen || name != wanted) return false;
                seen = true;
                step = next;
                return true;
            };
            if (open.empty()) {
                // The container is the root element itself, or a child of it when the file wraps it.
                if (!first(container, QStringLiteral("ContainerDoc"), Step::Container)) step = Step::Root;
            } else if (parent == Step::Root) {
                first(container, QStringLiteral("ContainerDoc"), Step::Container);
            } else if (parent == Step::Container) {
                first(body, QStringLiteral("DocBody"), Step::Body);
            } else if (parent == Step::Body) {
                if (!first(esad, QStringLiteral("ESADout"), Step::Esad))
                    first(esadCu, QStringLiteral("ESADout_CU"), Step::EsadCu);
            } else if (parent == Step::Esad) {
                first(id, QStringLiteral("cat_ru:DocumentID"), Step::Id);
            } else if (parent == Step::EsadCu) {
                first(idCu, QStringLiteral("cat_ru:DocumentID"), Step::IdCu);
            }
            open.push_back(step);
            if (step == Step::Id || step == Step::IdCu) {
                collecting = step == Step::Id ? &idText : &idCuText;
                collectingDepth = open.size();
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (collecting && open.size() == collectingDepth) collecting = nullptr;
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Text of blanks alone only lays the elements out.
            if (collecting && !xml.isWhitespace()) collecting->append(xml.text());
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        throw orv::load::LoadError(QStringLiteral("Ошибка в XML-файле %1 (строка %2, позиция %3): %4")
                                       .arg(fileName)
                                       .arg(xml.lineNumber())
                                       .arg(xml.columnNumber())
                                       .arg(xmlErrorText(xml)));
    if (esad) return idText;
    return esadCu ? idCuText : QString();
}

QString LeftPad(const QString& s, const QString& fill, int len) {
    QString result = s.trimmed();
    if (fill.isEmpty()) return result;
    while (result.size() < len)
        result.prepend(fill);
    return result;
}

bool CreateFolderChain(const QString& path) {
    QString p = QDir::fromNativeSeparators(path);
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    if (p.isEmpty()) return false;
    QStringList chain;
    for (QString q = p; !q.isEmpty();) {
        chain.prepend(q);
        const qsizetype cut = q.lastIndexOf(QLatin1Char('/'));
        if (cut <= 0) break;
        q = q.left(cut);
    }
    for (const QString& folder : chain) {
        if (!QFileInfo(folder).isDir()) QDir().mkdir(folder);
    }
    return QFileInfo(p).isDir();
}

} // namespace orv::xmlimport
