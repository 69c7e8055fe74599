/*
 * Runs a small message server on CONTDISP_RESOURCE together with the client calls that talk to it.
 * A client call packs a KMF message and sends it to the resource; Handle notes the request in
 * ContDisp_Requests and answers with the transaction id it came with. Content travels by
 * reference: ContDisp_Offer parks a source carrying keyed records and sends its id, and
 * ContDisp_UnpackDispatchInd opens the source by that id, copies what it holds and deletes it. The
 * server's settings, held requests and subscriptions are file-level variables without locking.
 * ContDisp_StartServer resets them and must run before a client call can send.
 */
#include "ContentDispatcher.h"

#include <cstring>
#include <map>

#include "RamSource.h"
#include "StandinServer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"
#include "zn.h"

namespace {

StandinServer g_server;
bool g_running = false;
std::uint32_t g_answer = 0;
// Besides being sent back, this decides whether Handle notes a subscription: with a value other
// than CONT_DISP_SUCCESS nothing is added to g_subscriptions.
std::uint32_t g_subscribeAnswer = 0;
std::map<std::string, std::uint32_t> g_supported;
bool g_hold = false;
// What is needed to answer a dispatch request later: the sender's object number and the one-byte
// id from the message. The sender pointer itself is not kept.
struct Held {
    std::uint16_t sender;
    std::uint8_t transactionId;
};
std::vector<Held> g_held;
struct Subscription {
    std::string mimeType;
    std::uint16_t subscriber;
};
// Kept in order of arrival without merging duplicates; ContDisp_SubscriberOf relies on that order
// to find the first subscriber.
std::vector<Subscription> g_subscriptions;

std::string Utf8(const RZ_Ucs2* text) {
    std::string out;
    if (text) RZ_Logger_AppendUtf8(out, text);
    return out;
}

// memcpy lets the field sit at any address, aligned or not, and keeps the host's byte order. Get32
// is its counterpart.
void Put32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
std::uint32_t Get32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

std::uint32_t MaskOf(const char* mimeType) {
    return std::strcmp(mimeType, "image/vnd-vlt-camera-snap") == 0 ||
                   std::strcmp(mimeType, "image/vnd-vlt-camera-snsp") == 0
               ? CONTDISP_CAMERA_MASK
               : CONTDISP_DEFAULT_MASK;
}

// The 8-byte answer layout: {tid, id, 2 filler, status}.
std::uint8_t* Answer(std::uint8_t tid, std::uint8_t id, std::uint32_t status) {
    std::uint8_t* a = CM_KMFMes_Alloc(8);
    std::memset(a, 0, 8);
    a[0] = tid;
    a[1] = id;
    Put32(a + 4, status);
    return a;
}

// Reads the object number through a ConnLayer cast, so a sender that is not null must be a
// ConnLayer. Null gives 0.
std::uint16_t ObjectOf(void* sender) { return sender ? static_cast<ConnLayer*>(sender)->object : 0; }

// Takes over `m` in every case: it is freed here when there is no client or no running server,
// otherwise it is handed to the send call. Callers must not touch the message afterwards.
bool SendFrom(void* client, std::uint8_t* m) {
    if (!client || !g_running) {
        CM_KMFMes_Free(m);
        return false;
    }
    return CM_ComMgr_SendToResource(CONTDISP_RESOURCE, client, m) == 0;
}

// Subscribe, is-supported: {tid, id, 2 filler, mask, n, n bytes, MIME}.
std::uint8_t* PackTypeRequest(std::uint8_t id, std::uint8_t tid, std::uint32_t mask, const char* mimeType,
                              const std::uint8_t* binaryType, std::uint8_t length) {
    // A null pointer counts as no binary type, whatever length was passed with it.
    const std::uint8_t n = binaryType ? length : 0;
    // The 12 covers the 9 bytes before the variable part, the string's terminator and two spare
    // zero bytes. With a 2-byte binary type and "image/png" the size is 12 + 2 + 9 = 23: the text
    // starts at 11 and its terminator is at 20.
    const std::size_t size = 12 + n + std::strlen(mimeType);
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size));
    std::memset(m, 0, size);
    m[0] = tid;
    m[1] = id;
    Put32(m + 4, mask);
    m[8] = n;
    if (n) std::memcpy(m + 9, binaryType, n);
    std::strcpy(reinterpret_cast<char*>(m + 9 + n), mimeType);
    return m;
}

