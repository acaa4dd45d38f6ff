/*
 * Provides the load's error machinery: texts by code, a single current in-memory error table
 * serving as the protocol, and EGTDexception. Helpers either throw an EGTDexception or record it
 * as a protocol row: codes that EndsDeclaration accepts are always thrown, and the others become
 * rows when a table exists. Any caught exception can be turned into protocol text, and helpers put
 * the outside-table row a failure came from in front of the message. The batch creates the table
 * before loading and frees it afterwards, and RaiseLoadError without a table writes to that table.
 */
#include "import/framework/LoadErrors.h"

#include "import/framework/DamagedSet.h"

#include "app/DBErrors.h"
#include "platform/core/Decimal.h"
#include "platform/data/DataError.h"
#include "platform/data/MemoryDataset.h"
#include "platform/dbf/OutsideTable.h"
#include "platform/fb/Error.h"

#include <QHash>

namespace orv::load {

namespace {

using orv::data::MemoryDataset;

// A function-local static, built once on the first call. Codes 80 and 180 share one text.
const QHash<int, QString>& codeTexts() {
    static const QHash<int, QString> texts = {
        {10,
         QStringLiteral("Невозможно загрузить организацию - графа 2 или 8 не заполнена (для ИМ72-графа 9)")},
        {20, QStringLiteral("Невозможно выделить номер договора из графы 44")},
        {30, QStringLiteral("ГТД не найдена в базе данных программы \"Мирдекс для Windows\"")},
        {31, QStringLiteral("Неверный номер графы в таблице указания целевой организации")},
        {40, QStringLiteral("Не обнаружены товары по ГТД")},
        {50, QStringLiteral("Отсутствуют платежи по ДКД")},
        {80, QStringLiteral("Условная КТС пропущена")},
        {81, QStringLiteral("Не обнаружены товары по КТС")},
        {85,
         QStringLiteral("Не удается распознать код вида платежа, отсутствует справочник типов платежей НСИ")},
        {86, QStringLiteral("Не удается загрузить номер ТПО")},
        {87, QStringLiteral("ТПО с таким номером уже присутствует в базе \"Ливорт\"")},
        {88, QStringLiteral("Не удается найти название организации (или имя физ. лица) в ТПО")},
        {89, QStringLiteral("Не удается найти номер документа в ТПО для создания номера договора")},
        {100, QStringLiteral("Не заполнен номер договора в графе 14")},
        {110, QStringLiteral("В графе В обнаружен признак возврата платежа")},
        {111, QStringLiteral("В графе В обнаружен неизвестный признак направления платежа")},
        {112, QStringLiteral("В графе В обнаружен неизвестный код вида платежа")},
        {120, QStringLiteral("В графе 47 обнаружен неизвестный код вида платежа")},
        {121, QStringLiteral("В графе 47 обнаружена не адвалорная ставка по таможенным процедурам")},
        {122, QStringLiteral("В графе 47 обнаружен способ платежа УР")},
        {150, QStringLiteral("Не заполнен код ТН ВЭД")},
        {151, QStringLiteral("Не заполнен или не определен вид транспорта")},
        {180, QStringLiteral("Условная КТС пропущена")},
        {181, QStringLiteral("Не найден курс валюты на дату, указанную в таблице платежей по ТПО")},
        {200, QStringLiteral("Поле \"Название организации\" обрезано до 80 символов")},
        {201, QStringLiteral("Поле \"Адрес организации\" обрезано до 100 символов")},
        {202, QStringLiteral("Поле \"Номер договора\" обрезано до 20 символов")},
        {203, QStringLiteral("Поле \"Наименование товара\" обрезано до 250 символов")},
        {204, QStringLiteral("Поле \"Фамилия декларанта\" обрезано до 30 символов")},
        {900, QStringLiteral("Не найден бланк ТД-1 в таблице бланков")},
        {901, QStringLiteral("Не найден бланк ТД-2 в таблице бланков")},
        {902, QStringLiteral("Ошибка при попытке списать бланк ТД-1 из таблицы бланков")},
        {903, QStringLiteral("Ошибка при попытке списать бланк ТД-2 из таблицы бланков")},
        {1000, QStringLiteral("ГТД загружена успешно")},
        {1001, QStringLiteral("ДКД загружена успешно")},
    };
    return texts;
}

// The one current protocol table. It is empty until CreateLoadErrorTable and again after
// FreeLoadErrorTable.
std::unique_ptr<MemoryDataset>& currentTable() {
    static std::unique_ptr<MemoryDataset> table;
    return table;
}

} // namespace

QString LoadErrorText(int code) {
    const auto& texts = codeTexts();
    const auto it = texts.find(code);
    if (it != texts.end()) return it.value();
    // An unknown code still yields text that names it: 999 gives "Неизвестная ошибка. Код: 999".
    return QStringLiteral("Неизвестная ошибка. Код: ") + QString::number(code);
}

} // namespace orv::load

