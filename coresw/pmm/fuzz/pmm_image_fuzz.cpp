// Feeds arbitrary bytes to the image reader: every intact record it returns
// lies inside the input, and damage is counted, never a crash.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pmm_image.h"

// The reader's traces and warnings go nowhere here.
int SimTrace(const char*, ...) { return 0; }
void SimWarning(const char*, ...) {}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<pmm_image_record> records;
    const pmm_image_load_result result = pmm_image_parse(data, size, "R740PMM1", records);
    std::size_t bytes = 0;
    for (const pmm_image_record& r : records) bytes += PMM_IMAGE_RECORD_HEADER + r.data.size();
    // Records never overlap: together they fit in the input.
    if (bytes > size) std::abort();
    if (result.whole() && bytes + PMM_IMAGE_FILE_HEADER != size) std::abort();
    if (!result.whole() && pmm_image_damage_text(result).empty()) std::abort();
    return 0;
}