// Stops at the first zero or after `available` bytes, so text without a terminator is still read
// only within the payload.
std::string TextAt(const std::uint8_t* p, std::uint32_t available) {
    std::string s;
    for (std::uint32_t i = 0; i < available && p[i]; ++i) s.push_back(static_cast<char>(p[i]));
    return s;
}

// Reads both type layouts. With a binary type the MIME string starts at 9 + n, so at 11 for n = 2;
// without one (unsubscribe) it starts at 8, where the length byte would be.
void RecordTypeRequest(ContDispRequest& r, const std::uint8_t* p, std::uint32_t size, bool withBinary) {
    if (size < 9) return;
    r.mask = Get32(p + 4);
    std::uint32_t at = 8;
    if (withBinary) {
        const std::uint8_t n = p[8];
        // A length that runs past the payload ends the reading here; the request keeps its mask
        // but has no types.
        if (9u + n > size) return;
        r.binaryType.assign(p + 9, p + 9 + n);
        at = 9u + n;
    }
    r.mimeType = TextAt(p + at, size - at);
}

// Takes the source of a dispatch request back and records what it holds.
void RecordSource(ContDispRequest& r, const std::uint8_t* p, std::uint32_t size) {
    // The caller has checked for at least CONTDISP_DISPATCH_FIXED bytes; without that, `size - 13`
    // below could wrap around. The id is copied out field by field, so the payload needs no
    // alignment.
    CM_SourceId id;
    std::memcpy(&id.number, p + 4, 4);
    std::memcpy(&id.category, p + 8, 4);
    r.viaSource = true;
    std::memcpy(&r.charset, p + 2, 2);
    r.statusByte = p[12];
    r.name = TextAt(p + 13, size - 13);
    CM_Source* s = CM_Source_Create(&id);
    // Without a source the request still carries the charset, status byte and 8-bit name read from
    // the message.
    if (!s) return;
    if (auto* mime = reinterpret_cast<const char*>(CM_Source_GetRequest(s, CONTDISP_KEY_MIME))) r.mimeType = mime;
    if (auto* bin = reinterpret_cast<const ContDispBinaryType*>(CM_Source_GetRequest(s, CONTDISP_KEY_BINARY_TYPE)))
        if (bin->bytes) r.binaryType.assign(bin->bytes, bin->bytes + bin->length);
    if (auto* h = reinterpret_cast<const ContDispHeaders*>(CM_Source_GetRequest(s, CONTDISP_KEY_HEADERS)))
        if (h->bytes) r.headers.assign(reinterpret_cast<const char*>(h->bytes), h->length);
    if (auto* mask = reinterpret_cast<const std::uint8_t*>(CM_Source_GetRequest(s, CONTDISP_KEY_MASK)))
        r.mask = Get32(mask);
    // Replaces the 8-bit name taken from the message when the source has a name record of its own.
    if (auto* name = reinterpret_cast<const RZ_Ucs2*>(CM_Source_GetRequest(s, CONTDISP_KEY_NAME))) r.name = Utf8(name);
    // Content may come in several pieces; they are joined in the order the source hands them out,
    // and each fragment is released once its bytes are copied.
    while (CM_Fragment* f = CM_Source_GetFragment(s)) {
        std::uint32_t count = 0;
        const std::uint8_t* bytes = CM_Fragment_Read(f, 0, &count);
        if (bytes) r.data.append(reinterpret_cast<const char*>(bytes), count);
        CM_Fragment_Dealloc(f);
    }
    // Comes last because the record pointers above were obtained from the source; by now
    // everything wanted has been copied into `r`.
    ooc_send0(s, OOC_DELETE);
}

void SendTo(std::uint16_t object, std::uint8_t* m) {
    // Splits the object number into its high and low byte for the address: 0x1234 becomes 0x12 and
    // 0x34.
    CM_ComMgr_SendToAddress(zn_address_make(static_cast<std::uint8_t>(object >> 8), object & 0xFF), &g_server,
                            CONTDISP_RESOURCE, m);
}

