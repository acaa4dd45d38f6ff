/*
 * Edits one nested list of the licence record in a QTableWidget and converts between stored values
 * and the texts in its cells. setRows turns each value into text through DisplayValue. rows reads
 * every cell back through ParseDisplayValue and rethrows a parse error with the list label, row
 * number and field label added. PickDelegate gives columns with picks an editable combo box, and
 * IsDigitsField columns a line edit that accepts digits only. Adding a row, deleting a row and
 * editing a cell each emit changed; loading rows does not.
 */
#include "accounting/licence/LicenceListEditor.h"

#include "platform/core/Decimal.h"
#include "platform/data/GridColumns.h"
#include "platform/data/NullableDateEdit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace orv::accounting::licence {

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// Pick lists of a column: an editable combo offering the texts.
class PickDelegate : public QStyledItemDelegate {
public:
    // Keeps only a reference, so the FieldDef must outlive the delegate; the editor passes its own
    // m_def.
    PickDelegate(const FieldDef& list, QObject* parent) : QStyledItemDelegate(parent), m_list(list) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // Columns match fields one to one, because the grid has as many columns as m_def has
        // fields.
        const FieldDef& f = m_list.fields.at(index.column());
        // Without picks the default editor is used; when it is a line edit for a digits field, it
        // gets the digits-only validator.
        if (f.picks.isEmpty()) {
            QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
            if (auto* line = qobject_cast<QLineEdit*>(editor); line && IsDigitsField(f)) SetDigitsOnly(line);
            return editor;
        }
        auto* combo = new QComboBox(parent);
        // The combo is editable so that a value outside the picks can be typed; currentText then
        // holds that typed text.
        combo->setEditable(true);
        combo->addItems(f.picks);
        return combo;
    }
    // The combo reads and writes plain cell text, so a picked value is parsed later in rows like
    // any typed text.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentText(index.data().toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            model->setData(index, combo->currentText());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    const FieldDef& m_list;
};

} // namespace

bool IsDigitsField(const FieldDef& field) {
    static const QStringList names{QStringLiteral("INN"),      QStringLiteral("OKPO"),
                                   QStringLiteral("INNSTRAH"), QStringLiteral("INNPL"),
                                   QStringLiteral("OKPOGB"),   QStringLiteral("SCHET"),
                                   QStringLiteral("OKPOBANK"), QStringLiteral("INNFIRM")};
    // The name matches regardless of case, so "inn" counts, but only for Text fields; a listed
    // name on a field of another kind is not restricted.
    return field.kind == FieldKind::Text && names.contains(field.name, Qt::CaseInsensitive);
}

void SetDigitsOnly(QLineEdit* edit) {
    // The validator is parented to the edit and freed with it; "[0-9]*" also accepts an empty
    // text, so a cell can still be cleared.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setToolTip(QStringLiteral("Только цифры"));
}

QString DisplayValue(const FieldDef& field, const QVariant& value) {
    // A null value shows as empty text, which ParseDisplayValue turns back into no value.
    if (value.isNull()) return QString();
    switch (field.kind) {
    case FieldKind::Date:
    case FieldKind::DateOnly:
        return value.toDate().toString(kDateFormat);
    case FieldKind::Float: {
        const auto d = orv::Decimal::tryParse(value.toString());
        if (!d) return value.toString();
        // Fewer than two decimals are padded and more are kept: "12.5" becomes "12,50" and "3.125"
        // stays "3,125". A text Decimal cannot parse is shown unchanged.
        return (d->scale() < 2 ? d->rescaled(2) : *d).toString(QLatin1Char(','));
    }
    default:
        return value.toString();
    }
}

QVariant ParseDisplayValue(const FieldDef& field, const QString& text) {
    const QString t = text.trimmed();
    switch (field.kind) {
    case FieldKind::Date:
    case FieldKind::DateOnly: {
        // An empty date is no value, not an error.
        if (t.isEmpty()) return QVariant();
        // Typed as in every date box of the program: with or without dots, two-digit years too.
        bool ok = false;
        const QDate d = orv::data::NullableDateEdit::parseText(t, &ok);
        if (!ok || !d.isValid()) throw std::invalid_argument(("Неверная дата \"" + t + "\"").toStdString());
        return d;
    }
    case FieldKind::Float:
        try {
            // Any parse error of the number is replaced by one that quotes the trimmed text.
            return NormalizeValue(field, t);
        } catch (const std::invalid_argument&) {
            throw std::invalid_argument(("Неверное число \"" + t + "\"").toStdString());
        }
    default:
        // Other kinds are not trimmed: only a truly empty text is no value, and a text of spaces
        // is passed on as typed.
        return text.isEmpty() ? QVariant() : NormalizeValue(field, text);
    }
}

