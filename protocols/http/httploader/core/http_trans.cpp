/*
 * Runs HTTP loads as transactions, each a state machine moved on by the client's calls, the
 * connection manager's callbacks and the response parser. HTTP_Core_Trans_SendReq runs the request
 * filters, then gets a connection or sends on the one it has, and the ConnMgrCB functions lead
 * back into it or on to receiving. HTTP_Core_Trans_RecvResp parses the bytes and runs the response
 * filters, whose verdict AfterFilters turns into the next step. Transactions are counted by
 * references: a step that may call out holds one, and the last release runs Destroy, which reports
 * a failure to the client.
 */
#include "http_trans.h"

#include <cstring>
#include <string>

#include "SimDevice.h"
#include "http_cm.h"
#include "http_core.h"
#include "http_core_ctx.h"
#include "http_filters.h"
#include "http_header_fields.h"
#include "http_list.h"
#include "http_mem.h"
#include "http_resp_parser.h"
#include "http_str.h"
#include "http_trace.h"
#include "http_url.h"

// The server's side of a user interaction (http_msg.cpp): packs and sends
// the notification, frees the record; 1, or 0 when it cannot be asked.
std::uint32_t http_msg_user_interaction_needed(std::uint32_t ctxId, HttpCoreTrans* t, std::uint8_t kind,
                                               void* record);

namespace {

// The live transactions in order of creation. Pointers that come back from the manager are looked
// up here before use.
HttpCoreTrans* g_list = nullptr;
// Numbers the transactions for the trace; the first one gets 1.
std::uint32_t g_number = 0;

// Indexed by the method code, so the order is fixed and HTTP_Core_MethodName's limit of 8 must
// follow a change in length.
const char* const kMethodNames[] = {"NULL", "CONNECT", "DELETE", "GET", "HEAD", "OPTIONS", "POST", "PUT", "TRACE"};

int Ctx(const HttpCoreTrans* t) { return static_cast<int>(t->ctxId); }
int Num(const HttpCoreTrans* t) { return static_cast<int>(t->number); }

const HttpCoreCallbacks* Up() { return HTTP_Core_GetCallbacks(); }

// Looked up by id on each call, since the transaction holds the context's id and no pointer to it.
// Callers test for null before they use the settings.
HttpCoreCtxSettings* Settings(const HttpCoreTrans* t) {
    return HTTP_Core_Ctx_GetSettings(HTTP_Core_Ctx_Find(t->ctxId));
}

int HostMethodCode(std::uint32_t m) {
    switch (m) {
        case HTTP_CORE_METHOD_GET:
        case HTTP_CORE_METHOD_CONNECT: return 6;
        case HTTP_CORE_METHOD_POST: return 8;
        case HTTP_CORE_METHOD_HEAD: return 10;
        case HTTP_CORE_METHOD_PUT: return 12;
        case HTTP_CORE_METHOD_TRACE: return 14;
        case HTTP_CORE_METHOD_OPTIONS: return 16;
        case HTTP_CORE_METHOD_DELETE: return 18;
        default: return 0;
    }
}

void ReportRequest(const HttpCoreTrans* t) {
    const char* url = HTTP_Core_Trans_GetUrl(t);
    // The report is given a writable pointer, so it gets a copy and the transaction's own URL
    // stays unchanged.
    std::string copy = url ? url : "";
    const std::string headers = HTTP_Core_JoinHeaderLines(t->clientHeaders);
    SimHttpRequestReport(copy.data(), HostMethodCode(t->method), headers.c_str(), headers.size(), t->body,
                         t->bodyLength);
}

void Unlink(HttpCoreTrans* t) {
    // Walks the links rather than the nodes, so the first entry needs no special case. A
    // transaction that is not in the list changes nothing.
    for (HttpCoreTrans** at = &g_list; *at; at = &(*at)->next) {
        if (*at == t) {
            *at = t->next;
            return;
        }
    }
}

// Frees what the head holds but not the record, which may be embedded in a transaction. The
// pointers are cleared because the same head is freed again later, as in Destroy after a
// HTTP_Core_Trans_ResetResponse.
void FreeHeadFields(HttpCoreHead* h) {
    HTTP_Str_Free(&h->url);
    HTTP_Str_Free(&h->reason);
    HTTP_Headers_Delete(h->headers);
    h->headers = nullptr;
    HTTP_NIF_SecInfo_Free(h->security);
    h->security = nullptr;
}

// A copy of the head record for the upper layer; the security info moves
// to the copy.
HttpCoreHead* CopyHead(HttpCoreHead& h) {
    auto* c = static_cast<HttpCoreHead*>(HTTP_Mem_Alloc(sizeof(HttpCoreHead)));
    if (!c) return nullptr;
    *c = HttpCoreHead{h.status, HTTP_Str_Dup(h.url), h.method, nullptr, h.security, HTTP_Str_Dup(h.reason)};
    if (h.headers) c->headers = HTTP_Headers_Clone(h.headers);
    // A null copy counts as a memory failure just where the source had something, since a missing
    // URL or reason is legal.
    if ((h.url && !c->url) || (h.reason && !c->reason) || (h.headers && !c->headers)) {
        // The security info still belongs to the original; without this line, freeing the
        // half-made copy would free it there too.
        c->security = nullptr;
        HTTP_Core_Head_Free(&c);
        return nullptr;
    }
    // The move is completed once the copy is whole, so the info has one owner at every exit.
    h.security = nullptr;
    return c;
}

// A head holding only the status code and the URL (none after a memory
// failure).
HttpCoreHead* FailureHead(const HttpCoreTrans* t) {
    auto* c = static_cast<HttpCoreHead*>(HTTP_Mem_Alloc(sizeof(HttpCoreHead)));
    if (!c) return nullptr;
    *c = HttpCoreHead{};
    // After a memory failure the head stays empty and no further copy is tried. The callback must
    // also cope with a null head, when not even the record could be allocated.
    if (t->status != HTTP_STATUS_NO_MEMORY) {
        c->status = t->statusCode;
        c->url = HTTP_Str_Dup(t->url);
    }
    return c;
}

void DeliverHead(HttpCoreTrans* t) {
    HttpCoreHead* copy = CopyHead(t->head);
    const std::uint32_t status = copy ? HTTP_STATUS_OK : HTTP_STATUS_NO_MEMORY;
    HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).loadHeadRespCB(status=%d)\n", Ctx(t), Num(t), static_cast<int>(status));
    // Both marks are set before the callback, because the client may ask for the body from inside
    // it and HTTP_Core_Trans_RecvReq decides by headDelivered.
    t->headDelivered = 1;
    t->acknowledged = 1;
    if (!copy) {
        HTTP_Core_Trans_Fail(t, HTTP_STATUS_NO_MEMORY, __LINE__);
        return;
    }
    // The copy passes to the callback; without a callback it is freed here.
    if (const HttpCoreCallbacks* up = Up(); up && up->loadHeadRespCB) {
        up->loadHeadRespCB(t->ctxId, t, copy, HTTP_STATUS_OK);
    } else {
        HTTP_Core_Head_Free(&copy);
    }
}

