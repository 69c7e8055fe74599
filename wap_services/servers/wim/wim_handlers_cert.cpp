// The WIM server's certificate read (0x1E) and chain verification (0x20).
// A verification reads the whole chain at once, then looks for its root:
// the trusted certificate the request gives, or the store's certificates
// whose issuer-name hash names the top certificate's issuer, read one by
// one through the access layer (a read that answers later continues the
// search from the request's completion hook).
#include <cstring>

#include "SimTrace.h"
#include "cert.h"
#include "wim_access.h"
#include "wim_cert_chain.h"
#include "wim_cert_parts.h"
#include "wim_handlers.h"
#include "wim_pemba.h"
#include "wim_request_internal.h"

namespace {

WimChainState* Chain(WIMRequest* request) { return static_cast<WimChainState*>(request->state); }

std::uint8_t Handle(WIMRequest* request) {
    const std::uint8_t handle = wim_access_handle_new();
    wim_request_handle_set(request, handle);
    return handle;
}

void NoAnswer(WIMRequest* request) {
    wim_server_log_drop("WIMServer: no memory for answer 0x%02x", wim_request_message_id(request) + 1);
    wim_request_send_reply(request, nullptr);
}

// Writes a sub-block head: BE id, BE length from the id on.
std::uint8_t* Block(std::uint8_t* at, std::uint16_t id, std::size_t length) {
    wim_be16_set(at, id);
    wim_be16_set(at + 2, static_cast<std::uint16_t>(length));
    return at + 4;
}

std::uint8_t* ObjectBlock(std::uint8_t* at, std::uint16_t index, CertObject* object) {
    std::uint8_t* p = Block(at, WIM_CHAIN_BLOCK_OBJECT, WIM_CHAIN_OBJECT_BLOCK_BYTES);
    std::memcpy(p, &index, 2);
    p[2] = p[3] = 0;
    std::memcpy(p + 4, &object, sizeof object);
    return at + WIM_CHAIN_OBJECT_BLOCK_BYTES;
}

// The 0x21 answer: the step's status, the time bounds, the root's
// reference, the result and what the flags ask for; what the answer
// carries leaves the state.
void AnswerVerify(WIMRequest* request, std::uint8_t stepStatus) {
    WimChainState* s = Chain(request);
    const std::uint8_t n = static_cast<std::uint8_t>(s->count / 2);
    const bool key = (s->flags & WIM_CHAIN_FLAG_KEY) && s->key;
    const bool positions = s->flags & WIM_CHAIN_FLAG_POSITIONS;
    const bool objects = s->flags & WIM_CHAIN_FLAG_OBJECTS;
    const bool root = (s->flags & WIM_CHAIN_FLAG_ROOT) && s->root;
    std::size_t length = WIM_CERT_VERIFY_HEAD_BYTES;
    if (key) length += WIM_CHAIN_KEY_BLOCK_BYTES;
    if (positions) length += 4u * n + 8u;
    if (objects) length += n * WIM_CHAIN_OBJECT_BLOCK_BYTES;
    if (root) length += WIM_CHAIN_OBJECT_BLOCK_BYTES;
    std::uint8_t* reply = wim_reply_new(WIM_CERT_VERIFY_RESP, length);
    if (!reply) return NoAnswer(request);
    auto* head = reinterpret_cast<WimCertVerifyResp*>(reply);
    head->operationId = wim_request_operation_id(request);
    head->status = stepStatus;
    wim_be32_set(head->notBefore, static_cast<std::uint32_t>(s->notBefore));
    wim_be32_set(head->notAfter, static_cast<std::uint32_t>(s->notAfter));
    head->rootReference = s->rootReference;
    s->rootReference = nullptr;
    wim_chain_result(s, &head->result, &head->index);
    SimDebugPrintf("WIMServer: chain of %u, status %u, result %u at %u", static_cast<unsigned>(n),
                   static_cast<unsigned>(stepStatus), static_cast<unsigned>(head->result),
                   static_cast<unsigned>(head->index));
    std::uint8_t* at = reply + WIM_CERT_VERIFY_HEAD_BYTES;
    std::uint8_t blocks = 0;
    if (key) {
        std::uint8_t* p = Block(at, WIM_CHAIN_BLOCK_KEY, WIM_CHAIN_KEY_BLOCK_BYTES);
        std::memcpy(p, &s->key, sizeof s->key);
        s->key = nullptr;
        at += WIM_CHAIN_KEY_BLOCK_BYTES;
        ++blocks;
    }
    if (positions) {
        std::uint8_t* p = Block(at, WIM_CHAIN_BLOCK_POSITIONS, 4u * n + 8u);
        wim_be16_set(p, static_cast<std::uint16_t>(2u * n));
        if (n) std::memcpy(p + 2, s->positions, 4u * n);
        at += 4u * n + 8u;
        ++blocks;
    }
    if (objects) {
        for (std::uint16_t i = 0; i < n; ++i) {
            at = ObjectBlock(at, i, s->objects[i]);
            s->objects[i] = nullptr;
            ++blocks;
        }
    }
    if (root) {
        at = ObjectBlock(at, objects ? n : 0, s->root);
        s->root = nullptr;
        ++blocks;
    }
    head->blocks = blocks;
    wim_request_send_reply(request, reply);
}

// The head alone with the status in [3]: a requester on another device
// (255), or no memory for the check (12).
void AnswerVerifyHead(WIMRequest* request, std::uint8_t operationId, std::uint8_t status) {
    std::uint8_t* reply = wim_reply_new(WIM_CERT_VERIFY_RESP, WIM_CERT_VERIFY_HEAD_BYTES);
    if (!reply) return NoAnswer(request);
    auto* head = reinterpret_cast<WimCertVerifyResp*>(reply);
    head->operationId = operationId;
    head->status = status;
    wim_request_send_reply(request, reply);
}

// Takes the candidates one by one until one is a root without fault; a
// read that answers later leaves the search to the completion hook.
void RootSearch(WIMRequest* request) {
    WimChainState* s = Chain(request);
    while (s->candidates && s->rootStatus != WIM_STATUS_OK) {
        WimListNode* node = s->candidates;
        s->candidates = node->next;
        node->next = nullptr;
        wim_pemba_free(s->candidateReference);
        s->candidateReference = node->reference;
        node->reference = nullptr;
        wim_pemba_free_store_list(node);
        if (!s->candidateReference) continue;
        auto* reference = static_cast<std::uint8_t*>(wim_pemba_memdup(s->candidateReference, WIM_REFERENCE_SIZE));
        if (!reference) continue;
        std::uint8_t type = 0;
        std::uint8_t* data = nullptr;
        std::uint16_t length = 0;
        const std::uint8_t status = wim_access_cert_read(Handle(request), reference, &type, &data, &length);
        if (status == WIM_STATUS_OK) {
            wim_chain_candidate_check(s, type, length, data);
        } else if (status == WIM_STATUS_PENDING) {
            wim_request_payload_free(request);
            return;
        } else {
            wim_pemba_free(data);
        }
    }
    AnswerVerify(request, WIM_STATUS_OK);
}

void CertReadComplete(WIMRequest* request, std::uint8_t status, std::uint8_t type, std::uint16_t length,
                      std::uint8_t* data) {
    if (status == WIM_STATUS_OK || status == WIM_STATUS_PENDING) {
        CertObject* object = nullptr;
        if (cert_create(type, length, data, &object) != CERT_OK) status = WIM_STATUS_NO_MEMORY;
        wim_pemba_free(data);
        if (object) {
            std::uint8_t* reply = wim_reply_new(WIM_CERT_READ_RESP, sizeof(WimCertReadResp));
            if (!reply) {
                cert_release(&object);
                return NoAnswer(request);
            }
            auto* answer = reinterpret_cast<WimCertReadResp*>(reply);
            answer->status = status;
            answer->blocks = 1;
            wim_be16_set(answer->blockId, WIM_CHAIN_BLOCK_OBJECT);
            wim_be16_set(answer->blockLength,
                         static_cast<std::uint16_t>(sizeof(WimCertReadResp) - offsetof(WimCertReadResp, blockId)));
            answer->certificate = object;
            wim_request_send_reply(request, reply);
            return;
        }
    } else {
        wim_pemba_free(data);
    }
    wim_req_answer_status(request, WIM_CERT_READ_RESP, WIM_CERT_READ_FAILURE_BYTES, status, 0);
}

}  // namespace

