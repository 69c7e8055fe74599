#include "srvvxx.h"

#include "cm_commgr.h"

const SrvvxxPort versit_port_table[SRVVXX_PORTS] = {{9204, SRVVXX_OWNER_VCARD}, {9205, SRVVXX_OWNER_VCAL}, {226, SRVVXX_OWNER_VCARD}, {49156, SRVVXX_OWNER_VCARD}, {5501, SRVVXX_OWNER_VCARD}, {228, SRVVXX_OWNER_VCAL}, {49158, SRVVXX_OWNER_VCAL}};
SrvvxxState srvvxx_state{};
void* srvvxx_self = nullptr;
const char srvvxx_banner[41] = "R740 versit server, vCard and vCalendar";

namespace {
// The server object: registered under its number with resource 0x5D; a
// member of the start-up groups that completes its start at once (the
// framework's start answer), every message handed to the router.
struct SrvvxxApplication {
    ConnLayer cl;
};
SrvvxxApplication g_application;

OocWord ApplicationMessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return srvvxx_receive(o, id, a1, a2, a3);
}
const OocEvent kApplicationEvents[] = {{CL_MESSAGE_IN, ApplicationMessageIn}, {0, nullptr}};
}  // namespace

extern const OocClass srvvxxApplication_Class;
const OocClass srvvxxApplication_Class = {&srvvxxApplication_Class, &ConnLayer_Class, kApplicationEvents, 1,
                                          sizeof(SrvvxxApplication), "srvvxxApplication"};

void srvvxx_create(std::uint16_t object) {
    // Registered once per start of the phone OS (a new start has a new
    // record list).
    if (srvvxx_self != nullptr && CM_ComMgr_Record(&g_application) != nullptr) return;
    srvvxx_self = nullptr;
    g_application = SrvvxxApplication{ConnLayer{&srvvxxApplication_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX}};
    if (CM_ComMgr_Register(&g_application, object, VERSIT_RESOURCE) == 0) return;
    srvvxx_self = &g_application;
}
OocWord srvvxx_receive(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
OocWord srvvxx_root_request(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
void srvvxx_reset() { srvvxx_self = nullptr; }