std::uint16_t Handle(StandinServer* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    const std::uint32_t size = kmf_payload_available(p);
    // The high byte of the key is the resource and must match: 0x4905 gives 0x49. At least two
    // bytes are needed because the id and transaction id are read next.
    if ((key >> 8) != CONTDISP_RESOURCE || size < 2) return 0;
    ContDispRequest r;
    r.messageId = p[1];
    r.transactionId = p[0];
    r.sender = ObjectOf(sender);
    switch (p[1]) {
    case CONT_DISP_SUBSCRIBE_REQ:
        RecordTypeRequest(r, p, size, true);
        // Noted before the answer goes out, and only when that answer is a success, so a refused
        // subscriber is not found by ContDisp_SubscriberOf.
        if (g_subscribeAnswer == CONT_DISP_SUCCESS) g_subscriptions.push_back({r.mimeType, r.sender});
        ContDisp_Requests().push_back(r);
        ConnLayer_SendResponse(sender, self, Answer(p[0], CONT_DISP_SUBSCRIBE_RESP, g_subscribeAnswer));
        break;
    case CONT_DISP_UNSUBSCRIBE_REQ:
        RecordTypeRequest(r, p, size, false);
        ContDisp_Requests().push_back(r);
        ConnLayer_SendResponse(sender, self, Answer(p[0], CONT_DISP_UNSUBSCRIBE_RESP, 0));
        break;
    case CONT_DISP_IS_SUPPORTED_REQ: {
        RecordTypeRequest(r, p, size, true);
        ContDisp_Requests().push_back(r);
        // An entry for the exact type wins, then the shared fallback entry, then
        // CONT_DISP_NO_SUBSCRIBER.
        auto it = g_supported.find(r.mimeType);
        if (it == g_supported.end()) it = g_supported.find("");
        const std::uint32_t status = it != g_supported.end() ? it->second : CONT_DISP_NO_SUBSCRIBER;
        ConnLayer_SendResponse(sender, self, Answer(p[0], CONT_DISP_IS_SUPPORTED_RESP, status));
        break;
    }
    case CONT_DISP_DISPATCH_REQ:
        // ContDisp_DispatchReq recorded its request itself and sends no
        // source.
        if (size >= CONTDISP_DISPATCH_FIXED && Get32(p + 8) != CM_SOURCE_NONE) {
            // Only requests with a real source id are recorded here. One sent by
            // ContDisp_DispatchReq has CM_SOURCE_NONE at offset 8 and would otherwise be listed
            // twice.
            RecordSource(r, p, size);
            ContDisp_Requests().push_back(r);
        }
        if (g_hold) {
            // Held whether or not a source came with it; ContDisp_HoldAnswers(false) sends the
            // answer.
            g_held.push_back({r.sender, p[0]});
        } else {
            ConnLayer_SendResponse(sender, self, Answer(p[0], CONT_DISP_DISPATCH_RESP, g_answer));
        }
        break;
    case CONT_DISP_DISPATCH_IND_RESP: {
        // A verdict too short to hold the status word is recorded with status 0.
        r.status = size >= 8 ? Get32(p + 4) : 0;
        ContDisp_Requests().push_back(r);
        // The acknowledgement carries no status, so it is 4 bytes rather than the 8 that Answer
        // builds.
        std::uint8_t* ack = CM_KMFMes_Alloc(4);
        std::memset(ack, 0, 4);
        ack[0] = p[0];
        ack[1] = CONT_DISP_DISPATCH_IND_ACK;
        ConnLayer_SendResponse(sender, self, ack);
        break;
    }
    default:
        break;
    }
    return 0;
}

// The record and its bytes are separate blocks. The bytes go first, as their pointer is stored in
// the record.
void FreeBinaryRecord(SimWord d) {
    auto* r = reinterpret_cast<ContDispBinaryType*>(d);
    if (r->bytes) os_block_dealloc(r->bytes);
    os_block_dealloc(r);
}
void FreeHeaderRecord(SimWord d) {
    auto* r = reinterpret_cast<ContDispHeaders*>(d);
    if (r->bytes) os_block_dealloc(r->bytes);
    os_block_dealloc(r);
}
void FreeBlock(SimWord d) {
    if (d) os_block_dealloc(reinterpret_cast<void*>(d));
}

