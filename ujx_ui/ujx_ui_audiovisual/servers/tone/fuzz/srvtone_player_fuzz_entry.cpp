#include "srvtone_player_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "srvtone_tuneplayer.h"

namespace {

constexpr std::size_t kFields = 16;

int Check(const std::uint8_t* data, std::size_t size) {
    const auto n = static_cast<std::uint32_t>(size);
    const std::uint32_t header = srvtone_seq_duration(data, n, 0);
    if (header > 1) std::abort();
    if (size == 0 && header != 0) std::abort();
    const std::uint32_t ms = srvtone_seq_duration(data, n, 1);
    // A valid sequence is still valid with bytes after its end element.
    if (ms != 0) {
        std::vector<std::uint8_t> longer(data, data + size);
        longer.push_back(0x5A);
        if (srvtone_seq_duration(longer.data(), n + 1, 1) != ms) std::abort();
    }
    return 0;
}

int Walk(const std::uint8_t* data, std::size_t size) {
    std::uint8_t request[SRVTONE_TP_PLAY_REQ_SIZE] = {};
    const std::size_t fields = size < kFields ? size : kFields;
    std::memcpy(request + 2, data, fields > SRVTONE_TP_PLAY_SEQUENCE - 2 ? SRVTONE_TP_PLAY_SEQUENCE - 2 : fields);
    data += fields;
    size -= fields;
    std::uint32_t length = 0;
    if (size >= 2) {
        length = static_cast<std::uint32_t>(data[0] | data[1] << 8);
        data += 2;
        size -= 2;
    }
    // The sequence's block holds what follows; the length may claim more or
    // less (the player takes the smaller).
    std::vector<std::uint8_t> sequence(data, data + size);
    const std::uint32_t claimed = length > size + 64 ? static_cast<std::uint32_t>(size) : length;
    if (sequence.empty()) sequence.push_back(0);
    srvtone_tuneplayer_walk_offline(request, sequence.data(), static_cast<std::uint32_t>(sequence.size()), 4000);
    // Bounded by a length of its own within the block.
    if (claimed < sequence.size())
        srvtone_tuneplayer_walk_offline(request, sequence.data(), claimed, 4000);
    return 0;
}

}  // namespace

int srvtone_player_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    switch (data[0] % SRVTONE_PLAYER_FUZZ_SELECTORS) {
    case 0: return Check(data + 1, size - 1);
    default: return Walk(data + 1, size - 1);
    }
}
