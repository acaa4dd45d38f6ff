/*
 * Implements the nullable date editor on top of QLineEdit. A validator admits only digits and
 * separators; when editing finishes, parseText reads the text and applyDate stores the date in
 * m_date, rewrites the text as dd.MM.yyyy and signals a change. Text that fails to parse is shown
 * red through markInvalid and leaves m_date alone, and the next edit clears the mark. The calendar
 * popup is built on first use and opens at the parsed text, the stored date or today. Its pick
 * goes through the same applyDate path.
 */
#include "platform/data/NullableDateEdit.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

namespace orv::data {

namespace {

// The format written back into the editor; parseText reads it as three separated parts.
const QString kFormat = QStringLiteral("dd.MM.yyyy");

// A small calendar sign for the editor's button: a page with a header bar. Drawn once for each
// set of colours: a window's editors (and the next window's) take it from the pixmap cache.
QIcon calendarIcon(const QPalette& pal) {
    // The key holds all three colours the drawing uses, so a palette in other colours draws and
    // caches its own icon instead of reusing one.
    const QString key = QStringLiteral("orv-calendar-%1-%2-%3")
                            .arg(pal.color(QPalette::Text).rgba())
                            .arg(pal.color(QPalette::Base).rgba())
                            .arg(pal.color(QPalette::Highlight).rgba());
    QPixmap pm;
    if (QPixmapCache::find(key, &pm)) return QIcon(pm);
    pm = QPixmap(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(pal.color(QPalette::Text));
    p.setBrush(pal.color(QPalette::Base));
    // Page outline, a highlight bar across its top, and three rows of four dots (y 8, 10, 12; x 3,
    // 6, 9, 12) for the days.
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, pal.color(QPalette::Highlight));
    for (int y = 8; y <= 12; y += 2)
        for (int x = 3; x <= 12; x += 3)
            p.drawPoint(x, y);
    p.end();
    QPixmapCache::insert(key, pm);
    return QIcon(pm);
}

// Expands a year of at most two digits by a window of 20 years ahead. With the current year ending
// in 26, the limit is 46: "40" falls in this century and "50" in the previous one. A year of three
// or more digits is taken as written.
int yearOf(const QString& digits, const QDate& today) {
    int y = digits.toInt();
    if (digits.size() <= 2) {
        const int cur = today.year() % 100;
        const int century = today.year() - cur;
        y = y <= cur + 20 ? century + y : century - 100 + y;
    }
    return y;
}

} // namespace

NullableDateEdit::NullableDateEdit(QWidget* parent) : QLineEdit(parent) {
    // Compiled once and shared by every editor.
    static const QRegularExpression dateCharacters(QStringLiteral("[0-9.,/\\- ]{0,10}"));
    setValidator(new QRegularExpressionValidator(dateCharacters, this));
    setPlaceholderText(QString());
    // Wide enough for "dd.MM.yyyy" and the button.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 40);
    QAction* pick = addAction(calendarIcon(palette()), QLineEdit::TrailingPosition);
    pick->setToolTip(QStringLiteral("Календарь"));
    connect(pick, &QAction::triggered, this, &NullableDateEdit::showCalendar);
    // Text is taken only when editing finishes, not on each keystroke.
    connect(this, &QLineEdit::editingFinished, this, &NullableDateEdit::commitText);
    // Any edit removes the red mark until the next commit judges the text again.
    connect(this, &QLineEdit::textEdited, this, [this](const QString&) {
        if (m_invalid) markInvalid(false);
    });
}

QSize NullableDateEdit::sizeHint() const {
    QSize s = QLineEdit::sizeHint();
    // Keeps layouts from offering less than the minimum width set in the constructor.
    s.setWidth(std::max(s.width(), minimumWidth()));
    return s;
}

QDate NullableDateEdit::parseText(const QString& text, bool* ok, const QDate& today) {
    const QString t = text.trimmed();
    *ok = true;
    // Empty text is a valid null date: ok stays true and the returned date is invalid.
    if (t.isEmpty()) return {};
    *ok = false;
    QStringList parts = t.split(QRegularExpression(QStringLiteral("[.,/\\- ]+")), Qt::SkipEmptyParts);
    // Any character other than a digit left after splitting, such as a letter, makes the text no
    // date.
    for (const QString& p : parts)
        for (QChar c : p)
            if (!c.isDigit()) return {};
    int d = 0, m = 0, y = 0;
    if (parts.size() == 1) {
        const QString s = parts.first();
        // Compact forms: 8 digits read as ddMMyyyy and 6 digits as ddMMyy, so "011226" gives day
        // 1, month 12 and the year from yearOf("26"). 4 digits read as ddMM in the current year.
        // Any other length is no date.
        if (s.size() == 8 || s.size() == 6) {
            d = s.left(2).toInt();
            m = s.mid(2, 2).toInt();
            y = yearOf(s.mid(4), today);
        } else if (s.size() == 4) {
            d = s.left(2).toInt();
            m = s.mid(2, 2).toInt();
            y = today.year();
        } else {
            return {};
        }
    } else if (parts.size() == 2 || parts.size() == 3) {
        // Separated forms need a day and a month of one or two digits each, and a year part of two
        // or four digits. A one- or three-digit year is refused.
        if (parts[0].size() > 2 || parts[1].size() > 2) return {};
        d = parts[0].toInt();
        m = parts[1].toInt();
        if (parts.size() == 3) {
            if (parts[2].size() != 2 && parts[2].size() != 4) return {};
            y = yearOf(parts[2], today);
        } else {
            y = today.year();
        }
    } else {
        return {};
    }
    // QDate rejects impossible values, so day 31 in February, or month 13, ends with ok false.
    const QDate date(y, m, d);
    if (!date.isValid()) return {};
    *ok = true;
    return date;
}

QDate NullableDateEdit::nullableDate() const {
    bool ok = false;
    const QDate d = parseText(text(), &ok);
    // Text that reads as a date counts even before it is committed. Otherwise the last taken date
    // is returned, so callers keep seeing it while the mark is shown.
    return ok ? d : m_date;
}

bool NullableDateEdit::hasInvalidText() const {
    bool ok = false;
    parseText(text(), &ok);
    return !ok;
}

QString NullableDateEdit::inputProblem(const QString& title, bool required) const {
    if (hasInvalidText())
        return QStringLiteral("\"%1\" не является допустимой датой. Поле \"%2\": введите дату как ДД.ММ.ГГГГ")
            .arg(text().trimmed(), title);
    // Reached only when the text parses. An empty text then gives a null date and, if the field is
    // required, this message.
    if (required && !nullableDate().isValid())
        return QStringLiteral("Поле «%1» должно быть заполнено.").arg(title);
    return {};
}

void NullableDateEdit::setNullableDate(const QDate& date) {
    // A date set from code clears any mark left by typed text.
    markInvalid(false);
    applyDate(date.isValid() ? date : QDate(), true);
}

void NullableDateEdit::applyDate(const QDate& date, bool rewriteText) {
    if (rewriteText) {
        const QString t = date.isValid() ? date.toString(kFormat) : QString();
        // Compared first so that an unchanged text is not set again, which would move the cursor
        // and drop the undo history.
        if (text() != t) setText(t);
    }
    // The signal fires only on a real change, including a change to or from null.
    if (date == m_date) return;
    m_date = date;
    emit nullableDateChanged(m_date);
}

void NullableDateEdit::commitText() {
    bool ok = false;
    const QDate d = parseText(text(), &ok);
    // A failed parse changes only the mark; the text and m_date stay as they are.
    if (!ok) {
        markInvalid(true);
        return;
    }
    markInvalid(false);
    // The text is rewritten in the full form, so "1.12.26" comes back as dd.MM.yyyy.
    applyDate(d, true);
}

void NullableDateEdit::markInvalid(bool invalid) {
    // The guard keeps repeated calls from resetting the palette and tooltip each time.
    if (m_invalid == invalid) return;
    m_invalid = invalid;
    QPalette pal = palette();
    // Clearing the mark restores the default palette's text colour, not a colour saved earlier.
    pal.setColor(QPalette::Text, invalid ? QColor(Qt::red) : QPalette().color(QPalette::Text));
    setPalette(pal);
    setToolTip(invalid ? QStringLiteral("Неверная дата: введите её как ДД.ММ.ГГГГ") : QString());
}

void NullableDateEdit::keyPressEvent(QKeyEvent* event) {
    // Alt+Down or F4 opens the calendar, as in a combo box.
    if ((event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) ||
        event->key() == Qt::Key_F4) {
        showCalendar();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void NullableDateEdit::showCalendar() {
    // A read-only or disabled editor opens no calendar and keeps its date.
    if (isReadOnly() || !isEnabled()) return;
    if (!m_popup) {
        // Built once, with the editor as parent, and reused on every opening. The Qt::Popup flag
        // closes it on a click outside.
        m_popup = new QWidget(this, Qt::Popup);
        auto* lay = new QVBoxLayout(m_popup);
        lay->setContentsMargins(0, 0, 0, 0);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
        m_calendar->setFirstDayOfWeek(Qt::Monday);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        m_calendar->setGridVisible(true);
        lay->addWidget(m_calendar);
        // A click and an activation both commit the day, hide the popup and give focus back to the
        // editor.
        auto pickDate = [this](const QDate& d) {
            m_popup->hide();
            markInvalid(false);
            applyDate(d, true);
            setFocus(Qt::PopupFocusReason);
        };
        connect(m_calendar, &QCalendarWidget::clicked, this, pickDate);
        connect(m_calendar, &QCalendarWidget::activated, this, pickDate);
    }
    bool ok = false;
    QDate shown = parseText(text(), &ok);
    // Starting day: the typed text if it reads as a date, else the stored date, else today.
    if (!ok || !shown.isValid()) shown = m_date.isValid() ? m_date : QDate::currentDate();
    m_calendar->setSelectedDate(shown);
    m_calendar->setCurrentPage(shown.year(), shown.month());
    // Sized before it is placed, so its width and height are known for the screen checks.
    m_popup->adjustSize();
    QPoint pos = mapToGlobal(QPoint(0, height()));
    if (const QScreen* scr = screen()) {
        const QRect avail = scr->availableGeometry();
        // Opens below the editor, or above it when it would pass the screen's bottom. It is then
        // moved left to fit the right edge, but never past the left edge.
        if (pos.y() + m_popup->height() > avail.bottom())
            pos.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        if (pos.x() + m_popup->width() > avail.right()) pos.setX(avail.right() - m_popup->width());
        pos.setX(std::max(pos.x(), avail.left()));
    }
    m_popup->move(pos);
    m_popup->show();
    m_calendar->setFocus();
}

} // namespace orv::data
