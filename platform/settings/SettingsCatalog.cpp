/*
 * Builds the catalog once from the table macro. Each row is the address of the matching orv::cfg
 * constant, in table order.
 */
#include "platform/settings/SettingsCatalog.h"

namespace orv {

std::span<const SettingDef* const> settingsCatalog() {
#define ORV_SETTING_ROW(sec, id, nm, knd, def, rd) &cfg::sec::id,
    static const SettingDef* const rows[] = {ORV_SETTINGS_TABLE(ORV_SETTING_ROW)};
#undef ORV_SETTING_ROW
    return rows;
}

} // namespace orv
