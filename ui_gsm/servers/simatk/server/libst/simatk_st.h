// The check states of the SIM toolkit server.
//
// A request of the toolkit server is carried out as a sequence of state
// objects. Each state makes one exchange: it sends one request to another
// server (SIM server, phonebook, call server, GSM stack services) or to the
// toolkit UI, waits for the one answer with its transaction id and keeps
// what it learnt for the request to read. The bearer check needs no answer
// and completes at once.
//
// A state is an object of the framework (base "Object (abstract)"): created
// with ooc_new(&class_st_xxx_Class, nullptr, transaction id, 0) (the owning
// request's own transaction id, written into byte 0 of everything the state
// sends) and deleted with ooc_send0(state, OOC_DELETE). The request calls
// the class's setup function, then CLASS_ST_RUN, and hands it the answer
// with CLASS_ST_ANSWER; then it reads the class's result function.
//
// The answers come from other tasks: every reader reads only inside the
// received payload (kmf_payload_available) and copies at most a record's
// room; a wrong or short answer completes the state without a result.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ooc.h"
#include "sat_libtlv.h"
#include "simatk_globals.h"
#include "srv_simatk_msg.h"

// ---- Events of a state ----
// Run: sends the state's request; returns 1 when the state is already
// complete (the bearer check, a failed allocation), 0 while it waits.
constexpr std::uint16_t CLASS_ST_RUN = 0xC007;
// Answer (a1 the answer's payload, a2 its key resource << 8 | message id):
// returns 1 when the state is complete, which every state is on any answer.
// The payload stays the caller's.
constexpr std::uint16_t CLASS_ST_ANSWER = 0xC008;

// ---- Values ----
constexpr std::uint8_t SIMATK_ERROR_NONE = 0;           // done with a result
constexpr std::uint8_t SIMATK_ERROR_NO_RESULT = 1;      // done without a result
constexpr std::uint8_t SIMATK_ERROR_UNINITIALIZED = 0xFF;  // set up, not yet answered

// Kinds of a call-control check (the kinds of srv_simatk_msg.h).
constexpr std::uint8_t SIMATK_CALL = SIMATK_CC_KIND_CALL;
constexpr std::uint8_t SIMATK_SS = SIMATK_CC_KIND_SS;
constexpr std::uint8_t SIMATK_USSD = SIMATK_CC_KIND_USSD;
constexpr std::uint8_t SIMATK_NONE = SIMATK_CC_KIND_NONE;

// Call modes of the cs information and bearer check states.
constexpr std::uint8_t CALLMODE_NOT_INITIALIZED = 0xFF;
constexpr std::uint8_t CALLMODE_BEARER_CHECK_FAILED = 16;

// Results of the call-control check (SimatkCcResult::result).
constexpr std::uint8_t SIMATK_ST_CC_ALLOWED = 1;
constexpr std::uint8_t SIMATK_ST_CC_MODIFIED = 2;
constexpr std::uint8_t SIMATK_ST_CC_CHANGED = 3;
constexpr std::uint8_t SIMATK_ST_CC_NOT_ALLOWED = 4;

// Failure causes of the call-control check (class_st_cc::cause, the low byte
// of class_st_status).
constexpr std::uint8_t SIM_SERV_CC_USSD_NOT_SUPPORTED = 1;
constexpr std::uint8_t SIM_SERV_CC_UNKNOWN_ERROR = 2;       // also a wrong answer
constexpr std::uint8_t SIM_SERV_CC_INVALID_PARAMETER = 3;   // bad sub-block, illegal combination
constexpr std::uint8_t SIM_SERV_CC_BUSY = 4;
constexpr std::uint8_t SIM_SERV_CC_SUBADDRESS = 5;          // subaddress not supported

