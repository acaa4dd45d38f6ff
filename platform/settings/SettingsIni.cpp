/*
 * Stores settings in an INI file through QSettings, matching section and value names without
 * regard to case, so a file written with other spellings still reads. Each lookup first resolves
 * the stored group with storedGroup, then the stored key with storedKey, and reads or writes under
 * that exact spelling. Names are percent-escaped so that a slash or backslash stays part of a
 * value name. Writes go through put, which skips unchanged values and syncs the file at once
 * unless a WriteBatch is open. Batches nest, and only the end of the outermost one syncs.
 * settingsIni() gives the one store of the program's settings file.
 */
#include "platform/settings/SettingsIni.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <stdexcept>

namespace orv {
namespace {

// QSettings reads "/" and "\" inside a key as group separators; value names keep them escaped.
QString encodeName(const QString& name) {
    // '%' is escaped first; otherwise the '%' of the later escapes would be escaped again. "a/b%"
    // becomes "a%2Fb%25".
    QString out = name;
    out.replace(QLatin1Char('%'), QLatin1String("%25"));
    out.replace(QLatin1Char('/'), QLatin1String("%2F"));
    out.replace(QLatin1Char('\\'), QLatin1String("%5C"));
    return out;
}

QString decodeName(const QString& stored) {
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        // Two characters must follow the '%'. Any other '%' sequence, or a '%' too near the end as
        // in "50%", is copied as it stands.
        if (stored[i] == QLatin1Char('%') && i + 2 < stored.size()) {
            const QStringView code = QStringView(stored).mid(i + 1, 2);
            if (code == QLatin1String("25")) {
                out += QLatin1Char('%');
                i += 2;
                continue;
            }
            if (code.compare(QLatin1String("2F"), Qt::CaseInsensitive) == 0) {
                out += QLatin1Char('/');
                i += 2;
                continue;
            }
            if (code.compare(QLatin1String("5C"), Qt::CaseInsensitive) == 0) {
                out += QLatin1Char('\\');
                i += 2;
                continue;
            }
        }
        out += stored[i];
    }
    return out;
}

QString join(const QString& group, const QString& name) {
    // An empty group means the top level, where the key gets no prefix.
    return group.isEmpty() ? name : group + QLatin1Char('/') + name;
}

QString variantText(const QVariant& v) {
    // QSettings can hand an INI value containing commas back as a list. It is joined with ", " so
    // callers always get text.
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1String(", "));
    if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

} // namespace

