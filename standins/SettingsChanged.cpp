#include "SettingsChanged.h"

#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "server_messages.h"

namespace {

struct Item {
    std::vector<std::uint8_t> value;
    std::uint8_t status = 0;
};

std::mutex g_lock;
Item g_text, g_timer;
Item g_caller_identity{{0}, 0};
Item g_line{{0}, 0}, g_cug{{0, 0}, 0}, g_line2{{0}, 0};
std::vector<std::vector<std::uint8_t>> g_requests;

Item* ItemOf(std::uint8_t item) {
    if (item == GARBAGE_ITEM_TEXT) return &g_text;
    if (item == GARBAGE_ITEM_LIFE_TIMER) return &g_timer;
    if (item == GARBAGE_ITEM_CALLER_IDENTITY) return &g_caller_identity;
    if (item == GARBAGE_ITEM_SELECTED_LINE) return &g_line;
    if (item == GARBAGE_ITEM_CUG) return &g_cug;
    if (item == GARBAGE_ITEM_LINE2_SUPPORTED) return &g_line2;
    return nullptr;
}

std::uint8_t* Answer(std::uint8_t transaction, std::uint8_t id, std::uint8_t item, std::uint8_t status,
                     const std::vector<std::uint8_t>& value) {
    const auto size = static_cast<std::uint32_t>(4 + value.size());
    std::uint8_t* a = CM_KMFMes_Alloc(size);
    if (!a) return nullptr;
    a[0] = transaction, a[1] = id, a[2] = item, a[3] = status;
    if (!value.empty()) std::memcpy(a + 4, value.data(), value.size());
    return a;
}

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    std::uint8_t* answer = nullptr;
    if (p) {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.emplace_back(p, p + n);
        Item* item = n >= 3 ? ItemOf(p[2]) : nullptr;
        if (item && p[1] == SETTINGS_MSG_READ_REQ) {
            answer = Answer(p[0], SETTINGS_MSG_READ_RESP, p[2], item->status, item->value);
        } else if (item && p[1] == SETTINGS_MSG_WRITE_REQ) {
            item->value.assign(p + 3, p + n);
            answer = Answer(p[0], SETTINGS_MSG_WRITE_RESP, p[2], item->status, {});
        }
    }
    if (answer) {
        if (a1) ConnLayer_SendResponse(ooc_as<void>(a1), o, answer);
        else CM_KMFMes_Free(answer);
    }
    CM_KMFMes_Free(p);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass SettingsChanged_Class = {&SettingsChanged_Class, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer),
                                        "GarbageSrv"};
ConnLayer g_server;
}  // namespace

void* settings_changed_standin_create(std::uint16_t object) {
    g_server = ConnLayer{&SettingsChanged_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(&g_server, object, SETTINGS_STORE_RESOURCE) == 0) return nullptr;
    CM_ComMgr_SetReady(&g_server);
    return &g_server;
}

void settings_changed_standin_delete() {
    if (g_server.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(&g_server);
}

void settings_changed_standin_send(std::uint8_t setting, std::uint8_t value) {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (!m) return;
    m[0] = 0, m[1] = SETTINGS_IND_CHANGED, m[2] = setting, m[3] = value;
    CM_ComMgr_SendInd(&g_server, m);
}

void settings_store_standin_item_set(std::uint8_t item, const std::vector<std::uint8_t>& value,
                                     std::uint8_t status) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (Item* i = ItemOf(item)) {
        i->value = value;
        i->status = status;
    }
}

std::vector<std::uint8_t> settings_store_standin_item(std::uint8_t item) {
    std::lock_guard<std::mutex> lock(g_lock);
    const Item* i = ItemOf(item);
    return i ? i->value : std::vector<std::uint8_t>{};
}

std::vector<std::vector<std::uint8_t>> settings_store_standin_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}

void settings_store_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_text = Item{};
    g_timer = Item{};
    g_caller_identity = Item{{0}, 0};
    g_line = Item{{0}, 0};
    g_cug = Item{{0, 0}, 0};
    g_line2 = Item{{0}, 0};
    g_requests.clear();
}