// ---- The resources and messages the states use ----
constexpr std::uint8_t SIMATK_ST_RES_CALL = 0x01;
constexpr std::uint8_t SIMATK_ST_RES_PHONEBOOK = 0x03;
constexpr std::uint8_t SIMATK_ST_RES_SIM = 0x09;
constexpr std::uint8_t SIMATK_ST_RES_CSD = 0x16;
constexpr std::uint8_t SIMATK_ST_RES_GSS = 0x32;   // GSM stack services

// GSM stack services (resource 0x32): request 0x00 with the operation in
// byte 2, answered with 0x01 (key 0x3201) or 0x02 (key 0x3202, failed).
constexpr std::uint8_t GSS_CS_SERVICE_REQ = 0x00;
constexpr std::uint8_t GSS_CS_SERVICE_RESP = 0x01;
constexpr std::uint8_t GSS_CS_SERVICE_FAIL_RESP = 0x02;
constexpr std::uint8_t GSS_CS_STATUS_GET = 0;
constexpr std::uint8_t GSS_CS_LOCAL_INFO_GET = 3;
constexpr std::uint8_t GSS_SIM_CC_INFO_GET = 6;
constexpr std::uint8_t GSS_CS_OP_7 = 7;
// Sub-blocks of the answers (byte 0 id, byte 1 length).
constexpr std::uint8_t GSS_CS_STATUS = 0;
constexpr std::uint8_t GSS_CELL_INFO = 3;
constexpr std::uint8_t GSS_SPEECH_BC_INFO = 5;
constexpr std::uint8_t GSS_SB_OP_7 = 6;
constexpr std::uint16_t GSS_KEY_REQ = 0x3200;
constexpr std::uint16_t GSS_KEY_RESP = 0x3201;
constexpr std::uint16_t GSS_KEY_FAIL_RESP = 0x3202;
constexpr std::uint16_t CSD_KEY_REQ = 0x1600;

// SIM server (resource 9): the call-control request and its answer.
constexpr std::uint8_t SIM_SAT_REQ = 0xD0;
constexpr std::uint8_t SIM_SAT_CALL_CONTROL = 0x75;  // byte 2 (service type)
constexpr std::uint16_t SIM_SAT_RESP_KEY = 0x09D1;
constexpr std::uint8_t SIM_SAT_ALLOWED = 0x51;
constexpr std::uint8_t SIM_SAT_NOT_ALLOWED = 0x52;
constexpr std::uint8_t SIM_SAT_MODIFIED = 0x53;
constexpr std::uint8_t SIM_SAT_USSD_NOT_SUPPORTED = 0x54;
constexpr std::uint8_t SIM_SAT_UNKNOWN_ERROR = 0x55;
constexpr std::uint8_t SIM_SAT_INVALID_PARAMETER = 0x56;
constexpr std::uint8_t SIM_SAT_BUSY = 0x57;
// Sub-blocks of SIM_SAT_REQ and SIM_SAT_RESP: 16-bit id and 16-bit length,
// both big-endian; the length covers the whole sub-block.
constexpr std::uint16_t SIM_SB_ADDRESS = 0x22;
constexpr std::uint16_t SIM_SB_ALPHA_ID = 0x23;
constexpr std::uint16_t SIM_SB_BC_REPEAT_INDICATOR = 0x24;
constexpr std::uint16_t SIM_SB_CCP1 = 0x25;
constexpr std::uint16_t SIM_SB_CCP2 = 0x26;
constexpr std::uint16_t SIM_SB_LOCATION = 0x27;
constexpr std::uint16_t SIM_SB_SS_STRING = 0x28;
constexpr std::uint16_t SIM_SB_SUBADDRESS = 0x29;
constexpr std::uint16_t SIM_SB_USSD_STRING = 0x2A;
constexpr std::uint32_t SIM_SAT_HEADER = 8;  // sub-blocks from byte 8

