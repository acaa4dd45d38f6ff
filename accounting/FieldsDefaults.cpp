#include "accounting/FieldsDefaults.h"

#include "platform/data/Dataset.h"
#include "platform/settings/SettingsIni.h"

#include <QRegularExpression>
#include <utility>

namespace orv::accounting {

int ApplyFieldsDefaults(orv::data::Dataset& dataset, const QStringList& lines, const QString& tableWord) {
    static const QRegularExpression separators(QStringLiteral("[.=]+"));
    int applied = 0;
    for (const QString& line : lines) {
        const QStringList words = line.split(separators, Qt::SkipEmptyParts);
        if (words.size() < 2 || words.at(0) != tableWord) continue;
        const QString text = words.value(2);
        try {
            orv::data::Field& field = dataset.fieldByName(words.at(1));
            // A text field takes the text as it is (an empty default is an empty text); other
            // fields parse it.
            if (field.type() == orv::data::FieldType::Text || field.type() == orv::data::FieldType::Memo)
                field.setValue(text);
            else
                field.setText(text);
            ++applied;
        } catch (const std::exception&) {
            // No such field, or a text the field cannot take: the next line.
        }
    }
    return applied;
}

QStringList ProgramFieldsDefaults(const orv::SettingsIni& settings) {
    // The program's own defaults: a contract made by hand is in force ("02"), so the contract
    // list, which shows the contracts in force, shows it.
    static const std::pair<const char*, const char*> defaults[] = {{"DOGOVOR.STATE", "02"}};
    const QString section = orv::SettingsIni::sectionOf(orv::cfg::FieldsDefaults::AnyField);
    QStringList lines;
    for (const auto& [name, text] : defaults)
        if (!settings.valueExists(section, QString::fromLatin1(name)))
            lines << QString::fromLatin1(name) + QLatin1Char('=') + QString::fromLatin1(text);
    return lines;
}

int ApplyFieldsDefaults(orv::data::Dataset& dataset, const orv::SettingsIni& settings,
                        const QString& tableWord) {
    QStringList lines;
    settings.readSectionValues(orv::SettingsIni::sectionOf(orv::cfg::FieldsDefaults::AnyField), lines);
    return ApplyFieldsDefaults(dataset, ProgramFieldsDefaults(settings) + lines, tableWord);
}

} // namespace orv::accounting
