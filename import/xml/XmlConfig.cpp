#include "import/xml/XmlConfig.h"

#include "app/helpers/StringHelpers.h"
#include "import/framework/LoadErrors.h"
#include "platform/dbf/CodePage.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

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

QDomElement FindChildNode(const QDomNode& node, const QString& name) {
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement() && child.nodeName() == name) return child.toElement();
    }
    return {};
}

QString GetXmlDocumentID(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw orv::load::LoadError(
            QStringLiteral("Не удается открыть файл %1: %2").arg(fileName, file.errorString()));
    QDomDocument doc(QStringLiteral("1.0"));
    QString error;
    int line = 0;
    int column = 0;
    // Without namespace processing a node's name keeps its prefix ("cat_ru:DocumentID").
    if (!doc.setContent(&file, false, &error, &line, &column))
        throw orv::load::LoadError(QStringLiteral("Ошибка в XML-файле %1 (строка %2, позиция %3): %4")
                                       .arg(fileName)
                                       .arg(line)
                                       .arg(column)
                                       .arg(error));
    // The container is the root element itself, or a child of it when the file wraps it.
    QDomElement container = FindChildNode(doc, QStringLiteral("ContainerDoc"));
    if (container.isNull()) container = FindChildNode(doc.documentElement(), QStringLiteral("ContainerDoc"));
    if (container.isNull()) return {};
    const QDomElement body = FindChildNode(container, QStringLiteral("DocBody"));
    if (body.isNull()) return {};
    QDomElement esad = FindChildNode(body, QStringLiteral("ESADout"));
    if (esad.isNull()) esad = FindChildNode(body, QStringLiteral("ESADout_CU"));
    if (esad.isNull()) return {};
    const QDomElement id = FindChildNode(esad, QStringLiteral("cat_ru:DocumentID"));
    return id.isNull() ? QString() : id.text();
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