// Each text is cut to 255 characters, the width of the ErrorText column, and what() gets the same
// cut text. AddLoadErrorRow cuts the number further to the 26 of GTDNumber.
EGTDexception::EGTDexception(int code, const QString& gtdNumber, int tovarNumber, const QString& text)
    : std::runtime_error(text.left(255).toStdString()), m_code(code), m_gtdNumber(gtdNumber.left(255)),
      m_tovarNumber(tovarNumber), m_text(text.left(255)) {}

namespace orv::load {

using orv::data::Dataset;
using orv::data::FieldType;
using orv::data::MemoryDataset;

// Null and 0 both display as blank, so rows of the whole declaration show no goods number.
void hideZeroTovarNumber(Dataset& table) {
    if (auto* f = table.findField(QStringLiteral("TovarNumber"))) {
        f->setDisplayFunction([](const QVariant& v, const orv::data::Field&) {
            if (v.isNull() || v.toLongLong() == 0) return QString();
            return QString::number(v.toLongLong());
        });
    }
}

// The widths 26 and 255 match the cuts in AddLoadErrorRow, and the field names are the ones
// GroupedDeclarationBatch reads back.
std::unique_ptr<MemoryDataset> makeLoadErrorTable() {
    auto table = std::make_unique<MemoryDataset>();
    table->setObjectName(QStringLiteral("Errors"));
    table->addField(QStringLiteral("ErrorClass"), FieldType::Integer).setRequired(true);
    table->addField(QStringLiteral("GTDNumber"), FieldType::Text, 26).setRequired(true);
    table->addField(QStringLiteral("TovarNumber"), FieldType::Integer);
    table->addField(QStringLiteral("ErrorText"), FieldType::Text, 255).setRequired(true);
    hideZeroTovarNumber(*table);
    table->open();
    return table;
}

MemoryDataset* Errors() {
    return currentTable().get();
}

MemoryDataset* CreateLoadErrorTable() {
    // Replaces and destroys any table made before, so a pointer to it taken earlier no longer
    // refers to a live table.
    currentTable() = makeLoadErrorTable();
    return currentTable().get();
}

void FreeLoadErrorTable() {
    currentTable().reset();
}

void AddLoadErrorRow(Dataset& table, int code, const QString& gtdNumber, const QString& errorText,
                     int tovarNumber) {
    // The row is opened first. If a field or the post fails, cancel drops the half-filled row
    // before the error goes on.
    table.append();
    try {
        table.fieldByName(QStringLiteral("ErrorClass")).setValue(code);
        table.fieldByName(QStringLiteral("GTDNumber")).setValue(gtdNumber.left(26));
        table.fieldByName(QStringLiteral("TovarNumber")).setValue(tovarNumber);
        table.fieldByName(QStringLiteral("ErrorText")).setValue(errorText.left(255));
        table.post();
    } catch (...) {
        table.cancel();
        throw;
    }
}

// Throwing and catching builds the exception once. An ending code, or no table, propagates it. Any
// other code is recorded as a row and the function returns normally.
void RaiseLoadError(Dataset* table, int code, const QString& gtdNumber, int tovarNumber) {
    try {
        throw EGTDexception(code, gtdNumber, tovarNumber, LoadErrorText(code));
    } catch (const EGTDexception& e) {
        if (EndsDeclaration(e.GetErrorClass()) || table == nullptr) throw;
        AddLoadErrorRow(*table, e.GetErrorClass(), e.GetGTDNumber(), e.GetErrorText(), e.GetTovarNumber());
    }
}

void RaiseLoadError(int code, const QString& gtdNumber, int tovarNumber) {
    // Before CreateLoadErrorTable, and after FreeLoadErrorTable, Errors() is null, so every code
    // is thrown.
    RaiseLoadError(Errors(), code, gtdNumber, tovarNumber);
}

// Always throws, with goods number 0 and the row's place in front of the code's text.
void RaiseLoadErrorAt(int code, const QString& gtdNumber, const OutsideTable& table, const QString& tableName,
                      int row, const QString& field) {
    throw EGTDexception(code, gtdNumber, 0,
                        RowPlace(table, tableName, row, field) + QStringLiteral(": ") + LoadErrorText(code));
}

QString FitToColumn(const QString& text, int width, const OutsideTable& table, const QString& tableName,
                    int row, const QString& field) {
    // Too long a text is refused here. TruncField below cuts it instead.
    if (text.size() <= width) return text;
    throw LoadError(RowPlace(table, tableName, row, field) +
                    QStringLiteral(": Слишком длинный текст: допускается не более %1 символов.").arg(width));
}

QString TruncField(const QString& text, int maxLength, int code, const QString& gtdNumber, int tovarNumber) {
    // With maxLength 80 and 85 characters, the row for `code` is recorded and the first 80
    // characters come back. If `code` ends the declaration, RaiseLoadError throws and nothing is
    // returned.
    if (text.size() <= maxLength) return text;
    const QString cut = text.left(maxLength);
    RaiseLoadError(code, gtdNumber, tovarNumber);
    return cut;
}

QString MessageOf(const std::exception& e) {
    // LoadError is tested first, so its own message wins over any other match.
    if (const auto* le = dynamic_cast<const LoadError*>(&e)) return le->message();
    // A database error in the clerk's words where the program knows them, else in the server's.
    if (const auto* fe = dynamic_cast<const orv::fb::Error*>(&e))
        return orv::app::DescribeDBErrorForProtocol(*fe);
    if (const auto* de = dynamic_cast<const orv::data::DataError*>(&e)) {
        // A data error without an engine code keeps its own message. One with a code is translated
        // as an engine error.
        if (de->engineCode() == 0) return de->message();
        orv::app::EDBEngineError engine = orv::app::EDBEngineError::fromDataError(*de);
        orv::app::TranslateDBError(engine);
        return engine.Message();
    }
    if (const auto* ot = dynamic_cast<const OutsideTableError*>(&e)) return ot->message();
    if (const auto* ge = dynamic_cast<const EGTDexception*>(&e)) return ge->GetErrorText();
    // An amount whose arithmetic leaves what an exact decimal holds: said in the clerk's words.
    if (dynamic_cast<const DecimalError*>(&e)) return QStringLiteral("Сумма вне допустимого диапазона");
    return QString::fromUtf8(e.what());
}

QString MessageOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return MessageOf(e);
    } catch (...) {
        // An exception not derived from std::exception has no text of its own.
        return QStringLiteral("Неизвестная ошибка");
    }
}

