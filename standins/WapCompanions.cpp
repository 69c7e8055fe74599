#include "WapCompanions.h"

#include <cstring>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "pmm.h"
#include "pmm_defrec.h"
#include "text.h"
#include "wutappl_app.h"

namespace {

constexpr std::uint8_t kDefault[1] = {1};
constexpr pmm_defrec_default kDefaults[1] = {{kDefault, sizeof kDefault}};
const pmm_defrec_set kSetting = {0, nullptr, kDefaults, 1, PMM_DEFREC_NO_MARKER, WUTAPPL_SETTING_GROUP, 0, 0, 0, 0,
                                 {0, 0}};
WutapplCompanionCalls g_calls = {};

}  // namespace

std::uint8_t wutappl_setting_read() {
    std::uint8_t value = 1;
    if (pmm_defrec_read(&kSetting, 0, -1, 1, &value) != PMM_OK) value = 1;
    return value;
}

void wutappl_item_show(wutapplApplication* app) {
    ++g_calls.shows;
    const bool on = wutappl_setting_read() == 1;
    const std::uint16_t item = on ? WUTAPPL_ITEM_FIRST : WUTAPPL_ITEM_SECOND;
    if (std::uint8_t* m = CM_KMFMes_Alloc(6)) {
        const std::uint8_t bytes[6] = {0, MENU_REQ_CURRENT, static_cast<std::uint8_t>(item >> 8),
                                       static_cast<std::uint8_t>(item), WUTAPPL_ITEM_LIST >> 8,
                                       WUTAPPL_ITEM_LIST & 0xFF};
        std::memcpy(m, bytes, sizeof bytes);
        CM_ComMgr_SendToResource(MENU_SERVER_RESOURCE, app, m);
    }
    app->text = TEXT_ID(on ? WUTAPPL_TEXT_ON : WUTAPPL_TEXT_OFF);
}

void wutappl_item_toggle(wutapplApplication* app) {
    ++g_calls.toggles;
    const bool first = app->choice == WUTAPPL_CHOICE_FIRST;
    app->text = TEXT_ID(first ? WUTAPPL_TEXT_ON : WUTAPPL_TEXT_OFF);
    std::uint8_t value = first ? 1 : 0;
    pmm_defrec_write(&kSetting, 0, -1, 1, &value);
}

WutapplCompanionCalls wutappl_companion_calls() { return g_calls; }
void wutappl_companion_reset() {
    g_calls = {};
    pmm_defrec_delete(&kSetting, 0);
}
