// The SIM toolkit call module: the call server the phone creates (object
// 0x46, resource 0x01), a GSMCallServer that adds call control by SIM.
// While the toolkit server reports call control in service
// (SIMATK_CC_STATUS_IND), every CALL_CREATE_REQ is first sent to the
// toolkit server (resource 0x5A) as SIMATK_CALL_CONTROL_REQ and held in a
// pending slot; its SIMATK_CALL_CONTROL_RESP lets the request through
// (unchanged or with the card's number), turns it into an SS or USSD
// request for resource 6 or refuses it. The module also completes the
// set-up record given to the network: the number in BCD and the bearer
// capabilities, from the toolkit's SET UP CALL data (key 0x0182) or from
// the call-control answer.
//
// Call control fails open: an answer that cannot be read, result 8 or an
// unknown result lets the request through.
#pragma once

#include <cstdint>

#include "gsm_call_server.h"
#include "srv_simatk_msg.h"

constexpr std::uint16_t SIMATK_CALL_MODULE_OBJECT = 0x46;
constexpr std::uint8_t SIMATK_CALL_SLOTS = 8;

// Keys the module takes besides the GSM call server's.
constexpr std::uint16_t SIMATK_KEY_SETUP_DATA = 0x0182;     // the toolkit's SET UP CALL bearer data
constexpr std::uint16_t SIMATK_KEY_CC_STATUS = 0x5A56;      // SIMATK_CC_STATUS_IND
constexpr std::uint16_t SIMATK_KEY_CC_RESP = 0x5A05;        // SIMATK_CALL_CONTROL_RESP
constexpr std::uint16_t SIMATK_KEY_CREATE_NO_CC = 0x0167;   // CALL_CREATE_NO_CC_REQ

// Refusal causes (CALL_TERMINATED_RESP, cause type 0x64).
constexpr std::uint8_t SIMATK_CALL_CAUSE_NOT_ALLOWED = 0xA0;
constexpr std::uint8_t SIMATK_CALL_CAUSE_CHANGED = 0x6B;
constexpr std::uint8_t SIMATK_CALL_CAUSE_NO_SLOT = 0x80;

// The bearer data of the toolkit's last SET UP CALL.
constexpr std::uint8_t SIMATK_SETUP_CCP_MAX = 9;
struct SimatkSetupData {
    std::uint8_t ccp1_length;
    std::uint8_t ccp1[SIMATK_SETUP_CCP_MAX];
    std::uint8_t ccp2_length;
    std::uint8_t ccp2[SIMATK_SETUP_CCP_MAX];
    std::uint8_t repeat_indicator;
};

// A pending check (a memory block the module owns).
struct SimatkCallSlot {
    void* requester;          // the client's proxy, with a reference of its own
    std::uint8_t* request;    // the client's CALL_CREATE_REQ
    std::uint16_t key;        // 0x0101
    std::uint8_t call_id;     // allocated while the request is passed on
    SimatkCallControl cc_request;
    SimatkCallControl cc_answer;
};

struct simatk_call_module {
    GSMCallServer base;
    std::uint8_t call_control;     // 1 while call control by SIM is in service
    SimatkSetupData* setup_data;   // memory block or null
};

extern const OocClass simatk_call_module_Class;

// The creation function of the UI task's start table: the GSM call
// server's creation on the module's static object as a
// simatk_call_module, registered under `object` with resource 0x01 and
// subscribed to the GSM call server's lists and 0x5A56. Null when it could
// not register.
simatk_call_module* simatk_call_module_create(std::uint16_t object);
// The created object; null before creation. (The GSM call server's own
// getter, gsm_call_server(), knows only an object it created itself.)
simatk_call_module* simatk_call_module_get();
// Tests and fuzzing: the object filled as creation fills it, neither
// registered nor subscribed; and its end (every slot, the set-up data and
// the GSM call server's records freed).
void simatk_call_module_setup(simatk_call_module* module);
void simatk_call_module_teardown(simatk_call_module* module);

// What the toolkit modules send to other servers (resource 0x5A, 1 and 6),
// by default the communication manager's send to a resource; null puts it
// back. It takes the message.
using SimatkModuleSend = int (*)(std::uint8_t resource, void* sender, std::uint8_t* msg);
void simatk_modules_send_set(SimatkModuleSend send);
int simatk_modules_send(std::uint8_t resource, void* sender, std::uint8_t* msg);

// ---- Operations ----

// The call information of a CALL_CREATE_REQ payload of `length` bytes: the
// digits (TON/NPI 0xFF), the toolkit call mode, no capabilities. False for
// a call mode without call control (7, 11, 12 and unknown ones) or a
// request that cannot be read.
bool simatk_call_to_cc_info(const std::uint8_t* payload, std::uint32_t length, SimatkCcInfo* info);
// A new CALL_CREATE_REQ (CALL_CREATE_NO_CC_REQ with `bypass`) of the call
// information with transaction id `transaction`: a leading "*31#" (more
// than 4 digits) gives identity presentation 4, "#31#" 3, and is removed.
// Null without memory or when the digits do not fit.
std::uint8_t* simatk_call_info_to_req(const SimatkCcInfo* info, std::uint8_t transaction, bool bypass);

// The toolkit's call mode of a CALL call mode (-1 for none), the CALL call
// mode of a toolkit call mode, and the network call type of a toolkit call
// mode.
int simatk_call_mode_to_cc(std::uint8_t call_mode);
std::uint8_t simatk_call_mode_from_cc(std::uint8_t cc_mode);
std::uint8_t simatk_call_type_of_cc_mode(std::uint8_t cc_mode);

// The pending slots (tests): null for a free one.
const SimatkCallSlot* simatk_call_slot(std::uint8_t slot);
