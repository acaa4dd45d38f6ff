// The table model and the field binder on Qt's offscreen platform.
#include "platform/core/ModelRoles.h"
#include "platform/data/FieldBinder.h"
#include "platform/data/MemoryDataset.h"
#include "platform/data/NullableDateEdit.h"
#include "platform/data/TableModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace orv::data;
using orv::Decimal;

namespace {

// Thousands separator in the formatted numbers: "#,0.00" shows 1234.5 as 1, this character, then
// 234,50.
const QChar nbsp(0x00A0);

// Types text as a user would (QTest's key helpers know only Latin-1 keys).
void typeText(QWidget* w, const QString& text) {
    // Each character goes as a press and a release that carry it as the event text. The key code
    // stays Key_A for all of them, so Cyrillic characters come through the text alone.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Two datasets are shared by the tests. types is a two-row lookup table from ID to NAME, and ds
// holds three contracts whose TYPE_NAME is found through DOG_TYPE in types. SetUp ends on the
// first row, which later tests take as the current row.
class BoundContracts : public ::testing::Test {
protected:
    void SetUp() override {
        types.addField(QStringLiteral("ID"), FieldType::Text, 2);
        types.addField(QStringLiteral("NAME"), FieldType::Text, 40);
        // Fields are declared before open and rows are appended after it; each append is finished
        // by post.
        types.open();
        for (auto [id, name] : {std::pair{"01", "Брокерский"}, std::pair{"02", "Хранение"}}) {
            types.append();
            types.fieldByName(QStringLiteral("ID")).setValue(QString::fromLatin1(id));
            types.fieldByName(QStringLiteral("NAME")).setValue(QString::fromUtf8(name));
            types.post();
        }

        // Hidden, so the model shows 7 of the 8 fields and NUM_DOG becomes column 0.
        ds.addField(QStringLiteral("ID_DOG"), FieldType::Integer).setVisible(false);
        ds.addField(QStringLiteral("NUM_DOG"), FieldType::Text, 17)
            .setDisplayLabel(QStringLiteral("Номер договора"));
        // Size 0 with two decimals. The format groups thousands and always shows two decimals, so
        // -7.5 shows as -7,50.
        ds.addField(QStringLiteral("SUMMA"), FieldType::Decimal, 0, 2)
            .setDisplayFormat(QStringLiteral("#,0.00"));
        ds.addField(QStringLiteral("DOG_DATE"), FieldType::Date);
        ds.addField(QStringLiteral("DOG_TYPE"), FieldType::Text, 2);
        ds.addField(QStringLiteral("BR_DOG"), FieldType::Integer);
        ds.addField(QStringLiteral("NOTE"), FieldType::Memo);
        // The lookup takes this row's DOG_TYPE, finds the types row whose ID equals it, and shows
        // that row's NAME; "02" shows the second name.
        ds.addLookupField(QStringLiteral("TYPE_NAME"), FieldType::Text, &types, QStringLiteral("DOG_TYPE"),
                          QStringLiteral("ID"), QStringLiteral("NAME"))
            .setDisplayLabel(QStringLiteral("Тип"));
        ds.setKeyFields(QStringLiteral("ID_DOG"));
        ds.open();
        // Row 2 has a negative sum and no date: the style rules paint it and its date cell stays
        // empty.
        add(1, "Д-1", "1234.5", QDate(2024, 1, 15), "01");
        add(2, "Д-2", "10", QDate(2024, 2, 1), "02");
        add(3, "Д-3", "-7.5", QDate(), "01");
        ds.first();
    }

    void add(int id, const char* num, const char* summa, QDate date, const char* type) {
        ds.append();
        ds.fieldByName(QStringLiteral("ID_DOG")).setValue(id);
        ds.fieldByName(QStringLiteral("NUM_DOG")).setValue(QString::fromUtf8(num));
        // The sum goes in as text with a dot and is parsed by the field; the model and the widgets
        // show it back with a comma.
        ds.fieldByName(QStringLiteral("SUMMA")).setText(QString::fromLatin1(summa));
        // An invalid QDate is stored as a null value.
        ds.fieldByName(QStringLiteral("DOG_DATE")).setValue(date.isValid() ? QVariant(date) : QVariant());
        ds.fieldByName(QStringLiteral("DOG_TYPE")).setValue(QString::fromLatin1(type));
        ds.post();
    }

    MemoryDataset types;
    MemoryDataset ds;
};

TEST_F(BoundContracts, TableModelShowsFormattedValuesTitlesAndStyles) {
    TableModel model(&ds);
    // Every cell of a row with a negative sum turns red; bold goes only to NUM_DOG of the row with
    // ID_DOG 2.
    model.setStyleRule([](const Record& row, const Field& field, CellStyle& st) {
        if (row.value(QStringLiteral("SUMMA")).value<Decimal>().isNegative()) st.foreground = Qt::red;
        if (field.name() == QStringLiteral("NUM_DOG") && row.value(QStringLiteral("ID_DOG")).toInt() == 2)
            st.bold = true;
    });
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), 7); // ID_DOG is hidden
    // Column 0 is NUM_DOG, and its header is the field's display label.
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Номер договора"));
    const int summa = model.columnOf(QStringLiteral("SUMMA"));
    const int date = model.columnOf(QStringLiteral("DOG_DATE"));
    const int type = model.columnOf(QStringLiteral("TYPE_NAME"));
    EXPECT_EQ(model.headerData(type, Qt::Horizontal).toString(), QStringLiteral("Тип"));
    // A title set on the model replaces the display label as the shown header.
    model.setColumnTitle(QStringLiteral("SUMMA"), QStringLiteral("Сумма, руб."));
    EXPECT_EQ(model.headerData(summa, Qt::Horizontal).toString(), QStringLiteral("Сумма, руб."));
    // Exports name their columns by the field, whatever the title.
    EXPECT_EQ(model.headerData(summa, Qt::Horizontal, orv::FieldNameRole).toString(),
              QStringLiteral("SUMMA"));

