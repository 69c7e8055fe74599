// The messages of resource 0x49: packers, unpackers, the records of a
// dispatched content source and the send to the dispatcher.
#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cont_disp_internal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "ram_source.h"
#include "rzx_mem_ujx.h"
#include "ucs2.h"

// Packs and unpacks the dispatcher's messages and sends requests to it. The packers put the
// transaction id in byte 0 and the message id in byte 1 of a zeroed KMF message, and give null for
// refused input or when no message is free. ContDisp_SendReq accepts that null and takes over a
// real message whatever the outcome. Content itself does not travel in a dispatch request:
// ContDisp_SendContent hangs it with its records on a source, parks the source and sends its id.
// If sending fails, t_keep and FreeData together keep the caller's buffer alive while the source
// is deleted.
const char CONTDISP_BANNER[35] = "R740 Content Dispatcher, rev 1.0.0";

namespace {

// Layout: mask at 4, binary length at 8, binary type at 9, then the text with its zero byte. Three
// binary bytes and "image/gif" make 24 bytes, with the text at 12 to 21 and two zero bytes left
// over. The record's message id must equal own, so a record filled for another request is refused.
std::uint8_t* PackType(std::uint8_t own, const ContDispTypeReq* r) {
    if (!r || r->messageId != own || !r->mimeType || r->mask == 0) return nullptr;
    // A null binary type counts as empty, whatever length came with it.
    const std::uint8_t n = r->binaryType ? r->binaryTypeLength : 0;
    const std::size_t length = std::strlen(r->mimeType);
    std::uint8_t* m = ContDisp_MessageAlloc(static_cast<std::uint32_t>(12 + n + length));
    if (!m) return nullptr;
    m[0] = r->transactionId;
    m[1] = own;
    ContDisp_Put32(m + 4, r->mask);
    m[8] = n;
    if (n) std::memcpy(m + 9, r->binaryType, n);
    std::memcpy(m + 9 + n, r->mimeType, length + 1);
    return m;
}

// This form has no binary type, so the text starts at 8 instead of after a length byte. A reader
// must go by the message id to know which layout it has.
std::uint8_t* PackUntype(std::uint8_t own, const ContDispTypeReq* r) {
    if (!r || r->messageId != own || !r->mimeType || r->mask == 0) return nullptr;
    const std::size_t length = std::strlen(r->mimeType);
    std::uint8_t* m = ContDisp_MessageAlloc(static_cast<std::uint32_t>(12 + length));
    if (!m) return nullptr;
    m[0] = r->transactionId;
    m[1] = own;
    ContDisp_Put32(m + 4, r->mask);
    std::memcpy(m + 8, r->mimeType, length + 1);
    return m;
}

// Null also comes back for empty input, so a caller must look at what it passed in before taking
// null as a failed allocation.
std::uint8_t* BlockCopy(const void* bytes, std::size_t n) {
    if (!bytes || !n) return nullptr;
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n)));
    if (b) std::memcpy(b, bytes, n);
    return b;
}

// Hands value to the source together with the function that frees it. The caller must not free the
// value afterwards.
void AddRecord(CM_Source* s, std::uint32_t key, SimWord value, void (*release)(SimWord)) {
    CM_Request r{key, value, nullptr, 0, release};
    ooc_send1(s, CM_SOURCE_SET_REQUEST, ooc_ptr(&r));
}

// A source deleted on a failed call must leave the caller's buffer alone.
thread_local const void* t_keep = nullptr;
// Runs when a source lets go of its buffer. t_keep is null except during the delete in
// ContDisp_SendContent, and being per thread it does not hold back buffers freed on other threads
// meanwhile.
void FreeData(void* data) {
    if (data != t_keep) RZ_Mem_Free(data);
}

}  // namespace

// Both camera spellings, "snap" and "snsp", give the camera mask. A null type, as in a dispatch
// with only a binary type, gets the default one.
std::uint32_t ContDisp_MaskOf(const char* mimeType) {
    if (mimeType && (std::strcmp(mimeType, "image/vnd-vlt-camera-snap") == 0 ||
                     std::strcmp(mimeType, "image/vnd-vlt-camera-snsp") == 0))
        return CONTDISP_CAMERA_MASK;
    return CONTDISP_DEFAULT_MASK;
}

void ContDisp_ReleaseBlock(SimWord data) {
    if (data) os_block_dealloc(reinterpret_cast<void*>(data));
}
// The bytes go first, because the pointer to them is lost with the record.
void ContDisp_ReleaseBinaryType(SimWord data) {
    auto* r = reinterpret_cast<ContDispBinaryType*>(data);
    if (!r) return;
    if (r->bytes) os_block_dealloc(r->bytes);
    os_block_dealloc(r);
}
void ContDisp_ReleaseHeaders(SimWord data) {
    auto* r = reinterpret_cast<ContDispHeaders*>(data);
    if (!r) return;
    if (r->bytes) os_block_dealloc(r->bytes);
    os_block_dealloc(r);
}