SettingsIni::SettingsIni(const QString& filePath)
    : m_ini(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {
    // Creates the folder so that the first sync can write the file there.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
}

SettingsIni::~SettingsIni() = default;

QString SettingsIni::configFolder() {
    // ORV_CONFIG_DIR, when set and not empty, replaces the whole folder, cleaned of extra
    // separators.
    const QString overridden = qEnvironmentVariable("ORV_CONFIG_DIR");
    if (!overridden.isEmpty()) return QDir::cleanPath(overridden);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Velmaro");
}

QString SettingsIni::settingsFilePath() {
    return configFolder() + QStringLiteral("/ORV.ini");
}

QString SettingsIni::layoutFilePath() {
    return configFolder() + QStringLiteral("/Ливорт.ini");
}

QString SettingsIni::filePath() const {
    return m_ini->fileName();
}

// The group path under which `section` is stored, matched level by level without regard to case.
// Levels not found keep the caller's spelling; *exists tells whether every level was found.
QString SettingsIni::storedGroup(const QString& section, bool* exists) const {
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    // Both separators split levels and empty parts are dropped, so "Internet\" and "/Internet"
    // give the same path.
    const QStringList parts = section.split(separators, Qt::SkipEmptyParts);
    QString path;
    bool found = true;
    for (const QString& part : parts) {
        QString spelling;
        // Once one level is missing, no deeper level can exist, so the file is no longer asked and
        // the caller's spelling is kept.
        if (found) {
            // An empty path keeps beginGroup at the top level, so the first level is looked up
            // among the top-level groups.
            m_ini->beginGroup(path);
            const QStringList groups = m_ini->childGroups();
            m_ini->endGroup();
            for (const QString& g : groups) {
                if (g.compare(part, Qt::CaseInsensitive) == 0) {
                    spelling = g;
                    break;
                }
            }
        }
        if (spelling.isEmpty()) {
            found = false;
            spelling = part;
        }
        path = join(path, spelling);
    }
    if (exists) *exists = found;
    return path;
}

QString SettingsIni::storedKey(const QString& group, const QString& name, bool* exists) const {
    m_ini->beginGroup(group);
    const QStringList keys = m_ini->childKeys();
    m_ini->endGroup();
    for (const QString& k : keys) {
        // Stored keys are decoded before comparing, so "ProxyPort" matches a stored "proxyport"
        // and the stored spelling is returned.
        if (decodeName(k).compare(name, Qt::CaseInsensitive) == 0) {
            if (exists) *exists = true;
            return join(group, k);
        }
    }
    if (exists) *exists = false;
    // A missing key gets the caller's spelling, escaped, so that a later write creates it.
    return join(group, encodeName(name));
}

QString SettingsIni::storedValue(const QString& section, const QString& name, bool* found) const {
    bool groupFound = false;
    const QString group = storedGroup(section, &groupFound);
    bool keyFound = false;
    QString key;
    if (groupFound) key = storedKey(group, name, &keyFound);
    *found = groupFound && keyFound;
    return *found ? variantText(m_ini->value(key)) : QString();
}

QString SettingsIni::readString(const QString& section, const QString& name, const QString& def) const {
    bool found = false;
    const QString text = storedValue(section, name, &found);
    return found ? text : def;
}

int SettingsIni::readInteger(const QString& section, const QString& name, int def) const {
    bool found = false;
    const QString text = storedValue(section, name, &found);
    if (!found) return def;
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    // A blank value gives the default without a report. Other text that is not a decimal integer,
    // such as "12a", is reported to the handler if one is set, and also gives the default.
    if (!ok && m_numberProblem && !text.trimmed().isEmpty()) m_numberProblem(section, name, text, def);
    return ok ? v : def;
}

void SettingsIni::setNumberProblemHandler(NumberProblemHandler handler) {
    m_numberProblem = std::move(handler);
}

bool SettingsIni::readBool(const QString& section, const QString& name, bool def) const {
    // Any nonzero integer reads as true, so "2" is true. Text that is not a number, such as "yes",
    // gives the default.
    return readInteger(section, name, def ? 1 : 0) != 0;
}

QByteArray SettingsIni::readBinary(const QString& section, const QString& name) const {
    bool groupFound = false;
    const QString group = storedGroup(section, &groupFound);
    if (!groupFound) return {};
    bool keyFound = false;
    const QString key = storedKey(group, name, &keyFound);
    return keyFound ? m_ini->value(key).toByteArray() : QByteArray();
}

void SettingsIni::put(const QString& section, const QString& name, const QVariant& value) {
    // Outside a batch nothing is pending: this only takes in what another process wrote since.
    if (m_batches == 0) m_ini->sync();
    bool exists = false;
    const QString key = storedKey(storedGroup(section, nullptr), name, &exists);
    if (exists) {
        // A value the file already holds is not written again (each write is a new copy of the
        // file forced to disk).
        const QVariant stored = m_ini->value(key);
        // A value is skipped only when both type and content equal what the file gives back.
        if (stored.typeId() == value.typeId() && stored == value) return;
    }
    m_ini->setValue(key, value);
    changed(true);
}

void SettingsIni::changed(bool report) {
    // Inside a batch the sync is postponed, and m_held tells endBatch that it must sync.
    if (m_batches > 0) {
        m_held = true;
        return;
    }
    m_ini->sync();
    // Only a put outside a batch, or a committed batch, can throw. deleteKey, eraseSection and a
    // batch ended by its destructor sync without reporting.
    if (report && m_ini->status() == QSettings::AccessError)
        throw std::runtime_error(("Не удалось записать настройки в файл " + m_ini->fileName()).toStdString());
}

void SettingsIni::endBatch(bool report) {
    // Only the outermost batch ends the wait, and only when something was held. Two nested batches
    // around one put sync once, when the outer one ends.
    if (--m_batches > 0 || !m_held) return;
    m_held = false;
    changed(report);
}

SettingsIni::WriteBatch::WriteBatch(SettingsIni& store) : m_store(&store) {
    ++store.m_batches;
}

SettingsIni::WriteBatch::~WriteBatch() {
    // A batch dropped without commit still syncs what it held but does not throw from the
    // destructor.
    if (m_store) m_store->endBatch(false);
}

void SettingsIni::WriteBatch::commit() {
    if (!m_store) return;
    SettingsIni* store = m_store;
    // Cleared before endBatch, so that a throw from it leaves the destructor nothing to end again.
    m_store = nullptr;
    store->endBatch(true);
}

void SettingsIni::writeString(const QString& section, const QString& name, const QString& value) {
    put(section, name, value);
}

void SettingsIni::writeInteger(const QString& section, const QString& name, int value) {
    // Stored as decimal text, which is what readInteger parses back.
    put(section, name, QString::number(value));
}

void SettingsIni::writeBool(const QString& section, const QString& name, bool value) {
    put(section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void SettingsIni::writeBinary(const QString& section, const QString& name, const QByteArray& value) {
    put(section, name, value);
}

void SettingsIni::readSectionValues(const QString& section, QStringList& list) const {
    list.clear();
    bool found = false;
    const QString group = storedGroup(section, &found);
    if (!found) return;
    m_ini->beginGroup(group);
    const QStringList keys = m_ini->childKeys();
    for (const QString& k : keys)
        list << decodeName(k) + QLatin1Char('=') + variantText(m_ini->value(k));
    m_ini->endGroup();
}

bool SettingsIni::sectionExists(const QString& section) const {
    bool found = false;
    const QString group = storedGroup(section, &found);
    if (!found) return false;
    m_ini->beginGroup(group);
    // True only when the section holds a value or a nested section.
    const bool any = !m_ini->childKeys().isEmpty() || !m_ini->childGroups().isEmpty();
    m_ini->endGroup();
    return any;
}

bool SettingsIni::valueExists(const QString& section, const QString& name) const {
    bool found = false;
    storedValue(section, name, &found);
    return found;
}

void SettingsIni::deleteKey(const QString& section, const QString& name) {
    bool found = false;
    const QString group = storedGroup(section, &found);
    if (!found) return;
    const QString key = storedKey(group, name, &found);
    if (!found) return;
    m_ini->remove(key);
    changed(false);
}

void SettingsIni::eraseSection(const QString& section) {
    bool found = false;
    const QString group = storedGroup(section, &found);
    // The top level is never erased as a whole: that would take every section with it.
    if (!found || group.isEmpty()) return;
    m_ini->remove(group);
    changed(false);
}

QString SettingsIni::readString(const SettingDef& s) const {
    return readString(QString::fromUtf8(s.section), QString::fromUtf8(s.name),
                      QString::fromUtf8(s.defaultText));
}

int SettingsIni::readInteger(const SettingDef& s) const {
    // The table's default text is converted here, so "" gives 0 and "3128" gives 3128.
    return readInteger(QString::fromUtf8(s.section), QString::fromUtf8(s.name),
                       QByteArray(s.defaultText).toInt());
}

bool SettingsIni::readBool(const SettingDef& s) const {
    return readBool(QString::fromUtf8(s.section), QString::fromUtf8(s.name),
                    QByteArray(s.defaultText).toInt() != 0);
}

QByteArray SettingsIni::readBinary(const SettingDef& s) const {
    // Binary values have no default. This overload and the ones below go through sectionOf, which
    // with no nested part gives the bare section.
    return readBinary(sectionOf(s), QString::fromUtf8(s.name));
}

// These two overloads take the caller's default instead of the table's.
QString SettingsIni::readString(const SettingDef& s, const QString& def) const {
    return readString(sectionOf(s), QString::fromUtf8(s.name), def);
}

int SettingsIni::readInteger(const SettingDef& s, int def) const {
    return readInteger(sectionOf(s), QString::fromUtf8(s.name), def);
}

bool SettingsIni::valueExists(const SettingDef& s) const {
    return valueExists(sectionOf(s), QString::fromUtf8(s.name));
}

void SettingsIni::writeString(const SettingDef& s, const QString& value) {
    writeString(sectionOf(s), QString::fromUtf8(s.name), value);
}

void SettingsIni::writeInteger(const SettingDef& s, int value) {
    writeInteger(sectionOf(s), QString::fromUtf8(s.name), value);
}

void SettingsIni::writeBool(const SettingDef& s, bool value) {
    writeBool(sectionOf(s), QString::fromUtf8(s.name), value);
}

void SettingsIni::writeBinary(const SettingDef& s, const QByteArray& value) {
    writeBinary(sectionOf(s), QString::fromUtf8(s.name), value);
}

QString SettingsIni::sectionOf(const SettingDef& s, const QString& nested) {
    const QString section = QString::fromUtf8(s.section);
    // A nested part is joined with a backslash, which storedGroup splits back into levels. With
    // the nested part "Main", cfg::Grids::Layouts gives "Grids\Main".
    return nested.isEmpty() ? section : section + QLatin1Char('\\') + nested;
}

SettingsIni& settingsIni() {
    // Opened on first use and kept until the program ends.
    static SettingsIni store(SettingsIni::settingsFilePath());
    return store;
}

} // namespace orv
