// The request table of resource 0x5A and the refusals of requests that no
// request object serves.
#include <cstring>

#include "kmf_msg.h"
#include "simatk_req.h"
#include "srv_simatk_msg.h"

namespace {

// Sorts message ids into request classes and builds the reply for a request that never got an
// object of its own. Both functions share one table: the first looks the id up, the second calls
// the first and picks a response format by the class it gets back. Three outcomes of the lookup
// must stay apart: a class, null for an answer, and the unknown class for an id without a row.
struct Entry {
    std::uint8_t id;
    const OocClass* cls;  // null: an answer, never a request
};

const Entry kTable[] = {
    {SIMATK_UI_REG_REQ, &class_req_uireg_Class},
    {SIMATK_UI_UNREG_REQ, &class_req_unreg_Class},
    {SIMATK_CALL_CONTROL_REQ, &class_req_cc_Class},
    {0x41, &class_req_pcmdother_Class},
    {0x42, &class_req_pcmdother_Class},
    {0x43, &class_req_pcmdother_Class},
    {0x44, &class_req_pcmdother_Class},
    {0x45, &class_req_pcmdother_Class},
    {0x46, &class_req_pcmdother_Class},
    {0x49, &class_req_pcmdother_Class},
    {0x4A, &class_req_pcmdother_Class},
    {SIMATK_SEND_SS_REQ, &class_req_pcmd_cc_ss_Class},
    {SIMATK_SETUP_CALL_REQ, &class_req_pcmd_cc_call_Class},
    {SIMATK_SEND_USSD_REQ, &class_req_pcmd_cc_ussd_Class},
    {SIMATK_RESULT_NTF, nullptr},
    {0x4B, nullptr},
    {0x4C, nullptr},
    {0x4D, nullptr},
    {0x4E, nullptr},
    {0x4F, nullptr},
    {0x50, nullptr},
    {SIMATK_SEND_SS_RESP, nullptr},
    {SIMATK_SETUP_CALL_RESP, nullptr},
    {0x53, nullptr},
    {0x54, nullptr},
    {SIMATK_SEND_USSD_RESP, nullptr},
};
// A new row must raise this count as well. Each consultation request also needs its answer as a
// null row.
static_assert(sizeof kTable / sizeof kTable[0] == 26);

SimatkResult Unable() {
    SimatkResult r{};
    r.general = SIMATK_RESULT_UNABLE;
    r.add_info_length = 1;
    r.add_info[0] = 0;
    return r;
}

}  // namespace

const OocClass* simatk_req_class_of(std::uint8_t message_id) {
    for (const Entry& e : kTable)
        if (e.id == message_id) return e.cls;
    return &class_req_unknown_Class;
}

// The caller owns the returned message. Null means the allocation failed or the id has no refusal.
std::uint8_t* simatk_req_refusal_of_command(std::uint8_t message_id) {
    const OocClass* cls = simatk_req_class_of(message_id);
    const SimatkResult unable = Unable();
    if (cls == &class_req_pcmdother_Class) {
        std::uint8_t* m = CM_KMFMes_Alloc(5);
        if (!m) return nullptr;
        m[0] = 0;
        // The answer's id lies a fixed distance above the request's, so 0x43 is refused with 0x4D.
        m[1] = static_cast<std::uint8_t>(message_id + SIMATK_CONSULTATION_RESP_OFFSET);
        m[2] = SIMATK_NO_SERVICE_TYPE;
        m[3] = SIMATK_RESULT_UNABLE;
        m[4] = 0;
        return m;
    }
    if (cls == &class_req_pcmd_cc_call_Class) return simatk_setup_call_resp_pack(&unable);
    if (cls == &class_req_pcmd_cc_ss_Class) return simatk_send_ss_resp_pack(&unable);
    if (cls == &class_req_pcmd_cc_ussd_Class) {
        SimatkUssdResult u{};
        u.general = SIMATK_RESULT_UNABLE;
        u.add_info_length = 1;
        u.add_info[0] = 0;
        return simatk_send_ussd_resp_pack(&u);
    }
    if (cls == &class_req_cc_Class) {
        SimatkCallControl cc{};
        cc.message_id = SIMATK_CALL_CONTROL_RESP;
        cc.result = SIMATK_CC_CHECK_FAILED;
        cc.kind = SIMATK_CC_KIND_NONE;
        return simatk_call_control_resp_pack(&cc);
    }
    // Registration, unregistration, answers and unknown ids end here.
    return nullptr;
}
