/*
 * Reads a container from raw bytes, rebuilds an image from the stores that were kept and reads it
 * back, aborting on any difference.
 */
#include "rms_container_fuzz.h"

#include <cstdlib>
#include <vector>

#include "rms_container.h"

namespace eldric_ui {

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

void rms_container_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const rms::ContainerRead read = rms::container_read(data, size);
    std::size_t bytes = 0;
    std::vector<rms::StoreView> views;
    for (const rms::ContainerStore& s : read.stores) {
        Check(s.name.size() <= rms::kNameUnits);
        Check(s.data.size() <= rms::kStoreLimit);
        // Names add nothing to the sum, which must fit in the input and equal the rebuilt image's
        // size exactly.
        bytes += rms::kHeaderBytes + s.data.size();
        // The view borrows the store's data, so `read` has to outlive container_build.
        views.push_back({s.name, s.data.data(), static_cast<std::uint32_t>(s.data.size())});
    }
    Check(bytes <= size);
    const std::vector<std::uint8_t> image = rms::container_build(views);
    Check(image.size() == bytes);
    const rms::ContainerRead again = rms::container_read(image.data(), image.size());
    // An image built from no stores must read as damaged, any other as whole.
    Check(again.damaged == views.empty());
    Check(again.stores.size() == read.stores.size());
    for (std::size_t i = 0; i < again.stores.size(); ++i) {
        Check(again.stores[i].data == read.stores[i].data);
        Check(again.stores[i].name == read.stores[i].name);
    }
}

}  // namespace eldric_ui
