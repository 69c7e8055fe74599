// libFuzzer entry of java_icon_fuzz: the file services on a fresh folder for
// the process, stopped and removed at its end.
#include <cstddef>
#include <cstdint>

#include "fs.h"
#include "java_icon_fuzz.h"
#include "pmm_test_folder.h"

namespace {
struct Files {
    PmmTestFolder folder;
    Files() {
        pmm_test_start();
        fs_content_preload();
    }
    ~Files() {
        fs_stop();
        pmm_stop();
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Files files;
    java_icon_fuzz_one(data, size);
    return 0;
}
