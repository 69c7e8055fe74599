/*
 * Turns one fuzz input into calls of the tone unpackers and aborts as soon as a result breaks a
 * rule. ota_rt_fuzz_one reads the way from byte 0 and hands the rest to Pc, Wdp or Decode; the
 * first two build a real message and pass what was unpacked on to Decode. Each path frees the
 * blocks it allocates or is handed, so a leak checker sees the unpackers' own behaviour.
 */
#include "ota_rt_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"
#include "ota_rt_unpack.h"
#include "ringtone.h"
#include "srvtone.h"
#include "wdp_messages.h"

namespace {

// Calls abort itself instead of using assert, so the checks also hold in builds with NDEBUG.
void Check(bool holds) {
    if (!holds) std::abort();
}

void Decode(std::uint8_t coding, const std::uint8_t* data, std::uint32_t length) {
    std::uint32_t n = 0;
    std::uint8_t* taken = ota_rt_take_data(coding, data, length, &n);
    if (!taken) return;
    // Two hexadecimal digits make one byte: a text of 6 characters must give n = 3.
    if (coding == OTA_RT_CODING_HEX) Check(n * 2 == length);
    else Check(n == length && std::memcmp(taken, data, n) == 0);
    std::uint8_t* record = ringtone_bitstream_to_sequence(taken, static_cast<std::uint16_t>(n > 0xFFFF ? 0xFFFF : n));
    os_block_dealloc(taken);
    if (!record) return;
    const std::uint32_t s = ota_rt_sequence_length(record, RINGTONE_SEQUENCE_MAX);
    Check(s >= 1 && s <= RINGTONE_SEQUENCE_MAX);
    Check(record[RINGTONE_SEQUENCE_AT + s - 1] == SRVTONE_SEQ_END);
    os_block_dealloc(record);
}

void Pc(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 0xFFFF) return;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size));
    if (!m) return;
    std::memcpy(m, data, size);
    std::uint8_t coding = 0;
    const std::uint8_t* bytes = nullptr;
    std::uint16_t length = 0;
    if (ota_rt_unpack_pc(m, kmf_payload_available(m), &coding, &bytes, &length)) {
        Check(!length || (bytes >= m + 9 && bytes + length <= m + kmf_payload_available(m)));
        Decode(coding, bytes, length);
    }
    CM_KMFMes_Free(m);
}

void Wdp(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    std::size_t head = data[0];
    // A head longer than the input is cut: size 5 with a head byte of 200 gives head 4 and no data
    // block.
    if (head + 1 > size) head = size - 1;
    const std::uint8_t* rest = data + 1 + head;
    const std::size_t block_size = size - 1 - head;
    const std::size_t n = head < 16 + WDP_REF ? 16 + WDP_REF : head;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (!m) return;
    std::memset(m, 0, n);
    std::memcpy(m, data + 1, head);
    // The reference: a real block with the data, or none.
    void* block = nullptr;
    if (block_size) {
        block = os_block_alloc(static_cast<std::uint32_t>(block_size));
        if (block) std::memcpy(block, rest, block_size);
    }
    // Overwrites any fuzz bytes at offset 8, so the unpacker follows a real block or null and not
    // a made-up pointer.
    std::memcpy(m + 8, &block, WDP_REF);
    std::uint8_t coding = 0;
    std::uint8_t* taken = nullptr;
    std::uint16_t length = 0;
    // A head too short to hold the reference leaves the block with the sender.
    const std::uint32_t given = static_cast<std::uint32_t>(head < 8 + WDP_REF ? head : n);
    if (given < 8 + WDP_REF && block) os_block_dealloc(block), block = nullptr;
    if (ota_rt_unpack_wdp(m, given, &coding, &taken, &length)) {
        Check(taken == block);
        Check(!taken || length <= os_block_requested_size(taken));
        if (taken) {
            Decode(coding, taken, length);
            os_block_dealloc(taken);
        }
    }
    CM_KMFMes_Free(m);
}

}  // namespace

int ota_rt_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t way = data[0] % 4;
    if (way == 0) Pc(data + 1, size - 1);
    else if (way == 1) Wdp(data + 1, size - 1);
    else Decode(way == 3 ? OTA_RT_CODING_HEX : 0, data + 1, static_cast<std::uint32_t>(size - 1));
    return 0;
}
