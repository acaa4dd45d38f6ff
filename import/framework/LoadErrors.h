#pragma once
// The loaders' error model: the coded load error EGTDexception, its table of codes and texts,
// and the in-memory table "Errors" in which a batch collects them.
//
// Codes below 100 end the declaration (the loader rolls it back); codes from 100 only add a
// row to the table and the load goes on.

#include "app/dm/LoadError.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

namespace orv {
class OutsideTable;
}

namespace orv::data {
class Dataset;
class MemoryDataset;
} // namespace orv::data

namespace orv::load {

// Code 1 is no entry of the table: a batch makes a row of it from any other exception.
constexpr int UnexpectedErrorCode = 1;
constexpr int GTDLoadedCode = 1000;
constexpr int DKDLoadedCode = 1001;

// The text of a code: the table's text, the fixed words with the limit for 200 to 204, and
// "Неизвестная ошибка. Код: " with the code for any other.
QString LoadErrorText(int code);
// Whether an error of this code ends the declaration.
inline bool EndsDeclaration(int code) {
    return code < 100;
}

} // namespace orv::load

// The coded load error. Its message is the error text.
class EGTDexception : public std::runtime_error {
public:
    EGTDexception(int code, const QString& gtdNumber, int tovarNumber, const QString& text);

    int GetErrorClass() const { return m_code; }
    QString GetGTDNumber() const { return m_gtdNumber; }
    int GetTovarNumber() const { return m_tovarNumber; }
    QString GetErrorText() const { return m_text; }

private:
    int m_code;
    QString m_gtdNumber; // at most 255 characters
    int m_tovarNumber;   // 0 for an error of the declaration as a whole
    QString m_text;      // at most 255 characters
};

namespace orv::load {

// A new, open error table with the columns ErrorClass, GTDNumber, TovarNumber and ErrorText;
// a goods number 0 is displayed empty.
std::unique_ptr<orv::data::MemoryDataset> makeLoadErrorTable();
// Gives TovarNumber of any dataset with that column the display that hides 0.
void hideZeroTovarNumber(orv::data::Dataset& table);

// The table of the load in progress ("one global reference"): created at the start of a load,
// freed by the same loader at its end. Null between loads.
orv::data::MemoryDataset* Errors();
orv::data::MemoryDataset* CreateLoadErrorTable(); // replaces a table left from before
void FreeLoadErrorTable();

// Inserts and posts one row (texts cut to their column widths).
void AddLoadErrorRow(orv::data::Dataset& table, int code, const QString& gtdNumber, const QString& errorText,
                     int tovarNumber);

// Raises the coded error; from 100 on it is caught at once, recorded in `table` and the call
// returns normally. Without a table a recordable error is raised like one below 100, so that
// it is never lost.
void RaiseLoadError(orv::data::Dataset* table, int code, const QString& gtdNumber, int tovarNumber);
// The same with the table of the load in progress.
void RaiseLoadError(int code, const QString& gtdNumber, int tovarNumber);

// A declaration-ending error `code` raised at a record of an outside table: its text keeps the
// code's own words after the place ("таблица <tableName>, запись <N>[, поле <field>]: " + the
// code's text).
[[noreturn]] void RaiseLoadErrorAt(int code, const QString& gtdNumber, const OutsideTable& table,
                                   const QString& tableName, int row, const QString& field = {});

// A text of an outside table's field that goes into a column of `width` characters. A longer one
// is damage: refused naming the table, the record and the field, in the words the database's
// own refusal gives ("Слишком длинный текст: допускается не более N символов.").
QString FitToColumn(const QString& text, int width, const OutsideTable& table, const QString& tableName,
                    int row, const QString& field);

// A text longer than `maxLength` is cut to it and `code` recorded through RaiseLoadError;
// a shorter text comes back unchanged.
QString TruncField(const QString& text, int maxLength, int code, const QString& gtdNumber, int tovarNumber);

// The text of an error as a loader's message list shows it: a database error translated into
// Russian, the own message of a load error or of an outside-table error.
QString MessageOf(const std::exception& e);
// The same for an error caught as it passed; "Неизвестная ошибка" for one that is no exception.
QString MessageOf(std::exception_ptr error);

// Inside a catch block: the error being handled, raised while a row of an outside table was
// read, raised again as a LoadError telling the row's place first ("таблица …, запись …, поле
// …: " + its message); an outside table's own error, which names its place, goes on as it is.
[[noreturn]] void RethrowAtRow(const OutsideTable& table, const QString& tableName, int row,
                               const QString& field);

// The place a row's reading has reached: the table, record and field a failure there is named
// by. Set before each step; cleared before a step that names its own place.
class RowReading {
public:
    void at(const OutsideTable& table, const QString& tableName, int row, const QString& field) {
        m_table = &table;
        m_tableName = tableName;
        m_row = row;
        m_field = field;
    }
    void clear() { m_table = nullptr; }
    // Inside a catch block: the error being handled raised again as RethrowAtRow raises it at
    // the place reached; a coded load error (which names its declaration), or any error when no
    // place is set, as it is, except that a payment code the directory does not know (85) keeps
    // its code with the place told before its text.
    [[noreturn]] void rethrow() const;

private:
    const OutsideTable* m_table = nullptr;
    QString m_tableName;
    int m_row = -1;
    QString m_field;
};

// How a failure of box B fails a newer ULMEX declaration: "Ошибка загрузки платежа  по графе B,
// код платежа: " + the code of the payment line ("<пусто>" when it has none) + "(" + message +
// ")"; the debug log, when there is one, takes the same text with " (".
LoadError BoxBPaymentError(const QString& code, const QString& message,
                           const std::function<void(const QString&)>& debugLog);

} // namespace orv::load

namespace orv::load {

// Runs `open`; a table the outside reader refuses there (missing, damaged, of a kind or code
// page it does not read) comes out as LoadError `words` + " (" + the reader's message, which
// names the file, + ")".
void OpenOutsideTables(const QString& words, const std::function<void()>& open);

// The words of the loaders' table errors.
QString UlmexTablesWords();  // "Не удается подключится к базе УЛМЕКС"
QString MirdexTablesWords(); // "Не удается подключится к базе Мирдекса"

} // namespace orv::load