// `release` must suit the value: FreeBlock for a single block, FreeBinaryRecord or
// FreeHeaderRecord for a record that owns a second block.
void AddRecord(CM_Source* s, std::uint32_t key, SimWord value, void (*release)(SimWord)) {
    CM_Request r{key, value, nullptr, 0, release};
    ooc_send1(s, CM_SOURCE_SET_REQUEST, ooc_ptr(&r));
}

// Empty input gives null instead of an empty block, so users of the result must test the pointer.
std::uint8_t* BlockCopy(const void* bytes, std::size_t n) {
    if (!n) return nullptr;
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n)));
    std::memcpy(b, bytes, n);
    return b;
}

char* TextCopy(const std::string& s) {
    auto* b = static_cast<char*>(os_block_alloc(static_cast<std::uint32_t>(s.size() + 1)));
    std::memcpy(b, s.c_str(), s.size() + 1);
    return b;
}

RZ_Ucs2* UcsFromAscii(const char* text, std::size_t n) {
    auto* u = static_cast<RZ_Ucs2*>(os_block_alloc(static_cast<std::uint32_t>((n + 1) * sizeof(RZ_Ucs2))));
    // The cast to an unsigned byte prevents sign extension where char is signed: byte 0xE9 becomes
    // 0x00E9, not 0xFFE9.
    for (std::size_t i = 0; i < n; ++i) u[i] = static_cast<std::uint8_t>(text[i]);
    u[n] = 0;
    return u;
}

}  // namespace

bool ContDispDispatchIndMsg::UNPACK(const std::uint8_t* payload, ContDispDispatchIndMsg* out) {
    // The minimum length covers the fixed fields read below. `sourceId` and `name` point into the
    // payload, so `out` is usable only while the message lives.
    if (!payload || !out || kmf_payload_available(payload) < CONTDISP_DISPATCH_FIXED) return false;
    out->key = payload[0];
    out->messageId = payload[1];
    std::memcpy(&out->charset, payload + 2, 2);
    out->sourceId = reinterpret_cast<const CM_SourceId*>(payload + 4);
    out->statusByte = payload[12];
    out->name = reinterpret_cast<const char*>(payload + 13);
    return true;
}

std::vector<ContDispRequest>& ContDisp_Requests() {
    // Created on first use and handed out by reference, so callers can clear it.
    // ContDisp_StartServer does not empty it; entries from an earlier run remain until the caller
    // removes them.
    static std::vector<ContDispRequest> requests;
    return requests;
}

// Returns copies in order of arrival; requests that come in later do not show up in the result.
std::vector<ContDispRequest> ContDisp_RequestsOf(std::uint8_t messageId) {
    std::vector<ContDispRequest> out;
    for (const ContDispRequest& r : ContDisp_Requests())
        if (r.messageId == messageId) out.push_back(r);
    return out;
}

bool ContDisp_SubscribeReq(std::uint8_t transactionId, void* subscriber, const char* mimeType,
                           const std::uint8_t* binaryType, std::uint8_t binaryTypeLength) {
    // Checked first because MaskOf and PackTypeRequest both read the string.
    if (!mimeType) return false;
    return SendFrom(subscriber, PackTypeRequest(CONT_DISP_SUBSCRIBE_REQ, transactionId, MaskOf(mimeType), mimeType,
                                                binaryType, binaryTypeLength));
}

bool ContDisp_UnsubscribeReq(std::uint8_t transactionId, void* subscriber, const char* mimeType) {
    if (!mimeType) return false;
    const std::size_t size = 12 + std::strlen(mimeType);
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size));
    std::memset(m, 0, size);
    m[0] = transactionId;
    m[1] = CONT_DISP_UNSUBSCRIBE_REQ;
    // The mask follows from the type exactly as in ContDisp_SubscribeReq, so both requests for one
    // type carry the same mask.
    Put32(m + 4, MaskOf(mimeType));
    std::strcpy(reinterpret_cast<char*>(m + 8), mimeType);
    return SendFrom(subscriber, m);
}

