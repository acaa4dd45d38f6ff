/*
 * Loads the data module's named SQL sections from a resource once and looks them up by name,
 * ignoring case.
 */
#include "app/dm/DmStatements.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <stdexcept>

// Kept at global scope because Q_INIT_RESOURCE must not be used inside a namespace.
static void initDmResources() {
    Q_INIT_RESOURCE(TDM);
}

namespace orv::dm {

const DmStatements& DmStatements::instance() {
    // A function-local static is built once. If building it throws, the next call tries again.
    static const DmStatements statements = [] {
        initDmResources();
        QFile file(QStringLiteral(":/dm/TDM.sql"));
        if (!file.open(QIODevice::ReadOnly))
            throw std::logic_error("The data module's statements (:/dm/TDM.sql) are missing");
        return fromText(QString::fromUtf8(file.readAll()));
    }();
    return statements;
}

DmStatements DmStatements::fromText(const QString& text) {
    static const QRegularExpression header(QStringLiteral("^--\\s*@name\\s+(\\S+)\\s*$"));
    DmStatements result;
    QString name;
    QStringList lines;
    // A repeated name replaces the earlier section, because insert overwrites the value under that
    // key.
    auto flush = [&] {
        if (!name.isEmpty())
            result.m_sections.insert(name.toUpper(), lines.join(QLatin1Char('\n')).trimmed());
        lines.clear();
    };
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const auto m = header.match(line.trimmed());
        if (m.hasMatch()) {
            flush();
            name = m.captured(1);
            continue;
        }
        // Lines before the first header belong to no section and are dropped.
        if (!name.isEmpty()) lines << line;
    }
    flush();
    return result;
}

QString DmStatements::text(const QString& name) const {
    auto it = m_sections.constFind(name.toUpper());
    if (it == m_sections.constEnd())
        throw std::logic_error(
            ("No statement named " + name + " in the data module's statements").toStdString());
    return *it;
}

} // namespace orv::dm
