#pragma once
// A table of a Writer document. Rows and columns count from 0, as the office counts them.
// A default-made TextTable is empty: every call on it raises OfficeError.

#include <QString>
#include <memory>

namespace orv::office {

class TextTable {
public:
    TextTable() = default;
    bool isNull() const { return !m_impl; }

    QString name() const;
    int rowCount() const;
    int columnCount() const;
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString& text);
    // count new rows before row index (index == rowCount() appends).
    void insertRows(int index, int count = 1);
    void removeRows(int index, int count = 1);
    void appendRow();

    // Header rows that repeat at the top of every page the table runs onto (0: none).
    int headerRows() const;
    void setHeaderRows(int count);
    // Whether the table's rows may break across pages: set on every row; read as true when
    // any row may break.
    bool rowsSplitAllowed() const;
    void setRowsSplitAllowed(bool allowed);

    struct Impl;

private:
    friend class TextDocument;
    explicit TextTable(std::shared_ptr<Impl> impl) : m_impl(std::move(impl)) {}
    Impl& d() const;
    std::shared_ptr<Impl> m_impl;
};

} // namespace orv::office
