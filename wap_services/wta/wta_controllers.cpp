#include "wta_controllers.h"

namespace {
OocWord Null(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
const OocEvent kNone[] = {{OOC_DEFAULT, Null}, {0, nullptr}};
}  // namespace

const OocClass WTA_Ui_Controller_Class = {&WTA_Ui_Controller_Class, &Object_Class, kNone, 1,
                                          sizeof(WTA_Ui_Controller), "WTA_Ui_Controller"};
const OocClass WTA_Telephony_Controller_Class = {&WTA_Telephony_Controller_Class, &Object_Class, kNone, 1,
                                                 sizeof(WTA_Telephony_Controller), "WTA_Telephony_Controller"};

std::uint32_t wta_tel_cause_to_result(std::uint8_t) { return 1; }
std::uint32_t wta_tel_save_status_to_result(std::uint8_t) { return 1; }
WTA_Ui_Controller* WTA_Ui_Controller_new(void*, void*) { return nullptr; }
WTA_Telephony_Controller* WTA_Telephony_Controller_new(void*, void*) { return nullptr; }
void wta_ui_controller_client_set(WTA_Ui_Controller*, void*) {}
void wta_tel_controller_client_set(WTA_Telephony_Controller*, void*) {}
void wta_ui_request(WTA_Ui_Controller*, void*, std::uint32_t, const WTA_UI_DATA*) {}
int wta_ui_controller_message(WTA_Ui_Controller*, void*, std::uint8_t*, std::uint16_t) { return 0; }
void wta_tel_request(WTA_Telephony_Controller*, void*, std::uint32_t, void*) {}
int wta_tel_controller_message(WTA_Telephony_Controller*, void*, std::uint8_t*, std::uint16_t) { return 0; }
void wta_tel_done(WTA_Telephony_Controller*, std::uint32_t, OocWord) {}
void wta_tel_progress(WTA_Telephony_Controller*, std::uint32_t, OocWord) {}
std::uint32_t wta_tel_machine_state(std::uint32_t) { return 0; }
