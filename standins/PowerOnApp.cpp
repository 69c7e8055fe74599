/*
 * A static connection-layer object subscribes to one indication and calls DevicePhoneStarted for
 * the first matching message. Construction runs the superclass first, then registers the object
 * and adds its subscriptions.
 */
#include "PowerOnApp.h"

#include "SimDevice.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "ooc.h"

extern const OocClass PowerOnAppStandin_Class;

namespace {

constexpr std::uint16_t kPowerStateInd = 0x15C0;
const std::uint16_t kSubscribed[] = {0xFFFF, kPowerStateInd, 0};
const std::uint16_t* const kSubscriptions[] = {kSubscribed, nullptr};
ConnLayer g_app;
bool g_told = false;

OocWord MessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* p = ooc_as<std::uint8_t>(a2);
    if (!p) return 0;
    const std::uint32_t n = kmf_payload_available(p);
    // The length test comes first because bytes 1 to 3 are read after it. Bytes C0, 01, 04 there
    // match; C0, 00, 04 do not, and the message is just freed.
    if (!g_told && n >= 4 && p[1] == 0xC0 && p[2] != 0 && p[3] == 4) {
        g_told = true;
        DevicePhoneStarted();
    }
    CM_KMFMes_Free(p);
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&PowerOnAppStandin_Class, o, id, a1, a2, a3);
    // The object number given to ooc_new arrives here as a2.
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    return ooc_ptr(o);
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct}, {CL_MESSAGE_IN, MessageIn}, {0, nullptr}};

}  // namespace

const OocClass PowerOnAppStandin_Class = {&PowerOnAppStandin_Class, &ConnLayer_Class, kEvents, 2, sizeof(ConnLayer),
                                          "PowerOnAppStandin"};

void power_on_app_create(std::uint16_t object) {
    g_app = ConnLayer{};
    g_app.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    // Lets a newly created application report the start again.
    g_told = false;
    ooc_new(&PowerOnAppStandin_Class, &g_app, object, 0);
}