std::uint8_t* ContDisp_PackSubscribeReq(const ContDispTypeReq* r) { return PackType(CONT_DISP_SUBSCRIBE_REQ, r); }
std::uint8_t* ContDisp_PackDynSubscribeReq(const ContDispTypeReq* r) {
    return PackType(CONT_DISP_DYN_SUBSCRIBE_REQ, r);
}
std::uint8_t* ContDisp_PackIsSupportedReq(const ContDispTypeReq* r) { return PackType(CONT_DISP_IS_SUPPORTED_REQ, r); }
std::uint8_t* ContDisp_PackUnsubscribeReq(const ContDispTypeReq* r) {
    return PackUntype(CONT_DISP_UNSUBSCRIBE_REQ, r);
}
std::uint8_t* ContDisp_PackDynUnsubscribeReq(const ContDispTypeReq* r) {
    return PackUntype(CONT_DISP_DYN_UNSUBSCRIBE_REQ, r);
}

std::uint8_t* ContDisp_PackDispatchReq(const ContDispDispatchReqRec* r) {
    // Request and offer share one layout, so both message ids are accepted here.
    if (!r || (r->messageId != CONT_DISP_DISPATCH_REQ && r->messageId != CONT_DISP_DISPATCH_IND) || !r->sourceId)
        return nullptr;
    const std::size_t length = r->name ? std::strlen(r->name) : 0;
    // The name is copied without its zero byte. The terminator that ContDispDispatchIndMsg::UNPACK
    // looks for comes from the zeroed message, so the fixed size has to include it.
    std::uint8_t* m = ContDisp_MessageAlloc(static_cast<std::uint32_t>(CONTDISP_DISPATCH_FIXED + length));
    if (!m) return nullptr;
    m[0] = r->transactionId;
    m[1] = r->messageId;
    std::memcpy(m + 2, &r->charset, 2);
    // UNPACK reads these eight bytes back as one CM_SourceId, so number and category must keep
    // this order and size.
    std::memcpy(m + 4, &r->sourceId->number, 4);
    std::memcpy(m + 8, &r->sourceId->category, 4);
    m[12] = r->statusByte;
    if (length) std::memcpy(m + 13, r->name, length);
    return m;
}

std::uint8_t* ContDisp_PackDispatchIndResp(const ContDispStatusMsg* r) {
    if (!r || r->messageId != CONT_DISP_DISPATCH_IND_RESP) return nullptr;
    std::uint8_t* m = ContDisp_MessageAlloc(8);
    if (!m) return nullptr;
    m[0] = r->transactionId;
    m[1] = CONT_DISP_DISPATCH_IND_RESP;
    ContDisp_Put32(m + 4, r->status);
    return m;
}

// The message id is handed out unchecked, so the caller has to look at it before it trusts the
// status.
bool ContDisp_UnpackStatusMsg(const std::uint8_t* payload, ContDispStatusMsg* out) {
    if (!payload || !out || kmf_payload_available(payload) < 8) return false;
    out->transactionId = payload[0];
    out->messageId = payload[1];
    out->status = ContDisp_Get32(payload + 4);
    return true;
}

bool ContDisp_UnpackTypeStatusInd(const std::uint8_t* payload, ContDispTypeStatusInd* out) {
    if (!payload || !out) return false;
    const std::uint32_t n = kmf_payload_available(payload);
    // 13 bytes are the 12 fixed ones and at least the text's zero byte. The text is not copied:
    // mimeType points into the payload and lives no longer than it.
    if (n < 13 || payload[1] != CONT_DISP_TYPE_STATUS_IND || !std::memchr(payload + 12, 0, n - 12)) return false;
    out->gained = payload[6];
    out->mask = ContDisp_Get32(payload + 8);
    out->mimeType = reinterpret_cast<const char*>(payload + 12);
    return true;
}

