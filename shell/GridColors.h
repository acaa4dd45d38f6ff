#pragma once
// The colours of the main window's grids: font colour (and boldness, background) of a row or
// a cell from the row's values. Each rule is a function of the row, so grids elsewhere and
// tests use the same ones.

#include "platform/data/TableModel.h"

#include <QColor>
#include <functional>

namespace orv::app::gridcolors {

using orv::data::CellStyle;
using orv::data::Field;
using orv::data::Record;

inline const QColor kRed{255, 0, 0};
inline const QColor kGreen{0, 128, 0};
inline const QColor kBlue{0, 0, 255};
inline const QColor kDarkRed{149, 14, 6};
inline const QColor kAqua{0, 255, 255};

void organiz(const Record& row, const Field& field, CellStyle& style);
void dogovor(const Record& row, const Field& field, CellStyle& style);
void uchCard(const Record& row, const Field& field, CellStyle& style);
void getGTD(const Record& row, const Field& field, CellStyle& style);
// The payment rows: the client pays (R_WHOPAID / V_WHOPAID not 0) red; otherwise green while
// `gtdInvoiced` says the current declaration is invoiced.
orv::data::TableModel::StyleRule payRub(std::function<bool()> gtdInvoiced);
orv::data::TableModel::StyleRule payVal(std::function<bool()> gtdInvoiced);
void gtdTov(const Record& row, const Field& field, CellStyle& style);
void comiss(const Record& row, const Field& field, CellStyle& style);
void storOrg(const Record& row, const Field& field, CellStyle& style);
void pp(const Record& row, const Field& field, CellStyle& style);
void zp(const Record& row, const Field& field, CellStyle& style);
void credit(const Record& row, const Field& field, CellStyle& style);

// Whether the row is invoiced: its ID_STAT holds a value.
bool invoiced(const Record& row);
// The balance label: red for a negative balance, else the window-text colour.
QColor balance(const QVariant& virtSumma, const QColor& windowText);

} // namespace orv::app::gridcolors