    EXPECT_EQ(model.data(model.index(0, summa)).toString(),
              QStringLiteral("1") + nbsp + QStringLiteral("234,50"));
    EXPECT_EQ(model.data(model.index(2, summa)).toString(), QStringLiteral("-7,50"));
    EXPECT_EQ(model.data(model.index(0, date)).toString(), QStringLiteral("15.01.2024"));
    // Row 2's null date shows as an empty string.
    EXPECT_EQ(model.data(model.index(2, date)).toString(), QString());
    EXPECT_EQ(model.data(model.index(1, type)).toString(), QStringLiteral("Хранение"));
    // Only the right-alignment bit is compared, because the value may also carry a vertical
    // alignment.
    EXPECT_EQ(model.data(model.index(0, summa), Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
              Qt::AlignRight);
    // Column 0 is not SUMMA, yet it is red: the rule colours the whole row from the row's sum.
    EXPECT_EQ(model.data(model.index(2, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // A cell the rule leaves alone gives an invalid value, not a default colour.
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::ForegroundRole).isValid());
    EXPECT_TRUE(model.data(model.index(1, 0), Qt::FontRole).value<QFont>().bold());
    // Bold is set for NUM_DOG only, so the SUMMA cell of the same row gives no font.
    EXPECT_FALSE(model.data(model.index(1, summa), Qt::FontRole).isValid());

    // A posted change and a new row reach the model.
    ds.first();
    ds.edit();
    ds.fieldByName(QStringLiteral("SUMMA")).setText(QStringLiteral("2000000"));
    ds.post();
    // After 2000000 is posted, the cell already shows it with two separators, without a new model.
    EXPECT_EQ(model.data(model.index(0, summa)).toString(),
              QStringLiteral("2") + nbsp + QStringLiteral("000") + nbsp + QStringLiteral("000,00"));
    add(4, "Д-4", "1", QDate(), "02");
    EXPECT_EQ(model.rowCount(), 4);
}

// A delegate asks for a cell's roles all at once: the same values as asked one by one, with the
// style rule run once for the cell.
TEST_F(BoundContracts, TableModelGivesACellsRolesAtOnce) {
    TableModel model(&ds);
    int ruleRuns = 0;
    model.setStyleRule([&ruleRuns](const Record& row, const Field& field, CellStyle& st) {
        ++ruleRuns;
        if (row.value(QStringLiteral("SUMMA")).value<Decimal>().isNegative()) st.foreground = Qt::red;
        if (field.name() == QStringLiteral("SUMMA")) st.background = Qt::yellow;
        st.bold = row.value(QStringLiteral("ID_DOG")).toInt() == 2;
    });
    // CheckStateRole and DecorationRole are never set by the rule, so multiData must give the same
    // empty values for them as data().
    const QList<int> roles = {Qt::FontRole,       Qt::TextAlignmentRole, Qt::ForegroundRole,
                              Qt::CheckStateRole, Qt::DecorationRole,    Qt::DisplayRole,
                              Qt::BackgroundRole, Qt::EditRole};
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int col = 0; col < model.columnCount(); ++col) {
            const QModelIndex idx = model.index(row, col);
            std::vector<QModelRoleData> all;
            for (int role : roles)
                all.emplace_back(role);
            // Reset right before multiData, so the count covers that one call and not the data()
            // calls that check it afterwards.
            ruleRuns = 0;
            model.multiData(idx, all);
            EXPECT_EQ(ruleRuns, 1) << row << "," << col;
            for (const QModelRoleData& rd : all)
                EXPECT_EQ(rd.data(), model.data(idx, rd.role()))
                    << row << "," << col << " role " << rd.role();
        }
    }
    // Row 2's SUMMA meets two branches of the rule at once: red from the negative sum and yellow
    // because the cell is SUMMA.
    const QModelIndex summa = model.index(2, model.columnOf(QStringLiteral("SUMMA")));
    std::vector<QModelRoleData> some{QModelRoleData(Qt::DisplayRole), QModelRoleData(Qt::ForegroundRole),
                                     QModelRoleData(Qt::BackgroundRole)};
    model.multiData(summa, some);
    EXPECT_EQ(some[0].data().toString(), QStringLiteral("-7,50"));
    EXPECT_EQ(some[1].data().value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(some[2].data().value<QColor>(), QColor(Qt::yellow));
    // A cell past the rows gives nothing.
    std::vector<QModelRoleData> past{QModelRoleData(Qt::DisplayRole)};
    // The preset value lets the check prove that multiData clears the slot for an index past the
    // three rows, rather than leaving it as it was.
    past[0].setData(QStringLiteral("old"));
    model.multiData(model.index(5, 0), past);
    EXPECT_FALSE(past[0].data().isValid());
}

TEST_F(BoundContracts, AttachedViewAndDatasetShareTheCurrentRow) {
    TableModel model(&ds);
    QTableView view;
    // The link works both ways: the view's current index moves the dataset's record, and moving
    // the dataset moves the view.
    model.attachView(&view);
    view.setCurrentIndex(model.index(2, 0));
    EXPECT_EQ(ds.recNo(), 2);
    // ID_DOG 2 is in the second row, so the view follows to row 1.
    ds.locate(QStringLiteral("ID_DOG"), 2);
    EXPECT_EQ(view.currentIndex().row(), 1);
}

TEST_F(BoundContracts, BinderWritesWidgetsToFieldsAndFollowsTheRow) {
    QWidget form;
    auto* num = new QLineEdit(&form);
    auto* summa = new QLineEdit(&form);
    auto* date = new NullableDateEdit(&form);
    auto* br = new QCheckBox(&form);
    auto* note = new QPlainTextEdit(&form);
    auto* type = new QComboBox(&form);
    auto* label = new QLabel(&form);
    FieldBinder binder(&ds);
    binder.bind(num, QStringLiteral("NUM_DOG"));
    binder.bind(summa, QStringLiteral("SUMMA"));
    binder.bind(date, QStringLiteral("DOG_DATE"));
    // Checked writes 1 and unchecked writes a null value, as the two clicks below show.
    binder.bind(br, QStringLiteral("BR_DOG"), 1, QVariant());
    // 5 is the longest text the box keeps, so "длинный текст" is cut to "длинн".
    binder.bind(note, QStringLiteral("NOTE"), 5);
    // The combo shows NAME from types and writes the chosen row's ID into DOG_TYPE.
    binder.bindLookup(type, QStringLiteral("DOG_TYPE"), &types, QStringLiteral("ID"), QStringLiteral("NAME"));
    // The label shows the display format with grouping, while the line edit shows the editing text
    // "1234,50" without it.
    binder.bind(label, QStringLiteral("SUMMA"));

    // Widgets show the current row.
    EXPECT_EQ(num->text(), QStringLiteral("Д-1"));
    EXPECT_EQ(summa->text(), QStringLiteral("1234,50"));
    EXPECT_EQ(label->text(), QStringLiteral("1") + nbsp + QStringLiteral("234,50"));
    EXPECT_EQ(date->nullableDate(), QDate(2024, 1, 15));
    EXPECT_EQ(type->currentText(), QStringLiteral("Брокерский"));
    EXPECT_FALSE(br->isChecked());

    // The widget of a named field, without regard to case; labels are not editors.
    EXPECT_EQ(binder.widgetFor(QStringLiteral("num_dog")), num);
    EXPECT_EQ(binder.widgetFor(QStringLiteral("DOG_DATE")), date);
    EXPECT_EQ(binder.widgetFor(QStringLiteral("DOG_TYPE")), type);
    EXPECT_EQ(binder.widgetFor(QStringLiteral("NO_SUCH")), nullptr);
    EXPECT_EQ(binder.fieldFor(summa), QStringLiteral("SUMMA"));

    // Typing starts the edit and reaches the field at once.
    num->selectAll();
    typeText(num, QStringLiteral("Д-77"));
    // Auto edit is on by default, so the first key put the dataset into Edit.
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("NUM_DOG")).value().toString(), QStringLiteral("Д-77"));
    EXPECT_EQ(num->text(), QStringLiteral("Д-77"));
    EXPECT_TRUE(ds.modified());

    br->click();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("BR_DOG")).asInteger(), 1);
    // A second click unchecks the box, and the field becomes null, not 0.
    br->click();
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("BR_DOG")).isNull());

    // A date set in code reaches the field too; setting an invalid QDate next clears it.
    date->setNullableDate(QDate(2025, 6, 30));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("DOG_DATE")).asDate(), QDate(2025, 6, 30));
    date->setNullableDate(QDate());
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("DOG_DATE")).isNull());

    note->setPlainText(QStringLiteral("длинный текст"));
    EXPECT_EQ(note->toPlainText(), QStringLiteral("длинн"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("NOTE")).value().toString(), QStringLiteral("длинн"));

    type->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, which Qt sends only for the user's choices,
    // so the test emits it to reach the binder.
    emit type->activated(1);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("DOG_TYPE")).value().toString(), QStringLiteral("02"));

    // A number box takes no letters. A typed number goes in when the post asks for it; a bad
    // one (a lone minus) stops the post and stays.
    summa->selectAll();
    // The x is refused, while the digits and the comma stay.
    typeText(summa, QStringLiteral("12,5x"));
    EXPECT_EQ(summa->text(), QStringLiteral("12,5"));
    summa->selectAll();
    // A lone minus is kept as typed. The field still holds its old sum until the post asks for the
    // box's value.
    typeText(summa, QStringLiteral("-"));
    // The post takes the pending text and cannot parse "-". It throws and leaves the dataset in
    // Edit with the text in place.
    EXPECT_THROW(ds.post(), DataError);
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    EXPECT_EQ(summa->text(), QStringLiteral("-"));
    // Backspace removes the minus, so the box is empty before 12,5 is typed.
    QTest::keyClick(summa, Qt::Key_Backspace);
    typeText(summa, QStringLiteral("12,5"));
    ds.post();
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    // Decimal(1250, 2) is 12.50. NUM_DOG's earlier change went in with the same post.
    EXPECT_EQ(ds.fieldByName(QStringLiteral("SUMMA")).asDecimal(), Decimal(1250, 2));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("NUM_DOG")).value().toString(), QStringLiteral("Д-77"));

    // Moving to another row refreshes every widget.
    ds.last();
    EXPECT_EQ(num->text(), QStringLiteral("Д-3"));
    EXPECT_EQ(summa->text(), QStringLiteral("-7,50"));
    EXPECT_TRUE(date->isNull());
    EXPECT_EQ(type->currentText(), QStringLiteral("Брокерский"));
    EXPECT_EQ(note->toPlainText(), QString());

    // A value set in code shows in its editor.
    ds.edit();
    // A value set in Edit shows in the line edit, and cancel puts back the posted value.
    ds.fieldByName(QStringLiteral("NUM_DOG")).setValue(QStringLiteral("АВТО-1"));
    EXPECT_EQ(num->text(), QStringLiteral("АВТО-1"));
    ds.cancel();
    EXPECT_EQ(num->text(), QStringLiteral("Д-3"));
}