// The final upper callback of a transaction that ends with a failure.
void FinalCallback(HttpCoreTrans* t) {
    const HttpCoreCallbacks* up = Up();
    if (!up) return;
    const std::uint32_t st = t->status;
    auto body = [&](std::uint8_t last, std::uint32_t status) {
        if (up->loadBodyRespCB) up->loadBodyRespCB(t->ctxId, t, nullptr, status, last);
    };
    auto head = [&]() {
        HttpCoreHead* h = FailureHead(t);
        if (up->loadHeadRespCB) {
            up->loadHeadRespCB(t->ctxId, t, h, st);
        } else {
            HTTP_Core_Head_Free(&h);
        }
    };
    switch (t->state) {
        case HTTP_TS_MORE_BODY:
            // The client has its answer to the last request part and has not sent the next, so no
            // load callback is due and the end is reported as a cancel.
            if (t->disposition == 0) {
                if (up->cancelCB) up->cancelCB(t->ctxId, t);
                return;
            }
            break;
        case HTTP_TS_WAIT_CLIENT:
            // A cancel while the client is to move is reported as such; any other failure is
            // handled like one during receiving.
            if (t->disposition == 0 && st == HTTP_STATUS_CANCELLED) {
                if (up->cancelCB) up->cancelCB(t->ctxId, t);
                return;
            }
            [[fallthrough]];
        case HTTP_TS_RECEIVING:
            if (t->headDelivered) {
                // A complete response with code 200 is reported as good although the transaction
                // ended with another status. A complete 404 passes that status on, still marked as
                // the last part.
                body(t->responseComplete,
                     t->responseComplete && t->statusCode == 200 ? HTTP_STATUS_OK : st);
            } else {
                head();
            }
            return;
        case HTTP_TS_CREATED:
        case HTTP_TS_TUNNEL: return;
        default: break;
    }
    // States 1, 2, 4, 7, 8 (and 3 with a disposition).
    if (t->parts == 1) {
        if (up->loadHeadReqCB) up->loadHeadReqCB(t->ctxId, t, st);
    } else if (t->parts == 2) {
        if (up->loadBodyReqCB) up->loadBodyReqCB(t->ctxId, t, st);
    } else if (!t->acknowledged) {
        if (up->loadReqCB) up->loadReqCB(t->ctxId, t, st);
    } else if (t->headDelivered) {
        body(0, st);
    } else {
        // The request was acknowledged (a redirect or a resend failed on
        // its way): the client waits for the head.
        head();
    }
}

void Destroy(HttpCoreTrans* t) {
    // Leaves the list first, so that code called from here on cannot find the dying transaction
    // through HTTP_Core_Trans_Find.
    Unlink(t);
    HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).Destroy():status=%d,state=%d\n", Ctx(t), Num(t),
               static_cast<int>(t->status), t->state);
    // Must run before the frees below, as it reads the URL, the status code and the delivery
    // marks.
    if (t->status != HTTP_STATUS_OK) FinalCallback(t);
    // cmDone means that the manager has already let the transaction go; cancelling then would
    // report it twice.
    if (t->connection && !t->cmDone) HTTP_CM_TransCancel(t);
    if (HttpCoreCtx* ctx = HTTP_Core_Ctx_Find(t->ctxId)) {
        // The parser keeps its states by transaction; one left behind would refer to freed memory.
        if (HttpRespParser* p = HTTP_Core_Ctx_GetParser(ctx)) HTTP_RespParser_RemoveState(&p->states, t);
    }
    HTTP_Mem_Free(&t->body);
    HTTP_Str_Free(&t->url);
    HTTP_Str_Free(&t->effectiveUrl);
    HTTP_Str_Free(&t->tunnelTarget);
    HTTP_Mem_Free(&t->options);
    HTTP_Mem_Free(&t->responseBody);
    HTTP_Mem_Free(&t->receiveBlock);
    HTTP_Headers_Delete(t->requestHeaders);
    HTTP_Headers_Delete(t->clientHeaders);
    HTTP_Headers_Delete(t->responseHeaders);
    HTTP_Str_Free(&t->version);
    HTTP_Str_Free(&t->reason);
    FreeHeadFields(&t->head);
    HTTP_Str_Free(&t->connectHost);
    HTTP_Str_Free(&t->tunnelHost);
    // Needs the kind and the answer mark to know the record's type, so it runs while the
    // transaction still exists.
    HTTP_Core_InteractionRecord_Free(t->interactionKind, t->interactionAnswer, &t->interactionRecord);
    // Looked up again because the calls above may have changed the list of contexts.
    HttpCoreCtx* ctx = HTTP_Core_Ctx_Find(t->ctxId);
    if (t->ownedByContext) HTTP_Core_Ctx_RemoveTrans(ctx);
    // An HTTPS connection still attached at the end is closed rather than kept for another load.
    if (t->scheme == HTTP_SCHEME_HTTPS && t->connection) HTTP_CM_CloseConnection(t->connection, 1);
    HTTP_Core_Trans_DestroyFilters(t);
    // Saved because the next line frees the transaction and the status is needed after it.
    const std::uint32_t status = t->status;
    HTTP_Mem_Free(&t);
    // These two failures end the context's other transactions too. By now this one is out of the
    // list and freed, so the cancel cannot reach it again.
    if ((status == HTTP_STATUS_BAD_RESPONSE || status == HTTP_STATUS_NO_MEMORY) && ctx) {
        HTTP_Core_Ctx_CancelAll(ctx, status);
    }
}

// The connection is dropped at the manager: cancelled when the response
// asked for a close, else done.
void LeaveConnection(HttpCoreTrans* t) {
    // Tells the manager at most once: cmDone is set before the call, and a connection that the
    // peer closed is left alone.
    if (!t->connection || t->connectionClosed || t->cmDone) return;
    t->cmDone = 1;
    if (t->closeAfter) {
        HTTP_CM_TransCancel(t);
    } else {
        void* next = nullptr;
        HTTP_CM_TransactionDone(t, &next);
        // The manager names the transaction that is next on this connection. It is kept as a plain
        // pointer, so its users look it up before they touch it.
        t->successor = static_cast<HttpCoreTrans*>(next);
    }
}

// Response bytes through the parser; the block is the transaction's.
std::uint32_t Parse(HttpCoreTrans* t, std::uint8_t* data, std::uint32_t length) {
    // Takes over the block and frees it on every path. One turn of the loop handles one message,
    // as a block may hold an interim answer followed by the real one, or answers to several
    // requests sent in a row.
    HttpRespParser* parser = HTTP_Core_Ctx_GetParser(HTTP_Core_Ctx_Find(t->ctxId));
    HttpCoreTrans* cur = t;
    std::uint8_t* block = data;
    std::uint32_t size = length;
    while (block) {
        if (!parser) {
            HTTP_Mem_Free(&block);
            return HTTP_STATUS_BAD_RESPONSE;
        }
        HTTP_Buffer buffer{block, size, 0};
        HTTP_BufferReader reader{&buffer, 0};
        // Set just while the parser runs. Left set, Destroy would free a block that is freed here
        // as well.
        cur->receiveBlock = block;
        const std::uint32_t r = HTTP_RespParser_Feed(parser, cur, &reader);
        cur->receiveBlock = nullptr;
        cur->dataSeen = 1;
        if (r != HTTP_PARSE_DONE) {
            HTTP_Mem_Free(&block);
            // Bytes that belong to a later transaction may be bad without harm to the first: that
            // later one fails, and t still gets OK.
            if (cur != t) HTTP_Core_Trans_Fail(cur, HTTP_STATUS_BAD_RESPONSE, __LINE__);
            return cur == t ? HTTP_STATUS_BAD_RESPONSE : HTTP_STATUS_OK;
        }
        if (reader.position >= size) {
            HTTP_Mem_Free(&block);
            break;
        }
        // Bytes after a complete message.
        const std::uint32_t restLength = size - reader.position;
        auto* rest = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(restLength));
        if (rest) std::memcpy(rest, block + reader.position, restLength);
        HTTP_Mem_Free(&block);
        if (!rest) return HTTP_STATUS_NO_MEMORY;
        // Code 100 is an interim answer. Its head is cleared away so that the final response, next
        // in the block, fills the same transaction.
        if (cur->responseComplete && cur->statusCode == 100 && cur->headReceived) {
            HTTP_Core_Trans_ResetResponse(cur);
        } else if (cur->responseComplete) {
            HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).ConnMrg.TransDone(new=%d)\n", Ctx(cur), Num(cur),
                       cur->successor ? Num(cur->successor) : 0);
            void* next = nullptr;
            // The manager must name the successor now, since the remaining bytes are its response.
            // cmDone keeps LeaveConnection from reporting the end a second time.
            if (!cur->cmDone) {
                cur->cmDone = 1;
                HTTP_CM_TransactionDone(cur, &next);
                cur->successor = static_cast<HttpCoreTrans*>(next);
            }
            // The successor may have ended in the meantime, so it has to be in the list before it
            // gets the bytes.
            HttpCoreTrans* succ = HTTP_Core_Trans_Find(cur->successor);
            if (!succ) {
                // Nobody owns these bytes.
                HTTP_Mem_Free(&rest);
                break;
            }
            cur = succ;
        }
        block = rest;
        size = restLength;
    }
    return HTTP_STATUS_OK;
}

