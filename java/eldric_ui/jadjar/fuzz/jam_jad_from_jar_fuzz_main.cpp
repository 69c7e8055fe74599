// libFuzzer entry of jam_jad_from_jar_fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "fs_test_folder.h"
#include "jadjar_fuzz.h"
#include "os_mem_ready.h"

namespace {

// The file services of the run, on a data folder of this process's own.
// Never stopped nor destroyed: the fuzzer ends the process from wherever it
// stands, and no destructor is to stop the services behind it. Only the
// folder goes at the exit.
FsTestFolder* g_files = nullptr;

void FolderRemove() {
    std::error_code ec;
    std::filesystem::remove_all(g_files->folder.path, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    os_mem_ready_once();
    g_files = new FsTestFolder;
    std::atexit(FolderRemove);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (jam_jad_from_jar_fuzz_one(data, size) < 0) std::abort();
    return 0;
}