TEST_F(BoundContracts, WithoutAutoEditAChangeWhileBrowsingIsUndone) {
    QLineEdit num;
    FieldBinder binder(&ds);
    // With auto edit off, keys typed while the dataset browses start no edit.
    binder.setAutoEdit(false);
    binder.bind(&num, QStringLiteral("NUM_DOG"));
    typeText(&num, QStringLiteral("zz"));
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    // The box is reset to the field's value, so the typed zz leaves it as well.
    EXPECT_EQ(num.text(), QStringLiteral("Д-1"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("NUM_DOG")).value().toString(), QStringLiteral("Д-1"));
}

TEST_F(BoundContracts, ErrorsOfWidgetChangesGoToTheHandler) {
    QStringList errors;
    auto collect = [&](const std::exception& e) { errors << QString::fromUtf8(e.what()); };

    QLineEdit summa;
    FieldBinder binder(&ds);
    binder.setErrorHandler(collect);
    binder.bind(&summa, QStringLiteral("SUMMA"));
    summa.selectAll();
    // Typing into an auto-editing binder has put the dataset into Edit.
    typeText(&summa, QStringLiteral("-"));
    EXPECT_TRUE(errors.isEmpty()); // nothing while typing
    // editingFinished makes the binder write the box. The failed parse goes to the handler instead
    // of being thrown.
    emit summa.editingFinished();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("\"-\""))) << errors[0].toStdString();
    EXPECT_EQ(summa.text(), QStringLiteral("-"));
    // After the failed write the field keeps its old sum, 1234.5.
    EXPECT_EQ(ds.fieldByName(QStringLiteral("SUMMA")).asDecimal(), Decimal::parse(QStringLiteral("1234.5")));
    ds.cancel();

    // A row that cannot be posted keeps the grid on it.
    errors.clear();
    // The field is required and then cleared, so the post that leaving the row asks for must fail.
    ds.fieldByName(QStringLiteral("NUM_DOG")).setRequired(true);
    TableModel model(&ds);
    model.setErrorHandler(collect);
    QTableView view;
    model.attachView(&view);
    ds.edit();
    ds.fieldByName(QStringLiteral("NUM_DOG")).clear();
    // Moving the view to row 2 fails on the post. The error goes to the model's handler, and the
    // dataset and the view both stay on row 0, in Edit.
    view.setCurrentIndex(model.index(2, 0));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_EQ(view.currentIndex().row(), 0);
}

