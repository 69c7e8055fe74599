#include "srvvcs.h"
OocWord srvvcs_on_send_ir(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
OocWord srvvcs_on_client_end(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
OocWord srvvcs_on_push(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
OocWord srvvcs_on_cancel(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
OocWord srvvcs_on_sms_in(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
OocWord srvvcs_on_send_sms(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
OocWord srvvcs_on_viewer(void* self, std::uint16_t id, OocWord sender, OocWord payload, OocWord key) { return {}; }
