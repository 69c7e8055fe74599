// Opens arbitrary bytes as a store file and reads every record: whatever the
// bytes, the open answers (damage is warned of and moved aside, never a
// crash), every row it hands out is whole, and the store it leaves at the
// path opens again whole with exactly those rows.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pmm_store.h"

namespace {

// The scratch folder of this process, removed when it ends.
struct Scratch {
    std::string path;
    Scratch() {
        path = (std::filesystem::temp_directory_path() / "r740-store-fuzz-XXXXXX").string();
        if (!::mkdtemp(path.data())) std::abort();
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

const std::string& Folder() {
    static const Scratch scratch;
    return scratch.path;
}

void Clear(const std::string& folder) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove_all(e.path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = Folder();
    Clear(folder);
    const std::string path = folder + "/fuzz.db";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::vector<pmm_store_row> rows;
    {
        PmmStore store;
        const pmm_store_opened opened = store.open(path, "fuzz", false, rows);
        for (const pmm_store_row& r : rows) {
            if (r.key >= PMM_STORE_KEY_LIMIT || r.sub >= PMM_STORE_KEY_LIMIT || r.data.size() > PMM_STORE_ROW_BYTES)
                std::abort();
        }
        if (opened.damaged && opened.recovered != rows.size()) std::abort();
        if (!opened.kept) std::abort();  // the folder can be written: a store is there afterwards
    }
    std::vector<pmm_store_row> again;
    PmmStore store;
    const pmm_store_opened opened = store.open(path, "fuzz", false, again);
    if (opened.damaged || again.size() != rows.size()) std::abort();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (again[i].key != rows[i].key || again[i].sub != rows[i].sub || again[i].flags != rows[i].flags ||
            again[i].data != rows[i].data)
            std::abort();
    }
    store.close();
    Clear(folder);
    return 0;
}
