// Consultations: the proactive commands that the UI alone handles go to it
// and its answer comes back unchanged.
#include <cstring>

#include "host/fatal.h"
#include "kmf_msg.h"
#include "simatk_req_classes.h"

namespace {

class_req_pcmdother* Self(void* o) { return static_cast<class_req_pcmdother*>(o); }

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&class_req_pcmdother_Class, o, id, a1, a2, a3);
    class_req_pcmdother* r = Self(o);
    r->st_pcmdother = static_cast<class_st_pcmdother*>(ooc_new(&class_st_pcmdother_Class, nullptr, r->base.own_tid, 0));
    r->message_id = 0;
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    class_req_pcmdother* r = Self(o);
    if (r->st_pcmdother) ooc_send0(r->st_pcmdother, OOC_DELETE);
    r->st_pcmdother = nullptr;
    return ooc_send_super(&class_req_pcmdother_Class, o, id, a1, a2, a3);
}

OocWord Take(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    class_req_pcmdother* r = Self(o);
    const auto* msg = ooc_as<const std::uint8_t>(a1);
    if (!HOST_CHECK(msg && "WRONG PTR")) return 0;
    r->message_id = msg[1];
    if (r->st_pcmdother) class_st_pcmdother_setup(r->st_pcmdother, msg);
    return 0;
}

OocWord Next(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    class_req_pcmdother* r = Self(o);
    if (!global_uiprovider || !r->st_pcmdother) return 0;
    if (!r->base.ptr_current_state) return ooc_ptr(r->st_pcmdother);
    return 0;
}

OocWord Response(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    class_req_pcmdother* r = Self(o);
    const std::uint8_t* answer =
        global_uiprovider && r->st_pcmdother ? class_st_pcmdother_result(r->st_pcmdother) : nullptr;
    if (!global_uiprovider || !answer) {
        std::uint8_t* m = CM_KMFMes_Alloc(5);
        if (!m) return 0;
        m[0] = 0;
        m[1] = static_cast<std::uint8_t>(r->message_id + SIMATK_CONSULTATION_RESP_OFFSET);
        m[2] = SIMATK_NO_SERVICE_TYPE;
        m[3] = SIMATK_RESULT_UNABLE;
        m[4] = 0;
        return ooc_ptr(m);
    }
    const std::uint32_t length = kmf_payload_available(answer);
    std::uint8_t* pResp = CM_KMFMes_Alloc(length);
    if (!HOST_CHECK(pResp && "NEW KMF FAILED")) return 0;
    std::memcpy(pResp, answer, length);
    return ooc_ptr(pResp);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalize},         {SIMATK_REQ_EV_TAKE, Take},
    {SIMATK_REQ_EV_NEXT, Next}, {SIMATK_REQ_EV_RESPONSE, Response}, {0, nullptr},
};

}  // namespace

const OocClass class_req_pcmdother_Class = {&class_req_pcmdother_Class, &class_req_Class, kEvents, 5,
                                            sizeof(class_req_pcmdother), "class_req_pcmdother"};
