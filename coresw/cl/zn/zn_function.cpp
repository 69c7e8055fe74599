#include "zn_function.h"

#include <cstdio>
#include <cstring>

#include "host/byte_reader.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "zn.h"

namespace {

zn_function_entry g_table[256];

// A call: after the header, the function number, the result form, the
// argument form and the arguments; the reply carries the number, the result
// form and the result.
constexpr std::size_t kNumberAt = 8, kResultFormAt = 9, kArgFormAt = 10, kArgsAt = 11, kResultAt = 10;

// Bytes of [p, p + n) inside the entry's readable range.
bool Readable(const zn_function_entry& e, SimWord p, std::uint32_t n) {
    const auto base = reinterpret_cast<SimWord>(e.readable);
    return e.readable && p >= base && n <= e.readable_length && p - base <= e.readable_length - n;
}

std::size_t TextLength(const zn_function_entry& e, SimWord p) {
    const auto base = reinterpret_cast<SimWord>(e.readable);
    if (!e.readable || p < base || p - base >= e.readable_length) return SIZE_MAX;
    const std::size_t room = e.readable_length - (p - base);
    const void* end = std::memchr(reinterpret_cast<const void*>(p), 0, room);
    return end ? static_cast<const char*>(end) - reinterpret_cast<const char*>(p) : SIZE_MAX;
}

}  // namespace

void zn_function_register(std::uint8_t number, const zn_function_entry& entry) { g_table[number] = entry; }
void zn_function_clear() {
    for (zn_function_entry& e : g_table) e = zn_function_entry{};
}

void zn_function_call(std::uint8_t* m) {
    // Arguments the message really holds: the header's count, bounded by its block.
    const std::uint32_t have = kmf_payload_available(m + KMF_HEADER_SIZE) + KMF_HEADER_SIZE;
    host::ByteReader call(m, have);
    const std::uint8_t number = call.u8(kNumberAt), result_form = call.u8(kResultFormAt),
                       arg_form = call.u8(kArgFormAt);
    const zn_address caller = zn_sender(m);
    const zn_function_entry entry = g_table[number];
    if (!call.ok() || (caller & 0xFF) == 0 || !entry.function) {
        kmf_block_free(m);
        return;
    }
    const std::uint32_t n = have - kArgsAt;
    const std::uint8_t* b = m + kArgsAt;
    host::ByteReader in(b, n);
    auto ptr = [](const std::uint8_t* p) { return reinterpret_cast<SimWord>(p); };
    static const std::uint8_t kNeeded[15] = {0, 1, 2, 1, 2, 3, 2, 3, 4, 3, 0, 0, 0, 4, 8};
    SimWord result = 0;
    bool called = true;
    if (arg_form < 10 || arg_form == 13 || arg_form == 14) {
        if (n < kNeeded[arg_form]) {
            std::fprintf(stderr, "zn: function call %u with %u argument bytes dropped\n", number, n);
            kmf_block_free(m);
            return;
        }
    }
    const std::size_t text = arg_form >= 10 && arg_form <= 12 ? strnlen(reinterpret_cast<const char*>(b), n) : 0;
    switch (arg_form) {
        case 0: result = entry.function(0, 0); break;
        case 1: result = entry.function(in.u8(0), 0); break;
        case 2: result = entry.function(in.be16(0), 0); break;
        case 3: result = entry.function(ptr(b), 0); break;
        case 4: result = entry.function(in.u8(0), in.u8(1)); break;
        case 5: result = entry.function(in.u8(0), in.be16(1)); break;
        case 6: result = entry.function(in.u8(0), ptr(b + 1)); break;
        case 7: result = entry.function(in.be16(0), in.u8(2)); break;
        case 8: result = entry.function(in.be16(0), in.be16(2)); break;
        case 9: result = entry.function(in.be16(0), ptr(b + 2)); break;
        case 10:
            called = text + 2 <= n;
            if (called) result = entry.function(ptr(b), in.u8(text + 1));
            break;
        case 11:
            called = text + 3 <= n;
            if (called) result = entry.function(ptr(b), in.be16(text + 1));
            break;
        case 12: {
            const std::size_t second = text < n ? strnlen(reinterpret_cast<const char*>(b + text + 1), n - text - 1) : n;
            called = text < n && text + 1 + second < n;
            if (called) result = entry.function(ptr(b), ptr(b + text + 1));
            break;
        }
        case 13: result = entry.function(in.be32(0), 0); break;
        case 14: result = entry.function(in.be32(0), in.be32(4)); break;
        default: called = false; break;
    }
    if (!called) result = 0;
    const std::uint8_t media = zn_media(m);
    kmf_block_free(m);

    // The reply.
    static const std::uint8_t kNull[] = {0xAB, 0xCD, 0xEF, 0xAB, 0xCD, 0xEF};
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    std::uint8_t form = result_form;
    std::uint8_t word[4];
    switch (result_form) {
        case 0: break;
        case 1: word[0] = static_cast<std::uint8_t>(result); data = word; size = 1; break;
        case 2: word[0] = static_cast<std::uint8_t>(result >> 8); word[1] = static_cast<std::uint8_t>(result);
            data = word; size = 2; break;
        case 3: {
            const std::size_t len = result ? TextLength(entry, result) : SIZE_MAX;
            if (len == SIZE_MAX || len > 0xFFF0) {
                data = reinterpret_cast<const std::uint8_t*>("ZN_NULL");
                size = 8;
            } else {
                data = reinterpret_cast<const std::uint8_t*>(result);
                size = static_cast<std::uint32_t>(len + 1);
            }
            break;
        }
        case 4:
            for (int i = 0; i < 4; ++i) word[i] = static_cast<std::uint8_t>(result >> (24 - 8 * i));
            data = word;
            size = 4;
            break;
        default:
            if (result && Readable(entry, result, result_form)) {
                data = reinterpret_cast<const std::uint8_t*>(result);
                size = result_form;
            } else {
                data = kNull;
                size = 6;
                form = 6;
            }
            break;
    }
    std::uint8_t* r = kmf_block_alloc(kResultAt + size, result_form > 4);
    if (r) {
        std::memset(r, 0, kResultAt);
        zn_media_set(r, media);
        zn_receiver_set(r, caller);
        zn_resource_set(r, ZN_RES_FUNCTION_REPLY);
        zn_size_set(r, kResultAt + size);
        r[kNumberAt] = number;
        r[kResultFormAt] = form;
        if (size) std::memcpy(r + kResultAt, data, size);
        if (zn_router_route(r) != ZN_OK) kmf_block_free(r);
    }
    // Only a block the function says it hands over is freed.
    if (entry.result_is_block && result && (result_form == 3 || result_form >= 5) &&
        os_block_known(reinterpret_cast<void*>(result))) {
        os_block_dealloc(reinterpret_cast<void*>(result));
    }
}