// A whole-number box takes the comma the user types and refuses a fraction, naming the box by
// its label, rather than dropping the comma (12,5 kept as 125); a value outside the column's
// range names the range. The grid's editing says the same of the column.
TEST(WholeNumberBoxes, RefuseFractionsAndNameTheRange) {
    MemoryDataset card;
    // The display label is the bare field name, yet the messages name the box "Вес груза, кг", the
    // text of its buddy label. PLACES has no buddy and is named by its display label.
    card.addField(QStringLiteral("WEIGTH"), FieldType::Integer).setDisplayLabel(QStringLiteral("WEIGTH"));
    card.addField(QStringLiteral("PLACES"), FieldType::SmallInt)
        .setDisplayLabel(QStringLiteral("Кол-во мест"));
    card.open();
    card.append();
    card.fieldByName(QStringLiteral("WEIGTH")).setValue(7);
    card.fieldByName(QStringLiteral("PLACES")).setValue(1);
    card.post();

    QWidget form;
    auto* weightLabel = new QLabel(QStringLiteral("Вес груза, кг"), &form);
    auto* weight = new QLineEdit(&form);
    weightLabel->setBuddy(weight);
    auto* places = new QLineEdit(&form);
    weight->move(0, 30);
    places->move(0, 60);
    form.show();
    QStringList errors;
    FieldBinder binder(&card);
    binder.setAutoEdit(true);
    binder.setErrorHandler([&](const std::exception& e) { errors << QString::fromUtf8(e.what()); });
    binder.bind(weight, QStringLiteral("WEIGTH"));
    binder.bind(places, QStringLiteral("PLACES"));

    // "12,0" is taken as 12, a whole number with a zero fraction, and "1 250" as 1250. 3000000000
    // is past the 32-bit limit.
    const struct {
        QLineEdit* box;
        const char* typed;
        const char* message; // empty: taken
        QVariant stored;
    } cases[] = {
        {weight, "12,5", "Поле «Вес груза, кг» принимает только целые числа: 12,5 — не целое число.", 7},
        {weight, "0.25", "Поле «Вес груза, кг» принимает только целые числа: 0.25 — не целое число.", 7},
        {weight, "12,0", "", 12},
        {weight, "1 250", "", 1250},
        {weight, "3000000000", "Значение поля «Вес груза, кг» должно быть от -2147483648 до 2147483647.", 7},
        {places, "40000", "Значение поля «Кол-во мест» должно быть от -32768 до 32767.", 1},
        {places, "32767", "", 32767},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        errors.clear();
        // A failing case leaves Edit by cancel and a passing one by post; this guards against any
        // state left over.
        if (card.isEditing()) card.cancel();
        c.box->setFocus();
        c.box->selectAll();
        typeText(c.box, QString::fromUtf8(c.typed));
        EXPECT_EQ(c.box->text(), QString::fromUtf8(c.typed)); // nothing typed is dropped
        if (*c.message) {
            // OK stops at the box, which keeps the typed text and takes the focus back.
            (c.box == weight ? places : weight)->setFocus();
            try {
                // flush reports the refusal by throwing DataError.
                binder.flush();
                ADD_FAILURE() << "taken";
            } catch (const DataError& e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
            }
            EXPECT_EQ(form.focusWidget(), c.box);
            EXPECT_EQ(c.box->text(), QString::fromUtf8(c.typed));
            card.cancel();
        } else {
            // flush writes the box's pending text into the field. The post that follows saves it,
            // so the next case starts from browsing.
            binder.flush();
            EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(card.fieldByName(c.box == weight ? QStringLiteral("WEIGTH") : QStringLiteral("PLACES"))
                          .value(),
                      c.stored);
            card.post();
        }
    }

    // The grid's editing of the same columns.
    errors.clear();
    TableModel model(&card);
    // Editable, so setData writes. Column 1 is PLACES, since both fields are visible.
    model.setEditable(true);
    model.setErrorHandler([&](const std::exception& e) { errors << QString::fromUtf8(e.what()); });
    // setData returns false for a fraction and for a value below the range. Each refusal reaches
    // the handler with the same message a box gives, naming the column by its display label.
    EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("2,5"), Qt::EditRole));
    EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("-40000"), Qt::EditRole));
    EXPECT_EQ(errors,
              (QStringList{QStringLiteral("Поле «Кол-во мест» принимает только целые числа: 2,5 — не целое "
                                          "число."),
                           QStringLiteral("Значение поля «Кол-во мест» должно быть от -32768 до 32767.")}));
}

} // namespace
