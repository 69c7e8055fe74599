// The readers of the SMS server's test records (sms_test_record.h), for the
// test supports' sources.
#pragma once

#include <cstring>
#include <optional>

#include "kmf_msg.h"
#include "os_mem.h"
#include "sms_server.h"
#include "sms_sim.h"
#include "sms_test_record.h"
#include "zn.h"

namespace sms_record {

// The bytes of a block of the phone's allocator, whole; none for another
// pointer.
inline Bytes Whole(const void* block) {
    if (!block || !os_block_known(block)) return {};
    const auto* b = static_cast<const std::uint8_t*>(block);
    return Bytes(b, b + os_block_requested_size(block));
}

// The primitive a message word of SMS_TASK names when it is one of the SMS
// server's, taken at `tick`.
inline std::optional<Primitive> PrimitiveOf(SimWord w, std::uint32_t tick) {
    if (w < 0x1000) return std::nullopt;
    const auto* p = reinterpret_cast<const std::uint8_t*>(w);
    if (!os_block_known(p) || os_block_requested_size(p) < 2) return std::nullopt;
    std::uint16_t id = 0;
    std::memcpy(&id, p, sizeof id);
    if (id < SMS_LL_SUBMIT_REQ || id > SMS_SRV_PRIM_DETACH_STATE) return std::nullopt;
    Primitive r{id, 0, 0, {}, {}, true, true, tick};
    if (os_block_requested_size(p) >= sizeof(SmsLlRequest)) {
        const auto* q = reinterpret_cast<const SmsLlRequest*>(p);
        r.value = q->value;
        r.extra = q->extra;
        r.first = Whole(q->first);
        r.second = Whole(q->second);
        r.first_null = q->first == nullptr;
        r.second_null = q->second == nullptr;
    }
    return r;
}

// The message a link-layer header `h` carries when it goes to or from the
// server's object, taken at `tick`.
inline std::optional<Traffic> ServerMessageOf(std::uint8_t* h, std::uint32_t tick) {
    const bool to = zn_robj(h) == SMS_SERVER_OBJECT;
    const bool from = zn_sobj(h) == SMS_SERVER_OBJECT;
    if (!to && !from) return std::nullopt;
    const std::uint8_t* p = h + KMF_HEADER_SIZE;
    const std::size_t n = kmf_payload_available(p);
    return Traffic{to, static_cast<std::uint16_t>(zn_resource(h) << 8 | (n > 1 ? p[1] : 0)), Bytes(p, p + n), tick};
}

}  // namespace sms_record
