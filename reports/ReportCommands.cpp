/*
 * Wires report tags to builders and runs the "PrintReports" command. The constructor fills a
 * tag-to-builder table, and setBuilder can later add, replace or remove entries. PrintReports asks
 * for the period (except for tag 10) and makes a TfReports window. It gives the window's session a
 * getDates bound to the chooser, runs the tag's builder with the variant read from the include
 * settings, and shows the window. BindReportCommands registers a closure that reads the current
 * tag only when the command fires.
 */
#include "reports/ReportCommands.h"

#include "reports/TfReports.h"

#include "app/AppGlobals.h"
#include "app/TfDateChos.h"
#include "platform/settings/SettingsIni.h"

#include <QCoreApplication>

namespace orv::reports {

// Order of tests matters. All three flags are checked first, then the pairs in the order GTD+TPO,
// TPO+DKD, GTD+DKD, then single flags. For example, tpo and dkd without gtd gives 6. No flags at
// all gives 0, the same as all three, so builder 12 then runs PreparePril6.
int reportVariant(bool gtd, bool tpo, bool dkd) {
    if (gtd && tpo && dkd) return 0;
    if (gtd && tpo) return 4;
    if (tpo && dkd) return 6;
    if (gtd && dkd) return 5;
    if (tpo) return 2;
    if (gtd) return 1;
    if (dkd) return 3;
    return 0;
}

int reportVariant(const orv::SettingsIni& s) {
    return reportVariant(s.readBool(orv::cfg::Reports::PrilIncludeGTD),
                         s.readBool(orv::cfg::Reports::PrilIncludeTPO),
                         s.readBool(orv::cfg::Reports::PrilIncludeDKD));
}

ReportCommands::ReportCommands(QWidget* owner, orv::fb::Attachment& db, orv::SettingsIni& settings,
                               TfDateChos* chooser)
    : m_owner(owner), m_db(db), m_settings(settings), m_chooser(chooser) {
    setBuilder(5, [](TfReports& w, int) { w.PrepareBlankUse(); });
    setBuilder(6, [](TfReports& w, int) { w.PrepareBlankFree(); });
    setBuilder(7, [](TfReports& w, int) { w.PrepareBlankBad(); });
    // Each lambda captures its own copy of mode, so tag 20 runs mode 0, 21 runs 1 and 22 runs 2.
    for (int mode = 0; mode <= 2; ++mode)
        setBuilder(20 + mode, [mode](TfReports& w, int) { w.PrepareVBSums(mode); });
    setBuilder(23, [](TfReports& w, int) { w.PreparePPZPUse(true); });
    setBuilder(24, [](TfReports& w, int) { w.PreparePPZPUseDetail(true); });
    setBuilder(25, [](TfReports& w, int) { w.PreparePPZPUse(false); });
    setBuilder(26, [](TfReports& w, int) { w.PreparePPZPUseDetail(false); });
    setBuilder(27, [](TfReports& w, int) { w.PrepareDebit(); });
    setBuilder(28, [](TfReports& w, int) { w.PrepareUnpayedBF(); });
    setBuilder(29, [](TfReports& w, int) { w.PrepareOrgRealiz(); });
    // Release reports; the builder takes the tag itself.
    for (int tag = 1; tag <= 2; ++tag)
        setBuilder(tag, [tag](TfReports& w, int) { w.PrepareOutGTD(tag); });
    for (int tag = 3; tag <= 4; ++tag)
        setBuilder(tag, [tag](TfReports& w, int) { w.PrepareOutUC(tag); });
    setBuilder(30, [](TfReports& w, int) { w.PrepareOutGTDWithCodes(); });
    setBuilder(31, [](TfReports& w, int) { w.PrepareDeclFIO(); });
    // Order 392.
    setBuilder(10, [](TfReports& w, int) { w.PreparePril7(); });
    setBuilder(11, [](TfReports& w, int) { w.PreparePril7Period(0); });
    setBuilder(166, [](TfReports& w, int) { w.PreparePril7Period(1); });
    // Variant 0, and any value outside 1..6, falls to the default PreparePril6.
    setBuilder(12, [](TfReports& w, int variant) {
        switch (variant) {
        case 1:
            w.PreparePril6GTD();
            break;
        case 2:
            w.PreparePril6TPO();
            break;
        case 3:
            w.PreparePril6DKD();
            break;
        case 4:
            w.PreparePril6GTDTPO();
            break;
        case 5:
            w.PreparePril6GTDDKD();
            break;
        case 6:
            w.PreparePril6DKDTPO();
            break;
        default:
            w.PreparePril6();
            break;
        }
    });
    setBuilder(13, [](TfReports& w, int variant) { w.PreparePril81(variant); });
    setBuilder(14, [](TfReports& w, int variant) { w.PreparePril82(variant); });
    setBuilder(15, [](TfReports& w, int variant) { w.PreparePril83(variant); });
    setBuilder(32, [](TfReports& w, int) { w.PrepareSZTUYear(); });
    setBuilder(33, [](TfReports& w, int) {
        w.useSverkaSource();
        w.PrepareSverka();
    });
    setBuilder(34, [](TfReports& w, int) { w.PrepareYear(); });
}

ReportCommands::~ReportCommands() = default;

// An empty builder removes the tag, after which PrintReports opens that tag's window empty.
void ReportCommands::setBuilder(int tag, ReportBuilder builder) {
    if (builder)
        m_builders.insert(tag, std::move(builder));
    else
        m_builders.remove(tag);
}

TfDateChos* ReportCommands::chooser() const {
    // The QPointer becomes null once the given chooser is destroyed, so the program-wide chooser
    // is used then, as it is when none was given.
    return m_chooser ? m_chooser.data() : orv::app::fDateChos.data();
}

void ReportCommands::PrintReports(int tag) {
    // Tag 10 skips the chooser; the chooser's result is not looked at for other tags either.
    if (tag != 10) {
        if (showChooser)
            showChooser();
        else if (TfDateChos* c = chooser())
            c->exec();
    }
    auto window = std::make_unique<TfReports>(m_db, m_settings, m_owner);
    if (TfDateChos* c = chooser()) {
        // The guard means a getDates call after the chooser is gone leaves d1 and d2 untouched
        // (empty), which gives an empty period.
        QPointer<TfDateChos> p(c);
        window->session().getDates = [p](QString& d1, QString& d2) {
            if (p) p->GetDates(d1, d2);
        };
    }
    // Runs before the builder so the builder sees the window already set up.
    if (prepareWindow) prepareWindow(*window);
    const int variant = reportVariant(m_settings);
    // A tag with no builder leaves the window empty but still shows it.
    if (const auto it = m_builders.constFind(tag); it != m_builders.constEnd()) (*it)(*window, variant);
    if (showWindow) {
        showWindow(*window);
    } else {
        // Pending events are handled before the modal loop starts; the unique_ptr frees the window
        // on return or on an exception from the builder.
        QCoreApplication::processEvents();
        window->exec();
    }
}

void BindReportCommands(ReportCommands& commands, const std::function<int()>& tag,
                        const std::function<void(const QString&, std::function<void()>)>& setCommand) {
    commands.currentTag = tag;
    setCommand(PrintReportsHandler,
               [&commands] { commands.PrintReports(commands.currentTag ? commands.currentTag() : 0); });
}

} // namespace orv::reports
