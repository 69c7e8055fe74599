#include "srvvxx.h"

const SrvvxxPort versit_port_table[SRVVXX_PORTS] = {{9204, SRVVXX_OWNER_VCARD}, {9205, SRVVXX_OWNER_VCAL}, {226, SRVVXX_OWNER_VCARD}, {49156, SRVVXX_OWNER_VCARD}, {5501, SRVVXX_OWNER_VCARD}, {228, SRVVXX_OWNER_VCAL}, {49158, SRVVXX_OWNER_VCAL}};
SrvvxxState srvvxx_state{};
void* srvvxx_self = nullptr;
const char srvvxx_banner[41] = "R740 versit server, vCard and vCalendar";

void srvvxx_create(std::uint16_t object) {}
OocWord srvvxx_receive(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
OocWord srvvxx_root_request(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
void srvvxx_reset() {}
