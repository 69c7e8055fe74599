// The dispatch of the generic and context request classes, the helpers the
// handlers share, the common messages and the TLS requests 0x31 to 0x47.
// Traces give lengths, never the secrets or randoms themselves.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "wim_access.h"
#include "wim_handlers.h"
#include "wim_msg.h"
#include "wim_pemba.h"
#include "wim_request_internal.h"
#include "wim_tls_ops.h"

namespace {

using namespace wim_comm;

// The banner of the version answer, zero-padded to 50 bytes.
constexpr char kBanner[] = "WIMServer: WIM server of the R740 phone software";
// sizeof counts the terminating zero: the 48 characters make 49, which fits. A longer banner stops
// the build here instead of running past the text field of the version answer.
static_assert(sizeof kBanner <= 50);

// Does no check of its own. The callers first make sure with wim_req_has that the payload reaches
// the byte, so index 2 needs a test for 3 bytes.
std::uint8_t Byte(WIMRequest* request, std::size_t at) { return wim_request_payload(request)[at]; }

// A view onto the payload, not a copy, and without a length check. Test wim_req_has first, and
// copy out what is still needed before the payload is freed. Numbers of several bytes are
// big-endian and go through wim_be16 or wim_be32.
template <class T>
const T* Fields(WIMRequest* request) {
    return reinterpret_cast<const T*>(wim_request_payload(request));
}

// Takes a fresh handle for a call into the core.
std::uint8_t Handle(WIMRequest* request) {
    // The handle is stored on the request before the core is entered, as callers use
    // Handle(request) as an argument of the call. A callback that runs during the call therefore
    // finds it already set.
    const std::uint8_t handle = wim_access_handle_new();
    wim_request_handle_set(request, handle);
    return handle;
}

// By the status of a call that may complete later: 1 leaves the request
// pending without its message, 0 means a callback has answered (the request
// is gone). True when the handler must still answer.
bool AnswerNow(WIMRequest* request, std::uint8_t status) {
    // Both ways of returning false end the handler: after a pending status the request waits in
    // the queue, and after WIM_STATUS_OK it no longer exists. The caller must then return without
    // touching it.
    if (status == WIM_STATUS_PENDING) {
        wim_request_payload_free(request);
        return false;
    }
    // Any other status means that no callback will answer, so the handler sends the failure
    // itself.
    return status != WIM_STATUS_OK;
}

// A copy of a sub-block's data of 0x39 (BE id, BE length, BE data length,
// data) at `at`; the offset of the next sub-block in `*next`. Null when the
// sub-block or its data do not lie inside the payload, or the data are
// empty or too long for the session.
std::uint8_t* RandomCopy(const std::uint8_t* p, std::size_t length, std::size_t at, std::uint8_t* dataLength,
                         std::size_t* next) {
    // The test of `at` comes first because the sizes are unsigned: with length 20 and at 30,
    // length - at would wrap to a huge number and pass the second test.
    if (at > length || length - at < WIM_TLS_RANDOM_BLOCK_HEAD_BYTES) return nullptr;
    const auto* block = reinterpret_cast<const WimTlsRandomBlock*>(p + at);
    // The next offset comes from the block's own length field and is not checked here. The first
    // test of the following call rejects one that lies past the payload.
    const std::size_t n = wim_be16(block->dataLength);
    *next = at + wim_be16(block->blockLength);
    // The length is handed on in one byte, so 255 is the most it can say; 256 would turn into 0.
    // The last subtraction cannot wrap, since the head was already found to fit.
    if (n == 0 || n > 255 || n > length - at - WIM_TLS_RANDOM_BLOCK_HEAD_BYTES) return nullptr;
    *dataLength = static_cast<std::uint8_t>(n);
    // The copy outlives the payload and belongs to the caller.
    return static_cast<std::uint8_t*>(wim_pemba_memdup(block->data, static_cast<std::uint32_t>(n)));
}

}  // namespace

// ---- Helpers ----