bool ContDisp_IsSupportedReq(std::uint8_t transactionId, void* requester, const char* mimeType,
                             const std::uint8_t* binaryType, std::uint8_t binaryTypeLength) {
    if (!mimeType) return false;
    // Asks with the default mask for every type, the camera types included, unlike subscribe and
    // unsubscribe.
    return SendFrom(requester, PackTypeRequest(CONT_DISP_IS_SUPPORTED_REQ, transactionId, CONTDISP_DEFAULT_MASK,
                                               mimeType, binaryType, binaryTypeLength));
}

bool ContDisp_DispatchResp(void* subscriber, std::uint8_t key, std::uint32_t status) {
    // A verdict has the same 8 bytes as a server answer, with the offer's key in the place of the
    // transaction id, so Answer builds it too.
    return SendFrom(subscriber, Answer(key, CONT_DISP_DISPATCH_IND_RESP, status));
}

bool ContDisp_DispatchReq(void* client, std::uint32_t transactionId, const char* mimeType,
                          const std::uint8_t* binaryType, std::uint8_t binaryTypeLength, std::uint32_t,
                          const std::uint8_t*, std::uint32_t dataLength, std::uint8_t* data, const RZ_Ucs2* name,
                          std::uint16_t charset, std::uint8_t statusByte) {
    // Refuses before anything is allocated, so `data` still belongs to the caller.
    if (!client || !g_running) return false;
    ContDispRequest r;
    r.messageId = CONT_DISP_DISPATCH_REQ;
    // The record keeps the full 32-bit id, while the message and therefore the answer carry only
    // its low byte: 0x123 is recorded whole but comes back as 0x23.
    r.transactionId = transactionId;
    r.sender = ObjectOf(client);
    r.mimeType = mimeType ? mimeType : "";
    if (binaryType) r.binaryType.assign(binaryType, binaryType + binaryTypeLength);
    if (data) r.data.assign(reinterpret_cast<const char*>(data), dataLength);
    r.name = Utf8(name);
    r.charset = charset;
    r.statusByte = statusByte;
    std::uint8_t* m = CM_KMFMes_Alloc(CONTDISP_DISPATCH_FIXED);
    std::memset(m, 0, CONTDISP_DISPATCH_FIXED);
    m[0] = static_cast<std::uint8_t>(transactionId);
    m[1] = CONT_DISP_DISPATCH_REQ;
    // Tells Handle that no source comes with this message and that the request is recorded here.
    Put32(m + 8, CM_SOURCE_NONE);
    // Recording and freeing wait for a successful send. On failure the request is not listed and
    // the caller keeps `data`.
    if (CM_ComMgr_SendToResource(CONTDISP_RESOURCE, client, m) != 0) return false;
    ContDisp_Requests().push_back(r);
    RZ_Mem_Free(data);  // taken over
    return true;
}

