// libFuzzer entry of java_icon_fuzz: the file services on a fresh folder for
// the process, stopped and removed at its end.
#include <cstddef>
#include <cstdint>

#include "fs.h"
#include "java_icon_fuzz.h"
#include "fs_test_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FsTestFolder files;
    java_icon_fuzz_one(data, size);
    return 0;
}
