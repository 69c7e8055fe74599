#include "srvvcf.h"

SrvvcfState srvvcf_state{};
void* srvvcf_self = nullptr;

void srvvcf_create() {}
OocWord srvvcf_message(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
OocWord srvvcf_on_start(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
OocWord srvvcf_on_put_new(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
OocWord srvvcf_on_put_all(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
OocWord srvvcf_on_get_all(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
OocWord srvvcf_on_put_one(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
OocWord srvvcf_on_get_one(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
OocWord srvvcf_on_get_info(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
bool srvvcf_name_acceptable(const char* name) { return {}; }
void srvvcf_release_idle() {}
void srvvcf_reset() {}