// Carries out the verdict of the response filters. A status other than OK goes back to
// HTTP_Core_Trans_RecvResp, which then fails the transaction.
std::uint32_t AfterFilters(HttpCoreTrans* t, int disposition) {
    switch (disposition) {
        case HTTP_DISP_REDIRECT:
        case HTTP_DISP_SEND_AGAIN: {
            t->disposition = disposition;
            // The filters start afresh, because the next request and its response pass through
            // them again.
            HTTP_Core_Trans_ResetFilters(t, HTTP_FILTERS_ALL);
            LeaveConnection(t);
            // A redirect may lead to another host, so it gives up its connection. A request sent
            // again keeps the connection unless the peer has closed it, and
            // HTTP_Core_Trans_SendReq then sends on it at once.
            if (disposition == HTTP_DISP_REDIRECT || t->connectionClosed) {
                if (disposition == HTTP_DISP_REDIRECT && t->secure && t->connection) {
                    HTTP_CM_CloseConnection(t->connection, 1);
                }
                t->connection = nullptr;
            }
            // Marks of the finished exchange. A cmDone left at 1 would keep the manager from
            // hearing of the next end, and an old connectionClosed would make a live connection
            // count as gone.
            t->connectionClosed = 0;
            t->cmDone = 0;
            t->closeAfter = 0;
            t->successor = nullptr;
            t->dataSeen = 0;
            // Worked out again because the URL or the use of the proxy may differ by now.
            const std::uint32_t s = HTTP_Core_Trans_SetConnectTarget(t);
            if (s != HTTP_STATUS_OK) return s;
            return HTTP_Core_Trans_SendReq(t);
        }
        case HTTP_DISP_READ_ON:
            t->disposition = disposition;
            t->state = HTTP_TS_RECEIVING;
            // The body collected so far is dropped, and reading goes on for what follows.
            HTTP_Mem_Free(&t->responseBody);
            t->responseLength = 0;
            return HTTP_Core_Trans_RecvReq(t);
        case HTTP_DISP_ASK_USER: {
            t->disposition = disposition;
            void* record = t->interactionRecord;
            // The record is detached before it is handed over, because the receiver frees it and
            // Destroy would otherwise free it again.
            t->interactionRecord = nullptr;
            t->state = HTTP_TS_USER;
            return HTTP_Core_Trans_AskUser(t, t->interactionKind, record);
        }
        case HTTP_DISP_SECURE_TUNNEL: {
            t->disposition = disposition;
            HTTP_Core_Trans_ResetFilters(t, HTTP_FILTERS_ALL);
            LeaveConnection(t);
            // The connection remains in use for the secure exchange, so the end reported just
            // above must not block the later one.
            t->cmDone = 0;
            // Set before the request to the manager, since the secure callback refuses a
            // transaction in another state.
            t->state = HTTP_TS_SECURE;
            const std::uint32_t s = HTTP_CM_Secure(t->connection, t->tunnelHost, t->tunnelPort, t);
            if (s != HTTP_STATUS_OK) return s;
            HTTP_Core_Trans_ArmTimer(t);
            return HTTP_STATUS_OK;
        }
        default:
            // The head goes to the client first and reading pauses there; once the head is out,
            // later calls go on to the body.
            if (!t->headDelivered) {
                t->disposition = HTTP_DISP_DELIVER;
                DeliverHead(t);
                return HTTP_STATUS_OK;
            }
            t->state = HTTP_TS_RECEIVING;
            return HTTP_Core_Trans_RecvReq(t);
    }
}

}  // namespace

// Filled by position, so the order must match the members of HttpRespHandlers; the first is left
// empty.
const HttpRespHandlers HTTP_Core_ParserHandlers = {nullptr,
                                                   HTTP_Core_Trans_ResponseStatusLine,
                                                   HTTP_Core_Trans_ResponseConnectionHeader,
                                                   HTTP_Core_Trans_ResponseBody,
                                                   HTTP_Core_Trans_ResponseComplete,
                                                   HTTP_Core_Trans_ResponseMore,
                                                   HTTP_Core_Trans_ResponseError};

std::string HTTP_Core_JoinHeaderLines(HTTP_List* list) {
    std::string out;
    if (!list) return out;
    for (HTTP_ListNode* n = list->head; n; n = n->next) {
        const auto* line = static_cast<const HTTP_Buffer*>(n->item);
        if (line && line->data) out.append(reinterpret_cast<const char*>(line->data), line->length);
        // Lines end in a bare LF here, and a missing line still gives an empty one.
        // HTTP_Core_Trans_BuildRequest writes its own CRLF ends for the wire.
        out.push_back('\n');
    }
    return out;
}

// kind and answer select the type that the record is cast to, so they must be those it was made
// with. An answer holds texts just for kind 0; questions hold two texts whatever their kind. The
// place is cleared, and an empty one is accepted.
void HTTP_Core_InteractionRecord_Free(std::uint8_t kind, bool answer, void** record) {
    if (!record || !*record) return;
    char** texts[2] = {nullptr, nullptr};
    if (answer) {
        if (kind == 0) {
            auto* a = static_cast<HttpCredentialAnswer*>(*record);
            texts[0] = &a->userName;
            texts[1] = &a->password;
        }
    } else if (kind == 0) {
        auto* q = static_cast<HttpCredentialQuestion*>(*record);
        texts[0] = &q->host;
        texts[1] = &q->realm;
    } else if (kind == 1) {
        auto* q = static_cast<HttpRedirectQuestion*>(*record);
        texts[0] = &q->url;
        texts[1] = &q->newUrl;
    } else {
        auto* q = static_cast<HttpCertificateQuestion*>(*record);
        texts[0] = &q->host;
        texts[1] = &q->name;
    }
    for (char** text : texts) {
        if (text) HTTP_Str_Free(text);
    }
    HTTP_Mem_Free(record);
}

const char* HTTP_Core_MethodName(std::uint32_t method) { return method <= 8 ? kMethodNames[method] : nullptr; }

void HTTP_Core_Head_Free(HttpCoreHead** head) {
    if (!head || !*head) return;
    FreeHeadFields(*head);
    HTTP_Mem_Free(head);
}

HttpCoreTrans* HTTP_Core_Trans_Create(HttpCoreCtx* ctx) {
    // The context counts the transaction before it exists, so both failure paths below have to
    // take that count back.
    if (!ctx || HTTP_Core_Ctx_AddTrans(ctx) != 1) return nullptr;
    auto* t = static_cast<HttpCoreTrans*>(HTTP_Mem_Alloc(sizeof(HttpCoreTrans)));
    if (!t) {
        HTTP_Core_Ctx_RemoveTrans(ctx);
        return nullptr;
    }
    // Zeroed memory gives null pointers and cleared flags, which Destroy and the filters' clean-up
    // rely on for fields that were never set.
    std::memset(static_cast<void*>(t), 0, sizeof *t);
    t->ctxId = ctx->id;
    // This first reference is the transaction's own, given up once through
    // HTTP_Core_Trans_ReleaseOwn.
    t->references = 1;
    t->connectPort = 80;
    t->status = HTTP_STATUS_OK;
    t->ownedByContext = 1;
    t->pipeliningHint = 1;
    t->number = ++g_number;
    if (HTTP_Core_Trans_CreateFilters(t) != HTTP_STATUS_OK) {
        // The transaction is not in the list yet, so it is taken apart here instead of through
        // Destroy, and the client hears nothing.
        HTTP_Core_Trans_DestroyFilters(t);
        HTTP_Core_Ctx_RemoveTrans(ctx);
        HTTP_Mem_Free(&t);
        return nullptr;
    }
    // Appended at the end, which keeps the list in order of creation.
    HttpCoreTrans** tail = &g_list;
    while (*tail) tail = &(*tail)->next;
    *tail = t;
    HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).Create()\n", Ctx(t), Num(t));
    return t;
}