LicenceListEditor::LicenceListEditor(const FieldDef& list, QWidget* parent)
    : QWidget(parent), m_def(list), m_grid(new QTableWidget(this)), m_add(new QToolButton(this)),
      m_delete(new QToolButton(this)) {
    setObjectName(QStringLiteral("grid") + m_def.name);
    // The first letter is kept as it stands and the rest is lowercased; a list named "ABC" gives
    // the grid the name "cdsAbc".
    m_grid->setObjectName(QStringLiteral("cds") + m_def.name.left(1) + m_def.name.mid(1).toLower());
    m_grid->setColumnCount(int(m_def.fields.size()));
    QStringList titles;
    for (const FieldDef& f : m_def.fields)
        titles << f.label;
    m_grid->setHorizontalHeaderLabels(titles);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Every title shown whole: the columns start as wide as their titles in bold.
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->setColumnWidth(
            c, std::max(m_grid->columnWidth(c), orv::data::headerColumnWidth(m_grid->horizontalHeader(), c)));
    m_grid->setItemDelegate(new PickDelegate(m_def, m_grid));
    m_add->setText(QStringLiteral("Добавить"));
    m_delete->setText(QStringLiteral("Удалить"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    layout->addWidget(m_grid);

    connect(m_add, &QToolButton::clicked, this, &LicenceListEditor::appendRow);
    connect(m_delete, &QToolButton::clicked, this, &LicenceListEditor::deleteCurrentRow);
    connect(m_grid, &QTableWidget::itemChanged, this, &LicenceListEditor::changed);
}

void LicenceListEditor::setRows(const QList<LicenceRow>& rows) {
    // Blocking the grid's signals keeps itemChanged, and so changed, from firing for each loaded
    // cell. Setting the row count to zero first drops the old items.
    const QSignalBlocker block(m_grid);
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < m_def.fields.size(); ++c) {
            const FieldDef& f = m_def.fields.at(c);
            m_grid->setItem(r, c, new QTableWidgetItem(DisplayValue(f, rows.at(r).value(f.name))));
        }
}

QList<LicenceRow> LicenceListEditor::rows() const {
    QList<LicenceRow> out;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        LicenceRow row;
        for (int c = 0; c < m_def.fields.size(); ++c) {
            const FieldDef& f = m_def.fields.at(c);
            // A cell with no item counts as empty text.
            const QTableWidgetItem* item = m_grid->item(r, c);
            try {
                const QVariant v = ParseDisplayValue(f, item ? item->text() : QString());
                // Empty cells add no key, so the row holds only the fields that have a value.
                if (!v.isNull()) row.insert(f.name, v);
            } catch (const std::invalid_argument& e) {
                // The row number is counted from 1, e.g. "<list>, строка 3, "<field>": Неверная
                // дата "31.13.2020"".
                throw std::invalid_argument(QStringLiteral("%1, строка %2, \"%3\": %4")
                                                .arg(m_def.label)
                                                .arg(r + 1)
                                                .arg(f.label, QString::fromUtf8(e.what()))
                                                .toStdString());
            }
        }
        out.append(row);
    }
    return out;
}

void LicenceListEditor::appendRow() {
    const int r = m_grid->rowCount();
    {
        // Signals stay blocked while the blank items are created, so one changed is emitted after
        // them instead of one per cell.
        const QSignalBlocker block(m_grid);
        m_grid->insertRow(r);
        for (int c = 0; c < m_def.fields.size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem());
    }
    m_grid->setCurrentCell(r, 0);
    emit changed();
}

void LicenceListEditor::deleteCurrentRow() {
    const int r = m_grid->currentRow();
    // With no current row, nothing is removed and changed is not emitted.
    if (r < 0) return;
    m_grid->removeRow(r);
    emit changed();
}

} // namespace orv::accounting::licence