// Must be called inside a catch handler, because the bare throw rethrows the exception being
// handled. OutsideTableError and exceptions not derived from std::exception pass unchanged.
void RethrowAtRow(const OutsideTable& table, const QString& tableName, int row, const QString& field) {
    try {
        throw;
    } catch (const OutsideTableError&) {
        throw;
    } catch (const std::exception& e) {
        throw LoadError(RowPlace(table, tableName, row, field) + QStringLiteral(": ") + MessageOf(e));
    }
}

// Also needs an exception being handled. Of the EGTDexceptions, only code 85 gets the place, and
// without a table every exception passes unchanged.
void RowReading::rethrow() const {
    try {
        throw;
    } catch (const EGTDexception& e) {
        // A payment code the directory does not know is the row's: its place told first.
        if (e.GetErrorClass() != 85 || m_table == nullptr) throw;
        throw EGTDexception(e.GetErrorClass(), e.GetGTDNumber(), e.GetTovarNumber(),
                            RowPlace(*m_table, m_tableName, m_row, m_field) + QStringLiteral(": ") +
                                e.GetErrorText());
    } catch (...) {
        if (m_table == nullptr) throw;
        RethrowAtRow(*m_table, m_tableName, m_row, m_field);
    }
}

// Returns the error rather than throwing it. An empty code reads "<пусто>". The debug line has a
// space before the parenthesis, and the returned message does not.
LoadError BoxBPaymentError(const QString& code, const QString& message,
                           const std::function<void(const QString&)>& debugLog) {
    const QString head = QStringLiteral("Ошибка загрузки платежа  по графе B, код платежа: ") +
                         (code.isEmpty() ? QStringLiteral("<пусто>") : code);
    if (debugLog) debugLog(head + QStringLiteral(" (") + message + QStringLiteral(")"));
    return LoadError(head + QStringLiteral("(") + message + QStringLiteral(")"));
}

} // namespace orv::load

namespace orv::load {

// Only OutsideTableError is wrapped with `words` in front; other errors from `open` pass
// unchanged.
void OpenOutsideTables(const QString& words, const std::function<void()>& open) {
    try {
        open();
    } catch (const OutsideTableError& e) {
        throw LoadError(words + QStringLiteral(" (") + e.message() + QStringLiteral(")"));
    }
}

QString UlmexTablesWords() {
    return QStringLiteral("Не удается подключится к базе УЛМЕКС");
}
QString MirdexTablesWords() {
    return QStringLiteral("Не удается подключится к базе Мирдекса");
}

} // namespace orv::load
