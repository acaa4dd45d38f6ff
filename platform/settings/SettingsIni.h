#pragma once
// The settings store: named sections of named text values in an INI file, with the rules the
// program has always kept for its settings:
//   - section and value names are compared without regard to case ("DECL" is "Decl");
//   - integers are kept as decimal text, booleans as "1"/"0";
//   - a boolean reads true for any integer other than 0;
//   - a missing value, or a text that is not an integer, reads as the caller's default;
//   - defaults are never written back.
// A section name may name a nested section with "\" (or "/") between the levels ("Окна\fmSearch").
// Files live in the settings folder: ORV.ini for the program's settings, Ливорт.ini for window
// layouts. The folder is the user's config folder followed by "Velmaro", or the folder named by the
// environment variable ORV_CONFIG_DIR when it is set (tests point it at a temporary folder).

#include "platform/settings/SettingsCatalog.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class QSettings;

namespace orv {

class SettingsIni {
public:
    // A store on the given INI file; the file and its folder are created on the first write.
    explicit SettingsIni(const QString& filePath);
    ~SettingsIni();
    SettingsIni(const SettingsIni&) = delete;
    SettingsIni& operator=(const SettingsIni&) = delete;

    static QString configFolder();
    static QString settingsFilePath(); // <folder>/ORV.ini
    static QString layoutFilePath();   // <folder>/Ливорт.ini

    QString filePath() const;

    QString readString(const QString& section, const QString& name, const QString& def) const;
    int readInteger(const QString& section, const QString& name, int def) const;
    bool readBool(const QString& section, const QString& name, bool def) const;
    // Raw bytes; an empty array when the value is missing.
    QByteArray readBinary(const QString& section, const QString& name) const;

    void writeString(const QString& section, const QString& name, const QString& value);
    void writeInteger(const QString& section, const QString& name, int value);
    void writeBool(const QString& section, const QString& name, bool value);
    void writeBinary(const QString& section, const QString& name, const QByteArray& value);

    // Clears the list and adds one "name=value" line per value of the section (nested sections
    // are not listed); nothing when the section is missing.
    void readSectionValues(const QString& section, QStringList& list) const;
    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& name) const;
    void deleteKey(const QString& section, const QString& name);
    // Removes the section with all its values and nested sections.
    void eraseSection(const QString& section);

    // Called when a value read as a number or a flag holds a text that is no integer; the read
    // gives the caller's default all the same. Empty: nobody is told.
    using NumberProblemHandler =
        std::function<void(const QString& section, const QString& name, const QString& text, int def)>;
    void setNumberProblemHandler(NumberProblemHandler handler);

    // The same reads with the catalogue's name and default.
    QString readString(const SettingDef& s) const;
    int readInteger(const SettingDef& s) const;
    bool readBool(const SettingDef& s) const;
    QByteArray readBinary(const SettingDef& s) const;
    // The same reads for a value whose default is known only at run time (today's date, another
    // value's text); the catalogue's default is not used.
    QString readString(const SettingDef& s, const QString& def) const;
    int readInteger(const SettingDef& s, int def) const;
    bool valueExists(const SettingDef& s) const;

    // The writes with the catalogue's name.
    void writeString(const SettingDef& s, const QString& value);
    void writeInteger(const SettingDef& s, int value);
    void writeBool(const SettingDef& s, bool value);
    void writeBinary(const SettingDef& s, const QByteArray& value);

    // The section of an entry; with a nested name, the section below it ("Grids\grOrganiz").
    static QString sectionOf(const SettingDef& s, const QString& nested = QString());

    // Every write, deletion and erasure reaches the file at once, each as a whole new copy of it
    // written to disk; a write of the value the file already holds leaves the file as it is. While a
    // WriteBatch of the store lives they are kept in the store instead (reads see them) and reach the file
    // together in one copy: at commit(), which throws as a write does when the file cannot be written, or
    // else when the outermost batch ends (a batch left by an exception still writes what was done before it,
    // quietly). Batches nest.
    class WriteBatch {
    public:
        explicit WriteBatch(SettingsIni& store);
        ~WriteBatch();
        WriteBatch(const WriteBatch&) = delete;
        WriteBatch& operator=(const WriteBatch&) = delete;
        void commit();

    private:
        SettingsIni* m_store;
    };

private:
    QString storedGroup(const QString& section, bool* exists) const;
    QString storedKey(const QString& group, const QString& name, bool* exists) const;
    QString storedValue(const QString& section, const QString& name, bool* found) const;
    void put(const QString& section, const QString& name, const QVariant& value);
    // Writes the file unless a batch holds the changes back; with report, throws when it cannot
    // be written.
    void changed(bool report);
    void endBatch(bool report);

    std::unique_ptr<QSettings> m_ini;
    int m_batches = 0;
    bool m_held = false;
    NumberProblemHandler m_numberProblem;
};

// The program's store on settingsFilePath(), made on first use and kept until the process ends.
// Code that can take a store as an argument should; tests make stores of their own.
SettingsIni& settingsIni();

} // namespace orv
