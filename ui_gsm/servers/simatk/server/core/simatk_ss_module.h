// The SIM toolkit SS module: the SS server the phone creates (object 0x48,
// resource 6), an SS_Server that puts call control by SIM in front of SS
// service requests (0x01) and USSD requests (0x05): while the toolkit
// server reports call control in service, each is first sent to the
// toolkit server as SIMATK_CALL_CONTROL_REQ and held in one of four
// pending slots; the answer passes it on unchanged or modified, replaces it
// by a request of another kind (a call for resource 1, an SS or USSD
// request the module sends itself with id 0x0F or 0x10) or refuses it
// with an SS error indication. Requests with ids 0x0F (SS) and 0x10 (USSD)
// bypass call control; they are taken only from this device's tasks.
//
// Call control fails open: an answer that cannot be read, result 8 or an
// unknown result lets the request through.
#pragma once

#include <cstdint>

#include "ss_server.h"
#include "srv_simatk_msg.h"

constexpr std::uint16_t SIMATK_SS_MODULE_OBJECT = 0x48;
constexpr std::uint8_t SIMATK_SS_SLOTS = 4;

// byte 3 of the refusal indication.
constexpr std::uint8_t SIMATK_SS_REFUSED = 3;
constexpr std::uint8_t SIMATK_SS_TAKEN_OVER = 13;

// A pending check (a memory block the module owns).
struct SimatkSsSlot {
    void* requester;        // the client's proxy, with a reference of its own
    std::uint8_t* request;  // the client's request
    std::uint16_t key;      // 0x0601 or 0x0605
    SimatkCallControl cc_request;
    SimatkCallControl cc_answer;
};

// Its call-control flag is the SS server's last byte.
struct simatk_ss_module {
    SS_Server base;
};

extern const OocClass simatk_ss_module_Class;

// The creation function of the UI task's start table: the module's static
// object registered under `object` with resource 6, subscribed to the SS
// server's lists and 0x5A56. Null when it could not register.
simatk_ss_module* simatk_ss_module_create(std::uint16_t object);
// Tests: the object constructed, neither registered nor subscribed; and its
// end (every slot freed).
void simatk_ss_module_setup(simatk_ss_module* module);
void simatk_ss_module_teardown(simatk_ss_module* module);

// The call-control flag.
inline std::uint8_t& simatk_ss_call_control(simatk_ss_module* module) { return module->base.derived_byte; }

// ---- Operations ----

// The SS string of an SS service request payload (GSM 02.30 form) into
// `dest` (its length, TON/NPI 0xFF, the characters); an activation with a
// basic service and no supplementary information gets an empty information
// field ("*21**11#"). False when the request cannot be read or no string
// can be built.
bool simatk_ss_to_ss_string(const std::uint8_t* payload, std::uint32_t length, SimatkDest* dest);
// The USSD string of a USSD request payload into `dest` (its length, the
// coding scheme as TON/NPI, the bytes). False when it cannot be read.
bool simatk_ussd_to_record(const std::uint8_t* payload, std::uint32_t length, SimatkDest* dest);
// A new SS_SERVICE_REQ (SS_SAT_SERVICE_REQ with `bypass`) for the SS string
// of `dest`, with transaction id `transaction`; null when the string is not
// an SS control string.
std::uint8_t* simatk_ss_string_to_req(const SimatkDest* dest, std::uint8_t transaction, bool bypass);
// A new SS_USSD_REQ (SS_SAT_USSD_REQ with `bypass`) for the USSD string of
// `dest` (operation 2); null for coding schemes with bit 7 set below 0xE0,
// those of the group 0x1X above 0x11, and strings longer than 160 bytes.
std::uint8_t* simatk_ussd_record_to_req(const SimatkDest* dest, std::uint8_t transaction, bool bypass);

// The pending slots (tests): null for a free one.
const SimatkSsSlot* simatk_ss_slot(std::uint8_t slot);