// Call server (resource 1).
constexpr std::uint16_t CALL_EMERGENCY_CHECK_RESP_KEY = 0x0162;
// Phonebook (resource 3): read request 0x07, its answer 0x08; the status
// sub-block 15 marks a number that is not a fixed dialling number.
constexpr std::uint8_t SIMATK_ST_PB_READ_REQ = 0x07;
constexpr std::uint16_t SIMATK_ST_PB_READ_RESP_KEY = 0x0308;
constexpr std::uint8_t SIMATK_ST_PB_SB_NUMBER = 11;
constexpr std::uint8_t SIMATK_ST_PB_SB_STATUS = 15;
// Toolkit UI (resource 0x5A).
constexpr std::uint16_t SIMATK_RESULT_NTF_KEY = 0x5A11;

// The local answers are posted to the UI task, where the toolkit server runs.
constexpr std::uint8_t SIMATK_ST_UI_TASK = 28;
constexpr std::uint16_t SIMATK_ST_SERVER_OBJECT = 0x49;  // receiver of a local answer
constexpr std::uint16_t SIMATK_ST_LOCAL_SENDER = 0x48;   // its sender object

// ---- Records ----

// Location: MCC/MNC, LAC, cell id as the network gives them (7 bytes).
struct SimatkLocation {
    std::uint8_t mcc_mnc[3];
    std::uint8_t lac[2];
    std::uint8_t cell_id[2];
};
static_assert(sizeof(SimatkLocation) == 7, "a location record is 7 bytes");

// The result of the cs information state: the bearer record, followed by
// the location record.
struct SimatkCsInfo {
    SimatkBcc bearer;
    SimatkLocation location;
};

// The call-control result: the SIM's byte 4, the result (SIMATK_ST_CC_*) and
// pointers into the state to what the SIM gave, each null when it gave none.
struct SimatkCcResult {
    std::uint8_t sim_byte4;
    std::uint8_t result;
    const std::uint8_t* new_type;   // the new kind (SIMATK_CALL, _SS, _USSD)
    const SimatkDest* new_dest;
    const SimatkBcc* new_bcc;
    const SimatkText* alpha;
};

// ---- State objects ----

// Base of every state.
struct class_st {
    const OocClass* cls;
    std::uint8_t transaction;  // the owning request's own transaction id
    std::uint8_t m_error;      // SIMATK_ERROR_*; 0 after construction
};

// Network service status (GSM stack services, operation 0).
struct class_st_service {
    class_st base;
    std::uint8_t service;  // 1 in service, 0 not, 2 not yet known
};

// Location information (operation 3).
struct class_st_local_info {
    class_st base;
    SimatkLocation location;
};

// Emergency number check with the call server.
struct class_st_chkemerg {
    class_st base;
    std::uint8_t emergency;       // 1 emergency number, 0 not, 2 not yet known
    std::uint8_t length;
    const std::uint8_t* number;   // 8-bit characters, not owned
};

// Fixed dialling check with the phonebook.
struct class_st_fdn {
    class_st base;
    std::uint8_t pass;            // 1 a fixed dialling number, 0 not
    const SimatkDest* pNumber;    // not owned
};

// Location and speech bearer for call control (operation 6).
struct class_st_csinfo {
    class_st base;
    std::uint8_t m_callmode;  // CALLMODE_NOT_INITIALIZED after construction
    std::uint8_t stage;
    std::uint8_t valid;       // 1 once an answer was read correctly
    SimatkCsInfo taken;       // what the answer gave (CCP1, the fixed CCP2)
    SimatkCsInfo result;      // formed by class_st_csinfo_result
};

// Bearer check by the network simulation; completes at once.
struct class_st_cschk {
    class_st base;
    std::uint8_t result;      // a call mode, or CALLMODE_BEARER_CHECK_FAILED
    const SimatkBcc* pBcc;    // not owned
};

