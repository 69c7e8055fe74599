/*
 * Turns the bytes of a container into named stores and builds such bytes from a list. Reading
 * takes two passes, because the first store's data begins only after the last header: headers are
 * gathered up to the flag, then the data is cut up by their lengths. Building fills headers and
 * data in one pass with two running positions.
 */
#include "rms_container.h"

#include <algorithm>
#include <cstring>

namespace eldric_ui::rms {

namespace {

struct Header {
    std::uint32_t length;
    std::u16string name;
};

}  // namespace

ContainerRead container_read(const std::uint8_t* bytes, std::size_t length) {
    ContainerRead out;
    if (!bytes) length = 0;
    std::vector<Header> headers;
    std::size_t at = 0;
    bool last = false;
    while (!last) {
        // `at` never passes `length`, so the subtraction cannot wrap. With 100 bytes and no flag
        // in the first header, 28 are left: the loop ends as damaged and the data is taken from
        // byte 72.
        if (length - at < kHeaderBytes) {
            // A header cut off, or the end without the last flag.
            out.damaged = true;
            break;
        }
        const std::uint8_t* h = bytes + at;
        Header header{get_le32(h), {}};
        for (std::uint32_t i = 0; i < kNameUnits; ++i) {
            const auto unit = static_cast<char16_t>(h[4 + 2 * i] | h[5 + 2 * i] << 8);
            if (unit == 0) break;
            header.name.push_back(unit);
        }
        last = h[kLastFlagOffset] == 1;
        headers.push_back(std::move(header));
        at += kHeaderBytes;
    }
    // The data area follows the headers read.
    for (Header& header : headers) {
        // Compared with the bytes left, since `at + header.length` could overflow a 32-bit size.
        if (header.length > kStoreLimit || header.length > length - at) {
            out.damaged = true;
            break;
        }
        ContainerStore store;
        store.name = std::move(header.name);
        store.data.assign(bytes + at, bytes + at + header.length);
        at += header.length;
        out.stores.push_back(std::move(store));
    }
    return out;
}

std::vector<std::uint8_t> container_build(const std::vector<StoreView>& stores) {
    std::size_t total = stores.size() * kHeaderBytes;
    for (const StoreView& s : stores) total += s.size;
    std::vector<std::uint8_t> image(total, 0);
    std::size_t data_at = stores.size() * kHeaderBytes;
    for (std::size_t i = 0; i < stores.size(); ++i) {
        std::uint8_t* h = image.data() + i * kHeaderBytes;
        const StoreView& s = stores[i];
        put_le32(h, s.size);
        const std::size_t units = std::min<std::size_t>(s.name.size(), kNameUnits);
        for (std::size_t u = 0; u < units; ++u) {
            h[4 + 2 * u] = static_cast<std::uint8_t>(s.name[u]);
            h[5 + 2 * u] = static_cast<std::uint8_t>(s.name[u] >> 8);
        }
        h[kLastFlagOffset] = i + 1 == stores.size() ? 1 : 0;
        // An empty store may come with a null pointer, which memcpy must not get.
        if (s.size) std::memcpy(image.data() + data_at, s.data, s.size);
        data_at += s.size;
    }
    return image;
}

}  // namespace eldric_ui::rms
