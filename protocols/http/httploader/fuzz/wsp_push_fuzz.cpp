// A received datagram through the connectionless layer: the Push PDU is
// unpacked (reads stay inside the datagram) and handed on as a push event,
// whose headers and body are freed here; nothing else stays allocated.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "os_mem.h"
#include "wdp_messages.h"
#include "wsp_cl.h"
#include "wsp_server.h"

// No framework objects here: the events name no sender or peer, so a
// use-count send would be a fault.
OocWord ooc_send(void*, std::uint16_t, OocWord, OocWord, OocWord) { __builtin_trap(); }

void WSPServer_SendMessage(void*, WapEvent* event) {
    auto* push = static_cast<WSP_PushRecord*>(event->data);
    if (push->headers) os_block_dealloc(push->headers);
    if (push->data) os_block_dealloc(push->data);
    wap_event_dispose(event);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFF) return 0;
    // The unpacking alone, on exactly the received bytes.
    auto* bytes = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(size)));
    if (size) std::memcpy(bytes, data, size);
    WSPPduPush push;
    if (WSPPduPush::UNPACK(size ? bytes : nullptr, &push, static_cast<std::uint32_t>(size)) == 0) {
        if (push.headersLen + push.dataLen + 2 > size) __builtin_trap();
        if (push.headers) os_block_dealloc(push.headers);
        if (push.data) os_block_dealloc(push.data);
    }
    // The whole layer, which takes the datagram over.
    auto* record = static_cast<WDP_UnitdataRecord*>(os_block_alloc(sizeof(WDP_UnitdataRecord)));
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    record->data = bytes;
    record->dataLength = static_cast<std::uint16_t>(size);
    WSP_CL_HandleEvent(nullptr, wap_event_new(WSP_CL_UNITDATA_EVENT, record));
    return 0;
}