HttpCoreTrans* HTTP_Core_Trans_Find(const void* trans) {
    if (!trans) return nullptr;
    for (HttpCoreTrans* t = g_list; t; t = t->next) {
        // Compares addresses without reading through the argument, so a pointer to a transaction
        // that is already freed may be passed and gives null.
        if (t == trans) return t;
    }
    return nullptr;
}

unsigned HTTP_Core_Trans_Live(HttpCoreTrans** out, unsigned max) {
    unsigned n = 0;
    // Takes no references: a caller that ends transactions while going through the array has to
    // look each one up again.
    for (HttpCoreTrans* t = g_list; t && n < max; t = t->next) out[n++] = t;
    return n;
}

void HTTP_Core_Trans_Retain(HttpCoreTrans* t) { ++t->references; }

void HTTP_Core_Trans_Release(HttpCoreTrans* t) {
    // The transaction may be gone after this call, so callers do not touch it afterwards.
    if (--t->references <= 0) Destroy(t);
}

void HTTP_Core_Trans_ReleaseOwn(HttpCoreTrans* t) {
    // Several ends can meet on one load, such as a timeout, a failure and the last body part. The
    // mark lets the first one drop the reference; a second drop would take one that a running step
    // holds.
    if (t->ownReleased) return;
    t->ownReleased = 1;
    HTTP_Core_Trans_Release(t);
}

std::uint32_t HTTP_Core_Trans_Fail(HttpCoreTrans* t, std::uint32_t status, int line) {
    HTTP_Trace(0, "%s(%d) : HTTP.Core.Error(%d)\n", __FILE_NAME__, line, static_cast<int>(status));
    // Set before the release, as the release may run Destroy, which picks the final callback by
    // this status. Callers that go on using the transaction must hold a reference.
    t->status = status;
    HTTP_Core_Trans_ReleaseOwn(t);
    return status;
}

void HTTP_Core_Trans_Dispose(HttpCoreTrans* t, std::uint32_t status) {
    HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).Dispose(status=%d)\n", Ctx(t), Num(t), static_cast<int>(status));
    t->status = status;
    HTTP_Core_Trans_ReleaseOwn(t);
}

// Two events must pass before the timer expires: the first lowers it to 1, the second to 0. An
// event that comes right after arming therefore does not end the wait.
void HTTP_Core_Trans_ArmTimer(HttpCoreTrans* t) { t->timer = 2; }
void HTTP_Core_Trans_DisarmTimer(HttpCoreTrans* t) { t->timer = 0; }

void HTTP_Core_Trans_TimerEvent(HttpCoreTrans* t) {
    HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).TimerEvent(exp=%d)\n", Ctx(t), Num(t), t->timer);
    if (t->timer == 0) return;
    if (--t->timer == 0) {
        // Set ahead of the release, so that the client is told of a timeout.
        t->status = HTTP_STATUS_TIMEOUT;
        HTTP_Core_Trans_ReleaseOwn(t);
    }
}

const char* HTTP_Core_Trans_GetUrl(const HttpCoreTrans* t) { return t->effectiveUrl ? t->effectiveUrl : t->url; }
HttpCoreCtx* HTTP_Core_Trans_GetContext(const HttpCoreTrans* t) { return HTTP_Core_Ctx_Find(t->ctxId); }

std::uint32_t HTTP_Core_Trans_GetMethod(const HttpCoreTrans* trans) {
    // The pointer comes from outside and may be stale; one that is not in the list gives the null
    // method.
    const HttpCoreTrans* live = HTTP_Core_Trans_Find(trans);
    return live ? live->method : HTTP_CORE_METHOD_NULL;
}

char* HTTP_Core_Trans_HostHeader(const char* url, std::uint32_t scheme) {
    char* host = nullptr;
    if (HTTP_Url_GetHost(url, &host) != HTTP_STATUS_OK || !host) return nullptr;
    std::int32_t port = -1;
    HTTP_Url_GetPort(url, &port);
    const std::int32_t standard = scheme == HTTP_SCHEME_HTTPS ? 443 : 80;
    // The port is left out when the URL has none or it is the scheme's standard one. An https URL
    // with port 443 gives the host alone, one with port 8443 gives "host:8443".
    if (port < 0 || port == standard) return host;
    char digits[16];
    char* withColon = HTTP_Str_Concat(host, ":");
    // The result is a new string for the caller to free; both intermediate strings are freed
    // below, also when this step fails.
    char* out = withColon ? HTTP_Str_Concat(withColon, HTTP_Str_FromDecimal(static_cast<std::uint32_t>(port), digits))
                          : nullptr;
    HTTP_Str_Free(&withColon);
    HTTP_Str_Free(&host);
    return out;
}

std::uint32_t HTTP_Core_Trans_SetConnectTarget(HttpCoreTrans* t) {
    // In this mode the connect target set earlier stays as it is.
    if (t->proxyUse == HTTP_PROXY_USE_PROXY) return HTTP_STATUS_OK;
    char* host = nullptr;
    std::uint16_t port;
    if (t->proxyUse == HTTP_PROXY_NONE) {
        const char* url = HTTP_Core_Trans_GetUrl(t);
        if (HTTP_Url_GetHost(url, &host) != HTTP_STATUS_OK || !host) return HTTP_STATUS_NOT_LOADABLE;
        std::int32_t p = -1;
        HTTP_Url_GetPort(url, &p);
        // Without a port in the URL the scheme decides: 443 for https, else 80.
        port = p >= 0 ? static_cast<std::uint16_t>(p) : t->scheme == HTTP_SCHEME_HTTPS ? 443 : 80;
    } else {
        const HttpCoreCtxSettings* s = Settings(t);
        if (!s) return HTTP_STATUS_BAD_ARGUMENT;
        const bool first = t->proxyUse == HTTP_PROXY_FIRST;
        host = HTTP_Str_Dup(first ? s->proxyHost1 : s->proxyHost2);
        if (!host) return HTTP_STATUS_NO_MEMORY;
        port = first ? s->proxyPort1 : s->proxyPort2;
        // A proxy configured without a port is reached at 8080.
        if (port == 0) port = 8080;
    }
    // The old target is replaced after everything has succeeded, so the error returns above leave
    // it usable.
    HTTP_Str_Free(&t->connectHost);
    t->connectHost = host;
    t->connectPort = port;
    return HTTP_STATUS_OK;
}

