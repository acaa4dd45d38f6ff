/*
 * Translates the error of a QXmlStreamReader into Russian text. xmlErrorText takes the reader's
 * English error string and tries the kReasons entries in order. patternOf turns each entry's
 * English text into an anchored pattern, and the first entry that matches supplies the Russian
 * text. The captured quotes go into that text after quoted() changes their " or " to " или ". When
 * no entry matches, the reader's error kind picks a general sentence.
 */
#include "import/xml/XmlErrorText.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace orv::xmlimport {

namespace {

// The reader's reasons (as it words them, with %1 and %2 for what it quotes) and ours.
struct Reason {
    // The reader's wording with %1 and %2 where it inserts text; everything else is matched
    // literally against the whole message, so one differing character makes the entry miss.
    const char* english;
    // The Russian text with the same %1 and %2 markers, which xmlErrorText fills with the captured
    // groups in the same order.
    const char* russian;
};

// Entries are tried top to bottom and the first full match wins.
const Reason kReasons[] = {
    {"Extra content at end of document.", "Лишнее содержимое после конца документа."},
    {"Self-referencing entity detected.", "Сущность ссылается сама на себя."},
    {"Entity expands to more characters than the entity expansion limit.",
     "Сущность раскрывается в текст длиннее допустимого."},
    {"Premature end of document.", "Документ неожиданно закончился."},
    {"Invalid document.", "Недопустимый документ."},
    {"Attribute '%1' redefined.", "Атрибут '%1' задан повторно."},
    {"Expected %1, but got '%2'.", "Ожидалось %1, а встретилось '%2'."},
    {"Unexpected '%1'.", "Неожиданный фрагмент '%1'."},
    {"Expected character data.", "Ожидался текст."},
    {"Invalid entity value.", "Недопустимое значение сущности."},
    {"Invalid XML version string.", "Недопустимая строка версии XML."},
    {"Unsupported XML version.", "Неподдерживаемая версия XML."},
    {"Encoding %1 is unsupported", "Кодировка %1 не поддерживается."},
    {"%1 is an invalid encoding name.", "%1 - недопустимое имя кодировки."},
    {"Namespace prefix '%1' not declared", "Префикс пространства имен '%1' не объявлен."},
    {"Illegal namespace declaration.", "Недопустимое объявление пространства имен."},
    {"Unexpected character '%1' in public id literal.",
     "Недопустимый символ '%1' в публичном идентификаторе."},
    {"Encountered incorrectly encoded content.", "Содержимое в неверной кодировке."},
    {"Sequence ']]>' not allowed in content.", "Последовательность ']]>' недопустима в тексте."},
    {"The standalone pseudo attribute must appear after the encoding.",
     "Атрибут standalone должен стоять после кодировки."},
    {"Invalid attribute in XML declaration.", "Недопустимый атрибут в объявлении XML."},
    {"Standalone accepts only yes or no.", "Атрибут standalone принимает только yes или no."},
    {"%1 is an invalid PUBLIC identifier.", "%1 - недопустимый публичный идентификатор."},
    {"%1 is an invalid processing instruction name.", "%1 - недопустимое имя инструкции обработки."},
    {"Entity '%1' not declared.", "Сущность '%1' не объявлена."},
    {"Invalid XML character.", "Недопустимый символ XML."},
    {"Invalid XML name.", "Недопустимое имя XML."},
    {"Invalid character reference.", "Недопустимая ссылка на символ."},
    {"Invalid processing instruction name.", "Недопустимое имя инструкции обработки."},
    {"NDATA in parameter entity declaration.", "NDATA в объявлении параметрической сущности."},
    {"Opening and ending tag mismatch.", "Открывающий и закрывающий теги не совпадают."},
    {"Reference to external entity '%1' in attribute value.",
     "Ссылка на внешнюю сущность '%1' в значении атрибута."},
    {"Reference to unparsed entity '%1'.", "Ссылка на неразбираемую сущность '%1'."},
    {"Start tag expected.", "Ожидался открывающий тег."},
    {"Unexpected value after '%1'.", "Неожиданное значение после '%1'."},
    {"XML declaration not at start of document.", "Объявление XML не в начале документа."},
};

// The reader's reason as a pattern: its text literally, %1 and %2 what it quotes.
QRegularExpression patternOf(const QString& english) {
    QString p;
    // Example: "Expected %1, but got '%2'." splits into "Expected ", ", but got '" and "'.", so
    // the loop builds ^Expected (.*), but got '(.*)'\.$ with the quotes as groups 1 and 2.
    const QStringList parts = english.split(QRegularExpression(QStringLiteral("%[12]")));
    for (qsizetype i = 0; i < parts.size(); ++i)
        p += (i > 0 ? QStringLiteral("(.*)") : QString()) + QRegularExpression::escape(parts.at(i));
    // The anchors make an entry match only the whole message, and DotMatchesEverythingOption lets
    // a captured quote span line breaks.
    return QRegularExpression(QLatin1Char('^') + p + QLatin1Char('$'),
                              QRegularExpression::DotMatchesEverythingOption);
}

// What the reader quotes: its lists of expected tokens are joined with "or".
QString quoted(QString text) {
    // Example: a captured "'version' or 'encoding'" becomes "'version' или 'encoding'".
    text.replace(QStringLiteral(" or "), QStringLiteral(" или "));
    return text;
}

} // namespace

QString xmlErrorText(const QXmlStreamReader& xml) {
    if (!xml.hasError()) return {};
    const QString english = xml.errorString();
    for (const Reason& r : kReasons) {
        const QString pattern = QString::fromLatin1(r.english);
        const QRegularExpressionMatch m = patternOf(pattern).match(english);
        if (!m.hasMatch()) continue;
        QString text = QString::fromUtf8(r.russian);
        // For an entry with no marker, captured(1) is empty too, but its Russian text has no "
        // '%1'" to remove, so nothing changes.
        const QString first = quoted(m.captured(1));
        // An empty quote (a character the reader could not show) is left out.
        if (first.isEmpty()) text.replace(QStringLiteral(" '%1'"), QString());
        // %1 is filled first, then %2; for "Expected %1, but got '%2'." the first group goes to
        // Ожидалось and the second into the quotes.
        return text.replace(QLatin1String("%1"), first).replace(QLatin1String("%2"), quoted(m.captured(2)));
    }
    // A reason the table does not know: the kind of the error.
    switch (xml.error()) {
    case QXmlStreamReader::PrematureEndOfDocumentError:
        return QStringLiteral("Документ неожиданно закончился.");
    case QXmlStreamReader::UnexpectedElementError:
        return QStringLiteral("Неожиданный элемент.");
    case QXmlStreamReader::NotWellFormedError:
        return QStringLiteral("Документ XML составлен неверно.");
    // Every error kind not listed above gets one general sentence.
    default:
        return QStringLiteral("Ошибка чтения XML.");
    }
}

} // namespace orv::xmlimport
