// The calendar messages under arbitrary received payloads. The first input
// byte selects a type of the catalogue; the rest, with that type's id in
// byte 1, is a KMF message's payload. The unpack either takes it (the
// payload holds the fixed part and every part its lengths claim) or leaves
// the record zeroed; what it took packs again into the same bytes, pad
// bytes aside, and the record cleans up without leaks.
#include "cldr_msg_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "cldr_msg.h"
#include "kmf_msg.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool Zero(const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

}  // namespace

int cldr_msg_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 70000) return 0;
    unsigned count = 0;
    const CldrMessageType* types = cldr_message_types(&count);
    const CldrMessageType& type = types[data[0] % count];
    const std::uint32_t n = static_cast<std::uint32_t>(size - 1);
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    if (!m) return 0;
    if (n) std::memcpy(m, data + 1, n);
    if (n > 1) m[1] = type.id;
    std::vector<std::uint8_t> record(type.record_size, 0xA5);
    const bool taken = type.unpack(m, record.data());
    if (!taken) {
        Check(Zero(record.data(), record.size()));
        CM_KMFMes_Free(m);
        return 0;
    }
    Check(n >= type.fixed_length);
    const std::uint32_t length = type.length(record.data());
    Check(length <= n);
    std::uint8_t* again = type.pack(type.id, record.data());
    Check(again != nullptr && CM_KMFMes_GetLength(again) == length);
    // Byte 0, byte 1 and every part equal; the fixed part differs at most
    // in pad bytes, which the record carries too: so everything is equal.
    Check(std::memcmp(again, m, length) == 0);
    CM_KMFMes_Free(again);
    type.clean(record.data());
    Check(Zero(record.data(), record.size()));
    CM_KMFMes_Free(m);
    return 0;
}
