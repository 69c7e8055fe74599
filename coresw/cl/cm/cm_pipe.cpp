#include "cm_pipe.h"

#include "cm_commgr.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "zn.h"

namespace {

void RequestHeader(std::uint8_t* h, std::uint16_t sender) {
    zn_media_set(h, 0);
    zn_rdev_set(h, ZN_DEV_OWN);
    zn_sdev_set(h, static_cast<std::uint8_t>(ZN_DEV_OWN | ((sender >> 8) & 3)));
    zn_resource_set(h, CM_PIPE_RESOURCE);
    h[offsetof(KMF_HEADER, receiver_obj)] = 0;
    h[offsetof(KMF_HEADER, sender_obj)] = static_cast<std::uint8_t>(sender);
}

void PutPep(std::uint8_t* at, const cm_pipe_pep* pep) {
    at[0] = static_cast<std::uint8_t>(pep->pep_dev | ((pep->pep_obj >> 8) & 3));
    at[1] = static_cast<std::uint8_t>(pep->pep_obj);
    at[2] = pep->pep_res;
    at[3] = 0;
}

// A request of `total` bytes with transaction id, message id and the two
// bytes after them; null when no memory is free.
std::uint8_t* Request(std::uint32_t total, std::uint16_t sender, std::uint8_t tid, std::uint8_t id, std::uint8_t b2,
                      std::uint8_t b3) {
    std::uint8_t* h = cm_pipe_msg_alloc(total, sender);
    if (!h) return nullptr;
    std::uint8_t* p = h + KMF_HEADER_SIZE;
    p[0] = tid;
    p[1] = id;
    p[2] = b2;
    p[3] = b3;
    return h;
}

// The two end points of a 20-byte request, after its first four bytes.
std::uint8_t* WithEndPoints(std::uint8_t* h, const cm_pipe_pep* a, const cm_pipe_pep* b) {
    if (h) {
        PutPep(h + KMF_HEADER_SIZE + 4, a);
        PutPep(h + KMF_HEADER_SIZE + 8, b);
    }
    return h;
}

std::uint8_t Send(std::uint8_t* h) { return h ? CM_ComMgr_ZnSend(h) : ZN_FAIL_NO_MEMORY; }

std::uint8_t ShortRequest(std::uint16_t sender, std::uint8_t tid, std::uint8_t id, std::uint8_t handle,
                          std::uint8_t value) {
    return Send(Request(12, sender, tid, id, handle, value));
}

std::uint8_t Answer(std::uint8_t* request, std::uint8_t id, std::uint8_t result) {
    std::uint8_t* h = request - KMF_HEADER_SIZE;
    cm_pipe_reply_address(h);
    request[KMF_MESSAGE_ID] = id;
    request[3] = result;
    return CM_ComMgr_ZnSend(h);
}

std::uint8_t EndPointMessage(std::uint16_t sender, std::uint8_t tid, std::uint8_t id, std::uint8_t value,
                             std::uint8_t* payload) {
    RequestHeader(payload - KMF_HEADER_SIZE, sender);
    payload[0] = tid;
    payload[1] = id;
    payload[2] = value;
    return CM_ComMgr_ZnSend(payload - KMF_HEADER_SIZE);
}

}  // namespace

std::uint8_t* cm_pipe_msg_alloc(std::uint32_t total, std::uint16_t sender) {
    std::uint8_t* h = kmf_block_alloc(total, true);
    if (!h) return nullptr;
    RequestHeader(h, sender);
    zn_size_set(h, total);
    return h;
}

std::uint8_t cm_pipe_req_00(std::uint16_t sender, std::uint8_t tid, std::uint8_t state, const cm_pipe_pep* pep1,
                            const cm_pipe_pep* pep2) {
    HOST_ASSERT(pep1->pep_obj < 1024);
    HOST_ASSERT(pep2->pep_obj < 1024);
    return Send(WithEndPoints(Request(20, sender, tid, 0x00, state, 0), pep1, pep2));
}

std::uint8_t cm_pipe_req_02(std::uint16_t sender, std::uint8_t tid, std::uint8_t handle) {
    return ShortRequest(sender, tid, 0x02, handle, 0);
}
std::uint8_t cm_pipe_req_04(std::uint16_t sender, std::uint8_t tid, std::uint8_t handle, std::uint8_t value) {
    return ShortRequest(sender, tid, 0x04, handle, value);
}
std::uint8_t cm_pipe_req_06(std::uint16_t sender, std::uint8_t tid, std::uint8_t handle) {
    return ShortRequest(sender, tid, 0x06, handle, 0);
}
std::uint8_t cm_pipe_req_4a(std::uint16_t sender, std::uint8_t tid, std::uint8_t handle) {
    return ShortRequest(sender, tid, 0x4A, handle, 0);
}

std::uint8_t cm_pipe_req_08(std::uint16_t sender, std::uint8_t tid, std::uint8_t handle, const cm_pipe_pep* old_pep,
                            const cm_pipe_pep* new_pep) {
    HOST_ASSERT(new_pep->pep_obj < 1024);
    HOST_ASSERT(old_pep->pep_obj < 1024);
    return Send(WithEndPoints(Request(20, sender, tid, 0x08, handle, 1), old_pep, new_pep));
}

void cm_pipe_reply_address(std::uint8_t* h) {
    const std::uint8_t rdev = zn_rdev(h);
    const std::uint8_t robj = h[offsetof(KMF_HEADER, receiver_obj)];
    zn_sdev_set(h, rdev);
    h[offsetof(KMF_HEADER, sender_obj)] = robj;
    zn_rdev_set(h, 0);
    h[offsetof(KMF_HEADER, receiver_obj)] = 0;
}

std::uint8_t cm_pipe_resp_41(std::uint8_t* request, std::uint8_t result) { return Answer(request, 0x41, result); }
std::uint8_t cm_pipe_resp_43(std::uint8_t* request, std::uint8_t result) { return Answer(request, 0x43, result); }
std::uint8_t cm_pipe_resp_45(std::uint8_t* request, std::uint8_t result) { return Answer(request, 0x45, result); }
std::uint8_t cm_pipe_resp_47(std::uint8_t* request, std::uint8_t result) { return Answer(request, 0x47, result); }
std::uint8_t cm_pipe_resp_4d(std::uint8_t* request, std::uint8_t result) { return Answer(request, 0x4D, result); }

std::uint8_t cm_pipe_pep_msg_20(std::uint16_t sender, std::uint8_t tid, std::uint8_t value, std::uint8_t* payload) {
    return EndPointMessage(sender, tid, 0x20, value, payload);
}

std::uint8_t cm_pipe_msg_header_build(std::uint16_t sender, std::uint8_t tid, std::uint8_t value,
                                      std::uint8_t* payload) {
    payload[5] = 0;
    payload[6] = 0;
    return EndPointMessage(sender, tid, 0x60, value, payload);
}
