#include "platform/office/TextTable.h"

#include "platform/office/WriterInternal.h"

#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XText.hpp>

namespace orv::office {

TextTable::Impl& TextTable::d() const {
    if (!m_impl || !m_impl->table.is()) throw OfficeError(QStringLiteral("Таблица не выбрана"));
    if (!m_impl->doc || !m_impl->doc->doc.is()) throw OfficeError(QStringLiteral("Документ не открыт"));
    return *m_impl;
}

QString TextTable::name() const {
    return unoCall(QStringLiteral("Не удалось прочитать таблицу"), [&] {
        return toQ(Reference<css::container::XNamed>(d().table, UNO_QUERY_THROW)->getName());
    });
}

int TextTable::rowCount() const {
    return unoCall(QStringLiteral("Не удалось прочитать таблицу"), [&] { return int(d().table->getRows()->getCount()); });
}

int TextTable::columnCount() const {
    return unoCall(QStringLiteral("Не удалось прочитать таблицу"),
                   [&] { return int(d().table->getColumns()->getCount()); });
}

namespace {

Reference<css::text::XTextRange> cellRange(const TextTable::Impl& d, int row, int column) {
    Reference<css::table::XCellRange> range(d.table, UNO_QUERY_THROW);
    return Reference<css::text::XTextRange>(range->getCellByPosition(column, row), UNO_QUERY_THROW);
}

} // namespace

QString TextTable::cellText(int row, int column) const {
    return unoCall(QStringLiteral("Не удалось прочитать ячейку таблицы (%1, %2)").arg(row).arg(column),
                   [&] { return toQ(cellRange(d(), row, column)->getString()); });
}

void TextTable::setCellText(int row, int column, const QString& text) {
    unoCall(QStringLiteral("Не удалось записать ячейку таблицы (%1, %2)").arg(row).arg(column),
            [&] { cellRange(d(), row, column)->setString(toOU(text)); });
}

void TextTable::insertRows(int index, int count) {
    unoCall(QStringLiteral("Не удалось вставить строку таблицы"),
            [&] { d().table->getRows()->insertByIndex(index, count); });
}

void TextTable::removeRows(int index, int count) {
    unoCall(QStringLiteral("Не удалось удалить строку таблицы"),
            [&] { d().table->getRows()->removeByIndex(index, count); });
}

void TextTable::appendRow() {
    unoCall(QStringLiteral("Не удалось добавить строку таблицы"), [&] {
        auto rows = d().table->getRows();
        rows->insertByIndex(rows->getCount(), 1);
    });
}

} // namespace orv::office
