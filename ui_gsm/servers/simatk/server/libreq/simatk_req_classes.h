// The request classes that run check states: consultations, call control
// of the phone's own calls, SS and USSD strings, and the proactive commands
// SET UP CALL, SEND SS and SEND USSD. Their objects are made by the server
// (simatk_req.h); the layouts are here for the tests.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "simatk_req.h"
#include "simatk_st.h"
#include "srv_simatk_msg.h"

// Causes of a call-control request that failed part-way (result 8).
constexpr std::uint8_t SIMATK_REQ_CC_CAUSE_FDN = 1;
constexpr std::uint8_t SIMATK_REQ_CC_CAUSE_CSINFO = 2;
constexpr std::uint8_t SIMATK_REQ_CC_CAUSE_CC = 3;
constexpr std::uint8_t SIMATK_REQ_CC_CAUSE_LOCAL_INFO = 4;
constexpr std::uint8_t SIMATK_REQ_CC_CAUSE_CSCHK = 6;
constexpr std::uint8_t SIMATK_REQ_CC_CAUSE_READ = 7;
constexpr std::uint8_t SIMATK_REQ_CC_CAUSE_EMERGENCY = 8;
constexpr std::uint8_t SIMATK_REQ_CC_CAUSE_SERVICE = 9;

// Causes of a proactive command's request that failed part-way.
constexpr std::uint8_t SIMATK_REQ_PCMD_CAUSE_CC = 1;
constexpr std::uint8_t SIMATK_REQ_PCMD_CAUSE_ALPHA = 2;
constexpr std::uint8_t SIMATK_REQ_PCMD_CAUSE_CSCHK = 3;
constexpr std::uint8_t SIMATK_REQ_PCMD_CAUSE_CALL = 4;
constexpr std::uint8_t SIMATK_REQ_PCMD_CAUSE_SS = 5;
constexpr std::uint8_t SIMATK_REQ_PCMD_CAUSE_USSD = 6;
constexpr std::uint8_t SIMATK_REQ_PCMD_CAUSE_CSINFO = 8;
constexpr std::uint8_t SIMATK_REQ_PCMD_CAUSE_LOCAL_INFO = 9;
constexpr std::uint8_t SIMATK_REQ_PCMD_CAUSE_READ = 10;
constexpr std::uint8_t SIMATK_REQ_PCMD_CAUSE_SERVICE = 11;

// The kinds of a proactive command (the kinds of the check states).
constexpr std::uint8_t SIMATK_TYPE_CALL = SIMATK_CALL;
constexpr std::uint8_t SIMATK_TYPE_SS = SIMATK_SS;
constexpr std::uint8_t SIMATK_TYPE_USSD = SIMATK_USSD;

// A consultation: the UI's answer passed back unchanged.
struct class_req_pcmdother {
    class_req base;
    class_st_pcmdother* st_pcmdother;
    std::uint8_t message_id;
};

// Call control of a call, SS string or USSD string of the phone.
struct class_req_cc {
    class_req base;
    class_st_fdn* st_fdn;
    class_st_alpha* st_alpha;
    class_st_csinfo* st_csinfo;
    class_st_cc* st_cc;
    class_st_local_info* st_local_info;
    class_st_cschk* st_cschk;
    class_st_chkemerg* st_chkemerg;
    class_st_service* st_service;
    std::uint8_t error;
    std::uint8_t cause;
    std::uint8_t alpha_set;    // the alpha state was set up with the SIM's alpha
    std::uint8_t fdn_checked;  // the FDN state ran
    SimatkCallControl req;     // the request as read
    SimatkCallControl resp;    // the response being built
    SimatkDest fdn_number;     // the number the FDN state checks (a USSD string decoded)
};

// What the base of the proactive commands works on: pointers into the
// subclass's request record.
struct SimatkPcmdPar {
    std::uint8_t* status;  // the server's call-control and FDN flags
    std::uint8_t type;     // SIMATK_TYPE_*
    std::uint8_t resp_id;  // 0x52, 0x51 or 0x66
    SimatkDest* pDest;
    SimatkBcc* pBcc;       // calls only (or a bearer the SIM gave)
    const SimatkText* pAlpha;
};

// The base of SET UP CALL, SEND SS and SEND USSD.
struct class_req_pcmd_cc {
    class_req base;
    class_st_service* st_service;
    class_st_cc* st_cc;
    class_st_cschk* st_cschk;
    class_st_alpha* st_alpha;
    class_st_pcmdcall* st_pcmdcall;
    class_st_pcmdss* st_pcmdss;
    class_st_pcmdussd* st_pcmdussd;
    // The subclasses' own states (the cs information state for calls only).
    class_st_local_info* st_local_info;
    class_st_csinfo* st_csinfo;
    std::uint8_t cc_copy;  // the server's call-control flag at construction
    SimatkPcmdPar m_par;
    std::uint8_t error;
    std::uint8_t cause;
    std::uint8_t cschk_ran;
    std::uint8_t cc_ran;
    std::uint8_t changed_duration[2];  // unit 0, interval 10: a call the SIM made of another kind
    SimatkResult call_result;
    SimatkResult ss_result;
    SimatkUssdResult ussd_result;
};

struct class_req_pcmd_cc_call {
    class_req_pcmd_cc pcmd;
    SimatkSetupCall record;
};
struct class_req_pcmd_cc_ss {
    class_req_pcmd_cc pcmd;
    SimatkSendSs record;
};
struct class_req_pcmd_cc_ussd {
    class_req_pcmd_cc pcmd;
    SimatkSendUssd record;
};

// ---- For the request classes ----

// A check state of class `cls` with the request's transaction id `tid`;
// null without memory.
template <class T>
T* class_req_state_new(const OocClass* cls, std::uint8_t tid) {
    return static_cast<T*>(ooc_new(cls, nullptr, tid, 0));
}
// Deletes each of the states (null ones are skipped) and nulls its pointer.
void class_req_states_delete(std::initializer_list<void**> states);

// The decoding of a USSD string for the FDN check of a call-control request
// (the SS messages' gsm_ussd_string_decode): the record {1, data coding
// scheme, 1, length, bytes} into `room` zero-terminated host-order UCS-2
// characters; 1 on success. Without one set, the string's bytes are checked
// as they are.
using SimatkUssdDecoder = int (*)(const std::uint8_t* record, ucs2_char* out, std::uint32_t room);
void simatk_req_ussd_decoder_set(SimatkUssdDecoder decoder);