// Call control by the SIM.
struct class_st_cc {
    class_st base;
    std::uint8_t cause;       // SIM_SERV_CC_* when done without a result
    std::uint8_t type;        // requested kind
    std::uint8_t new_type;    // SIMATK_NONE when the SIM gave none
    std::uint8_t proactive;   // 1 for a proactive command, 0 for the phone's own
    const SimatkDest* dest;   // the request's records, not owned
    const SimatkBcc* bcc;     // calls only
    const SimatkLocation* loc;
    SimatkDest new_dest;
    SimatkBcc new_bcc;
    SimatkText alpha;         // owned; freed at finalise and at the next answer
    SimatkCcResult cc_result;
};

// Alpha identifier shown on the UI.
struct class_st_alpha {
    class_st base;
    std::uint8_t result;        // the UI's result (byte 2 of SIMATK_RESULT_NTF)
    std::uint8_t usage;
    const SimatkText* pAlpha;   // not owned
};

// SET UP CALL on the UI.
struct class_st_pcmdcall {
    class_st base;
    std::uint8_t call_mode;
    std::uint8_t command;
    const SimatkDest* dest;          // not owned; each of these may be null
    const SimatkText* alpha;
    const SimatkBcc* bcc;
    const std::uint8_t* duration;    // two bytes: unit, interval
    SimatkResult result;
};

// SEND SS on the UI.
struct class_st_pcmdss {
    class_st base;
    std::uint8_t reserved;
    const SimatkDest* dest;
    const SimatkText* alpha;
    SimatkResult result;
};

// SEND USSD on the UI.
struct class_st_pcmdussd {
    class_st base;
    std::uint8_t reserved;
    const SimatkDest* dest;
    const SimatkText* alpha;
    SimatkUssdResult result;
};

// A consultation passed to the UI unchanged.
struct class_st_pcmdother {
    class_st base;
    std::uint8_t expected;              // the answer's message id
    const std::uint8_t* consultation;   // the request's message, not owned
    const std::uint8_t* answer;         // the UI's answer, kept as a pointer only
};

extern const OocClass class_st_Class;
extern const OocClass class_st_service_Class;
extern const OocClass class_st_local_info_Class;
extern const OocClass class_st_chkemerg_Class;
extern const OocClass class_st_fdn_Class;
extern const OocClass class_st_csinfo_Class;
extern const OocClass class_st_cschk_Class;
extern const OocClass class_st_cc_Class;
extern const OocClass class_st_alpha_Class;
extern const OocClass class_st_pcmdcall_Class;
extern const OocClass class_st_pcmdss_Class;
extern const OocClass class_st_pcmdussd_Class;
extern const OocClass class_st_pcmdother_Class;

// ---- Base operations ----

// Sends `msg` (a KMF payload, taken over) to the server registered for
// `resource`: keys 0x3200 and 0x1600 are answered locally and the message
// is freed; any other gets the state's transaction id in byte 0 and goes
// with explicit resource to that server's proxy, the global server sending.
void class_st_send_to_server(class_st* st, std::uint8_t resource, std::uint8_t* msg);
// Asserts a registered UI; writes the transaction id and sends `msg` (taken
// over) to the global UI provider with resource 0x5A.
void class_st_send_to_ui(class_st* st, std::uint8_t* msg);
// error := SIMATK_ERROR_UNINITIALIZED.
void class_st_setup_done(class_st* st);
// The error byte (high byte) and the class's first own byte (low byte).
std::uint16_t class_st_status(const class_st* st);

// The event forms.
inline bool class_st_run(void* st) { return ooc_send0(st, CLASS_ST_RUN) != 0; }
inline bool class_st_answer(void* st, const std::uint8_t* payload, std::uint16_t key) {
    return ooc_send2(st, CLASS_ST_ANSWER, ooc_ptr(payload), key) != 0;
}

// ---- Setup and result functions ----
// A result function returns null (and writes its debug trace) unless the
// state is done with a result.

void class_st_service_setup(class_st_service* st);
const std::uint8_t* class_st_service_result(class_st_service* st);

void class_st_local_info_setup(class_st_local_info* st);
const SimatkLocation* class_st_local_info_result(class_st_local_info* st);