std::uint32_t HTTP_Core_Trans_BuildRequest(HttpCoreTrans* t, std::uint8_t** bytes, std::uint32_t* length) {
    *bytes = nullptr;
    *length = 0;
    const bool tunnel = t->tunnelTarget != nullptr;
    // Without bit 1 this is a further body part: its bytes go out as they are, with no request
    // line or headers.
    if (!(t->parts & 1)) {
        // At least one byte is asked for, so that an empty part is not mistaken for a memory
        // failure.
        auto* b = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(t->bodyLength ? t->bodyLength : 1));
        if (!b) return HTTP_STATUS_NO_MEMORY;
        if (t->bodyLength) std::memcpy(b, t->body, t->bodyLength);
        *bytes = b;
        *length = t->bodyLength;
        return HTTP_STATUS_OK;
    }
    const std::uint32_t method = tunnel ? HTTP_CORE_METHOD_CONNECT : t->method;
    const char* name = HTTP_Core_MethodName(method);
    if (!name) return HTTP_STATUS_WRONG_STATE;
    const char* url = HTTP_Core_Trans_GetUrl(t);
    const char* target = url;
    if (tunnel) {
        target = t->tunnelTarget;
    } else if (t->proxyUse == HTTP_PROXY_NONE || t->scheme == HTTP_SCHEME_HTTPS) {
        HttpUrlParts parts{};
        if (HTTP_Url_Parse(url, &parts) != 1 || !parts.path.begin) return HTTP_STATUS_NOT_LOADABLE;
        // Points into the URL and is appended up to its NUL, so whatever follows the path in the
        // URL goes along with it.
        target = parts.path.begin;
    }
    std::string out;
    out.reserve(256 + (tunnel ? 0 : t->bodyLength));
    out.append(name).append(" ").append(target).append(" HTTP/1.1\r\n");
    if (t->requestHeaders) {
        for (HTTP_ListNode* n = t->requestHeaders->head; n; n = n->next) {
            const auto* line = static_cast<const HTTP_Buffer*>(n->item);
            if (line && line->data) out.append(reinterpret_cast<const char*>(line->data), line->length);
            out.append("\r\n");
        }
    }
    out.append("\r\n");
    // The body is meant for the server behind the proxy and stays out of the CONNECT request.
    if (!tunnel && t->body && t->bodyLength) out.append(reinterpret_cast<const char*>(t->body), t->bodyLength);
    auto* b = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(static_cast<std::uint32_t>(out.size())));
    if (!b) return HTTP_STATUS_NO_MEMORY;
    std::memcpy(b, out.data(), out.size());
    // The list is used up once the request is built; another request needs a new one. After an
    // error above it is still in place.
    HTTP_Headers_Delete(t->requestHeaders);
    t->requestHeaders = nullptr;
    // The body stays with the transaction until it ends: a request sent
    // again (a confirmed redirect, an authentication round) carries it.
    *bytes = b;
    *length = static_cast<std::uint32_t>(out.size());
    return HTTP_STATUS_OK;
}

// Clears what one response has left so that another can be received. The request, the connection
// and cmDone stay, because the exchange at the manager goes on.
void HTTP_Core_Trans_ResetResponse(HttpCoreTrans* t) {
    HTTP_Mem_Free(&t->responseBody);
    t->responseLength = 0;
    // Cleared without a free, since Parse owns the block and may be running.
    t->receiveBlock = nullptr;
    HTTP_Str_Free(&t->version);
    HTTP_Str_Free(&t->reason);
    HTTP_Headers_Delete(t->responseHeaders);
    t->responseHeaders = nullptr;
    FreeHeadFields(&t->head);
    t->head = HttpCoreHead{};
    t->statusCode = 0;
    t->fromCache = 0;
    t->headReceived = 0;
    t->headDelivered = 0;
    t->responseComplete = 0;
    t->closeAfter = 0;
    t->dataSeen = 0;
}

std::uint32_t HTTP_Core_Trans_SendReq(HttpCoreTrans* t) {
    // The callbacks below can release the transaction's own reference; this one keeps it alive up
    // to the last line.
    HTTP_Core_Trans_Retain(t);
    std::uint32_t status = HTTP_STATUS_OK;
    // Starts as the cache verdict, so a transaction already answered from the cache skips the
    // filters and lands in the cache branch.
    int out = HTTP_DISP_CACHE;
    if (t->disposition != HTTP_DISP_CACHE) {
        out = 0;
        status = HTTP_Core_Trans_RunRequestFilters(t, &out);
        // A verdict of 0 leaves the earlier disposition in place.
        if (status == HTTP_STATUS_OK && out != 0) t->disposition = out;
    }
    const char* url = HTTP_Core_Trans_GetUrl(t);
    if (status != HTTP_STATUS_OK) {
        // The filter's status ends the step.
    } else if (out == HTTP_DISP_CACHE) {
        HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).SendReq(url=%s):response in Cache\n", Ctx(t), Num(t), url);
        // No bytes will come from the network; without this mark HTTP_Core_Trans_RecvReq would not
        // hand out the cached body.
        t->dataSeen = 1;
        // Set before HTTP_Core_Trans_SendResp, as the client may go on with the load from inside
        // its callback.
        t->state = t->completeRequest ? HTTP_TS_WAIT_CLIENT : HTTP_TS_MORE_BODY;
        ReportRequest(t);
        status = HTTP_Core_Trans_SendResp(t);
    } else if (out == HTTP_DISP_ASK_USER) {
        void* record = t->interactionRecord;
        t->interactionRecord = nullptr;
        t->state = HTTP_TS_USER;
        status = HTTP_Core_Trans_AskUser(t, t->interactionKind, record);
    } else if (t->connection) {
        HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).SendReq(url=%s)\n", Ctx(t), Num(t), url);
        t->state = HTTP_TS_SENDING;
        std::uint8_t* bytes = nullptr;
        std::uint32_t length = 0;
        status = HTTP_Core_Trans_BuildRequest(t, &bytes, &length);
        if (status == HTTP_STATUS_OK) {
            // Armed before the call, so that a callback made from within it finds a timer to stop
            // and the timer is not started after the answer.
            HTTP_Core_Trans_ArmTimer(t);
            ReportRequest(t);
            status = HTTP_CM_Request(t->connection, t, bytes, length, t->completeRequest ? 0 : 1,
                                     &t->pipeliningHint);
            // The built bytes are freed here whether or not the manager accepted the request.
            HTTP_Mem_Free(&bytes);
        }
    } else if (t->scheme == HTTP_SCHEME_HTTPS) {
        HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).newConn(%s:%d)\n", Ctx(t), Num(t), t->connectHost,
                   t->connectPort);
        t->state = HTTP_TS_NEWCONN;
        HTTP_Core_Trans_ArmTimer(t);
        const HttpCoreCtxSettings* s = Settings(t);
        status = HTTP_CM_NewConnection(t, HTTP_Core_AppCtx(t->ctxId), t->connectHost, t->connectPort,
                                       t->proxyUse == HTTP_PROXY_NONE ? 1 : 0, s ? s->connSettings : nullptr);
    } else {
        HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).getConn(%s:%d)\n", Ctx(t), Num(t), t->connectHost,
                   t->connectPort);
        // Plain HTTP asks for a kept connection first; when there is none,
        // HTTP_Core_ConnMgrCB_getConn opens a new one.
        t->state = HTTP_TS_GETCONN;
        HTTP_Core_Trans_ArmTimer(t);
        status = HTTP_CM_GetConnection(t, HTTP_Core_AppCtx(t->ctxId), t->connectHost, t->connectPort, t->secure);
    }
    if (status != HTTP_STATUS_OK) {
        // The error is just traced and returned; failing the transaction is left to the caller.
        HTTP_Trace(0, "%s(%d) : HTTP.Core.Error(%d)\n", __FILE_NAME__, __LINE__, static_cast<int>(status));
    }
    HTTP_Core_Trans_Release(t);
    return status;
}

std::uint32_t HTTP_Core_Trans_SendResp(HttpCoreTrans* t) {
    HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).SendResp()\n", Ctx(t), Num(t));
    HTTP_Core_Trans_DisarmTimer(t);
    const HttpCoreCallbacks* up = Up();
    if (t->parts & 1) {
        // From here on a failure is no longer reported through the request callbacks of a whole
        // load, and a later request of the same load is not acknowledged again.
        t->acknowledged = 1;
        if (t->parts & 2) {
            HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).loadReqCB(status=%d)\n", Ctx(t), Num(t), 1);
            if (up && up->loadReqCB) up->loadReqCB(t->ctxId, t, HTTP_STATUS_OK);
        } else {
            HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).loadHeadReqCB(status=%d)\n", Ctx(t), Num(t), 1);
            if (up && up->loadHeadReqCB) up->loadHeadReqCB(t->ctxId, t, HTTP_STATUS_OK);
        }
    } else {
        HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).loadBodyReqCB(status=%d)\n", Ctx(t), Num(t), 1);
        if (up && up->loadBodyReqCB) up->loadBodyReqCB(t->ctxId, t, HTTP_STATUS_OK);
        // A body part is dropped once it is sent, because the client's next part takes its place.
        // A body sent together with its head is kept for a repeat.
        HTTP_Mem_Free(&t->body);
        t->bodyLength = 0;
        // The server may have answered before the last body part went out. Then nothing more is to
        // come, and the transaction ends here.
        if (t->responseComplete && t->completeRequest) HTTP_Core_Trans_ReleaseOwn(t);
    }
    return HTTP_STATUS_OK;
}