bool wim_req_has(WIMRequest* request, std::size_t bytes) {
    // A missing payload counts as too short, even when 0 bytes are asked for.
    return wim_request_payload(request) && wim_request_payload_length(request) >= bytes;
}

// Writes two plain bytes at offsets 2 and 3, whatever the parameter names say. Most TLS handlers
// here pass the context as `status` and the status as `value`: context 5 with
// WIM_STATUS_NOT_SERVED gives 5 in byte 2 and the status in byte 3. Swapping the two compiles
// without complaint and gives a wrong answer.
void wim_req_answer_status(WIMRequest* request, std::uint8_t answerId, std::size_t length, std::uint8_t status,
                           std::uint8_t value) {
    std::uint8_t* reply = wim_reply_new(answerId, length);
    if (!reply) {
        wim_server_log_drop("WIMServer: no memory for answer 0x%02x", answerId);
        // Without an answer nothing else would end the request, so it is removed here. Callers
        // treat it as gone in either case and return.
        wim_request_destroy(request);
        return;
    }
    // The length decides what is written: an answer of 3 bytes takes the status but no value, and
    // one of 2 bytes takes neither.
    if (length > 2) reply[2] = status;
    if (length > 3) reply[3] = value;
    wim_request_send_reply(request, reply);
}

void wim_req_not_identified(WIMRequest* request) {
    std::uint8_t* reply = wim_reply_new(COMM_MESSAGE, sizeof(WimCommNotIdentifiedResp));
    if (!reply) {
        wim_request_destroy(request);
        return;
    }
    auto* answer = reinterpret_cast<WimCommNotIdentifiedResp*>(reply);
    const std::uint8_t id = wim_request_message_id(request);
    answer->commonId = COMM_SERVICE_NOT_IDENTIFIED_RESP;
    answer->requestId = id;
    const std::uint8_t* p = wim_request_payload(request);
    const std::size_t length = wim_request_payload_length(request);
    // Each read is guarded by the length, since wim_req_common also sends messages here that have
    // no third byte. For 0xF0 and 0xF1 the byte after the head is reported as the id that was not
    // known.
    if ((id == 0xF0 || id == 0xF1) && length > 2) {
        answer->info[1] = p[2];
    } else if (id == 0xF2) {
        // Counts the run of 0xF2 bytes and reports the byte behind it. With F2 F2 31 from offset 2
        // on, `at` stops at 4, so info[0] is 2 and info[1] is 0x31. If the run reaches the end,
        // info[1] is 0.
        std::size_t at = 2;
        while (at < length && p[at] == 0xF2) ++at;
        answer->info[0] = static_cast<std::uint8_t>(at - 2);
        answer->info[1] = at < length ? p[at] : 0;
    }
    wim_request_send_reply(request, reply);
}

