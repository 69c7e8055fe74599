// Placeholder until the state classes are in.
#include "simatk_req.h"
void* global_server = nullptr;
void* global_uiprovider = nullptr;
const OocClass class_req_pcmdother_Class = {&class_req_pcmdother_Class, &class_req_unknown_Class, nullptr, 0, sizeof(class_req), "x"};
const OocClass class_req_cc_Class = {&class_req_cc_Class, &class_req_unknown_Class, nullptr, 0, sizeof(class_req), "x"};
const OocClass class_req_pcmd_cc_call_Class = {&class_req_pcmd_cc_call_Class, &class_req_unknown_Class, nullptr, 0, sizeof(class_req), "x"};
const OocClass class_req_pcmd_cc_ss_Class = {&class_req_pcmd_cc_ss_Class, &class_req_unknown_Class, nullptr, 0, sizeof(class_req), "x"};
const OocClass class_req_pcmd_cc_ussd_Class = {&class_req_pcmd_cc_ussd_Class, &class_req_unknown_Class, nullptr, 0, sizeof(class_req), "x"};
