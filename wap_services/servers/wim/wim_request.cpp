// The WIM server's request framework: nodes, the request queue, the
// pending list and the request classes with their operation tables.
#include <cstring>

#include "SimTrace.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "wim_msg.h"
#include "wim_pemba.h"
#include "wim_request_internal.h"

namespace {

struct ServerState {
    void* server = nullptr;
    WIMList* queue = nullptr;
    WIMPendingList* pending = nullptr;
    void* cardDeleg = nullptr;
    const WimRequestHandlers* handlers = nullptr;
};
ServerState g_state;

// ---- WIMNode ----

void NodeUnlink(WIMNode* node) {
    if (node->previous) node->previous->ops->set_next(node->previous, node->next);
    if (node->next) node->next->ops->set_previous(node->next, node->previous);
    node->next = nullptr;
    node->previous = nullptr;
}
WIMNode* NodeSelf(WIMNode* node) { return node; }
WIMNode* NodeFirst(WIMNode* node) {
    WIMNode* at = node;
    while (at->previous && at->previous->ops->self(at->previous)) at = at->previous;
    return at;
}
void NodeSetPrevious(WIMNode* node, WIMNode* previous) { node->previous = previous; }
void NodeSetNext(WIMNode* node, WIMNode* next) { node->next = next; }

// ---- WIMList ----

void ListDestroy(WIMNode* node) {
    while (WIMNode* element = node->next) {
        WIMNode* following = element->next;
        element->ops->destroy(element);
        if (node->next == element) node->next = following;  // an element that did not unlink
    }
    node->ops->unlink(node);
    wim_pemba_free(node);
}
void ListUnlink(WIMNode*) {}
WIMNode* ListSelf(WIMNode*) { return nullptr; }
WIMNode* ListFirst(WIMNode* node) { return node->next; }
void ListSetPrevious(WIMNode*, WIMNode*) {}
void ListSetNext(WIMNode* node, WIMNode* next) { node->next = next; }

void ListAppend(WIMList* list, WIMNode* element) {
    if (!list || !element) return;
    WIMNode* last = &list->node;
    while (last->next) last = last->next;
    last->ops->set_next(last, element);
    element->ops->set_previous(element, last);
}

const WIMNodeOps kListNodeOps = {ListDestroy, ListUnlink, ListSelf, ListFirst, ListSetPrevious, ListSetNext};
const WIMListOps kListOps = {ListAppend};

// ---- WIMRequest ----

void RequestDestroy(WIMNode* node) {
    auto* request = reinterpret_cast<WIMRequest*>(node);
    if (request->state && g_state.handlers && g_state.handlers->state_free) g_state.handlers->state_free(request);
    if (request->proxy) ooc_send0(request->proxy, CL_RELEASE);
    request->proxy = nullptr;
    if (request->payload) CM_KMFMes_Free(request->payload);
    request->payload = nullptr;
    node->ops->unlink(node);
    wim_pemba_free(request);
}

const WIMNodeOps kRequestNodeOps = {RequestDestroy, NodeUnlink,      NodeSelf,
                                    NodeFirst,      NodeSetPrevious, NodeSetNext};

void NotIdentified(WIMRequest* request) {
    if (g_state.handlers && g_state.handlers->not_identified) {
        g_state.handlers->not_identified(request);
        return;
    }
    wim_request_destroy(request);
}

void ProcessDispatch(WIMRequest* request) {
    if (g_state.handlers && g_state.handlers->dispatch)
        g_state.handlers->dispatch(request);
    else
        NotIdentified(request);
}
void ProcessCertSave(WIMRequest* request) {
    if (g_state.handlers && g_state.handlers->cert_save)
        g_state.handlers->cert_save(request);
    else
        NotIdentified(request);
}
void ProcessRelease(WIMRequest* request) {
    if (g_state.handlers && g_state.handlers->context_release)
        g_state.handlers->context_release(request);
    else
        NotIdentified(request);
}

// The classes of the certificate read, the chain verification and the
// transfers: their handler, or the service-not-identified answer without
// one.
void ProcessBy(WIMRequest* request, void (*handler)(WIMRequest*)) {
    if (handler)
        handler(request);
    else
        NotIdentified(request);
}
void ProcessCertRead(WIMRequest* request) {
    ProcessBy(request, g_state.handlers ? g_state.handlers->cert_read : nullptr);
}
void ProcessCertVerify(WIMRequest* request) {
    ProcessBy(request, g_state.handlers ? g_state.handlers->cert_verify : nullptr);
}
void ProcessPartSave(WIMRequest* request) {
    ProcessBy(request, g_state.handlers ? g_state.handlers->part_save : nullptr);
}
void ProcessPartRead(WIMRequest* request) {
    ProcessBy(request, g_state.handlers ? g_state.handlers->part_read : nullptr);
}

void SendReply(WIMRequest* request, std::uint8_t* reply) {
    if (reply) {
        reply[KMF_TRANSACTION_ID] = request->transaction;
        // Ids and lengths only: answers carry secrets (key blocks, Finished).
        SimDebugPrintf("WIMServer: answer 0x%02x of %u bytes, transaction %u", reply[KMF_MESSAGE_ID],
                       static_cast<unsigned>(CM_KMFMes_GetLength(reply)), static_cast<unsigned>(request->transaction));
        if (request->proxy)
            ConnLayer_SendWithResource(request->proxy, request->server, WIM_RESOURCE, reply);
        else
            CM_KMFMes_Free(reply);
    }
    wim_request_destroy(request);
}
void Abort(WIMRequest*) {}
bool MatchesNever(WIMRequest*, std::uint8_t) { return false; }
bool MatchesContext(WIMRequest* request, std::uint8_t id) { return id != 0 && id == request->operationId; }
void ReleaseCompleteNone(WIMRequest*, std::uint8_t) {}
// A release waiting for the requests on its context: given its own context
// id it releases the context and answers (nothing calls it today: a waiting
// release stays queued until the server stops).
void ReleaseComplete(WIMRequest* request, std::uint8_t id) {
    if (id == request->operationId && g_state.handlers && g_state.handlers->context_release)
        g_state.handlers->context_release(request);
}

const WIMRequestOps kGenericOps = {ProcessDispatch, SendReply, Abort, MatchesNever, ReleaseCompleteNone};
const WIMRequestOps kContextOps = {ProcessDispatch, SendReply, Abort, MatchesContext, ReleaseCompleteNone};
const WIMRequestOps kCertSaveOps = {ProcessCertSave, SendReply, Abort, MatchesNever, ReleaseCompleteNone};
const WIMRequestOps kCertReadOps = {ProcessCertRead, SendReply, Abort, MatchesNever, ReleaseCompleteNone};
const WIMRequestOps kCertVerifyOps = {ProcessCertVerify, SendReply, Abort, MatchesNever, ReleaseCompleteNone};
const WIMRequestOps kPartSaveOps = {ProcessPartSave, SendReply, Abort, MatchesNever, ReleaseCompleteNone};
const WIMRequestOps kPartReadOps = {ProcessPartRead, SendReply, Abort, MatchesNever, ReleaseCompleteNone};
const WIMRequestOps kReleaseOps = {ProcessRelease, SendReply, Abort, MatchesNever, ReleaseComplete};

const WIMRequestOps* OpsFor(WimRequestKind kind) {
    switch (kind) {
        case WimRequestKind::Context: return &kContextOps;
        case WimRequestKind::CertSave: return &kCertSaveOps;
        case WimRequestKind::CertRead: return &kCertReadOps;
        case WimRequestKind::CertVerify: return &kCertVerifyOps;
        case WimRequestKind::PartSave: return &kPartSaveOps;
        case WimRequestKind::PartRead: return &kPartReadOps;
        case WimRequestKind::ContextRelease: return &kReleaseOps;
        case WimRequestKind::Generic: break;
    }
    return &kGenericOps;
}

WIMRequest* AsRequest(WIMNode* node) {
    return node && node->ops == &kRequestNodeOps ? reinterpret_cast<WIMRequest*>(node) : nullptr;
}

}  // namespace

