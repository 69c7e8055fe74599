// The request base, the request protocol, the registration requests and
// the request of an unknown id.
#include <cstring>

#include "cm_connlayer.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "simatk_req.h"
#include "srv_simatk_msg.h"

namespace {

void RespondDefault(void* requester, std::uint8_t* msg) {
    ConnLayer_SendWithResource(requester, global_server, ZN_SIM_ATK, msg);
}
const SimatkReqPort kFrameworkPort{RespondDefault};
// Not null at any time: setting a null port brings back the framework's.
const SimatkReqPort* g_port = &kFrameworkPort;

class_req* Req(void* o) { return static_cast<class_req*>(o); }

OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    class_req* r = Req(o);
    r->requester_tid = 0;
    r->own_tid = static_cast<std::uint8_t>(a2);
    r->locked_requester = nullptr;
    // Kept as a pointer, not copied: the status bytes must outlive the request, and a subclass
    // sees later changes to them.
    r->status = ooc_as<std::uint8_t>(a3);
    r->ptr_current_state = nullptr;
    return ooc_ptr(o);
}

// A request deleted while it still holds its requester (the server ended
// with requests in progress) gives the reference back, unless it is the
// registered provider's, which the provider keeps.
OocWord Finalize(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    class_req* r = Req(o);
    if (r->locked_requester && r->locked_requester != global_uiprovider) ooc_send0(r->locked_requester, CL_RELEASE);
    r->locked_requester = nullptr;
    return 0;
}

OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// Defaults for subclasses: without its own NEXT a request completes at once in class_req_run, and
// without its own RESPONSE class_req_finish sends nothing.
const OocEvent kBaseEvents[] = {
    {OOC_CONSTRUCT, Construct},   {OOC_FINALIZE, Finalize},         {SIMATK_REQ_EV_TAKE, Nothing},
    {SIMATK_REQ_EV_NEXT, Nothing}, {SIMATK_REQ_EV_RESPONSE, Nothing}, {0, nullptr},
};

// Whether two references stand for the same object: the same pointer, or
// the same address and resource.
bool SameObject(void* a, void* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    // Equal addresses are enough for two plain objects; two proxies must also agree in their
    // resource, and a proxy does not match a plain object.
    if (ooc_send0(a, CL_ADDRESS) != ooc_send0(b, CL_ADDRESS)) return false;
    const bool pa = CL_IsProxy(a), pb = CL_IsProxy(b);
    if (pa && pb) return static_cast<CLProxy*>(a)->resource == static_cast<CLProxy*>(b)->resource;
    return pa == pb;
}

// ---- Registration ----

OocWord UiRegTake(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* r = static_cast<class_req_uireg*>(o);
    if (!global_uiprovider && r->base.locked_requester) {
        // The requester's reference becomes the provider's here, which is why Finalize does not
        // release it. A second registration is refused while one is in force.
        global_uiprovider = r->base.locked_requester;
        r->reg_status = SIMATK_UI_REG_DONE;
    } else {
        r->reg_status = SIMATK_UI_REG_REFUSED;
    }
    return 0;
}

// Byte 0 is left unset; for a request's answer class_req_finish writes the requester's transaction
// id there.
std::uint8_t* StatusMessage(std::uint8_t id, std::uint8_t status) {
    std::uint8_t* m = CM_KMFMes_Alloc(3);
    if (!m) return nullptr;
    m[1] = id;
    m[2] = status;
    return m;
}

OocWord UiRegResponse(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    return ooc_ptr(StatusMessage(SIMATK_UI_REG_RESP, static_cast<class_req_uireg*>(o)->reg_status));
}

OocWord UiUnregTake(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* r = static_cast<class_req_unreg*>(o);
    HOST_CHECK(a1 && "WRONG PTR");
    if (global_uiprovider && SameObject(r->base.locked_requester, global_uiprovider)) {
        void* provider = global_uiprovider;
        global_uiprovider = nullptr;
        // The provider may be held by another reference than the one this request came with; that
        // one is released here. If both are the same pointer, Finalize releases it, because
        // global_uiprovider is already null by then.
        if (provider != r->base.locked_requester) ooc_send0(provider, CL_RELEASE);
        r->reg_status = SIMATK_UI_REG_DONE;
    } else {
        r->reg_status = SIMATK_UI_REG_REFUSED;
    }
    return 0;
}

OocWord UiUnregResponse(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    return ooc_ptr(StatusMessage(SIMATK_UI_UNREG_RESP, static_cast<class_req_unreg*>(o)->reg_status));
}

// ---- Unknown ids ----

std::uint8_t* CommonReply() {
    std::uint8_t* m = CM_KMFMes_Alloc(8);
    if (!m) return nullptr;
    std::memset(m, 0, 8);
    m[1] = SIMATK_COMMON_MSG;
    m[2] = SIMATK_COMMON_NOT_IDENTIFIED;
    return m;
}