std::uint8_t* ContDisp_PackExtDispatchReq(const ContDispExtDispatchReqRec* r) {
    if (!r) return nullptr;
    const std::uint8_t n = r->binaryType ? r->binaryTypeLength : 0;
    // Unlike the subscribe messages, a missing text type is allowed here and travels as an empty
    // string.
    const char* mime = r->mimeType ? r->mimeType : "";
    const std::size_t length = std::strlen(mime);
    std::uint8_t* m = ContDisp_MessageAlloc(static_cast<std::uint32_t>(10 + n + length));
    if (!m) return nullptr;
    m[0] = r->transactionId;
    m[1] = CONT_DISP_EXT_DISPATCH_REQ;
    m[2] = r->reference;
    // Lengths in the external messages go high byte first, whatever the host's order: 300 is sent
    // as 1, 44.
    m[4] = static_cast<std::uint8_t>(r->totalLength >> 8);
    m[5] = static_cast<std::uint8_t>(r->totalLength);
    m[6] = r->fragments;
    m[7] = n;
    if (n) std::memcpy(m + 8, r->binaryType, n);
    // Byte 8 + n is skipped and stays zero, so a zero stands between binary type and text. With
    // two binary bytes and "a/b" the message has 15 bytes: binary at 8 and 9, zero at 10, text
    // from 11 to 14.
    std::memcpy(m + 9 + n, mime, length + 1);
    return m;
}

std::uint8_t* ContDisp_PackExtFragmentReq(const ContDispExtFragmentRec* r) {
    // An empty fragment may come without data; a length without data is refused.
    if (!r || (r->length && !r->data)) return nullptr;
    std::uint8_t* m = ContDisp_MessageAlloc(6u + r->length);
    if (!m) return nullptr;
    m[0] = r->transactionId;
    m[1] = CONT_DISP_EXT_FRAGMENT_REQ;
    m[2] = r->reference;
    m[3] = r->number;
    m[4] = static_cast<std::uint8_t>(r->length >> 8);
    m[5] = static_cast<std::uint8_t>(r->length);
    if (r->length) std::memcpy(m + 6, r->data, r->length);
    return m;
}

bool ContDisp_UnpackExtAnswer(const std::uint8_t* payload, ContDispExtAnswer* out) {
    if (!payload || !out) return false;
    const std::uint32_t n = kmf_payload_available(payload);
    if (n < 3) return false;
    *out = ContDispExtAnswer{payload[0], payload[1], payload[2], 0, 0};
    // The ready answer is complete with three bytes, while a fragment answer needs eight for its
    // status. By now out is already filled, so its contents mean nothing when the result is false.
    if (payload[1] == CONT_DISP_EXT_DISPATCH_READY) return true;
    if (payload[1] != CONT_DISP_EXT_FRAGMENT_RESP || n < 8) return false;
    out->lastAccepted = payload[3];
    out->status = ContDisp_Get32(payload + 4);
    return true;
}

ContDispRequestHook g_contdisp_request_hook = nullptr;

// The message is used up on every path: freed on failure, otherwise passed to the hook or the
// dispatcher. A caller must not touch it again, even after false.
bool ContDisp_SendReq(void* from, std::uint8_t* message) {
    if (!message) return false;
    if (!from) {
        CM_KMFMes_Free(message);
        return false;
    }
    if (g_contdisp_request_hook) return g_contdisp_request_hook(from, message);
    void* server = CM_ComMgr_FindServer(CONTDISP_RESOURCE);
    if (!server) {
        CM_KMFMes_Free(message);
        return false;
    }
    ConnLayer_SendRequest(server, from, message);
    // The server reference from the lookup is given back only after the request has used it.
    ooc_send0(server, CL_RELEASE);
    return true;
}

