/*
 * Registers the payment dialogs and tools with the record commands. Each opener builds its dialog
 * on the stack over one shared PaymentContext, prepares it for add or edit, and reports whether it
 * was accepted. Every lambda captures the context's shared_ptr, so the context lives as long as
 * any opener. The first overload makes the message boxes, and the pickers unless they are given;
 * the second copies a context whose questions and pickers the caller keeps alive.
 */
#include "accounting/payments/PaymentDialogs.h"

#include "accounting/DmRecordLists.h"
#include "accounting/RecordCommands.h"
#include "accounting/payments/TfPPZP.h"
#include "accounting/payments/TfPayRub.h"
#include "accounting/payments/TfPayVal.h"
#include "accounting/payments/TfPaysBK.h"
#include "accounting/payments/TfPeni.h"
#include "accounting/payments/TfVirtBillDebit.h"

#include <memory>

namespace orv::accounting {

namespace {

// True only for Accepted; Cancel or closing the dialog gives false.
bool run(QDialog& dialog) {
    return dialog.exec() == QDialog::Accepted;
}

// The questions and pickers the openers share, kept alive by the openers themselves.
struct OwnedContext {
    // Owns the objects that env points to, so they live as long as env.
    std::unique_ptr<MessageBoxPaymentQuestions> ask;
    std::unique_ptr<ProgramPaymentPickers> pickers;
    PaymentContext env;
};

void setOpeners(RecordCommands& commands, const std::shared_ptr<const PaymentContext>& env) {
    commands.setDialogOpener(RecordList::PayRub, [env](QWidget* o, DialogMode mode) {
        TfPayRub d(*env, o);
        // Add selects PrepareAdd, and any other mode selects PrepareEdit.
        mode == DialogMode::Add ? d.PrepareAdd() : d.PrepareEdit();
        return run(d);
    });
    commands.setDialogOpener(RecordList::PayVal, [env](QWidget* o, DialogMode mode) {
        TfPayVal d(*env, o);
        mode == DialogMode::Add ? d.PrepareAdd() : d.PrepareEdit();
        return run(d);
    });
    commands.setDialogOpener(RecordList::PP, [env](QWidget* o, DialogMode mode) {
        TfPPZP d(*env, TfPPZP::Kind::PP, o);
        mode == DialogMode::Add ? d.PrepareAddPP() : d.PrepareEditPP();
        return run(d);
    });
    commands.setDialogOpener(RecordList::ZP, [env](QWidget* o, DialogMode mode) {
        TfPPZP d(*env, TfPPZP::Kind::ZP, o);
        mode == DialogMode::Add ? d.PrepareAddZP() : d.PrepareEditZP();
        return run(d);
    });
    commands.setDialogOpener(RecordList::VirtBillDebit, [env](QWidget* o, DialogMode mode) {
        TfVirtBillDebit d(*env, o);
        mode == DialogMode::Add ? d.PrepareAdd() : d.PrepareEdit();
        return run(d);
    });
    commands.setToolOpener(PaymentTool::PeniRub, [env](QWidget* o) {
        TfPeni d(*env, o);
        d.PrepareRub();
        return run(d);
    });
    commands.setToolOpener(PaymentTool::PeniVal, [env](QWidget* o) {
        TfPeni d(*env, o);
        d.PrepareVal();
        return run(d);
    });
    commands.setToolOpener(PaymentTool::SplitRub, [env](QWidget* o) {
        TfPaysBK d(*env, o);
        // The same dialog serves both splits; IsRub is set before exec to choose rubles or
        // currency.
        d.IsRub = true;
        return run(d);
    });
    commands.setToolOpener(PaymentTool::SplitVal, [env](QWidget* o) {
        TfPaysBK d(*env, o);
        d.IsRub = false;
        return run(d);
    });
}

} // namespace

void registerPaymentDialogs(RecordCommands& commands, orv::dm::TDM& dm, orv::SettingsIni& settings,
                            UserQuestions& questions, QWidget* owner, PaymentPickers* pickers) {
    auto owned = std::make_shared<OwnedContext>();
    owned->ask = std::make_unique<MessageBoxPaymentQuestions>(owner);
    // Pickers passed in are used but not owned.
    if (!pickers) {
        owned->pickers = std::make_unique<ProgramPaymentPickers>(dm);
        pickers = owned->pickers.get();
    }
    owned->env.context = RecordContextOf(dm, settings, questions);
    owned->env.dm = &dm;
    owned->env.ask = owned->ask.get();
    owned->env.pickers = pickers;
    // This aliasing shared_ptr points at env but shares ownership of the whole struct, so ask and
    // pickers stay alive with the openers.
    setOpeners(commands, std::shared_ptr<const PaymentContext>(owned, &owned->env));
}

void registerPaymentDialogs(RecordCommands& commands, const PaymentContext& env) {
    // The copy holds the same dm, ask and pickers pointers, so whatever they point to must outlive
    // the registered openers.
    setOpeners(commands, std::make_shared<const PaymentContext>(env));
}

} // namespace orv::accounting
