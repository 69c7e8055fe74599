// Placeholder bodies until the layer is written.
#include "obex_devinfo.h"

const char obex_root_listing[] = "";
ObexDevInfo* obex_devinfo_new() { return {}; }
void obex_devinfo_free(ObexDevInfo** info) {}
void obex_devinfo_wanted(std::uint8_t session_id) {}
void obex_devinfo_answer(const std::uint8_t* payload, std::uint32_t length) {}
void obex_devinfo_send(ObxSvrKMF* kmf, bool capability) {}
void obex_root_listing_set(ObxSvrKMF* kmf) {}
std::string obex_capability_text(const ObexDevInfo& info) { return {}; }
std::string obex_devinfo_text(const ObexDevInfo& info) { return {}; }
std::string obex_ias_parameters_text() { return {}; }
std::string obex_devinfo_model(const ObexDevInfo& info) { return {}; }
std::string obex_devinfo_sw_version(const ObexDevInfo& info) { return {}; }
std::string obex_devinfo_sw_date(const ObexDevInfo& info) { return {}; }
std::string obex_devinfo_hw_version(const ObexDevInfo& info) { return {}; }
