#pragma once
// The payment dialogs as the record commands open them: the lists of rouble and currency
// payments, payment orders, transfer applications and virtual-account receipts, and the
// penalty and split tools.

#include "accounting/payments/PaymentContext.h"

class QWidget;

namespace orv {
class SettingsIni;
}
namespace orv::dm {
class TDM;
}

namespace orv::accounting {

class RecordCommands;
class UserQuestions;

// Sets the dialog openers of RecordList::PayRub, PayVal, PP, ZP, VirtBillDebit and the tool
// openers PaymentTool::PeniRub, PeniVal, SplitRub, SplitVal. The questions are message boxes
// over `owner`, the pickers `pickers` (the program's; null: pickers of the openers' own over
// `dm`); `dm`, `settings`, `questions` and `pickers` must outlive `commands`.
void registerPaymentDialogs(RecordCommands& commands, orv::dm::TDM& dm, orv::SettingsIni& settings,
                            UserQuestions& questions, QWidget* owner, PaymentPickers* pickers = nullptr);

// The same with everything given; the objects `env` points to must outlive `commands`.
void registerPaymentDialogs(RecordCommands& commands, const PaymentContext& env);

} // namespace orv::accounting