OocWord UnknownResponse(void*, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(CommonReply()); }

const OocEvent kUiRegEvents[] = {{SIMATK_REQ_EV_TAKE, UiRegTake}, {SIMATK_REQ_EV_RESPONSE, UiRegResponse}, {0, nullptr}};
const OocEvent kUiUnregEvents[] = {
    {SIMATK_REQ_EV_TAKE, UiUnregTake}, {SIMATK_REQ_EV_RESPONSE, UiUnregResponse}, {0, nullptr}};
const OocEvent kUnknownEvents[] = {{SIMATK_REQ_EV_RESPONSE, UnknownResponse}, {0, nullptr}};

}  // namespace

// The event count, here 5, leaves out the closing null entry.
const OocClass class_req_Class = {&class_req_Class, &Object_Class, kBaseEvents, 5, sizeof(class_req), "class_req"};
const OocClass class_req_uireg_Class = {&class_req_uireg_Class, &class_req_Class, kUiRegEvents, 2,
                                        sizeof(class_req_uireg), "class_req_uireg"};
const OocClass class_req_unreg_Class = {&class_req_unreg_Class, &class_req_Class, kUiUnregEvents, 2,
                                        sizeof(class_req_unreg), "class_req_unreg"};
const OocClass class_req_unknown_Class = {&class_req_unknown_Class, &class_req_Class, kUnknownEvents, 1,
                                          sizeof(class_req_unknown), "class_req_unknown"};

// ---- The protocol ----

bool class_req_start(class_req* req, std::uint8_t* msg, std::uint16_t key) {
    // The message is taken before the first NEXT, because the choice of the first state may depend
    // on what was read. True means that the request is complete, false that a state waits for an
    // answer.
    ooc_send2(req, SIMATK_REQ_EV_TAKE, ooc_ptr(msg), key);
    return class_req_run(req);
}

bool class_req_run(class_req* req) {
    for (;;) {
        // During NEXT ptr_current_state still names the state that has just finished, or null on
        // the first round; the subclasses choose the next step from it. A state whose RUN returns
        // nonzero is done at once and the loop goes on; 0 leaves the request waiting for
        // class_req_answer.
        req->ptr_current_state = ooc_as<void>(ooc_send0(req, SIMATK_REQ_EV_NEXT));
        if (!req->ptr_current_state) return true;
        if (!ooc_send0(req->ptr_current_state, SIMATK_ST_EV_RUN)) return false;
    }
}

bool class_req_answer(class_req* req, std::uint8_t* msg, std::uint16_t key) {
    // With no state waiting, the answer is reported and the request counts as complete, so the
    // caller can end it.
    if (!HOST_CHECK((NULL != req->ptr_current_state) && "Response arrived but no state to handle it")) return true;
    if (!ooc_send2(req->ptr_current_state, SIMATK_ST_EV_ANSWER, ooc_ptr(msg), key)) return false;
    return class_req_run(req);
}

void class_req_finish(class_req* req) {
    std::uint8_t* msg = ooc_as<std::uint8_t>(ooc_send0(req, SIMATK_REQ_EV_RESPONSE));
    // A null message means there is nothing to send, which is also what the base class returns.
    if (!msg) return;
    if (!HOST_CHECK(msg && "Message???")) return;
    if (!HOST_CHECK(global_server && "Global ptr not initialized")) {
        CM_KMFMes_Free(msg);
        return;
    }
    msg[0] = req->requester_tid;
    // The message is freed here when it cannot be handed on; otherwise it goes to the port's
    // respond.
    if (!req->locked_requester) {
        CM_KMFMes_Free(msg);
        return;
    }
    g_port->respond(req->locked_requester, msg);
}

void simatk_req_port_set(const SimatkReqPort* port) { g_port = port ? port : &kFrameworkPort; }
const SimatkReqPort& simatk_req_port() { return *g_port; }

std::uint32_t simatk_req_length(const std::uint8_t* msg) { return msg ? kmf_payload_available(msg) : 0; }

// Builds the negative answer to a message id without creating a request. The result is null when
// the id has no request class, and ids other than registration and unknown ones go to the command
// refusals.
std::uint8_t* simatk_req_refusal(std::uint8_t message_id) {
    const OocClass* cls = simatk_req_class_of(message_id);
    if (!cls) return nullptr;
    if (cls == &class_req_uireg_Class) return StatusMessage(SIMATK_UI_REG_RESP, SIMATK_UI_REG_REFUSED);
    if (cls == &class_req_unreg_Class) return StatusMessage(SIMATK_UI_UNREG_RESP, SIMATK_UI_REG_REFUSED);
    if (cls == &class_req_unknown_Class) return CommonReply();
    return simatk_req_refusal_of_command(message_id);
}