// Gives the client what is already buffered or, when nothing is, asks the manager for more. The
// reference taken here covers the callbacks, which may end the transaction.
std::uint32_t HTTP_Core_Trans_RecvReq(HttpCoreTrans* t) {
    HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).RecvReq()\n", Ctx(t), Num(t));
    HTTP_Core_Trans_Retain(t);
    std::uint32_t status = HTTP_STATUS_OK;
    bool headJustDelivered = false;
    if (t->disposition == HTTP_DISP_CACHE) {
        if (t->headDelivered) {
            int out = 0;
            // Once the head is out, the first filter is run alone for the next piece of a cached
            // response; an answer other than the cache verdict counts as an error.
            status = HTTP_Core_FilterTable[0].request(t->filters, t, &out);
            if (status == HTTP_STATUS_OK && out != HTTP_DISP_CACHE) status = HTTP_STATUS_WRONG_STATE;
        } else {
            t->state = HTTP_TS_WAIT_CLIENT;
            DeliverHead(t);
            headJustDelivered = true;
        }
    }
    // The head callback may have ended the load, in which case nothing more is asked for or
    // delivered.
    if (status == HTTP_STATUS_OK && HTTP_Core_Trans_Find(t) && !t->ownReleased) {
        // With nothing to hand out, a network load asks for bytes. A cached one returns instead
        // and waits for the client's next call, so the head and the first body part come in
        // separate steps.
        if ((!t->responseBody && !t->responseComplete) || headJustDelivered || !t->dataSeen) {
            if (t->disposition != HTTP_DISP_CACHE) {
                const HttpCoreCtxSettings* s = Settings(t);
                HTTP_Core_Trans_ArmTimer(t);
                status = HTTP_CM_Receive(t, s && s->receiveSize ? s->receiveSize : HTTP_CTX_DEFAULT_RECEIVE_SIZE);
            }
        } else {
            HTTP_Buffer* part = nullptr;
            if (t->responseBody) {
                part = HTTP_Buffer_New(t->responseBody, t->responseLength, 1);
                // The block still belongs to the transaction at this point, so Destroy frees it
                // after this failure.
                if (!part) status = HTTP_STATUS_NO_MEMORY;
            }
            if (status == HTTP_STATUS_OK) {
                // The block now belongs to the part. The fields are emptied before the callback,
                // because the client may ask for more from inside it.
                t->responseBody = nullptr;
                const std::uint32_t partLength = t->responseLength;
                t->responseLength = 0;
                t->state = HTTP_TS_WAIT_CLIENT;
                const std::uint8_t last = t->responseComplete;
                HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).loadBodyRespCB(bufLen=%d,status=%d,isLast=%d)\n", Ctx(t),
                           Num(t), static_cast<int>(partLength), 1, last);
                const HttpCoreCallbacks* up = Up();
                if (up && up->loadBodyRespCB) {
                    // The part may be null when the response ended without further bytes; the mark
                    // for the last part is then the whole message.
                    up->loadBodyRespCB(t->ctxId, t, part, HTTP_STATUS_OK, last);
                } else {
                    HTTP_Buffer_Delete(part);
                }
                if (last && t->completeRequest && !t->successorDelivered) {
                    // Guards this end against running twice, as the callback above can come back
                    // into this function.
                    t->successorDelivered = 1;
                    HTTP_Core_Trans_ReleaseOwn(t);
                    HttpCoreTrans* succ = HTTP_Core_Trans_Find(t->successor);
                    // The successor's response may have arrived complete in the same block as this
                    // one, while it was still this transaction's turn. No further bytes would wake
                    // it, so it is started here.
                    if (succ && succ->responseComplete && succ->state == HTTP_TS_RECEIVING) {
                        succ->state = HTTP_TS_WAIT_CLIENT;
                        // The special status takes the call past parsing; a plain OK with length 0
                        // would mean that the peer had closed.
                        HTTP_Core_Trans_RecvResp(succ, nullptr, 0, HTTP_STATUS_DELIVER_BUFFERED);
                    }
                }
            }
        }
    }
    HTTP_Core_Trans_Release(t);
    return status;
}

std::uint32_t HTTP_Core_Trans_RecvResp(HttpCoreTrans* t, std::uint8_t* data, std::uint32_t length,
                                       std::uint32_t status) {
    HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).RecvResp(len=%d)\n", Ctx(t), Num(t), static_cast<int>(length));
    HTTP_Core_Trans_Retain(t);
    HTTP_Core_Trans_DisarmTimer(t);
    std::uint32_t result = HTTP_STATUS_OK;
    if (status != HTTP_STATUS_OK && status != HTTP_STATUS_DELIVER_BUFFERED) {
        // The bytes are owned by this function, so they must be freed before it leaves early.
        HTTP_Mem_Free(&data);
        result = HTTP_Core_Trans_Fail(t, status, __LINE__);
        HTTP_Core_Trans_Release(t);
        return result;
    }
    // Tested before the length: HTTP_Core_Trans_InteractionResult comes in with length 0, which
    // would otherwise be taken for a close. The filters then run again with the user's answer at
    // hand.
    if (t->state == HTTP_TS_USER) {
        t->state = t->acknowledged ? HTTP_TS_WAIT_CLIENT : HTTP_TS_SENDING;
    } else if (status == HTTP_STATUS_OK && length == 0) {
        HTTP_Mem_Free(&data);
        // The peer closed: the manager lets the transaction go with its
        // socket (a failure here does not cancel it there, which would end
        // the requests sent behind it instead of sending them again).
        if (!t->headReceived) {
            // The peer closed before a whole head: nothing usable came.
            t->cmDone = 1;
            result = HTTP_Core_Trans_Fail(t, HTTP_STATUS_BAD_RESPONSE, __LINE__);
            HTTP_Core_Trans_Release(t);
            return result;
        }
        HttpRespParser* p = HTTP_Core_Ctx_GetParser(HTTP_Core_Ctx_Find(t->ctxId));
        if (p && !HTTP_RespParser_WholeAtClose(p->states, t)) {
            // The close came before the length or the chunks said the body
            // was complete: the connection broke, the page is not whole.
            HTTP_RespParser_RemoveState(&p->states, t);
            t->connectionClosed = 1;
            t->cmDone = 1;
            result = HTTP_Core_Trans_Fail(t, HTTP_CM_CLOSED_BEFORE_RESPONSE, __LINE__);
            HTTP_Core_Trans_Release(t);
            return result;
        }
        // Here the close itself marks the end of the body, so the response is whole. The other two
        // marks keep the dead connection from going back to the manager.
        t->responseComplete = 1;
        t->closeAfter = 1;
        t->connectionClosed = 1;
        if (p) HTTP_RespParser_RemoveState(&p->states, t);
    } else if (status == HTTP_STATUS_OK) {
        if (!data) {
            result = HTTP_Core_Trans_Fail(t, HTTP_STATUS_BAD_ARGUMENT, __LINE__);
            HTTP_Core_Trans_Release(t);
            return result;
        }
        // Parse takes over the block, so it must not be freed here, even on failure.
        const std::uint32_t s = Parse(t, data, length);
        if (s != HTTP_STATUS_OK) {
            // A lack of memory keeps its status; every other parser failure becomes a bad
            // response.
            result = HTTP_Core_Trans_Fail(t, s == HTTP_STATUS_NO_MEMORY ? s : HTTP_STATUS_BAD_RESPONSE, __LINE__);
            HTTP_Core_Trans_Release(t);
            return result;
        }
    }
    if (!t->ownReleased) {
        // The filters need the whole head. Until it is there, the transaction goes back to
        // reading.
        if (t->headReceived) {
            int out = 0;
            std::uint32_t s = HTTP_Core_Trans_RunResponseFilters(t, &out);
            if (s == HTTP_STATUS_OK) s = AfterFilters(t, out);
            if (s != HTTP_STATUS_OK) result = HTTP_Core_Trans_Fail(t, s, __LINE__);
        } else {
            t->state = HTTP_TS_RECEIVING;
            const std::uint32_t s = HTTP_Core_Trans_RecvReq(t);
            if (s != HTTP_STATUS_OK) result = HTTP_Core_Trans_Fail(t, s, __LINE__);
        }
    }
    // Also when the client took the last part meanwhile (released, status
    // still OK): a kept connection goes back to the manager for the next load.
    if ((!t->ownReleased || t->status == HTTP_STATUS_OK) && t->responseComplete && !t->connectionClosed &&
        t->connection &&
        t->disposition != HTTP_DISP_REDIRECT && t->disposition != HTTP_DISP_SEND_AGAIN &&
        t->disposition != HTTP_DISP_SECURE_TUNNEL) {
        LeaveConnection(t);
    }
    HTTP_Core_Trans_Release(t);
    return result;
}

