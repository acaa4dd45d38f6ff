// What a message calls an editor: the caption beside it on the form, found in its layout; the
// limits a bound editor takes from its field; when a bad value is told.
#include "platform/data/EditorCaption.h"
#include "platform/data/FieldBinder.h"
#include "platform/data/MemoryDataset.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

using namespace orv::data;

namespace {

TEST(EditorCaption, IsTheLabelBesideTheEditorInItsLayout) {
    QDialog form;
    auto* main = new QVBoxLayout(&form);

    // A grid: labels to the left, two pairs on one line, a label above, an editor after a
    // check box (no label of its own).
    auto* grid = new QGridLayout;
    main->addLayout(grid);
    auto* sumB = new QLineEdit;
    auto* sum47 = new QLineEdit;
    auto* note = new QLineEdit;
    auto* afterBox = new QLineEdit;
    grid->addWidget(new QLabel(QStringLiteral("Сумма по гр. В:")), 0, 0);
    grid->addWidget(sumB, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Сумма по гр. &47")), 0, 2);
    grid->addWidget(sum47, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Примечание")), 1, 4);
    grid->addWidget(note, 2, 4);
    grid->addWidget(new QCheckBox(QStringLiteral("Условно")), 3, 2);
    grid->addWidget(afterBox, 3, 3);
    // A date with its button in a row of its own, in the grid's cell beside its label.
    auto* dateRow = new QHBoxLayout;
    auto* date = new QLineEdit;
    dateRow->addWidget(date);
    dateRow->addWidget(new QCheckBox(QStringLiteral("Сегодня")));
    grid->addWidget(new QLabel(QStringLiteral("Дата акта")), 4, 0);
    grid->addLayout(dateRow, 4, 1);

    // A form layout, a box with a label before the editor, a buddy elsewhere, an own caption.
    auto* formLayout = new QFormLayout;
    main->addLayout(formLayout);
    auto* inn = new QLineEdit;
    formLayout->addRow(QStringLiteral("ИНН:"), inn);
    auto* memo = new QPlainTextEdit;
    main->addWidget(new QLabel(QStringLiteral("Примечание к договору")));
    main->addWidget(memo);
    auto* buddied = new QLineEdit;
    auto* buddy = new QLabel(QStringLiteral("&Телефоны"));
    buddy->setBuddy(buddied);
    main->addWidget(buddied);
    main->addWidget(buddy);
    auto* own = new QLineEdit;
    own->setProperty("caption", QStringLiteral("Учетная карточка от"));
    main->addWidget(new QLabel(QStringLiteral("от")));
    main->addWidget(own);
    // A group box holding a lone editor; a check box.
    auto* group = new QGroupBox(QStringLiteral("Адрес доставки"));
    auto* groupLayout = new QVBoxLayout(group);
    auto* address = new QLineEdit;
    groupLayout->addWidget(address);
    main->addWidget(group);
    auto* archived = new QCheckBox(QStringLiteral("В &архив"));
    main->addWidget(archived);

    const struct {
        QWidget* editor;
        const char* caption;
    } cases[] = {
        {sumB, "Сумма по гр. В"},
        {sum47, "Сумма по гр. 47"},
        {note, "Примечание"},
        {afterBox, ""},
        {date, "Дата акта"},
        {inn, "ИНН"},
        {memo, "Примечание к договору"},
        {buddied, "Телефоны"},
        {own, "Учетная карточка от"},
        {address, "Адрес доставки"},
        {archived, "В архив"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(editorCaption(c.editor), QString::fromUtf8(c.caption)) << c.caption;
}

// A text box takes no more characters than its column holds (a smaller limit of the form
// stays); a number box takes only a number with no more decimals than the field keeps; a
// message about a value names the box by its caption.
TEST(FieldBinderLimits, ComeFromTheField) {
    MemoryDataset ds;
    ds.addField(QStringLiteral("NAME"), FieldType::Text, 5);
    ds.addField(QStringLiteral("CODE"), FieldType::Text, 10);
    ds.addField(QStringLiteral("SUMMA"), FieldType::Decimal, 0, 2);
    ds.addField(QStringLiteral("DAYS"), FieldType::Integer);
    ds.addField(QStringLiteral("NOTE"), FieldType::Text, 4);
    ds.open();
    ds.append();

    QDialog form;
    auto* grid = new QGridLayout(&form);
    auto* name = new QLineEdit;
    auto* code = new QLineEdit;
    code->setMaxLength(3);
    auto* summa = new QLineEdit;
    auto* days = new QLineEdit;
    auto* note = new QPlainTextEdit;
    const QString labels[] = {QStringLiteral("Название"), QStringLiteral("Код"), QStringLiteral("Сумма"),
                              QStringLiteral("Дней"), QStringLiteral("Примечание")};
    QWidget* editors[] = {name, code, summa, days, note};
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(new QLabel(labels[i]), i, 0);
        grid->addWidget(editors[i], i, 1);
    }
    FieldBinder binder(&ds);
    binder.bind(name, QStringLiteral("NAME"));
    binder.bind(code, QStringLiteral("CODE"));
    binder.bind(summa, QStringLiteral("SUMMA"));
    binder.bind(days, QStringLiteral("DAYS"));
    binder.bind(note, QStringLiteral("NOTE"));
    form.show();

    QTest::keyClicks(name, QStringLiteral("abcdefgh"));
    EXPECT_EQ(name->text(), QStringLiteral("abcde"));
    QTest::keyClicks(code, QStringLiteral("12345"));
    EXPECT_EQ(code->text(), QStringLiteral("123"));
    QTest::keyClicks(summa, QStringLiteral("-1a2 345,678"));
    EXPECT_EQ(summa->text(), QStringLiteral("-12 345,67"));
    // A whole-number box keeps the comma typed, so that the fraction is refused by name
    // instead of being read as a ten times larger number.
    QTest::keyClicks(days, QStringLiteral("1,5x7"));
    EXPECT_EQ(days->text(), QStringLiteral("1,57"));
    QTest::keyClicks(note, QStringLiteral("abcdef"));
    EXPECT_EQ(note->toPlainText(), QStringLiteral("abcd"));
    try {
        binder.flush();
        ADD_FAILURE() << "a fraction was taken";
    } catch (const DataError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Поле «Дней» принимает только целые числа: 1,57 — не целое число."));
    }
    EXPECT_EQ(form.focusWidget(), days);
    days->clear();
    QTest::keyClicks(days, QStringLiteral("157"));

    binder.flush();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("SUMMA")).asDecimal().toPlainString(QLatin1Char('.')),
              QStringLiteral("-12345.67"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("DAYS")).asInteger(), 157);

    // A lone minus is no number: the message names the box, the focus goes there.
    days->clear();
    QTest::keyClicks(days, QStringLiteral("-"));
    name->setFocus();
    try {
        binder.flush();
        ADD_FAILURE() << "a lone minus was taken";
    } catch (const DataError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("\"-\" не является допустимым значением поля «Дней»"));
    }
    EXPECT_EQ(form.focusWidget(), days);
}

// A number that does not convert is told once: when the clerk leaves the box for another box;
// not when a button of the form takes the focus or Enter goes on to the default button, since
// OK then stops with the same message (and Cancel drops the text).
TEST(FieldBinderMessages, AreToldOncePerAction) {
    MemoryDataset ds;
    ds.addField(QStringLiteral("DAYS"), FieldType::Integer);
    ds.addField(QStringLiteral("NAME"), FieldType::Text, 10);
    ds.open();
    ds.append();
    QDialog form;
    auto* grid = new QGridLayout(&form);
    auto* days = new QLineEdit;
    auto* name = new QLineEdit;
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    grid->addWidget(new QLabel(QStringLiteral("Дней")), 0, 0);
    grid->addWidget(days, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Название")), 1, 0);
    grid->addWidget(name, 1, 1);
    grid->addWidget(ok, 2, 1);
    FieldBinder binder(&ds);
    QStringList told;
    binder.setErrorHandler([&told](const std::exception& e) { told << QString::fromUtf8(e.what()); });
    binder.bind(days, QStringLiteral("DAYS"));
    binder.bind(name, QStringLiteral("NAME"));
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    const QString message = QStringLiteral("\"-\" не является допустимым значением поля «Дней»");
    const struct {
        const char* name;
        std::function<void()> leave;
        int told;
    } cases[] = {
        {"to another box", [&] { name->setFocus(); }, 1},
        {"to a button", [&] { ok->setFocus(); }, 0},
        {"Enter to the default button", [&] { QTest::keyClick(days, Qt::Key_Return); }, 0},
    };
    for (const auto& c : cases) {
        told.clear();
        days->setFocus();
        days->selectAll();
        QTest::keyClicks(days, QStringLiteral("-"));
        c.leave();
        EXPECT_EQ(told.size(), c.told) << c.name;
        if (c.told) {
            EXPECT_EQ(told.first(), message) << c.name;
        }
        // OK stops on it all the same.
        try {
            binder.flush();
            ADD_FAILURE() << c.name << ": the text was taken";
        } catch (const DataError& e) {
            EXPECT_EQ(e.message(), message) << c.name;
        }
    }
}

} // namespace
