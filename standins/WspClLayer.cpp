#include "WspClLayer.h"

#include <cstring>

#include "os_mem.h"
#include "wdp_messages.h"
#include "wsp_server.h"

namespace {

std::uint8_t* Copy(const std::uint8_t* p, std::uint32_t n) {
    if (n == 0) return nullptr;
    auto* c = static_cast<std::uint8_t*>(os_block_alloc(n));
    if (c) std::memcpy(c, p, n);
    return c;
}

void ReleaseEvent(WSP_Event* e) {
    if (e->data) os_block_dealloc(e->data);
    os_block_dealloc(e);
}

// Headers length (uintvar), headers and body of a Push PDU; false when it
// cannot be read.
bool Unpack(const std::uint8_t* p, std::uint32_t n, WSP_PushRecord* out) {
    std::uint32_t at = 2, value = 0;
    bool ended = false;
    for (int i = 0; i < 5 && at < n && !ended; ++i, ++at) {
        value = value << 7 | (p[at] & 0x7F);
        ended = (p[at] & 0x80) == 0;
    }
    if (!ended || value > n - at) return false;
    out->headersLen = value;
    out->headers = Copy(p + at, value);
    out->dataLen = n - at - value;
    out->data = Copy(p + at + value, out->dataLen);
    return true;
}

}  // namespace

void WSP_CL_Init() {}
void WSP_CL_Done() {}

void WSP_CL_HandleEvent(void* server, WDP_UnitdataRecord* r) {
    std::uint8_t* data = r->data;
    const std::uint32_t n = r->dataLength;
    const std::uintptr_t handle = r->handle;
    os_block_dealloc(r);
    if (n >= 2 && data && data[1] == 6) {
        auto* push = static_cast<WSP_PushRecord*>(os_block_alloc(sizeof(WSP_PushRecord)));
        auto* event = static_cast<WSP_Event*>(os_block_alloc(sizeof(WSP_Event)));
        if (push && event) {
            *push = WSP_PushRecord{handle, nullptr, nullptr, 0, 0};
            if (Unpack(data, n, push)) {
                *event = WSP_Event{WSP_PUSH_EVENT, push, ReleaseEvent};
                os_block_dealloc(data);
                WSPServer_SendMessage(server, event);
                return;
            }
        }
        if (push) os_block_dealloc(push);
        if (event) os_block_dealloc(event);
    }
    if (data) os_block_dealloc(data);
}