bool ContDisp_SendContent(void* client, std::uint8_t transactionId, const char* mimeType,
                          const std::uint8_t* binaryType, std::uint8_t binaryTypeLength, std::uint16_t headerLength,
                          const std::uint8_t* headers, std::uint32_t dataLength, std::uint8_t* data,
                          const RZ_Ucs2* name, std::uint16_t charset, std::uint8_t statusByte) {
    if (!client) return false;
    // A binary type needs a length even if a text type is given too; without a binary type the
    // text type is required.
    if (binaryType ? binaryTypeLength == 0 : !mimeType) return false;
    if (!data && dataLength) return false;
    // The lookup only asks whether the dispatcher is there, before anything is allocated. The
    // reference is returned at once, and ContDisp_SendReq looks the server up again.
    if (!g_contdisp_request_hook) {
        void* server = CM_ComMgr_FindServer(CONTDISP_RESOURCE);
        if (!server) return false;
        ooc_send0(server, CL_RELEASE);
    }

    // The records' values; any that cannot be had ends the call with
    // nothing taken.
    auto* bin = static_cast<ContDispBinaryType*>(os_block_alloc(sizeof(ContDispBinaryType)));
    auto* head = static_cast<ContDispHeaders*>(os_block_alloc(sizeof(ContDispHeaders)));
    auto* mask = static_cast<std::uint8_t*>(os_block_alloc(4));
    char* mime = nullptr;
    if (mimeType) mime = reinterpret_cast<char*>(BlockCopy(mimeType, std::strlen(mimeType) + 1));
    RZ_Ucs2* ucsName = nullptr;
    char* asciiName = nullptr;
    if (name && name[0]) {
        const std::size_t length = ucs2_strlen(name);
        // A name of 40000 units is cut to 32766, so that max + 1 still fits 16 signed bits.
        const auto max = static_cast<std::int16_t>(length > 0x7FFE ? 0x7FFE : length);
        ucsName = reinterpret_cast<RZ_Ucs2*>(BlockCopy(name, (static_cast<std::size_t>(max) + 1) * sizeof(RZ_Ucs2)));
        asciiName = static_cast<char*>(os_block_alloc(static_cast<std::uint32_t>(max) + 1));
        // After a cut, the last unit copied is a character of the name and not its end, so the
        // terminator is written here.
        if (ucsName) ucsName[max] = 0;
        if (asciiName) ucs2_to_ascii(asciiName, name, max);
    }
    // A part counts as missing only if it was asked for: no text type or an empty name is no
    // failure.
    bool ok = bin && head && mask && (!mimeType || mime) && (!name || !name[0] || (ucsName && asciiName));
    if (ok) {
        *bin = ContDispBinaryType{BlockCopy(binaryType, binaryTypeLength), binaryType ? binaryTypeLength : std::uint8_t{0}};
        *head = ContDispHeaders{nullptr, 0};
        if (headers && headerLength) *head = ContDispHeaders{BlockCopy(headers, headerLength), headerLength};
        // The same holds for the bytes, where null is a failure only if there was something to
        // copy.
        ok = (!binaryType || bin->bytes) && (!(headers && headerLength) || head->bytes);
    }
    // An empty content is described without its buffer, which goes once
    // the request is out.
    RAM_SOURCE_DESC* described = ok ? RAM_Source_describe_buffer(dataLength ? data : nullptr, dataLength, FreeData)
                                    : nullptr;
    CM_Source* s = described ? CM_Source_Create(&described->id) : nullptr;
    if (!s) {
        if (bin) ContDisp_ReleaseBinaryType(ooc_ptr(bin));
        if (head) ContDisp_ReleaseHeaders(ooc_ptr(head));
        for (void* p : {static_cast<void*>(mask), static_cast<void*>(mime), static_cast<void*>(ucsName),
                        static_cast<void*>(asciiName)})
            if (p) os_block_dealloc(p);
        return false;
    }
    ContDisp_Put32(mask, ContDisp_MaskOf(mimeType));
    // From here the source owns the values. Text type and name are left out when absent, but the
    // binary type and header records are added even when empty, which is why readers test their
    // bytes and length.
    if (mime) AddRecord(s, CONTDISP_KEY_MIME, ooc_ptr(mime), ContDisp_ReleaseBlock);
    AddRecord(s, CONTDISP_KEY_BINARY_TYPE, ooc_ptr(bin), ContDisp_ReleaseBinaryType);
    AddRecord(s, CONTDISP_KEY_HEADERS, ooc_ptr(head), ContDisp_ReleaseHeaders);
    AddRecord(s, CONTDISP_KEY_MASK, ooc_ptr(mask), ContDisp_ReleaseBlock);
    if (ucsName) AddRecord(s, CONTDISP_KEY_NAME, ooc_ptr(ucsName), ContDisp_ReleaseBlock);
    // Parked only once the records are complete. The id is copied into a local, and from here on
    // it stands for the source instead of s.
    const CM_SourceId id = *CM_Source_Park(s);
    const ContDispDispatchReqRec rec{transactionId, CONT_DISP_DISPATCH_REQ, charset, &id, statusByte, asciiName};
    std::uint8_t* m = ContDisp_PackDispatchReq(&rec);
    // The packer has copied the name into the message, or has failed; either way it is no longer
    // needed.
    if (asciiName) os_block_dealloc(asciiName);
    if (!m || !ContDisp_SendReq(client, m)) {
        // The source goes with its records; the data stays the caller's.
        if (CM_Source* back = CM_Source_Create(&id)) {
            // Set just around this delete, so FreeData skips the caller's buffer now but frees
            // other buffers later. The message needs no freeing here, since ContDisp_SendReq has
            // already done that.
            t_keep = data;
            ooc_send0(back, OOC_DELETE);
            t_keep = nullptr;
        }
        return false;
    }
    // The source was given null for an empty content and cannot free this buffer. It is freed only
    // after success, because on false the caller keeps it.
    if (!dataLength && data) RZ_Mem_Free(data);
    return true;
}
