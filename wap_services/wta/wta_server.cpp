#include "wta_server.h"

const OocClass WTA_Manager_Server_Class = {&WTA_Manager_Server_Class, &ConnLayer_Class, nullptr, 0,
                                           sizeof(WTA_Manager_Server), "WTA_Manager_Server"};
const OocClass WTA_Message_Dispatcher_Class = {&WTA_Message_Dispatcher_Class, &Object_Class, nullptr, 0,
                                               sizeof(WTA_Message_Dispatcher), "WTA_Message_Dispatcher"};

void WTA_Manager_Server_create(std::uint16_t) {}
WTA_Manager_Server* WTA_Manager_Server_get() { return nullptr; }
WTA_Message_Dispatcher* wta_server_dispatcher() { return nullptr; }
int wta_dispatch_message(WTA_Message_Dispatcher*, void*, std::uint8_t*, std::uint16_t) { return 0; }
void wta_dispatcher_ui_request(WTA_Message_Dispatcher*, void*, std::uint32_t, const WtaUiData*) {}
void wta_dispatcher_tel_request(WTA_Message_Dispatcher*, void*, std::uint32_t, void*) {}
void wta_send_url_response(void*, void*, std::int16_t, const ucs2_char*, std::uint8_t) {}
void wta_send_script_response(void*, void*, std::int16_t, std::uint8_t) {}
ucs2_char** wtai_uri_parse(const ucs2_char*, ucs2_char** name) {
    if (name) *name = nullptr;
    return nullptr;
}
std::uint16_t wtai_library_id(const ucs2_char*) { return 0; }
ucs2_char** wtai_script_args_read(const std::uint8_t*, std::size_t) { return nullptr; }