ContDispDispatchInd* ContDisp_UnpackDispatchInd(const std::uint8_t* payload) {
    ContDispDispatchIndMsg m;
    if (!ContDispDispatchIndMsg::UNPACK(payload, &m)) return nullptr;
    const CM_SourceId id = *m.sourceId;
    CM_Source* s = CM_Source_Create(&id);
    if (!s) return nullptr;
    auto* ind = static_cast<ContDispDispatchInd*>(os_block_alloc(sizeof(ContDispDispatchInd)));
    // Clears every pointer, so parts that are not found stay null, which ContDisp_FreeDispatchInd
    // uses to skip them.
    std::memset(ind, 0, sizeof *ind);
    ind->key = m.key;
    ind->messageId = m.messageId;
    ind->contentFlag = 1;
    ind->recordKind = 2;
    ind->recordSize = 22;
    ind->charset = m.charset;
    ind->statusByte = m.statusByte;
    if (auto* mime = reinterpret_cast<const char*>(CM_Source_GetRequest(s, CONTDISP_KEY_MIME)))
        ind->mimeType = TextCopy(mime);
    if (auto* bin = reinterpret_cast<const ContDispBinaryType*>(CM_Source_GetRequest(s, CONTDISP_KEY_BINARY_TYPE))) {
        if (bin->bytes && bin->length) {
            ind->binaryType = BlockCopy(bin->bytes, bin->length);
            ind->binaryTypeLength = bin->length;
        }
    }
    if (auto* h = reinterpret_cast<const ContDispHeaders*>(CM_Source_GetRequest(s, CONTDISP_KEY_HEADERS))) {
        if (h->bytes && h->length) {
            ind->headers = BlockCopy(h->bytes, h->length);
            ind->headerLength = h->length;
        }
    }
    // The total size is not known beforehand, so the fragments are gathered here and then copied
    // into one block. Empty content ends as length 0 and a null `data`.
    std::string data;
    while (CM_Fragment* f = CM_Source_GetFragment(s)) {
        std::uint32_t count = 0;
        const std::uint8_t* bytes = CM_Fragment_Read(f, 0, &count);
        if (bytes) data.append(reinterpret_cast<const char*>(bytes), count);
        CM_Fragment_Dealloc(f);
    }
    ind->dataLength = static_cast<std::uint32_t>(data.size());
    ind->data = BlockCopy(data.data(), data.size());
    // Takes the name from the message, not from the source's name record, which RecordSource
    // prefers.
    const std::size_t nameLength = std::strlen(m.name);
    if (nameLength) ind->name = UcsFromAscii(m.name, nameLength);
    // Only after the last copy, since the records and fragments were read from this source. `ind`
    // owns separate blocks and outlives it.
    ooc_send0(s, OOC_DELETE);
    return ind;
}

void ContDisp_FreeDispatchInd(ContDispDispatchInd* ind) {
    if (!ind) return;
    // Each part is a block of its own, so all are released before the record that holds their
    // pointers.
    for (void* p : {static_cast<void*>(ind->mimeType), static_cast<void*>(ind->binaryType),
                    static_cast<void*>(ind->headers), static_cast<void*>(ind->data), static_cast<void*>(ind->name)})
        if (p) os_block_dealloc(p);
    os_block_dealloc(ind);
}

std::uint8_t ContDisp_ContentTypeMatches(const ContDispDispatchInd* ind, const char* mimeType,
                                         const std::uint8_t* binaryType, std::uint8_t binaryTypeLength) {
    if (!ind) return 0;
    // Either kind of match is enough: with different MIME strings, equal binary types still give
    // 1.
    if (ind->mimeType && mimeType && std::strcmp(ind->mimeType, mimeType) == 0) return 1;
    if (ind->binaryType && binaryType && binaryTypeLength && ind->binaryTypeLength == binaryTypeLength &&
        std::memcmp(ind->binaryType, binaryType, binaryTypeLength) == 0)
        return 1;
    return 0;
}

void ContDisp_StartServer(std::uint32_t status) {
    // Settings from an earlier run are cleared before the server is registered, so its first
    // message already meets the new state.
    g_answer = status;
    g_subscribeAnswer = 0;
    g_supported.clear();
    g_hold = false;
    g_held.clear();
    g_subscriptions.clear();
    // Keeps the low ten bits of the name table's result: 0x1449 would give 0x049.
    const auto number = static_cast<std::uint16_t>(zn_name_query(CONTDISP_RESOURCE) & 0x3FF);
    standin_server_create(&g_server, number, CONTDISP_RESOURCE, Handle);
    CM_ComMgr_SetReady(&g_server);
    // Set last, as this is what lets SendFrom, ContDisp_DispatchReq and ContDisp_Offer proceed.
    g_running = true;
}

void ContDisp_SetAnswer(std::uint32_t status) { g_answer = status; }
void ContDisp_SetSubscribeAnswer(std::uint32_t status) { g_subscribeAnswer = status; }
void ContDisp_SetSupported(const std::string& mimeType, std::uint32_t status) { g_supported[mimeType] = status; }

void ContDisp_HoldAnswers(bool hold) {
    g_hold = hold;
    if (hold) return;
    std::vector<Held> held;
    // The list is emptied before sending, so the loop walks its own copy and no request is
    // answered twice. The answers use g_answer as it is now, not as it was when the requests
    // arrived.
    held.swap(g_held);
    for (const Held& h : held) SendTo(h.sender, Answer(h.transactionId, CONT_DISP_DISPATCH_RESP, g_answer));
}