// ---- Nodes and lists ----

WIMList* wim_list_new() {
    auto* list = static_cast<WIMList*>(wim_pemba_calloc(sizeof(WIMPendingList)));
    if (!list) return nullptr;
    list->node.ops = &kListNodeOps;
    list->listOps = &kListOps;
    return list;
}

WIMPendingList* wim_pending_list_new() {
    // A list allocated with the room of the pending list; the counter starts
    // at zero.
    return reinterpret_cast<WIMPendingList*>(wim_list_new());
}

void wim_list_destroy(WIMList* list) {
    if (list) list->node.ops->destroy(&list->node);
}

void wim_list_append(WIMList* list, WIMNode* element) {
    if (list) list->listOps->append(list, element);
}

WIMNode* wim_list_first(WIMList* list) { return list ? list->node.ops->first(&list->node) : nullptr; }

std::uint8_t wim_pending_transfer_id_next(WIMPendingList* list) {
    if (!list) return 0;
    list->transferCounter = static_cast<std::uint8_t>(list->transferCounter == 255 ? 1 : list->transferCounter + 1);
    return list->transferCounter;
}

WIMRequest* wim_pending_find(WIMPendingList* list, std::uint8_t operationId, std::uint8_t messageId) {
    if (!list) return nullptr;
    for (WIMNode* at = list->list.node.next; at; at = at->next) {
        WIMRequest* request = AsRequest(at);
        if (request && request->operationId == operationId && request->messageId == messageId) return request;
    }
    return nullptr;
}

