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

// The call following of the call, mail and phonebook link extensions.

#include <initializer_list>

#include "imode_extns.h"

namespace {

constexpr std::uint8_t kImodeCallResource = 0x01;
constexpr std::uint32_t kImodeListHeader = 4, kImodeRecordBytes = 212;

bool ImodeRequest(ImodeExtApp* app, std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (!m) return false;
    std::memcpy(m, bytes.begin(), bytes.size());
    return CM_ComMgr_SendToResource(kImodeCallResource, app, m) == 0;
}

}  // namespace

bool imode_voice_call_active(const std::uint8_t* payload) {
    if (!payload) return false;
    const std::uint32_t available = kmf_payload_available(payload);
    if (available < kImodeListHeader) return false;
    const std::uint32_t inside = (available - kImodeListHeader) / kImodeRecordBytes;
    const std::uint32_t count = payload[2] < inside ? payload[2] : inside;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* r = payload + kImodeListHeader + i * kImodeRecordBytes;
        if (r[4] == 5 && r[7] == 1) return true;
    }
    return false;
}

bool imode_call_status_req(ImodeExtApp* app) { return ImodeRequest(app, {0, 0x20}); }
bool imode_call_release_req(ImodeExtApp* app) { return ImodeRequest(app, {0, 0x08, 0x7C, 0x85}); }

void imode_call_message(ImodeExtApp* app, std::uint16_t key, const std::uint8_t* payload) {
    switch (key) {
        case 0x0121:
            if (app->state != IMODE_CALL_LIST) return;
            app->state = imode_voice_call_active(payload) ? IMODE_RELEASE_DATA : IMODE_FIND_NAME;
            ooc_send0(app, IMODE_EXT_RUN);
            return;
        case 0x0103:
            if (app->state != IMODE_DIAL) return;
            app->state = IMODE_CONNECTED;
            app->connected = 1;
            if (app->calls < 0xFF) ++app->calls;
            ooc_send0(app, IMODE_EXT_RUN);
            return;
        case 0x0104:
        case 0x0109:
        case 0x0154:
            if (app->state == IMODE_RELEASE_DATA || app->state == IMODE_DIAL) {
                app->state = app->state == IMODE_RELEASE_DATA ? IMODE_FIND_NAME : IMODE_IDLE;
                ooc_send0(app, IMODE_EXT_RUN);
            } else if (app->state == IMODE_NEXT_SEGMENT && app->query) {
                ooc_send1(app->query, PANELAPP_NOTIFIED, 244);
            }
            if (app->connected) {
                if (app->calls) --app->calls;
                if (app->calls == 0) app->connected = 0;
            }
            ooc_send0(app, IMODE_EXT_UPDATE);
            return;
        default: return;
    }
}