std::uint32_t HTTP_Core_Trans_AskUser(HttpCoreTrans* t, std::uint8_t kind, void* record) {
    return http_msg_user_interaction_needed(t->ctxId, t, kind, record);
}

std::uint32_t HTTP_Core_Trans_InteractionResult(HttpCoreTrans* trans, void* answer) {
    // The user may take long to answer, so the transaction can be gone or in another state by now.
    // The answer is then freed and not used.
    HttpCoreTrans* t = HTTP_Core_Trans_Find(trans);
    if (!t || t->state != HTTP_TS_USER) {
        // The answer's kind is its asker's: one of credentials carries texts.
        HTTP_Core_InteractionRecord_Free(t ? t->interactionKind : 1, true, &answer);
        return HTTP_STATUS_CANCELLED;
    }
    HTTP_Core_Trans_Retain(t);
    // Frees the old record under its old mark, so this must come before interactionAnswer changes;
    // otherwise a question would be freed as an answer.
    HTTP_Core_InteractionRecord_Free(t->interactionKind, t->interactionAnswer, &t->interactionRecord);
    t->interactionRecord = answer;
    t->interactionAnswer = 1;
    t->keepRecord = 0;
    HTTP_Core_Trans_RecvResp(t, nullptr, 0, HTTP_STATUS_OK);
    HTTP_Core_Trans_Release(t);
    return HTTP_STATUS_OK;
}

// ---- The parser's handlers ----

std::uint32_t HTTP_Core_Trans_ResponseStatusLine(HttpCoreTrans* t, std::uint32_t code, char* reason, char* version) {
    // Takes over reason and version. In this error case the version is the one string left to
    // free.
    if (!reason) {
        HTTP_Str_Free(&version);
        return HTTP_STATUS_BAD_ARGUMENT;
    }
    if (t->options && t->options->pipelining && t->connection) HTTP_CM_SetAttributes(t->connection, 1);
    // Comes after the pipelining setting, so an HTTP/1.0 server overrides it. A reply to CONNECT
    // is left out, as it comes from the proxy and not from the server.
    if (version && std::strcmp(version, "HTTP/1.0") == 0 && !t->tunnelTarget && t->connection) {
        HTTP_CM_SetAttributes(t->connection, 0);
    }
    HTTP_Str_Free(&t->reason);
    HTTP_Str_Free(&t->version);
    t->reason = reason;
    t->version = version;
    const bool known = (code >= 100 && code <= 101) || (code >= 200 && code <= 206) ||
                       (code >= 300 && code <= 307) || (code >= 400 && code <= 417) || (code >= 500 && code <= 505);
    // An unlisted code is treated as the first of its class: 451 becomes 400 and 299 becomes 200.
    // Later code therefore meets known codes or a multiple of 100.
    t->statusCode = known ? code : code / 100 * 100;
    return HTTP_STATUS_OK;
}

std::uint32_t HTTP_Core_Trans_ResponseConnectionHeader(HttpCoreTrans* t, HTTP_List* headers) {
    HTTP_Headers_Delete(t->responseHeaders);
    // The list now belongs to the transaction, and a list from an earlier head is freed first.
    t->responseHeaders = headers;
    t->headReceived = 1;
    char* value = HTTP_Headers_GetFieldValue(headers, "Connection");
    // The proxy's field counts when the normal one is missing.
    if (!value) value = HTTP_Headers_GetFieldValue(headers, "Proxy-Connection");
    if (value) {
        // A match anywhere in the value is enough, so "Keep-Alive, close" sets both. closeAfter
        // makes LeaveConnection cancel the connection instead of passing it on.
        if (HTTP_Str_FindNoCase(value, "close")) t->closeAfter = 1;
        if (HTTP_Str_FindNoCase(value, "Keep-Alive") && t->connection) HTTP_CM_SetAttributes(t->connection, 2);
        HTTP_Str_Free(&value);
    }
    return HTTP_STATUS_OK;
}

std::uint32_t HTTP_Core_Trans_ResponseBody(HttpCoreTrans* t, std::uint8_t* data, std::uint32_t length) {
    if (!length) return HTTP_STATUS_OK;
    // Body bytes gather in one block until the client takes them: 300 held and 200 new give a
    // block of 500. The bytes are copied because `data` stays with the caller. After a memory
    // failure the old block is still in place.
    auto* block = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(t->responseLength + length));
    if (!block) return HTTP_STATUS_NO_MEMORY;
    if (t->responseLength) std::memcpy(block, t->responseBody, t->responseLength);
    std::memcpy(block + t->responseLength, data, length);
    HTTP_Mem_Free(&t->responseBody);
    t->responseBody = block;
    t->responseLength += length;
    return HTTP_STATUS_OK;
}

std::uint32_t HTTP_Core_Trans_ResponseComplete(HttpCoreTrans* t) {
    t->responseComplete = 1;
    // Set here too, so that a finished message goes to the filters and does not wait for more
    // bytes.
    t->headReceived = 1;
    return HTTP_STATUS_OK;
}

std::uint32_t HTTP_Core_Trans_ResponseMore(HttpCoreTrans*) { return HTTP_STATUS_OK; }

std::uint32_t HTTP_Core_Trans_ResponseError(HttpCoreTrans* t, std::uint32_t code) {
    // Notes the code and ends nothing; the transaction fails once the parser's result is back in
    // HTTP_Core_Trans_RecvResp.
    t->status = code;
    return HTTP_STATUS_OK;
}

// ---- The connection manager's callbacks ----

std::uint32_t HTTP_Core_ConnMgrCB_getConn(HTTP_CM_Conn* conn, void* ctx, void*) {
    // The manager hands back the pointer it was given, and the transaction may have ended while it
    // waited.
    HttpCoreTrans* t = HTTP_Core_Trans_Find(ctx);
    if (!t) return HTTP_STATUS_BAD_ARGUMENT;
    HTTP_Core_Trans_Retain(t);
    HTTP_Core_Trans_DisarmTimer(t);
    HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).ConnMgrCB.getConn(connRef=%d):state=%d\n", Ctx(t), Num(t),
               conn ? 1 : 0, t->state);
    std::uint32_t s = HTTP_STATUS_OK;
    if (t->state != HTTP_TS_GETCONN) {
        s = HTTP_STATUS_WRONG_STATE;
    } else if (conn) {
        t->connection = conn;
        s = HTTP_Core_Trans_SendReq(t);
    } else if (t->proxyUse == HTTP_PROXY_FIRST && Settings(t) && Settings(t)->proxyHost2) {
        t->proxyUse = HTTP_PROXY_SECOND;
        s = HTTP_Core_Trans_SetConnectTarget(t);
        if (s == HTTP_STATUS_OK) {
            HTTP_Core_Trans_ArmTimer(t);
            s = HTTP_CM_GetConnection(t, HTTP_Core_AppCtx(t->ctxId), t->connectHost, t->connectPort, t->secure);
        }
    } else {
        // Neither proxy has a kept connection. The choice returns to the first one, and the new
        // connection is tried there.
        if (t->proxyUse == HTTP_PROXY_SECOND) {
            t->proxyUse = HTTP_PROXY_FIRST;
            s = HTTP_Core_Trans_SetConnectTarget(t);
        }
        if (s == HTTP_STATUS_OK) {
            t->state = HTTP_TS_NEWCONN;
            HTTP_Core_Trans_ArmTimer(t);
            const HttpCoreCtxSettings* set = Settings(t);
            s = HTTP_CM_NewConnection(t, HTTP_Core_AppCtx(t->ctxId), t->connectHost, t->connectPort, 0,
                                      set ? set->connSettings : nullptr);
        }
    }
    // Fail may drop the transaction's own reference; the one taken at the start keeps t valid
    // until the release below.
    if (s != HTTP_STATUS_OK) HTTP_Core_Trans_Fail(t, s, __LINE__);
    HTTP_Core_Trans_Release(t);
    return s;
}