WIMRequest* wim_pending_transfer_new(WIMPendingList* list, WimRequestKind kind, std::uint8_t* payload,
                                     std::size_t length, void* server, void* proxy) {
    if (!list) return nullptr;
    WIMRequest* request = wim_request_new(kind, payload, length, server, proxy);
    if (!request) return nullptr;
    request->operationId = wim_pending_transfer_id_next(list);
    wim_list_append(&list->list, &request->node);
    return request;
}

// ---- Requests ----

void wim_request_handlers_set(const WimRequestHandlers* handlers) { g_state.handlers = handlers; }

WimRequestKind wim_request_kind_for(std::uint16_t key) {
    switch (key) {
        case 0x7102:
        case 0x7104:
        case 0x7116:
        case 0x7131:
        case 0x7139:
        case 0x713B:
        case 0x713D:
        case 0x713F:
        case 0x7141:
        case 0x7143: return WimRequestKind::Context;
        case 0x7118: return WimRequestKind::CertSave;
        case 0x711E: return WimRequestKind::CertRead;
        case 0x7120: return WimRequestKind::CertVerify;
        case 0x7145: return WimRequestKind::ContextRelease;
        default: return WimRequestKind::Generic;
    }
}

WIMRequest* wim_request_new(WimRequestKind kind, std::uint8_t* payload, std::size_t length, void* server,
                            void* proxy) {
    auto* request = static_cast<WIMRequest*>(wim_pemba_calloc(sizeof(WIMRequest)));
    if (!request) return nullptr;
    request->node.ops = &kRequestNodeOps;
    request->ops = OpsFor(kind);
    request->kind = kind;
    request->proxy = proxy ? ooc_as<void>(ooc_send0(proxy, CL_DUPLICATE)) : nullptr;
    request->payload = payload;
    request->payloadLength = payload ? length : 0;
    request->server = server;
    request->resource = WIM_RESOURCE;
    request->transaction = payload && length > 0 ? payload[KMF_TRANSACTION_ID] : 0;
    request->messageId = payload && length > 1 ? payload[KMF_MESSAGE_ID] : 0;
    return request;
}

void wim_request_destroy(WIMRequest* request) {
    if (request) request->node.ops->destroy(&request->node);
}

void wim_request_process(WIMRequest* request) {
    if (request) request->ops->process(request);
}

void wim_request_abort(WIMRequest* request) {
    if (request) request->ops->abort(request);
}

bool wim_request_matches(WIMRequest* request, std::uint8_t id) {
    return request && request->ops->matches(request, id);
}

WimRequestKind wim_request_kind(const WIMRequest* request) { return request->kind; }
std::uint8_t wim_request_flag(const WIMRequest* request) { return request->flag; }
void wim_request_flag_set(WIMRequest* request, std::uint8_t flag) { request->flag = flag; }

bool wim_request_queue_matches(std::uint8_t id, const WIMRequest* except) {
    if (!g_state.queue) return false;
    for (WIMNode* at = g_state.queue->node.next; at; at = at->next) {
        WIMRequest* request = AsRequest(at);
        if (request && request != except && wim_request_matches(request, id)) return true;
    }
    return false;
}

std::size_t wim_request_queue_count() {
    std::size_t count = 0;
    if (g_state.queue)
        for (WIMNode* at = g_state.queue->node.next; at; at = at->next) ++count;
    return count;
}

// ---- The calls of wim_request.h ----

