// libFuzzer target: the import session over arbitrary piece sequences
// (message_import_fuzz_entry.cpp), on the file services of a scratch data
// folder made for the run.
#include <cstddef>
#include <cstdint>

#include "fs_test_folder.h"
#include "message_import_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FsTestFolder folder;
    return message_import_fuzz_one(data, size);
}