std::uint32_t HTTP_Core_ConnMgrCB_newConn(HTTP_CM_Conn* conn, void* ctx, void*, std::uint32_t status) {
    HttpCoreTrans* t = HTTP_Core_Trans_Find(ctx);
    if (!t) return HTTP_STATUS_BAD_ARGUMENT;
    HTTP_Core_Trans_Retain(t);
    HTTP_Core_Trans_DisarmTimer(t);
    HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).ConnMgrCB.newConn(connRef=%d,status=%d):state=%d\n", Ctx(t), Num(t),
               conn ? 1 : 0, static_cast<int>(status), t->state);
    std::uint32_t s = HTTP_STATUS_OK;
    // These statuses are the ones for which the second proxy, if there is one, is tried.
    const bool proxyStatus = (status >= 41 && status <= 43) || (status >= 50 && status <= 52);
    if (t->state != HTTP_TS_NEWCONN) {
        s = HTTP_STATUS_WRONG_STATE;
    } else if (status == HTTP_STATUS_OK && conn) {
        t->connection = conn;
        // The secure exchange is still to come, and the request waits for
        // HTTP_Core_ConnMgrCB_secure. Through a proxy the request step comes first, as the tunnel
        // has to be asked for.
        if (t->proxyUse == HTTP_PROXY_NONE && t->scheme == HTTP_SCHEME_HTTPS) {
            t->state = HTTP_TS_SECURE;
            HTTP_Core_Trans_ArmTimer(t);
        } else {
            s = HTTP_Core_Trans_SendReq(t);
        }
    } else if (proxyStatus && t->proxyUse == HTTP_PROXY_FIRST && Settings(t) && Settings(t)->proxyHost2) {
        t->proxyUse = HTTP_PROXY_SECOND;
        s = HTTP_Core_Trans_SetConnectTarget(t);
        if (s == HTTP_STATUS_OK) {
            HTTP_Core_Trans_ArmTimer(t);
            s = HTTP_CM_NewConnection(t, HTTP_Core_AppCtx(t->ctxId), t->connectHost, t->connectPort, 0, Settings(t)->connSettings);
        }
    } else {
        // OK without a connection would pass as a success and leave the transaction waiting, so it
        // is turned into an error.
        s = status == HTTP_STATUS_OK ? HTTP_STATUS_WRONG_STATE : status;
    }
    if (s != HTTP_STATUS_OK) HTTP_Core_Trans_Fail(t, s, __LINE__);
    HTTP_Core_Trans_Release(t);
    return s;
}

// The security info belongs to this function: each path either frees it or stores it in the head.
std::uint32_t HTTP_Core_ConnMgrCB_secure(HTTP_CM_Conn*, void* ctx, HTTP_NIF_SecInfo* securityInfo,
                                         std::uint32_t status) {
    HttpCoreTrans* t = HTTP_Core_Trans_Find(ctx);
    if (!t) {
        HTTP_NIF_SecInfo_Free(securityInfo);
        return HTTP_STATUS_BAD_ARGUMENT;
    }
    HTTP_Core_Trans_Retain(t);
    HTTP_Core_Trans_DisarmTimer(t);
    std::uint32_t s = HTTP_STATUS_OK;
    if (status != HTTP_STATUS_OK) {
        HTTP_NIF_SecInfo_Free(securityInfo);
        s = status;
    } else if (t->state != HTTP_TS_SECURE) {
        HTTP_NIF_SecInfo_Free(securityInfo);
        s = HTTP_STATUS_WRONG_STATE;
    } else {
        // An earlier exchange of the same load may have left its info here, which would be lost
        // without this.
        HTTP_NIF_SecInfo_Free(t->head.security);
        t->head.security = securityInfo;
        t->secure = 1;
        // The connection is set by now, so this call sends the request itself.
        s = HTTP_Core_Trans_SendReq(t);
    }
    if (s != HTTP_STATUS_OK) HTTP_Core_Trans_Fail(t, s, __LINE__);
    HTTP_Core_Trans_Release(t);
    return s;
}

std::uint32_t HTTP_Core_ConnMgrCB_request(void* trId, std::uint32_t status) {
    HttpCoreTrans* t = HTTP_Core_Trans_Find(trId);
    if (!t) return HTTP_STATUS_BAD_ARGUMENT;
    HTTP_Core_Trans_Retain(t);
    HTTP_Core_Trans_DisarmTimer(t);
    HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).ConnMgrCB.request(connRef=%d):state=%d\n", Ctx(t), Num(t),
               t->connection ? 1 : 0, t->state);
    std::uint32_t s = HTTP_STATUS_OK;
    if (t->state != HTTP_TS_SENDING && t->state != HTTP_TS_TUNNEL) {
        s = HTTP_STATUS_WRONG_STATE;
    } else if (status != HTTP_STATUS_OK) {
        s = status;
    } else if (t->tunnelTarget || t->acknowledged) {
        t->state = HTTP_TS_RECEIVING;
        s = HTTP_Core_Trans_RecvReq(t);
    } else {
        // An incomplete request goes back to the client for its next body part.
        t->state = t->completeRequest ? HTTP_TS_WAIT_CLIENT : HTTP_TS_MORE_BODY;
        s = HTTP_Core_Trans_SendResp(t);
    }
    if (s != HTTP_STATUS_OK) {
        if (status != HTTP_STATUS_OK) t->cmDone = 1;  // the manager has let it go
        HTTP_Core_Trans_Fail(t, s, __LINE__);
    }
    HTTP_Core_Trans_Release(t);
    return s;
}

std::uint32_t HTTP_Core_ConnMgrCB_response(void* trId, std::uint8_t* data, std::uint32_t length,
                                           std::uint32_t status) {
    HttpCoreTrans* t = HTTP_Core_Trans_Find(trId);
    if (!t) {
        // The bytes were handed over with the call, so they must be freed even when their
        // transaction is gone.
        HTTP_Mem_Free(&data);
        return HTTP_STATUS_BAD_ARGUMENT;
    }
    HTTP_Core_Trans_Retain(t);
    HTTP_Trace(0, "HTTP.Core.Ctx(%d).Trans(%d).ConnMgrCB.response(connRef=%d):state=%d\n", Ctx(t), Num(t),
               t->connection ? 1 : 0, t->state);
    if (status != HTTP_STATUS_OK) {
        // The manager dropped the transaction's socket.
        t->connection = nullptr;
        t->cmDone = 1;
    }
    std::uint32_t s;
    if (t->state != HTTP_TS_RECEIVING) {
        // Bytes outside the receiving state are dropped and end the transaction.
        HTTP_Mem_Free(&data);
        s = HTTP_Core_Trans_Fail(t, HTTP_STATUS_WRONG_STATE, __LINE__);
    } else {
        // Set before the bytes are handled, so that a client called from within finds the turn to
        // be its own. The later steps set the state back when more has to be read.
        t->state = HTTP_TS_WAIT_CLIENT;
        s = HTTP_Core_Trans_RecvResp(t, data, length, status);
    }
    HTTP_Core_Trans_Release(t);
    return s;
}
