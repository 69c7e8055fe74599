#include "srvvcs.h"

SrvvcsState srvvcs_state{};
void* srvvcs_self = nullptr;

void srvvcs_create() {}
OocWord srvvcs_message(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
OocWord srvvcs_on_start(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
OocWord srvvcs_on_put_new(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
OocWord srvvcs_on_put_all(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
OocWord srvvcs_on_get_all(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
OocWord srvvcs_on_put_one(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
OocWord srvvcs_on_get_one(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
OocWord srvvcs_on_get_info(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
bool srvvcs_name_acceptable(const char* name) { return {}; }
void srvvcs_release_idle() {}
void srvvcs_reset() {}
