/*
 * Plays the server end of the WIM protocol: an incoming payload is turned into a Request that owns
 * its data, the records behind it are released, and the copy joins the list returned by
 * Requests(). The Answer functions go the other way, building a response in WIM memory and posting
 * it from the same peer object. Install has to run first, since it gives that object its class and
 * registration. The peer object and the request list are shared by everything here with no lock,
 * so callers stay on one task.
 */
#include "wim_peer.h"

#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "wim_msg.h"
#include "wim_pemba.h"
#include "wimui_common.h"

namespace wim_peer {
namespace {

std::vector<std::uint8_t> Bytes(const std::uint8_t* p, std::size_t n) {
    return p ? std::vector<std::uint8_t>(p, p + n) : std::vector<std::uint8_t>{};
}

// Copies a counted record and consumes it. The result is one byte longer than the count: PIN
// "1111" gives length 4 and five bytes, the last one NUL. A null record leaves *length as it was,
// which is 0 in a fresh Request.
std::vector<std::uint8_t> TakeData(WimData* d, std::uint16_t* length) {
    if (!d) return {};
    *length = d->length;
    // The counted bytes and the NUL after them.
    std::vector<std::uint8_t> out = Bytes(d->data, d->data ? d->length + 1u : 0u);
    wim_data_free(d);
    return out;
}

// References carry no count, so a fixed WIM_REFERENCE_SIZE bytes are read; a null one gives an
// empty vector and a wipe size of 0.
std::vector<std::uint8_t> TakeReference(std::uint8_t* r) {
    std::vector<std::uint8_t> out = Bytes(r, WIM_REFERENCE_SIZE);
    wim_pemba_wipe_free(r, r ? WIM_REFERENCE_SIZE : 0);
    return out;
}

// a1 is the sender, a2 the payload with the message id in byte 1. The handler owns the payload and
// what it points to. An id without a case is still recorded, with its first four bytes only.
OocWord MessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    Request r{};
    r.sender = ooc_as<void>(a1);
    r.id = payload[1];
    std::memcpy(r.bytes, payload, 4);
    switch (r.id) {
        case WIM_PIN_STATUS_REQ: {
            auto* m = reinterpret_cast<WimPinStatusReq*>(payload);
            r.reference = TakeReference(m->reference);
            break;
        }
        case WIM_PIN_UNBLOCK_REQ: {
            auto* m = reinterpret_cast<WimPinUnblockReq*>(payload);
            r.reference = TakeReference(m->reference);
            r.first = TakeData(m->first, &r.firstLength);
            r.second = TakeData(m->second, &r.secondLength);
            break;
        }
        case WIM_CERT_LIST_REQ: {
            auto* m = reinterpret_cast<WimCertListReq*>(payload);
            if (WimCertFilter* f = m->filter) {
                r.keyIdType = f->keyIdType;
                r.filterValue = f->value;
                r.keyIdLength = f->keyIdLength;
                // Taken before the frees below. The flag is needed because a null key id and an
                // empty one both give an empty vector.
                r.keyIdNull = f->keyId == nullptr;
                r.keyId = Bytes(f->keyId, f->keyIdLength);
                wim_pemba_free(f->keyId);
                wim_pemba_free(f->reference);
                wim_pemba_free(f);
            }
            break;
        }
        case WIM_SIGNED_CONTENT_REQ: {
            auto* m = reinterpret_cast<WimSignedContentReq*>(payload);
            std::memcpy(r.options, m->options, 2);
            r.reference = TakeReference(m->reference);
            r.first = TakeData(m->pin, &r.firstLength);
            r.second = TakeData(m->text, &r.secondLength);
            break;
        }
        default: break;
    }
    Requests().push_back(r);
    // Freed last, because m and the pointers read through it lie inside the payload.
    CM_KMFMes_Free(payload);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass kPeerClass = {&kPeerClass, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer), "WimPeer"};
ConnLayer g_peer{};

void Send(void* to, std::uint8_t* payload) { ConnLayer_SendWithResource(to, &g_peer, WIM_RESOURCE, payload); }

// Relies on the block coming zeroed for the final NUL: "Sign" takes five bytes, of which four are
// copied.
std::uint8_t* Copy(const std::string& s) {
    auto* p = static_cast<std::uint8_t*>(wim_pemba_calloc(static_cast<std::uint32_t>(s.size() + 1)));
    if (p) std::memcpy(p, s.data(), s.size());
    return p;
}

}  // namespace

