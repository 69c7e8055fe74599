// libFuzzer entry of java_download_ops_fuzz: the file services on a fresh
// folder for the process, stopped and removed at its end.
#include <cstddef>
#include <cstdint>

#include "fs_test_folder.h"
#include "java_download_ops_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FsTestFolder files;
    java_download_ops_fuzz_one(data, size);
    return 0;
}
