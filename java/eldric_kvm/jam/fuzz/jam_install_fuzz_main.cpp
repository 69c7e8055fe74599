// libFuzzer entry of jam_install_fuzz: the file services on a fresh folder
// for the process, stopped and removed at its end.
#include <cstddef>
#include <cstdint>

#include "fs_test_folder.h"
#include "jam_attr_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FsTestFolder files;
    jam_install_fuzz_one(data, size);
    return 0;
}
