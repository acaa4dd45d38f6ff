/*
 * Style rules for the main window's grids: each takes a row, the field being drawn and a
 * CellStyle, and sets colour, boldness or background from the row's values. Values come through
 * val, so a rule run on a grid that lacks a column sees null and mostly leaves the style alone.
 * Where a rule sets the foreground more than once, the last assignment wins, so the order of its
 * checks decides which colour shows.
 */
#include "shell/GridColors.h"

#include "platform/core/Decimal.h"
#include "platform/data/Dataset.h"

namespace orv::app::gridcolors {

namespace {

// The row's value of a field; null when the dataset has no such field.
// The field is looked up once: a rule runs for every cell drawn or measured.
QVariant val(const Record& row, const char* name) {
    if (!row.dataset()) return {};
    const orv::data::Field* f = row.dataset()->findField(QString::fromLatin1(name));
    return f ? row.value(f->index()) : QVariant();
}

QString text(const Record& row, const char* name) {
    return val(row, name).toString().trimmed();
}

// An integer value; `fallback` for null or a text that is not a number.
qlonglong number(const QVariant& v, qlonglong fallback = 0) {
    if (v.isNull()) return fallback;
    // A Decimal is reduced by its truncated(); any other type goes through its trimmed text, so "
    // 7 " gives 7 while "7.5" or "abc" give the fallback.
    if (v.metaType() == QMetaType::fromType<orv::Decimal>()) return v.value<orv::Decimal>().truncated();
    bool ok = false;
    const qlonglong n = v.toString().trimmed().toLongLong(&ok);
    return ok ? n : fallback;
}

qlonglong number(const Record& row, const char* name, qlonglong fallback = 0) {
    return number(val(row, name), fallback);
}

// Sign of a money value: -1, 0 or 1; 0 for null.
int sign(const QVariant& v) {
    if (v.isNull()) return 0;
    if (v.metaType() == QMetaType::fromType<orv::Decimal>()) return v.value<orv::Decimal>().sign();
    const std::optional<orv::Decimal> d = orv::Decimal::tryParse(v.toString());
    return d ? d->sign() : 0;
}

} // namespace

bool invoiced(const Record& row) {
    return !val(row, "ID_STAT").isNull();
}

void organiz(const Record& row, const Field&, CellStyle& style) {
    const QVariant id = val(row, "ID_ORGANIZ");
    // Bold only for an ID that is present and equals 0; the -1 fallback keeps a non-numeric ID
    // from counting as 0. A BR_DOG of "1" then gives dark red.
    if (!id.isNull() && number(id, -1) == 0) style.bold = true;
    if (text(row, "BR_DOG") == QLatin1String("1")) style.foreground = kDarkRed;
}

void dogovor(const Record& row, const Field&, CellStyle& style) {
    // Any state but "02" is red, yet BR_DOG 1 wins with dark red because it is assigned later;
    // bold is set or cleared on every call, from UCHCNT being at least 2.
    if (text(row, "STATE") != QLatin1String("02")) style.foreground = kRed;
    if (number(row, "BR_DOG") == 1) style.foreground = kDarkRed;
    style.bold = number(row, "UCHCNT") >= 2;
}

void uchCard(const Record& row, const Field&, CellStyle& style) {
    if (number(row, "ARCHIVED") == 1) style.foreground = kRed;
}

void getGTD(const Record& row, const Field&, CellStyle& style) {
    if (invoiced(row)) style.foreground = kGreen;
}

namespace {
// whoPaid is kept as a bare pointer, so it must outlive the rule, as the string literals passed by
// payRub and payVal do. Red for a nonzero payer wins; green is tried only when no payer is set and
// a callable was given, so an empty std::function is never called.
orv::data::TableModel::StyleRule payRule(const char* whoPaid, std::function<bool()> gtdInvoiced) {
    return
        [whoPaid, gtdInvoiced = std::move(gtdInvoiced)](const Record& row, const Field&, CellStyle& style) {
            if (number(row, whoPaid) != 0)
                style.foreground = kRed;
            else if (gtdInvoiced && gtdInvoiced())
                style.foreground = kGreen;
        };
}
} // namespace

orv::data::TableModel::StyleRule payRub(std::function<bool()> gtdInvoiced) {
    return payRule("R_WHOPAID", std::move(gtdInvoiced));
}

orv::data::TableModel::StyleRule payVal(std::function<bool()> gtdInvoiced) {
    return payRule("V_WHOPAID", std::move(gtdInvoiced));
}

void gtdTov(const Record& row, const Field& field, CellStyle& style) {
    // Pairs of an amount column and its flag column: only the cell of a matching amount field can
    // turn red, e.g. the T_NDS cell when T_NDS_U is 1. The name match ignores case; other fields
    // are left unchanged.
    static const char* const cells[][2] = {{"T_TAMPROC", "T_TAMPROC_U"},
                                           {"T_IMPPOSHL", "T_IMPPOSHL_U"},
                                           {"T_AKCIZ", "T_AKCIZ_U"},
                                           {"T_NDS", "T_NDS_U"}};
    for (const auto& cell : cells) {
        if (field.name().compare(QLatin1String(cell[0]), Qt::CaseInsensitive) == 0) {
            if (number(row, cell[1]) == 1) style.foreground = kRed;
            return;
        }
    }
}

void comiss(const Record& row, const Field&, CellStyle& style) {
    if (!invoiced(row)) return;
    style.foreground = kGreen;
    style.background = kAqua;
}

void storOrg(const Record& row, const Field&, CellStyle& style) {
    if (invoiced(row)) style.foreground = kGreen;
}

void pp(const Record& row, const Field&, CellStyle& style) {
    if (sign(val(row, "OSTATOK_RUB")) <= 0) style.foreground = kRed;
}

void zp(const Record& row, const Field&, CellStyle& style) {
    if (sign(val(row, "OSTATOK_VAL")) <= 0) style.foreground = kRed;
}

void credit(const Record& row, const Field&, CellStyle& style) {
    // Precedence by order: CLOSED 1 gives red, a client date overrides it with green, and CLOSED 2
    // overrides both with blue.
    const qlonglong closed = number(row, "CLOSED");
    if (closed == 1) style.foreground = kRed;
    if (!val(row, "DATE_CLIENT").isNull()) style.foreground = kGreen;
    if (closed == 2) style.foreground = kBlue;
}

QColor balance(const QVariant& virtSumma, const QColor& windowText) {
    return sign(virtSumma) < 0 ? kRed : windowText;
}

} // namespace orv::app::gridcolors