void wim_req_cert_read(WIMRequest* request) {
    if (!wim_req_has(request, sizeof(WimCertReadReq))) return wim_req_drop_short(request);
    auto* req = reinterpret_cast<WimCertReadReq*>(wim_request_payload(request));
    if (!wim_request_is_local(request)) {
        wim_req_answer_status(request, WIM_CERT_READ_RESP, WIM_CERT_READ_FAILURE_BYTES, WIM_STATUS_NOT_SERVED, 0);
        return;
    }
    std::uint8_t* reference = req->reference;
    req->reference = nullptr;
    std::uint8_t type = 0;
    std::uint8_t* data = nullptr;
    std::uint16_t length = 0;
    const std::uint8_t status = wim_access_cert_read(Handle(request), reference, &type, &data, &length);
    if (status == WIM_STATUS_PENDING) {
        wim_request_payload_free(request);
        return;
    }
    CertReadComplete(request, status, type, length, data);
}

void wim_req_cert_verify(WIMRequest* request) {
    if (!wim_req_has(request, sizeof(WimCertVerifyReq))) return wim_req_drop_short(request);
    auto* req = reinterpret_cast<WimCertVerifyReq*>(wim_request_payload(request));
    wim_request_operation_id_set(request, req->operationId);
    // A requester on another device: its pointers are not ours to touch.
    if (!wim_request_is_local(request)) return AnswerVerifyHead(request, req->operationId, WIM_STATUS_NOT_SERVED);
    std::uint8_t* chain = req->chain;
    std::uint8_t* trusted = req->trusted;
    req->chain = nullptr;
    req->trusted = nullptr;
    const std::uint8_t trustedType = req->trustedType;
    const std::uint16_t trustedLength = wim_be16(req->trustedLength);
    WimChainState* s = wim_chain_state_new(req->format, req->flags, chain, chain ? wim_be16(req->chainLength) : 0);
    request->state = s;
    if (!s) {
        wim_pemba_free(chain);
        wim_pemba_free(trusted);
        return AnswerVerifyHead(request, req->operationId, WIM_STATUS_NO_MEMORY);
    }
    const std::uint8_t status = wim_chain_read(s);
    wim_pemba_free(chain);
    if (status == WIM_STATUS_NO_MEMORY) {
        wim_pemba_free(trusted);
        cert_release(&s->current);
        return AnswerVerify(request, WIM_STATUS_NO_MEMORY);
    }
    if (trusted) {
        wim_chain_candidate_check(s, trustedType, trustedLength, trusted);
        cert_release(&s->current);
        return AnswerVerify(request, WIM_STATUS_OK);
    }
    // The store's certificates whose issuer-name hash is that of the top
    // certificate's issuer.
    std::uint8_t idLength = 0;
    std::uint8_t* id = nullptr;
    std::uint8_t listStatus = WIM_CHAIN_MALFORMED;
    if (s->current && cert_issuer_hash_get(s->current, &idLength, &id) == CERT_OK && idLength == 20) {
        auto* filter = static_cast<WimCertFilter*>(wim_pemba_calloc(sizeof(WimCertFilter)));
        std::uint8_t* keyId = static_cast<std::uint8_t*>(wim_pemba_memdup(id, idLength));
        if (!filter || !keyId) {
            wim_pemba_free(filter);
            wim_pemba_free(keyId);
            listStatus = WIM_STATUS_NO_MEMORY;
        } else {
            filter->keyIdType = 6;
            filter->keyIdLength = idLength;
            filter->keyId = keyId;
            std::uint8_t count = 0;
            listStatus = wim_access_cert_list(filter, &s->candidates, &count);
        }
    }
    cert_buf_free(&id);
    if (listStatus == WIM_STATUS_OK) return RootSearch(request);
    if (listStatus == WIM_CHAIN_NO_ROOT) {
        wim_chain_report(s, WIM_CHAIN_NO_ROOT, static_cast<std::uint8_t>(s->count / 2 - 1));
        listStatus = WIM_STATUS_OK;
    }
    AnswerVerify(request, listStatus);
}

void wim_req_cert_data_hook(WIMRequest* request, std::uint8_t status, std::uint8_t type, std::uint16_t length,
                            std::uint8_t* data) {
    if (wim_request_kind(request) == WimRequestKind::CertRead) return CertReadComplete(request, status, type, length, data);
    WimChainState* s = Chain(request);
    if (!s) {
        wim_pemba_free(data);
        return;
    }
    if (status == WIM_STATUS_OK || status == WIM_STATUS_PENDING)
        wim_chain_candidate_check(s, type, length, data);
    else
        wim_pemba_free(data);
    RootSearch(request);
}

void wim_req_state_free(WIMRequest* request) {
    switch (wim_request_kind(request)) {
        case WimRequestKind::CertVerify: wim_chain_state_free(Chain(request)); break;
        case WimRequestKind::PartSave:
        case WimRequestKind::PartRead: wim_cert_parts_state_free(request); break;
        default: break;
    }
    request->state = nullptr;
}
