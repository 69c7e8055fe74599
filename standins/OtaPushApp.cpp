/*
 * Receives the host's pushes through an event subscription, copies header bytes and body into a
 * log and then frees both originals. Creation constructs the object, registers it, sets its
 * subscriptions and marks it ready, in that order, and stops when registration returns 0.
 */
#include "OtaPushApp.h"

#include <mutex>

#include "SimDevice.h"
#include "SimPhoneServices.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "os_mem.h"
#include "rzx_buffer.h"

namespace {

ConnLayer g_app;
std::mutex g_lock;
std::vector<OtaPushTaken> g_taken;

OocWord OnHostPush(void*, std::uint16_t, OocWord recordWord, OocWord bodyWord, OocWord lengthWord) {
    auto* record = reinterpret_cast<RZ_Buffer*>(recordWord);
    auto* body = reinterpret_cast<std::uint8_t*>(bodyWord);
    OtaPushTaken taken;
    // A missing or empty header record only causes a warning: the push is still logged, with empty
    // headers, and its body is kept.
    if (!record || !record->data || record->length == 0) {
        Device_Warning("Invalid Headers or Data");
    } else {
        taken.headers.assign(record->data, record->data + record->length);
    }
    if (body) taken.body.assign(body, body + static_cast<std::size_t>(lengthWord));
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_taken.push_back(std::move(taken));
    }
    // The handler owns record and body, so they are released on both paths, after the copies are
    // made.
    RZ_Buffer_Free(record);
    os_block_dealloc(body);
    return 0;
}

const OocEvent kEvents[] = {{OTA_PUSH_APP_EVENT_HOST_PUSH, OnHostPush}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer), "OtaPushApp"};
// The event list ends with 0 and the list of such lists with a null pointer; a further event goes
// before the 0.
const std::uint16_t kHostEvents[] = {OTA_PUSH_APP_EVENT_HOST_PUSH, 0};
const std::uint16_t* const kSubscriptions[] = {kHostEvents, nullptr};

}  // namespace

void ota_push_app_standin_create(std::uint16_t object) {
    ooc_new(&kClass, &g_app, 0, 0);
    if (CM_ComMgr_Register(&g_app, object, 0) == 0) return;
    CM_ComMgr_SetSubscriptions(&g_app, kSubscriptions);
    CM_ComMgr_SetReady(&g_app);
}

std::vector<OtaPushTaken> ota_push_app_taken() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_taken;
}