void ContDisp_StopServer() {
    // Makes a second stop, or a stop without a start, do nothing, so g_server is unregistered once
    // per start.
    if (!g_running) return;
    CM_ComMgr_Unregister(&g_server);
    g_running = false;
}

std::uint16_t ContDisp_SubscriberOf(const std::string& mimeType) {
    for (const Subscription& s : g_subscriptions)
        if (s.mimeType == mimeType) return s.subscriber;
    return 0;
}

bool ContDisp_Offer(std::uint16_t subscriber, const ContDispOffer& offer) {
    if (!g_running) return false;
    std::uint8_t* data = BlockCopy(offer.data.data(), offer.data.size());
    // The source gets a release function along with the buffer. It tests for null because
    // BlockCopy gives null for an offer without data.
    const CM_SourceId described =
        RAM_Source_describe_buffer(data, static_cast<std::uint32_t>(offer.data.size()),
                                   [](void* b) { if (b) os_block_dealloc(b); });
    CM_Source* s = CM_Source_Create(&described);
    if (!s) {
        // No source exists to release the buffer, so it is freed here.
        if (data) os_block_dealloc(data);
        return false;
    }
    if (!offer.mimeType.empty()) AddRecord(s, CONTDISP_KEY_MIME, reinterpret_cast<SimWord>(TextCopy(offer.mimeType)), FreeBlock);
    // Added even when the offer has no binary type; the record then holds null and length 0, and
    // its readers test `bytes` first. The headers record works the same way.
    auto* bin = static_cast<ContDispBinaryType*>(os_block_alloc(sizeof(ContDispBinaryType)));
    bin->bytes = BlockCopy(offer.binaryType.data(), offer.binaryType.size());
    bin->length = static_cast<std::uint8_t>(offer.binaryType.size());
    AddRecord(s, CONTDISP_KEY_BINARY_TYPE, reinterpret_cast<SimWord>(bin), FreeBinaryRecord);
    auto* headers = static_cast<ContDispHeaders*>(os_block_alloc(sizeof(ContDispHeaders)));
    headers->bytes = BlockCopy(offer.headers.data(), offer.headers.size());
    headers->length = static_cast<std::uint16_t>(offer.headers.size());
    AddRecord(s, CONTDISP_KEY_HEADERS, reinterpret_cast<SimWord>(headers), FreeHeaderRecord);
    auto* mask = static_cast<std::uint8_t*>(os_block_alloc(4));
    // Stored as a 4-byte block, the form in which RecordSource reads it back with Get32.
    Put32(mask, offer.mimeType.empty() ? CONTDISP_DEFAULT_MASK : MaskOf(offer.mimeType.c_str()));
    AddRecord(s, CONTDISP_KEY_MASK, reinterpret_cast<SimWord>(mask), FreeBlock);
    if (!offer.name.empty())
        AddRecord(s, CONTDISP_KEY_NAME, reinterpret_cast<SimWord>(UcsFromAscii(offer.name.data(), offer.name.size())),
                  FreeBlock);
    // Parked once all records are attached. The id is copied by value, and from here on the source
    // is reached through that id.
    const CM_SourceId id = *CM_Source_Park(s);
    // The name starts at 13 while the fixed part counts 16, so three zero bytes follow it and
    // terminate it. A 5-letter name gives 21 bytes, with the text at 13 to 17 and zeros at 18 to
    // 20.
    const std::uint32_t size = CONTDISP_DISPATCH_FIXED + static_cast<std::uint32_t>(offer.name.size());
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    std::memset(m, 0, size);
    m[0] = offer.key;
    m[1] = CONT_DISP_DISPATCH_IND;
    std::memcpy(m + 2, &offer.charset, 2);
    std::memcpy(m + 4, &id.number, 4);
    std::memcpy(m + 8, &id.category, 4);
    m[12] = offer.statusByte;
    std::memcpy(m + 13, offer.name.data(), offer.name.size());
    SendTo(subscriber, m);
    return true;
}