// The queue first; then the transfers whose last piece took a handle (its
// flag set) and waits for the store's answer in the pending list.
WIMRequest* wim_request_find(std::uint8_t handle) {
    for (WIMList* list : {g_state.queue, reinterpret_cast<WIMList*>(g_state.pending)}) {
        if (!list) continue;
        const bool pending = list != g_state.queue;
        for (WIMNode* at = list->node.next; at; at = at->next) {
            WIMRequest* request = AsRequest(at);
            if (request && request->handle == handle && (!pending || request->flag)) return request;
        }
    }
    return nullptr;
}

std::uint8_t* wim_reply_new(std::uint8_t messageId, std::size_t length) {
    if (length < 2 || length > 0xFFFD) return nullptr;
    std::uint8_t* reply = CM_KMFMes_AllocNoWait(static_cast<std::uint32_t>(length));
    if (!reply) return nullptr;
    std::memset(reply, 0, length);
    reply[KMF_MESSAGE_ID] = messageId;
    return reply;
}

void wim_reply_free(std::uint8_t* reply) {
    if (reply) CM_KMFMes_Free(reply);
}

void wim_request_send_reply(WIMRequest* request, std::uint8_t* reply) {
    if (!request) {
        wim_reply_free(reply);
        return;
    }
    request->ops->send_reply(request, reply);
}

void wim_request_hook_status(WIMRequest* request, std::uint8_t status, std::uint8_t value) {
    if (!request || !g_state.handlers) return;
    if (request->kind == WimRequestKind::CertSave && g_state.handlers->cert_save_hook)
        g_state.handlers->cert_save_hook(request, status, value);
    else if (request->kind == WimRequestKind::PartSave && g_state.handlers->part_save_hook)
        g_state.handlers->part_save_hook(request, status, value);
}

// Only the certificate read and chain verification classes take data; for
// any other the data goes.
void wim_request_hook_data(WIMRequest* request, std::uint8_t status, std::uint8_t type, std::uint16_t length,
                           std::uint8_t* data) {
    if (request && (request->kind == WimRequestKind::CertRead || request->kind == WimRequestKind::CertVerify) &&
        g_state.handlers && g_state.handlers->cert_data_hook) {
        g_state.handlers->cert_data_hook(request, status, type, length, data);
        return;
    }
    wim_pemba_free(data);
}

std::uint8_t wim_request_message_id(const WIMRequest* request) { return request->messageId; }
std::uint8_t wim_request_handle(const WIMRequest* request) { return request->handle; }
void wim_request_handle_set(WIMRequest* request, std::uint8_t handle) { request->handle = handle; }
std::uint8_t wim_request_operation_id(const WIMRequest* request) { return request->operationId; }
void wim_request_operation_id_set(WIMRequest* request, std::uint8_t id) { request->operationId = id; }
std::uint8_t* wim_request_payload(const WIMRequest* request) { return request->payload; }
std::size_t wim_request_payload_length(const WIMRequest* request) {
    return request->payload ? request->payloadLength : 0;
}

void wim_request_payload_free(WIMRequest* request) {
    if (request->payload) CM_KMFMes_Free(request->payload);
    request->payload = nullptr;
    request->payloadLength = 0;
}

bool wim_request_is_local(WIMRequest* request) {
    return request->proxy && ooc_send0(request->proxy, CL_IS_LOCAL) != 0;
}

// ---- The server's state ----

void* wim_server_object() { return g_state.server; }
void* wim_server_card_deleg() { return g_state.cardDeleg; }

void wim_server_state_set(void* server, WIMList* queue, WIMPendingList* pending, void* cardDeleg) {
    g_state.server = server;
    g_state.queue = queue;
    g_state.pending = pending;
    g_state.cardDeleg = cardDeleg;
}
void wim_server_object_set(void* server) { g_state.server = server; }
void wim_server_card_deleg_set(void* cardDeleg) { g_state.cardDeleg = cardDeleg; }
WIMList* wim_server_queue() { return g_state.queue; }
WIMPendingList* wim_server_pending() { return g_state.pending; }

void wim_server_requests_drop() {
    for (WIMList** list : {&g_state.queue, reinterpret_cast<WIMList**>(&g_state.pending)}) {
        if (!*list) continue;
        for (WIMNode* at = (*list)->node.next; at; at = at->next) wim_request_abort(AsRequest(at));
        WIMList* dropped = *list;
        *list = nullptr;
        wim_list_destroy(dropped);
    }
}
