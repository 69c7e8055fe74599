// The client calls of the content dispatcher. Only the calls live here: the
// server never needs this file.
#include <cstring>

#include "SimTrace.h"
#include "cont_disp_internal.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "ucs2.h"

namespace {

// Turns callers' arguments into request records, has them packed and hands the message to
// ContDisp_SendReq, and unpacks offers coming the other way. ContDisp_UnpackDispatchInd reads the
// payload through UNPACK, fetches the parked content source it names, copies the records and
// content into a new ContDispDispatchInd and deletes the source. That struct owns its blocks and
// goes back through ContDisp_FreeDispatchInd. The copies rest on one helper that gives null for
// empty input as well as for a failed allocation.
std::uint8_t* BlockCopy(const void* bytes, std::size_t n) {
    if (!bytes || !n) return nullptr;
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n)));
    if (b) std::memcpy(b, bytes, n);
    return b;
}

}  // namespace

// Fills a view, not a copy: sourceId and name point into the payload, so out is good only while
// the payload lives.
bool ContDispDispatchIndMsg::UNPACK(const std::uint8_t* payload, ContDispDispatchIndMsg* out) {
    if (!payload || !out) return false;
    const std::uint32_t n = kmf_payload_available(payload);
    // The size test has to come first, because n - 13 is unsigned and would wrap for a shorter
    // payload. The search for a zero byte then makes sure that strlen on name stops inside the
    // payload.
    if (n < CONTDISP_DISPATCH_FIXED || !std::memchr(payload + 13, 0, n - 13)) return false;
    out->key = payload[0];
    out->messageId = payload[1];
    std::memcpy(&out->charset, payload + 2, 2);
    out->sourceId = reinterpret_cast<const CM_SourceId*>(payload + 4);
    out->statusByte = payload[12];
    out->name = reinterpret_cast<const char*>(payload + 13);
    return true;
}

bool ContDisp_SubscribeReq(std::uint8_t transactionId, void* subscriber, const char* mimeType,
                           const std::uint8_t* binaryType, std::uint8_t binaryTypeLength) {
    if (!mimeType) return false;
    const ContDispTypeReq r{transactionId, CONT_DISP_SUBSCRIBE_REQ, ContDisp_MaskOf(mimeType), binaryType,
                            binaryTypeLength, mimeType};
    // A refused record or failed allocation gives a null message, which ContDisp_SendReq answers
    // with false, so no check is needed in between.
    return ContDisp_SendReq(subscriber, ContDisp_PackSubscribeReq(&r));
}

bool ContDisp_UnsubscribeReq(std::uint8_t transactionId, void* subscriber, const char* mimeType) {
    if (!mimeType) return false;
    const ContDispTypeReq r{transactionId, CONT_DISP_UNSUBSCRIBE_REQ, ContDisp_MaskOf(mimeType), nullptr, 0, mimeType};
    return ContDisp_SendReq(subscriber, ContDisp_PackUnsubscribeReq(&r));
}

bool ContDisp_IsSupportedReq(std::uint8_t transactionId, void* requester, const char* mimeType,
                             const std::uint8_t* binaryType, std::uint8_t binaryTypeLength) {
    if (!mimeType) return false;
    // The question goes out with the default mask even for the camera types, which
    // ContDisp_SubscribeReq sends with CONTDISP_CAMERA_MASK.
    const ContDispTypeReq r{transactionId, CONT_DISP_IS_SUPPORTED_REQ, CONTDISP_DEFAULT_MASK, binaryType,
                            binaryTypeLength, mimeType};
    return ContDisp_SendReq(requester, ContDisp_PackIsSupportedReq(&r));
}

bool ContDisp_DispatchResp(void* subscriber, std::uint8_t key, std::uint32_t status) {
    // The offer's key takes the transaction id's place in byte 0, the same byte UNPACK read it
    // from.
    const ContDispStatusMsg r{key, CONT_DISP_DISPATCH_IND_RESP, status};
    return ContDisp_SendReq(subscriber, ContDisp_PackDispatchIndResp(&r));
}

bool ContDisp_DispatchReq(void* client, std::uint32_t transactionId, const char* mimeType,
                          const std::uint8_t* binaryType, std::uint8_t binaryTypeLength, std::uint32_t headerLength,
                          const std::uint8_t* headers, std::uint32_t dataLength, std::uint8_t* data,
                          const RZ_Ucs2* name, std::uint16_t charset, std::uint8_t statusByte) {
    // Headers travel with a 16-bit length.
    if (headers && headerLength > 0xFFFF) return false;
    // Just the low 8 bits of the transaction id travel: 0x123 goes out as 0x23.
    return ContDisp_SendContent(client, static_cast<std::uint8_t>(transactionId), mimeType, binaryType,
                                binaryTypeLength, static_cast<std::uint16_t>(headerLength), headers, dataLength, data,
                                name, charset, statusByte);
}