void wim_server_log_drop(const char* format, ...) {
    // Longer lines are cut to 159 characters and still end in a zero, as vsnprintf never writes
    // past the given size.
    char line[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    SimTraceWriteFolded("WIMServer input", line);
}

// The requester gets no answer, only the trace shows the drop. The line is written first because
// it reads the id and length from the request that is then destroyed.
void wim_req_drop_short(WIMRequest* request) {
    wim_server_log_drop("WIMServer: request 0x%02x of %u bytes too short, dropped", wim_request_message_id(request),
                        static_cast<unsigned>(wim_request_payload_length(request)));
    wim_request_destroy(request);
}

// ---- Dispatch ----

void wim_handlers_dispatch(WIMRequest* request) {
    // Stays null for an id that no case names, which leads to the not-identified answer at the
    // end.
    void (*handler)(WIMRequest*) = nullptr;
    switch (wim_request_message_id(request)) {
        case WIM_PIN_LIST_REQ: handler = wim_req_pin_list; break;
        case WIM_PIN_CHANGE_REQ: handler = wim_req_pin_change; break;
        case WIM_PIN_UNBLOCK_REQ: handler = wim_req_pin_unblock; break;
        case WIM_PIN_ENABLE_REQ: handler = wim_req_pin_enable; break;
        case WIM_PIN_DISABLE_REQ: handler = wim_req_pin_disable; break;
        case WIM_LIST_REQ: handler = wim_req_wim_list; break;
        case WIM_DETAILS_REQ: handler = wim_req_wim_details; break;
        case WIM_CLOSE_REQ: handler = wim_req_wim_close; break;
        case WIM_CERT_LIST_REQ: handler = wim_req_cert_list; break;
        case WIM_CERT_PARSE_REQ: handler = wim_req_cert_parse; break;
        case WIM_CERT_DETAILS_REQ: handler = wim_req_cert_details; break;
        case WIM_STORE_CLEAR_REQ: handler = wim_req_store_clear; break;
        case WIM_SIGNED_CONTENT_REQ: handler = wim_req_signed_content; break;
        case WIM_DATA_SIGN_REQ: handler = wim_req_data_sign; break;
        // One handler can serve both ids because it forms the answer id as the request id plus
        // one.
        case WIM_UNSUPPORTED_2D_REQ:
        case WIM_UNSUPPORTED_2F_REQ: handler = wim_req_unsupported; break;
        case WIM_RANDOM_REQ: handler = wim_req_random; break;
        case WIM_TLS_CAPABILITY_REQ: handler = wim_req_tls_capability; break;
        case WIM_TLS_CONTEXT_REQ: handler = wim_req_tls_context; break;
        case WIM_TLS_SESSNONRESUMABLE_REQ: handler = wim_req_tls_sessnonresumable; break;
        case COMM_MESSAGE: handler = wim_req_common; break;
        default: break;
    }
    // For a context request this second switch replaces whatever the first one chose.
    // WIM_RANDOM_REQ sent as a context request first gets wim_req_random, then the default sets it
    // back to null and it is answered as not identified. A new id must therefore go into the
    // switch of its own class.
    if (wim_request_kind(request) == WimRequestKind::Context) {
        // Only the context class's own ids reach it.
        switch (wim_request_message_id(request)) {
            case WIM_PIN_STATUS_REQ: handler = wim_req_pin_status; break;
            case WIM_VERIFY_PIN_REQ: handler = wim_req_verify_pin; break;
            case WIM_CERT_DELETE_REQ: handler = wim_req_cert_delete; break;
            case WIM_TLS_UNSUPPORTED_31_REQ: handler = wim_req_tls_unsupported; break;
            case WIM_TLS_SESS_SET_REQ: handler = wim_req_tls_sess_set; break;
            case WIM_TLS_KEYEXCHKEY_SET_REQ: handler = wim_req_tls_keyexchkey_set; break;
            case WIM_TLS_CLIENTKEYEXCH_GET_REQ: handler = wim_req_tls_clientkeyexch_get; break;
            case WIM_TLS_HASH_SIGN_REQ: handler = wim_req_tls_hash_sign; break;
            case WIM_TLS_FINISHED_GET_REQ: handler = wim_req_tls_finished_get; break;
            case WIM_TLS_KEYS_GET_REQ: handler = wim_req_tls_keys_get; break;
            default: handler = nullptr; break;
        }
    }
    if (handler)
        handler(request);
    else
        wim_req_not_identified(request);
}

// ---- Common messages ----

void wim_req_common(WIMRequest* request) {
    // Unlike the TLS requests, a common message that is too short is answered, not dropped.
    if (!wim_req_has(request, 3)) {
        wim_req_not_identified(request);
        return;
    }
    switch (Byte(request, 2)) {
        // Ends here without an answer. Replying to a not-identified message with another one could
        // keep two servers answering each other without end.
        case COMM_SERVICE_NOT_IDENTIFIED_RESP: wim_request_destroy(request); return;
        case COMM_SERVER_VERSION_GET_REQ: {
            std::uint8_t* reply = wim_reply_new(COMM_MESSAGE, sizeof(WimCommVersionResp));
            if (!reply) {
                wim_request_destroy(request);
                return;
            }
            auto* answer = reinterpret_cast<WimCommVersionResp*>(reply);
            answer->commonId = COMM_SERVER_VERSION_GET_RESP;
            const std::uint8_t version[6] = {1, 1, 2, 2, 8, 7};
            std::memcpy(answer->version, version, sizeof version);
            // The length names the whole text field, not the banner in it. The copy below leaves
            // out the banner's terminating zero.
            answer->textLength = sizeof answer->text;
            std::memcpy(answer->text, kBanner, sizeof kBanner - 1);
            wim_request_send_reply(request, reply);
            return;
        }
        case COMM_KMF_VERSION_GET_REQ: {
            std::uint8_t* reply = wim_reply_new(COMM_MESSAGE, sizeof(WimCommKmfVersionResp));
            if (!reply) {
                wim_request_destroy(request);
                return;
            }
            auto* answer = reinterpret_cast<WimCommKmfVersionResp*>(reply);
            answer->commonId = COMM_KMF_VERSION_GET_RESP;
            answer->major = 4;
            answer->minor = 0;
            wim_request_send_reply(request, reply);
            return;
        }
        default: wim_req_not_identified(request); return;
    }
    wim_request_destroy(request);  // no memory for the answer
}

// ---- TLS ----

void wim_req_tls_unsupported(WIMRequest* request) {
    if (!wim_req_has(request, 3)) return wim_req_drop_short(request);
    // Copied out because the payload is freed before the answer is built.
    const std::uint8_t operationId = Byte(request, 2);
    wim_request_operation_id_set(request, operationId);
    // A pointer in a message means something only on the device that sent it, so it is freed for a
    // local requester alone. A message that has its operation id but is too short for the pointer
    // is still answered.
    if (wim_request_is_local(request) && wim_req_has(request, sizeof(WimUnsupportedReq)))
        wim_pemba_free(Fields<WimUnsupportedReq>(request)->reference);
    wim_request_payload_free(request);
    // Here the status comes first and the operation id second, the reverse of the other context
    // answers below.
    wim_req_answer_status(request, WIM_TLS_UNSUPPORTED_31_RESP, WIM_TLS_UNSUPPORTED_31_RESP_BYTES,
                          WIM_STATUS_NOT_SERVED, operationId);
}

void wim_req_random(WIMRequest* request) {
    if (!wim_req_has(request, sizeof(WimRandomReq))) return wim_req_drop_short(request);
    const auto* fields = Fields<WimRandomReq>(request);
    const std::uint16_t n = wim_be16(fields->length);
    // A request for 0 bytes never reaches the core and gets an answer without random bytes.
    std::uint8_t* buffer = n ? static_cast<std::uint8_t*>(wim_pemba_malloc(n)) : nullptr;
    if (buffer) {
        // WIM_STATUS_OK means here that the buffer is filled when the call returns, and the
        // handler answers itself. AnswerNow would read that status as already answered, so it is
        // not used.
        const std::uint8_t status = wim_access_tls_random(Handle(request), n, buffer);
        if (status == WIM_STATUS_PENDING) {  // the buffer is the core's now
            wim_request_payload_free(request);
            return;
        }
        if (status != WIM_STATUS_OK) {
            wim_pemba_free(buffer);
            buffer = nullptr;
        }
    }
    std::uint8_t* reply = wim_reply_new(WIM_RANDOM_RESP, wim_random_resp_bytes(n));
    if (!reply) {
        wim_pemba_free(buffer);
        wim_request_destroy(request);
        return;
    }
    auto* answer = reinterpret_cast<WimRandomResp*>(reply);
    wim_be16_set(answer->length, n);
    // The working copy is overwritten before it goes back to the heap, so the random bytes do not
    // linger there.
    if (buffer) {
        std::memcpy(answer->bytes, buffer, n);
        wim_pemba_wipe_free(buffer, n);
    }
    SimDebugPrintf("WIMServer: random, %u bytes", static_cast<unsigned>(n));
    wim_request_send_reply(request, reply);
}

void wim_req_tls_capability(WIMRequest* request) {
    if (!wim_req_has(request, sizeof(WimTlsCapabilityReq))) return wim_req_drop_short(request);
    const auto* fields = Fields<WimTlsCapabilityReq>(request);
    // Both bytes are read before the payload they lie in is freed.
    const std::uint8_t mask = fields->mask;
    const std::uint8_t ignored = fields->ignored;
    wim_request_payload_free(request);
    std::uint8_t count = 0;
    WimTlsCapEntry* list = nullptr;
    const std::uint8_t status = wim_access_tls_capability(mask, ignored, &count, &list);
    std::size_t rows = 0;
    // The nodes are counted here, and the answer's count is this number, not the one the call
    // returned. It stops at 255 because the count field is one byte. A null list gives an answer
    // with the status and no rows.
    for (const WimTlsCapEntry* at = list; at && rows < 255; at = at->next) ++rows;
    std::uint8_t* reply = wim_reply_new(WIM_TLS_CAPABILITY_RESP, wim_tls_capability_resp_bytes(rows));
    if (!reply) {
        wim_tls_capability_list_free(&list);
        wim_request_destroy(request);
        return;
    }
    auto* answer = reinterpret_cast<WimTlsCapabilityResp*>(reply);
    answer->status = status;
    answer->count = static_cast<std::uint8_t>(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        // The head moves on before the node is released, so `list` always names the part not yet
        // written.
        WimTlsCapEntry* node = list;
        list = node->next;
        // Rows follow one another in the memory sized by wim_tls_capability_resp_bytes(rows).
        WimTlsCapBlock* row = &answer->rows[0] + i;
        wim_be16_set(row->blockLength, sizeof(WimTlsCapBlock));
        row->suite[0] = node->suite[0];
        row->suite[1] = node->suite[1];
        row->versions = node->protocol;
        // The WIM session a resumable row stands for (0 for a suite to
        // negotiate anew): the SSL server keeps only the sessions named here.
        wim_be32_set(row->rest, node->session);
        // Cutting the link makes the node a list of one, so the free below takes this node and
        // leaves the rest of the chain.
        node->next = nullptr;
        wim_tls_capability_list_free(&node);
    }
    // Frees what the cap left over: of 300 nodes, 255 are written and freed in the loop and 45 go
    // here. Normally the list is already null.
    wim_tls_capability_list_free(&list);
    wim_request_send_reply(request, reply);
}

void wim_req_tls_context(WIMRequest* request) {
    if (!wim_req_has(request, sizeof(WimTlsContextReq))) return wim_req_drop_short(request);
    // A requester on another device gets this status and context 0, and the core is not called.
    std::uint8_t status = WIM_STATUS_NOT_SERVED;
    std::uint8_t context = 0;
    if (wim_request_is_local(request)) {
        const auto* fields = Fields<WimTlsContextReq>(request);
        status = wim_access_tls_context(fields->offered, fields->extra, wim_be32(fields->resume),
                                        wim_be32(fields->value), &context);
    }
    std::uint8_t* reply = wim_reply_new(WIM_TLS_CONTEXT_RESP, sizeof(WimTlsContextResp));
    if (!reply) return wim_request_destroy(request);
    auto* answer = reinterpret_cast<WimTlsContextResp*>(reply);
    answer->context = context;
    answer->status = status;
    wim_request_send_reply(request, reply);
}

void wim_req_tls_sess_set(WIMRequest* request) {
    if (!wim_req_has(request, 3)) return wim_req_drop_short(request);
    // The answer is allocated before the core is called, so running out of memory here leaves no
    // session set up that the requester never hears of.
    std::uint8_t* reply = wim_reply_new(WIM_TLS_SESS_SET_RESP, sizeof(WimTlsSessSetResp));
    if (!reply) return wim_request_destroy(request);
    auto* answer = reinterpret_cast<WimTlsSessSetResp*>(reply);
    answer->context = Byte(request, 2);
    answer->status = WIM_STATUS_NOT_SERVED;
    wim_request_operation_id_set(request, answer->context);
    if (wim_request_is_local(request)) {
        // From here on a local request is answered with this status unless the core gives another,
        // whether a copy failed or the blocks are malformed.
        answer->status = WIM_STATUS_NO_MEMORY;
        const std::uint8_t* p = wim_request_payload(request);
        const std::size_t length = wim_request_payload_length(request);
        // The length is tested before the block count is read. Exactly two blocks are accepted,
        // the client's random first and the server's second.
        if (length >= WIM_TLS_SESS_SET_HEAD_BYTES && p[offsetof(WimTlsSessSetReq, blocks)] == 2) {
            const auto* fields = Fields<WimTlsSessSetReq>(request);
            std::uint8_t clientLength = 0, serverLength = 0;
            std::size_t second = 0, after = 0;
            std::uint8_t* client = RandomCopy(p, length, WIM_TLS_SESS_SET_HEAD_BYTES, &clientLength, &second);
            // The second block is looked for only after the first was copied, since its offset
            // comes from the first one's length field.
            std::uint8_t* server = client ? RandomCopy(p, length, second, &serverLength, &after) : nullptr;
            if (client && server) {
                std::uint32_t session = 0;
                // From this call on the handler no longer frees the two copies, whatever status
                // comes back.
                answer->status = wim_access_tls_session_set(fields->context, fields->protocol, fields->suite,
                                                            fields->newSession, wim_be32(fields->value),
                                                            clientLength, client, serverLength, server, &session);
                wim_be32_set(answer->session, session);
            } else {
                // At most the client's copy exists here, because the server's is not tried without
                // it.
                wim_pemba_free(client);
                wim_pemba_free(server);
            }
        }
    }
    wim_request_send_reply(request, reply);
}

void wim_req_tls_keyexchkey_set(WIMRequest* request) {
    if (!wim_req_has(request, 3)) return wim_req_drop_short(request);
    const std::uint8_t context = Byte(request, 2);
    wim_request_operation_id_set(request, context);
    std::uint8_t status = WIM_STATUS_NOT_SERVED;
    if (wim_request_is_local(request)) {
        // The full length is asked for only from a local requester. A remote one needs just the
        // context byte to be told that it is not served.
        if (!wim_req_has(request, sizeof(WimTlsKeyExchKeySetReq))) return wim_req_drop_short(request);
        // This call takes no handle and its status is final, so the answer follows at once.
        status = wim_access_tls_keyexch_key_set(context, Fields<WimTlsKeyExchKeySetReq>(request)->key);
    }
    wim_req_answer_status(request, WIM_TLS_KEYEXCHKEY_SET_RESP, sizeof(WimTlsKeyExchKeySetResp), context, status);
}

void wim_req_tls_clientkeyexch_get(WIMRequest* request) {
    if (!wim_req_has(request, 3)) return wim_req_drop_short(request);
    const std::uint8_t context = Byte(request, 2);
    wim_request_operation_id_set(request, context);
    std::uint8_t status = WIM_STATUS_NOT_SERVED;
    if (wim_request_is_local(request)) {
        if (!wim_req_has(request, sizeof(WimTlsClientKeyExchGetReq))) return wim_req_drop_short(request);
        void* parameters = Fields<WimTlsClientKeyExchGetReq>(request)->parameters;
        status = wim_access_tls_clientkeyexch(Handle(request), context, parameters);
        // The good result is sent by the callback. Only a refusal or failure reaches the answer
        // below, which is therefore sized for 0 data bytes.
        if (!AnswerNow(request, status)) return;
    }
    wim_req_answer_status(request, WIM_TLS_CLIENTKEYEXCH_GET_RESP, wim_tls_clientkeyexch_resp_bytes(0), context,
                          status);
}

void wim_req_tls_hash_sign(WIMRequest* request) {
    if (!wim_req_has(request, 3)) return wim_req_drop_short(request);
    const std::uint8_t context = Byte(request, 2);
    wim_request_operation_id_set(request, context);
    std::uint8_t status = WIM_STATUS_NOT_SERVED;
    if (wim_request_is_local(request)) {
        if (!wim_req_has(request, sizeof(WimTlsHashSignReq))) return wim_req_drop_short(request);
        const auto* fields = Fields<WimTlsHashSignReq>(request);
        // The call is given neither context nor handle. The context only returns in the answer,
        // which carries no signature bytes.
        status = wim_access_tls_hash_sign(fields->md5, fields->sha1);
    }
    wim_req_answer_status(request, WIM_TLS_HASH_SIGN_RESP, wim_tls_data_resp_bytes(0), context, status);
}

void wim_req_tls_finished_get(WIMRequest* request) {
    if (!wim_req_has(request, 3)) return wim_req_drop_short(request);
    const std::uint8_t context = Byte(request, 2);
    wim_request_operation_id_set(request, context);
    std::uint8_t status = WIM_STATUS_NOT_SERVED;
    if (wim_request_is_local(request)) {
        if (!wim_req_has(request, sizeof(WimTlsFinishedGetReq))) return wim_req_drop_short(request);
        const auto* fields = Fields<WimTlsFinishedGetReq>(request);
        // The payload must last until the call has returned, as its fields are arguments;
        // AnswerNow frees it only afterwards.
        status = wim_access_tls_finished(Handle(request), context, fields->side, fields->md5, fields->sha1);
        if (!AnswerNow(request, status)) return;
    }
    wim_req_answer_status(request, WIM_TLS_FINISHED_GET_RESP, wim_tls_data_resp_bytes(0), context, status);
}

void wim_req_tls_keys_get(WIMRequest* request) {
    if (!wim_req_has(request, 3)) return wim_req_drop_short(request);
    const std::uint8_t context = Byte(request, 2);
    wim_request_operation_id_set(request, context);
    std::uint8_t status = WIM_STATUS_NOT_SERVED;
    if (wim_request_is_local(request)) {
        if (!wim_req_has(request, sizeof(WimTlsKeysGetReq))) return wim_req_drop_short(request);
        const auto* fields = Fields<WimTlsKeysGetReq>(request);
        // The three lengths are 16-bit big-endian numbers and are passed on unchecked by this
        // handler. The failure answer below is sized for three empty keys.
        status = wim_access_tls_keys(Handle(request), context, wim_be16(fields->macLength),
                                     wim_be16(fields->keyLength), wim_be16(fields->ivLength));
        if (!AnswerNow(request, status)) return;
    }
    wim_req_answer_status(request, WIM_TLS_KEYS_GET_RESP, wim_tls_keys_resp_bytes(0, 0, 0), context, status);
}

void wim_req_tls_context_release(WIMRequest* request) {
    if (!wim_req_has(request, sizeof(WimTlsContextReleaseReq))) return wim_req_drop_short(request);
    const auto* fields = Fields<WimTlsContextReleaseReq>(request);
    const std::uint8_t context = fields->context;
    wim_request_operation_id_set(request, context);
    // Set before the queue is looked at, so a release that has to wait already carries its context
    // and its flag on the request.
    wim_request_flag_set(request, fields->makeNotResumable);
    if (wim_request_is_local(request)) {
        // A request on the context still waits: the release waits with it.
        if (wim_request_queue_matches(context, request)) return;
        // The flag is read back from the request, the same place a release that waited keeps it.
        wim_access_tls_context_release(context, wim_request_flag(request));
    }
    wim_req_answer_status(request, WIM_TLS_CONTEXT_RELEASE_RESP, sizeof(WimTlsContextReleaseResp), context, 0);
}

void wim_req_tls_sessnonresumable(WIMRequest* request) {
    if (!wim_req_has(request, sizeof(WimTlsSessNonResumableReq))) return wim_req_drop_short(request);
    if (wim_request_is_local(request))
        wim_access_tls_nonresumable(wim_be32(Fields<WimTlsSessNonResumableReq>(request)->session));
    // The requester cannot learn from this answer whether the session was found. The two zeros are
    // written only if the answer is long enough to hold them.
    wim_req_answer_status(request, WIM_TLS_SESSNONRESUMABLE_RESP, WIM_EMPTY_RESP_BYTES, 0, 0);
}