void class_st_chkemerg_setup(class_st_chkemerg* st, const std::uint8_t* number, std::uint8_t length);
const std::uint8_t* class_st_chkemerg_result(class_st_chkemerg* st);

void class_st_fdn_setup(class_st_fdn* st, const SimatkDest* pNumber);
const std::uint8_t* class_st_fdn_result(class_st_fdn* st);

// Call modes 0 to 8, 16 or 0xFF.
void class_st_csinfo_setup(class_st_csinfo* st, std::uint8_t callmode);
// Null unless valid, and for a call mode the result table does not know.
const SimatkCsInfo* class_st_csinfo_result(class_st_csinfo* st);

void class_st_cschk_setup(class_st_cschk* st, const SimatkBcc* pBcc);
const std::uint8_t* class_st_cschk_result(class_st_cschk* st);
// The call mode of a bearer class code of the network simulation's check.
std::uint8_t class_st_cschk_mode(std::uint8_t code);

void class_st_cc_setup(class_st_cc* st, std::uint8_t type, const SimatkDest* dest, const SimatkBcc* bcc,
                       const SimatkLocation* loc, std::uint8_t proactive);
const SimatkCcResult* class_st_cc_result(class_st_cc* st);
// The SIM_SAT_REQ of a set-up state (transaction id 0); null when no memory.
std::uint8_t* class_st_cc_request_build(const class_st_cc* st);
// Reads a SIM_SAT_RESP of `length` payload bytes with key `key` into the
// state: error 0 with the result, or error 1 with the cause.
void class_st_cc_response_read(class_st_cc* st, const std::uint8_t* payload, std::uint32_t length,
                               std::uint16_t key);

void class_st_alpha_setup(class_st_alpha* st, const SimatkText* pAlpha, std::uint8_t usage);
std::uint8_t class_st_alpha_result(class_st_alpha* st);

void class_st_pcmdcall_setup(class_st_pcmdcall* st, const SimatkDest* dest, const SimatkText* alpha,
                             const SimatkBcc* bcc, std::uint8_t callmode, std::uint8_t command,
                             const std::uint8_t* duration);
void class_st_pcmdcall_set_mode(class_st_pcmdcall* st, std::uint8_t callmode);
const SimatkResult* class_st_pcmdcall_result(class_st_pcmdcall* st);

void class_st_pcmdss_setup(class_st_pcmdss* st, const SimatkDest* dest, const SimatkText* alpha);
const SimatkResult* class_st_pcmdss_result(class_st_pcmdss* st);

void class_st_pcmdussd_setup(class_st_pcmdussd* st, const SimatkDest* dest, const SimatkText* alpha);
const SimatkUssdResult* class_st_pcmdussd_result(class_st_pcmdussd* st);

void class_st_pcmdother_setup(class_st_pcmdother* st, const std::uint8_t* consultation);
const std::uint8_t* class_st_pcmdother_result(class_st_pcmdother* st);

// ---- Local answers of the GSM stack services and the CSD server ----

// The complete link message (header pointer: media 0, both devices the own
// device, the service's resource, receiver 0x49, sender 0x48) that answers
// the request `payload` of `length` bytes to `resource` (0x32 or 0x16), or
// null for an operation that gets no answer (or no memory).
std::uint8_t* class_st_local_answer(std::uint8_t resource, const std::uint8_t* payload, std::uint32_t length);

// ---- Where the states' messages go ----
// By default the framework's: the server's proxy (CM_ComMgr_FindServer),
// the global UI provider, and os_msg_send_no_wait to the UI task. A test
// outside a running task sets its own; each function takes the message over.
struct SimatkStPort {
    void (*to_server)(std::uint8_t resource, std::uint8_t* msg);  // payload
    void (*to_ui)(std::uint8_t* msg);                               // payload
    void (*local_answer)(std::uint8_t* header);                     // complete link message
};
// Null: the framework's again.
void simatk_st_port_set(const SimatkStPort* port);