ContDispDispatchInd* ContDisp_UnpackDispatchInd(const std::uint8_t* payload) {
    ContDispDispatchIndMsg m;
    if (!payload) return nullptr;
    if (!ContDispDispatchIndMsg::UNPACK(payload, &m)) {
        SimTrace("ContDisp: an offer of %u bytes is too short, dropped",
                 static_cast<unsigned>(kmf_payload_available(payload)));
        return nullptr;
    }
    CM_SourceId id;
    // Copied out because an address inside the payload need not be aligned for a CM_SourceId.
    std::memcpy(&id, m.sourceId, sizeof id);
    CM_Source* s = id.category == CM_SOURCE_PARKED ? CM_Source_Create(&id) : nullptr;
    if (!HOST_CHECK(s != nullptr)) return nullptr;
    auto* ind = static_cast<ContDispDispatchInd*>(os_block_alloc(sizeof(ContDispDispatchInd)));
    if (!ind) {
        // The source is held from here on, so an early return has to delete it too.
        ooc_send0(s, OOC_DELETE);
        return nullptr;
    }
    // Fields whose record is missing or whose copy fails stay null or zero, and both
    // ContDisp_FreeDispatchInd and ContDisp_ContentTypeMatches count on that.
    std::memset(ind, 0, sizeof *ind);
    ind->key = m.key;
    ind->messageId = m.messageId;
    ind->contentFlag = 1;
    ind->recordKind = 2;
    ind->recordSize = 22;
    ind->charset = m.charset;
    ind->statusByte = m.statusByte;
    if (auto* mime = reinterpret_cast<const char*>(CM_Source_GetRequest(s, CONTDISP_KEY_MIME)))
        ind->mimeType = reinterpret_cast<char*>(BlockCopy(mime, std::strlen(mime) + 1));
    if (auto* bin = reinterpret_cast<const ContDispBinaryType*>(CM_Source_GetRequest(s, CONTDISP_KEY_BINARY_TYPE))) {
        if (bin->bytes && bin->length) {
            ind->binaryType = BlockCopy(bin->bytes, bin->length);
            // The length follows the copy, so a failed allocation never leaves a length beside a
            // null pointer.
            ind->binaryTypeLength = ind->binaryType ? bin->length : 0;
        }
    }
    if (auto* h = reinterpret_cast<const ContDispHeaders*>(CM_Source_GetRequest(s, CONTDISP_KEY_HEADERS))) {
        if (h->bytes && h->length) {
            ind->headers = BlockCopy(h->bytes, h->length);
            ind->headerLength = ind->headers ? h->length : 0;
        }
    }
    // A dispatched source holds its content in one fragment.
    if (CM_Fragment* f = CM_Source_GetFragment(s)) {
        std::uint32_t count = 0;
        const std::uint8_t* bytes = CM_Fragment_Read(f, 0, &count);
        if (bytes && count) {
            ind->data = BlockCopy(bytes, count);
            ind->dataLength = ind->data ? count : 0;
        }
        // The fragment goes back only after its bytes have been copied.
        CM_Fragment_Dealloc(f);
    }
    const std::size_t nameLength = std::strlen(m.name);
    if (nameLength) {
        // The cap keeps max + 1 within 16 signed bits: a name of 40000 characters is cut to 32766,
        // and the block has room for one more unit.
        const auto max = static_cast<std::int16_t>(nameLength > 0x7FFE ? 0x7FFE : nameLength);
        ind->name = static_cast<RZ_Ucs2*>(os_block_alloc(static_cast<std::uint32_t>(max + 1) * sizeof(RZ_Ucs2)));
        if (ind->name) ucs2_from_ascii(ind->name, m.name, max);
    }
    // Deleted last, since the records and content read above belong to the source.
    ooc_send0(s, OOC_DELETE);
    return ind;
}

void ContDisp_FreeDispatchInd(ContDispDispatchInd* ind) {
    if (!ind) return;
    for (void* p : {static_cast<void*>(ind->mimeType), static_cast<void*>(ind->binaryType),
                    static_cast<void*>(ind->headers), static_cast<void*>(ind->data), static_cast<void*>(ind->name)})
        if (p) os_block_dealloc(p);
    os_block_dealloc(ind);
}

// Either form of the type is enough for a match. The text must be equal byte for byte, so case
// counts, and an empty binary type matches nothing.
std::uint8_t ContDisp_ContentTypeMatches(const ContDispDispatchInd* ind, const char* mimeType,
                                         const std::uint8_t* binaryType, std::uint8_t binaryTypeLength) {
    if (!ind) return 0;
    if (ind->mimeType && mimeType && std::strcmp(ind->mimeType, mimeType) == 0) return 1;
    if (ind->binaryType && binaryType && binaryTypeLength && ind->binaryTypeLength == binaryTypeLength &&
        std::memcmp(ind->binaryType, binaryType, binaryTypeLength) == 0)
        return 1;
    return 0;
}
