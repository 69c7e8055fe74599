#include "wsp_cl.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "os_mem.h"
#include "wdp_messages.h"
#include "wsp_server.h"

namespace {

void Trace(const char* line) { SimTraceWrite(line); }

std::uint8_t* Copy(const std::uint8_t* p, std::uint32_t n, bool* failed) {
    if (n == 0) return nullptr;
    auto* c = static_cast<std::uint8_t*>(os_block_alloc(n));
    if (!c) {
        *failed = true;
        return nullptr;
    }
    std::memcpy(c, p, n);
    return c;
}

// The WDP handle information: the first word of the unit-data record.
static_assert(offsetof(WDP_UnitdataRecord, tid) == 0 && offsetof(WDP_UnitdataRecord, port) == 2);
std::uint32_t HandleWord(const WDP_UnitdataRecord* r) {
    std::uint32_t word;
    std::memcpy(&word, r, sizeof word);
    return word;
}

}  // namespace

std::uint32_t WSP_DecodeUintvar(const std::uint8_t* start, std::uint32_t* value, const std::uint8_t* end) {
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < 5 && start + i < end; ++i) {
        v = (v << 7) | (start[i] & 0x7F);
        if (!(start[i] & 0x80)) {
            *value = v;
            return i + 1;
        }
    }
    return 0;
}

std::uint32_t WSPPduPush::UNPACK(const std::uint8_t* pdu, WSPPduPush* out, std::uint32_t length) {
    out->headersLen = 0;
    out->headers = nullptr;
    out->dataLen = 0;
    out->data = nullptr;
    if (length == 0) return WSP_PDU_INVALID;
    out->TID = pdu[0];
    if (length == 1) return WSP_PDU_INVALID;
    out->pduType = pdu[1];
    if (length == 2) return WSP_PDU_INVALID;
    // The uintvar must end inside the datagram, unless five bytes of it all
    // go on (then it reads as 0 and the body starts at its first byte).
    std::uint32_t scanned = 0;
    while (scanned < 5 && 2 + scanned < length && (pdu[2 + scanned] & 0x80)) ++scanned;
    if (scanned < 5 && 2 + scanned >= length) return WSP_PDU_INVALID;
    const std::uint8_t* end = pdu + length;
    std::uint32_t headersLen = 0;
    const std::uint32_t n = WSP_DecodeUintvar(pdu + 2, &headersLen, end);
    const std::uint32_t at = 2 + n;
    if (headersLen > length - at) return WSP_PDU_INVALID;
    bool failed = false;
    out->headers = Copy(pdu + at, headersLen, &failed);
    if (failed) return WSP_PDU_INVALID;
    out->headersLen = headersLen;
    out->dataLen = length - at - headersLen;
    out->data = Copy(pdu + at + headersLen, out->dataLen, &failed);
    if (failed) {
        if (out->headers) os_block_dealloc(out->headers);
        *out = WSPPduPush{out->TID, out->pduType, 0, nullptr, 0, nullptr};
        return WSP_PDU_INVALID;
    }
    return 0;
}

void WSP_CL_Init() {}
void WSP_CL_Done() {}

void WSP_CL_HandleEvent(void* server, WapEvent* event) {
    if (event->id != WSP_CL_UNITDATA_EVENT) {
        char line[48];
        std::snprintf(line, sizeof line, "Unknown message in CL: %d", event->id);
        Trace(line);
        wap_event_dispose(event);
        return;
    }
    auto* record = static_cast<WDP_UnitdataRecord*>(event->data);
    std::uint8_t* bytes = record->data;
    const std::uint32_t length = record->dataLength;
    record->data = nullptr;  // taken over here
    const std::uint32_t handle = HandleWord(record);
    wap_event_dispose(event);
    if (length < 2 || !bytes) {
        Trace("Invalid PDU in CL Transaction");
        if (bytes) os_block_dealloc(bytes);
        return;
    }
    if (bytes[1] != WSP_PDU_PUSH) {
        Trace("No Valid PDU in CL Transaction");
        os_block_dealloc(bytes);
        return;
    }
    Trace("Got PUSH PDU");
    WSPPduPush push;
    const std::uint32_t r = WSPPduPush::UNPACK(bytes, &push, length);
    os_block_dealloc(bytes);
    if (r != 0) {
        Trace("Invalid PDU in CL Push");
        return;
    }
    auto* record2 = static_cast<WSP_PushRecord*>(os_block_alloc(sizeof(WSP_PushRecord)));
    WapEvent* pushEvent = record2 ? wap_event_new(WSP_PUSH_EVENT, record2) : nullptr;
    if (!pushEvent) {
        if (record2) os_block_dealloc(record2);
        if (push.headers) os_block_dealloc(push.headers);
        if (push.data) os_block_dealloc(push.data);
        return;
    }
    *record2 = WSP_PushRecord{handle, push.headers, push.data, push.headersLen, push.dataLen};
    WSPServer_SendMessage(server, pushEvent);
}
