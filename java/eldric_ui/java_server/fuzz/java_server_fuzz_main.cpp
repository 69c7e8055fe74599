// libFuzzer entry of java_server_fuzz: the file services on a fresh folder
// for the process (a start looks for its suite there), stopped and removed
// at its end.
#include <cstddef>
#include <cstdint>

#include "fs_test_folder.h"
#include "java_server_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FsTestFolder files;
    java_server_fuzz_one(data, size);
    return 0;
}