void Install() {
    // The peer is static and stays registered, so repeated calls, one per scenario, register it
    // once.
    if (g_peer.cls) return;
    g_peer.cls = &kPeerClass;
    g_peer.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    CM_ComMgr_Register(&g_peer, kPeerObject, 0);
    g_peer.resource = WIM_RESOURCE;
    CM_ComMgr_SetReady(&g_peer);
}

std::vector<Request>& Requests() {
    // A later push_back may move the elements, so copy one rather than hold a reference to it
    // across messages.
    static std::vector<Request> requests;
    return requests;
}

void Clear() { Requests().clear(); }

std::vector<std::uint8_t> Reference(std::uint8_t fill) { return std::vector<std::uint8_t>(WIM_REFERENCE_SIZE, fill); }

void AnswerPinStatus(void* to, std::uint8_t status, const std::vector<std::uint8_t>& pinReference,
                     const std::string& label) {
    auto* m = reinterpret_cast<WimPinStatusResp*>(wim_msg_new(WIM_PIN_STATUS_RESP, sizeof(WimPinStatusResp)));
    m->status = status;
    // Reads WIM_REFERENCE_SIZE bytes whatever the vector's size, so pinReference must hold at
    // least that many.
    m->buffer = static_cast<std::uint8_t*>(wim_pemba_memdup(pinReference.data(), WIM_REFERENCE_SIZE));
    m->label = wim_data_new();
    m->label->length = static_cast<std::uint16_t>(label.size());
    m->label->data = Copy(label);
    Send(to, reinterpret_cast<std::uint8_t*>(m));
}

void AnswerUnblock(void* to, std::uint8_t status) {
    std::uint8_t* m = wim_msg_new(WIM_PIN_UNBLOCK_RESP, WIM_STATUS_RESP_BYTES);
    m[2] = status;
    Send(to, m);
}

void AnswerCertList(void* to, const std::vector<std::string>& labels) {
    auto* m = reinterpret_cast<WimCertListResp*>(wim_msg_new(WIM_CERT_LIST_RESP, sizeof(WimCertListResp)));
    // The count is one byte, so pass at most 255 labels.
    m->count = static_cast<std::uint8_t>(labels.size());
    // tail is the link to fill next: first the message's list head, then the last node's next.
    // This keeps the nodes in label order.
    WimListNode** tail = &m->list;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        auto* n = static_cast<WimListNode*>(wim_pemba_calloc(sizeof(WimListNode)));
        n->labelLength = static_cast<std::uint8_t>(labels[i].size());
        n->label = Copy(labels[i]);
        n->reference = static_cast<std::uint8_t*>(
            wim_pemba_memdup(Reference(static_cast<std::uint8_t>(0x10 + i)).data(), WIM_REFERENCE_SIZE));
        *tail = n;
        tail = &n->next;
    }
    Send(to, reinterpret_cast<std::uint8_t*>(m));
}

void AnswerSigned(void* to, std::uint8_t status, const std::vector<std::uint8_t>& content) {
    auto* m = reinterpret_cast<WimSignResp*>(wim_msg_new(WIM_SIGNED_CONTENT_RESP, sizeof(WimSignResp)));
    m->status = status;
    // The content is used only with status 0; for other values no result record is made.
    if (status == 0) {
        m->result = wim_data_new();
        m->result->length = static_cast<std::uint16_t>(content.size());
        m->result->data = static_cast<std::uint8_t*>(wim_pemba_memdup(content.data(), static_cast<std::uint32_t>(content.size())));
    }
    Send(to, reinterpret_cast<std::uint8_t*>(m));
}

}  // namespace wim_peer
