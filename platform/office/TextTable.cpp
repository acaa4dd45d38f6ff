#include "platform/office/TextTable.h"

#include "platform/office/WriterInternal.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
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

int TextTable::headerRows() const {
    return unoCall(QStringLiteral("Не удалось прочитать таблицу"), [&] {
        Reference<css::beans::XPropertySet> props(d().table, UNO_QUERY_THROW);
        bool repeat = false;
        props->getPropertyValue(toOU(QStringLiteral("RepeatHeadline"))) >>= repeat;
        sal_Int32 count = 0;
        props->getPropertyValue(toOU(QStringLiteral("HeaderRowCount"))) >>= count;
        return repeat ? int(count) : 0;
    });
}

void TextTable::setHeaderRows(int count) {
    unoCall(QStringLiteral("Не удалось задать строки заголовка таблицы"), [&] {
        Reference<css::beans::XPropertySet> props(d().table, UNO_QUERY_THROW);
        // The count first takes effect once repeating is on.
        props->setPropertyValue(toOU(QStringLiteral("RepeatHeadline")), css::uno::Any(count > 0));
        if (count > 0) props->setPropertyValue(toOU(QStringLiteral("HeaderRowCount")), css::uno::Any(sal_Int32(count)));
    });
}

bool TextTable::rowsSplitAllowed() const {
    return unoCall(QStringLiteral("Не удалось прочитать таблицу"), [&] {
        Reference<css::container::XIndexAccess> rows(d().table->getRows(), UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < rows->getCount(); ++i) {
            Reference<css::beans::XPropertySet> row(rows->getByIndex(i), UNO_QUERY_THROW);
            bool allowed = true;
            row->getPropertyValue(toOU(QStringLiteral("IsSplitAllowed"))) >>= allowed;
            if (allowed) return true;
        }
        return false;
    });
}

void TextTable::setRowsSplitAllowed(bool allowed) {
    unoCall(QStringLiteral("Не удалось задать разрыв строк таблицы"), [&] {
        Reference<css::container::XIndexAccess> rows(d().table->getRows(), UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < rows->getCount(); ++i) {
            Reference<css::beans::XPropertySet> row(rows->getByIndex(i), UNO_QUERY_THROW);
            row->setPropertyValue(toOU(QStringLiteral("IsSplitAllowed")), css::uno::Any(allowed));
        }
    });
}

} // namespace orv::office
