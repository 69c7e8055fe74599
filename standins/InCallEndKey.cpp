#include "InCallEndKey.h"

#include <mutex>

#include "cm_connlayer.h"
#include "kmf_msg.h"

namespace {

std::mutex g_lock;
std::vector<std::uint16_t> g_keys;

OocWord MessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_keys.push_back(static_cast<std::uint16_t>(a3));
    }
    CM_KMFMes_Free(reinterpret_cast<std::uint8_t*>(a2));
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass InCallEndKey_Class = {&InCallEndKey_Class, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer),
                                     "LA_incallEndkeyApp"};
ConnLayer g_app{&InCallEndKey_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

}  // namespace

void* incall_endkey_app_get() { return &g_app; }

std::vector<std::uint16_t> incall_endkey_keys_seen() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_keys;
}
