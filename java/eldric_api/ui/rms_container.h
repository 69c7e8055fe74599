// The container file of a suite's record stores ("RMS.rms"), all integers
// little-endian: N headers of 72 bytes, then the stores' data in header
// order. A header: the data length (4 bytes), the store's name (31 UCS-2
// code units at most, zero-padded to 32 units; the 32nd is always 0), 1 on
// the last header else 0 (1 byte), 3 reserved bytes written as 0.
//
// The container comes from outside (a host mirror file becomes a suite's
// container when the suite is opened on the PC): reading stays inside the
// given bytes and keeps what could be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eldric_ui::rms {

constexpr std::uint32_t kHeaderBytes = 72;
constexpr std::uint32_t kNameUnits = 31;
constexpr std::uint32_t kLastFlagOffset = 68;
// No store may be longer.
constexpr std::uint32_t kStoreLimit = 20480;

// A little-endian 32-bit integer at `p`, read and written; the handle table
// of the store files keeps its words the same way.
inline std::uint32_t get_le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void put_le32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

struct ContainerStore {
    std::u16string name;
    std::vector<std::uint8_t> data;
};

struct ContainerRead {
    std::vector<ContainerStore> stores;
    // The bytes were not a whole container: a header cut off, a chain without
    // its last header, a store running past the end or longer than
    // kStoreLimit. The stores before the damage are kept.
    bool damaged = false;
};

ContainerRead container_read(const std::uint8_t* bytes, std::size_t length);

// A store to write: its name (cut to kNameUnits) and its bytes.
struct StoreView {
    std::u16string_view name;
    const std::uint8_t* data;
    std::uint32_t size;
};

// The container image of the stores (empty for none).
std::vector<std::uint8_t> container_build(const std::vector<StoreView>& stores);

}  // namespace eldric_ui::rms
