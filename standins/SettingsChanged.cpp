#include "SettingsChanged.h"

#include <array>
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

// The records kept and their first content's length (all zero bytes).
struct Kept {
    std::uint8_t record;
    std::uint8_t length;
    std::uint8_t fill = 0;  // of every byte of the first content
};
constexpr std::array<Kept, 20> kKept = {{{GARBAGE_RECORD_LINE, 1},
                                         {GARBAGE_ITEM_TEXT, 0},
                                         {GARBAGE_ITEM_TEXT_2, 0},
                                         {GARBAGE_ITEM_PICTURE, 0},
                                         {GARBAGE_RECORD_SPEED_DIAL, 1},
                                         {GARBAGE_RECORD_ANY_KEY_ANSWER, 1},
                                         {GARBAGE_RECORD_NUMBER_FORMAT, 1},
                                         {GARBAGE_RECORD_CUG, 2},
                                         {GARBAGE_ITEM_CALLER_IDENTITY, 1},
                                         {GARBAGE_RECORD_REDIAL, 1},
                                         {GARBAGE_RECORD_CALL_TIMERS, 33},
                                         {GARBAGE_RECORD_TOTAL_CALL_TIME, 4},
                                         {GARBAGE_RECORD_CALL_SUMMARY, 1},
                                         {GARBAGE_RECORD_ALS, 1},
                                         {GARBAGE_RECORD_PB_VIEW, 1},
                                         {GARBAGE_ITEM_VOLUME_32, 1, GARBAGE_VOLUME_DEFAULT},
                                         {GARBAGE_ITEM_VOLUME_33, 1, GARBAGE_VOLUME_DEFAULT},
                                         {GARBAGE_ITEM_VOLUME_34, 1, GARBAGE_VOLUME_DEFAULT},
                                         {GARBAGE_ITEM_VOLUME_35, 1, GARBAGE_VOLUME_DEFAULT},
                                         {GARBAGE_ITEM_VOLUME_36, 1, GARBAGE_VOLUME_DEFAULT}}};

std::mutex g_lock;
std::array<Item, kKept.size()> g_items;
std::vector<std::vector<std::uint8_t>> g_requests;
std::vector<std::vector<std::uint8_t>> g_indications;
ConnLayer g_server{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

void ResetItems() {
    for (std::size_t i = 0; i < kKept.size(); ++i) g_items[i] = Item{std::vector<std::uint8_t>(kKept[i].length, kKept[i].fill), 0};
}
// The records start in their first content.
const bool g_initialised = (ResetItems(), true);

bool FixedOne(std::uint8_t record) { return record >= GARBAGE_ITEM_VOLUME_32 && record <= GARBAGE_ITEM_VOLUME_36; }

Item* ItemOf(std::uint8_t item) {
    for (std::size_t i = 0; i < kKept.size(); ++i)
        if (kKept[i].record == item) return &g_items[i];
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

// {0, 0x01, record, data...} to the subscribers; in the store's task.
void Indicate(std::uint8_t record, const std::vector<std::uint8_t>& value) {
    if (g_server.app_index == COMMMGR_NOT_REGISTERED_INDEX) return;
    const auto size = static_cast<std::uint32_t>(3 + value.size());
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    if (!m) return;
    m[0] = 0, m[1] = SETTINGS_IND_CHANGED, m[2] = record;
    if (!value.empty()) std::memcpy(m + 3, value.data(), value.size());
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_indications.emplace_back(m, m + size);
    }
    CM_ComMgr_SendInd(&g_server, m);
}

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    std::uint8_t* answer = nullptr;
    bool changed = false;
    std::vector<std::uint8_t> written;
    if (p) {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.emplace_back(p, p + n);
        Item* item = n >= 3 ? ItemOf(p[2]) : nullptr;
        if (item && p[1] == SETTINGS_MSG_READ_REQ) {
            answer = Answer(p[0], SETTINGS_MSG_READ_RESP, p[2], item->status, item->value);
        } else if (item && p[1] == SETTINGS_MSG_WRITE_REQ) {
            // A write the test makes fail leaves the record as it was.
            if (item->status == 0) {
                item->value.assign(p + 3, p + n);
                // A one-byte record keeps its byte: the volume levels'
                // writes come in a block of five.
                if (FixedOne(p[2]) && item->value.size() > 1) item->value.resize(1);
                written = item->value;
                changed = true;
            }
            answer = Answer(p[0], SETTINGS_MSG_WRITE_RESP, p[2], item->status, {});
        }
    }
    if (answer) {
        if (a1) ConnLayer_SendResponse(ooc_as<void>(a1), o, answer);
        else CM_KMFMes_Free(answer);
    }
    if (changed) Indicate(p[2], written);
    CM_KMFMes_Free(p);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass SettingsChanged_Class = {&SettingsChanged_Class, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer),
                                        "GarbageSrv"};
}  // namespace

void* settings_changed_standin_create(std::uint16_t object) {
    (void)g_initialised;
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

bool settings_store_standin_keeps(std::uint8_t record) { return ItemOf(record) != nullptr; }

void settings_store_standin_item_set(std::uint8_t item, const std::vector<std::uint8_t>& value,
                                     std::uint8_t status) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (Item* i = ItemOf(item)) {
        i->value = value;
        i->status = status;
    }
}

bool settings_store_standin_item_change(std::uint8_t item, const std::vector<std::uint8_t>& value) {
    if (g_server.app_index == COMMMGR_NOT_REGISTERED_INDEX) return false;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        Item* i = ItemOf(item);
        if (!i) return false;
        i->value = value;
    }
    Indicate(item, value);
    return true;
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

std::vector<std::vector<std::uint8_t>> settings_store_standin_indications() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_indications;
}

void settings_store_standin_forget_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_requests.clear();
    g_indications.clear();
}

void settings_store_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    ResetItems();
    g_requests.clear();
    g_indications.clear();
}
