// The MIDlet explorer's list of 30 installed suites, beside reading the 30
// JAR files alone in the same run:
//   - BM_ReadJars: each suite's JAR read whole through the file services
//     (the least any listing has to touch);
//   - BM_BuildList: the explorer's list building on suites never listed:
//     the folder query, the JAD and JAR search, the JAD and JAR checks with
//     their Java headers written, the names and the icons decoded (a 32 x 32
//     PNG per suite); the suites are stored anew, untimed, before each round
//     (counter read_ratio: how many times the JAR reads' time).
//   - BM_ListAgain: the second listing, which takes codes and icon status
//     from the headers and decodes the icons again (read_ratio as above).
// Suites are made once at start: JARs by Python's zipfile, icons by Pillow.
// Run by hand; the ratios are what to read.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "bench_fs_folder.h"
#include "fs.h"
#include "java_explorer.h"
#include "java_suite_list.h"
#include "os_mem.h"
#include "pmm.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr int kSuites = 30;

const std::string& Folder() { return bench_fs_folder("r740-suite-list-bench"); }

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Suite {
    Bytes jad, jar;
};

// 30 suites "Bench <n>", each with a 32 x 32 icon.
const std::vector<Suite>& Suites() {
    static const std::vector<Suite> suites = [] {
        const std::string dir = Folder() + "/made";
        std::filesystem::create_directories(dir);
        const std::string script =
            "import sys, io, zipfile\n"
            "from PIL import Image\n"
            "d = sys.argv[1]\n"
            "for n in range(30):\n"
            "    png = io.BytesIO()\n"
            "    Image.new('RGBA', (32, 32), (n * 8, 90, 200, 255)).save(png, 'PNG')\n"
            "    name = 'Bench %d' % n\n"
            "    common = 'MIDlet-Name: %s\\r\\nMIDlet-Version: 1.0\\r\\nMIDlet-Vendor: Bench\\r\\n"
            "MIDlet-Icon: /i.png\\r\\nMIDlet-1: %s, /i.png, Main\\r\\n' % (name, name)\n"
            "    jar = d + '/%d.jar' % n\n"
            "    z = zipfile.ZipFile(jar, 'w', zipfile.ZIP_DEFLATED)\n"
            "    z.writestr('META-INF/MANIFEST.MF', 'Manifest-Version: 1.0\\r\\n' + common +"
            " 'MicroEdition-Profile: MIDP-1.0\\r\\nMicroEdition-Configuration: CLDC-1.0\\r\\n')\n"
            "    z.writestr('i.png', png.getvalue())\n"
            "    z.writestr('Main.class', bytes(2000))\n"
            "    z.close()\n"
            "    import os\n"
            "    open(d + '/%d.jad' % n, 'w').write(common + 'MIDlet-Jar-URL: x.jar\\r\\nMIDlet-Jar-Size: %d\\r\\n'"
            " % os.path.getsize(jar))\n";
        {
            std::ofstream out(dir + "/make.py");
            out << script;
        }
        if (std::system(("/usr/bin/python3 '" + dir + "/make.py' '" + dir + "'").c_str()) != 0) std::abort();
        std::vector<Suite> made;
        for (int n = 0; n < kSuites; ++n)
            made.push_back({ReadFile(dir + "/" + std::to_string(n) + ".jad"), ReadFile(dir + "/" + std::to_string(n) + ".jar")});
        return made;
    }();
    return suites;
}

fs_entry EntryOf(const std::string& name, std::uint32_t type) {
    fs_entry e{};
    for (std::size_t i = 0; i < name.size() && i < FS_NAME_UNITS; ++i) e.name[i] = static_cast<std::uint8_t>(name[i]);
    e.type = type;
    return e;
}

bool AddFile(fs_id folder, const char* name, std::uint32_t type, const Bytes& data, fs_id* id) {
    void* copy = os_block_alloc(static_cast<std::uint32_t>(data.size()));
    if (!copy) return false;
    std::memcpy(copy, data.data(), data.size());
    fs_entry e = EntryOf(name, type);
    return fs_file_create(id, folder, &e, static_cast<std::uint32_t>(data.size()), copy) == FS_OK;
}

std::vector<fs_id> g_jars;

// The suites stored anew in "applications": never listed, no headers.
bool StoreSuites() {
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    if (fs_folder_list_sorted(FS_APPLICATIONS, FS_SORT_NAME_UP, nullptr, &count, &ids) == FS_OK && ids) {
        for (std::uint32_t i = 0; i < count; ++i) fs_entry_delete(ids[i]);
        fs_free(ids);
    }
    g_jars.clear();
    for (int n = 0; n < kSuites; ++n) {
        fs_entry f = EntryOf("Suite " + std::to_string(n), FS_TYPE_FOLDER);
        fs_id folder = FS_NO_FILE, jad = FS_NO_FILE, jar = FS_NO_FILE;
        if (fs_folder_create(&folder, FS_APPLICATIONS, &f) != FS_OK) return false;
        if (!AddFile(folder, "s.jad", FS_TYPE_JAD, Suites()[n].jad, &jad)) return false;
        if (!AddFile(folder, "s.jar", FS_TYPE_JAR, Suites()[n].jar, &jar)) return false;
        g_jars.push_back(jar);
    }
    return true;
}

// A bare explorer record holds what the list steps build.
struct Explorer {
    java_explorer_delegApplication* e =
        static_cast<java_explorer_delegApplication*>(std::calloc(1, sizeof(java_explorer_delegApplication)));
    ~Explorer() {
        Free();
        std::free(e);
    }
    void Free() {
        java_explorer_deleg_ACT_DeallocateApplicationsListItems(e);
        SM_Free(e->pApplicationsList);
        ACT_DeallocateFmanIdList(e);
    }
    // The explorer's list building; the number of loaded icons, -1 failed.
    int Build() {
        Free();
        if (java_explorer_deleg_ACT_QueryMidletFolders(e) != JAVA_SUITE_FOUND) return -1;
        if (java_explorer_deleg_ACT_FetchJadAndJar(e) != JAVA_SUITE_OK) return -1;
        e->pApplicationsList = SM_AllocZeroed<OptionsListParams>();
        if (java_explorer_deleg_ACT_ValidateMidlet(e) != JAVA_SUITE_OK) return -1;
        if (java_explorer_deleg_ACT_FormatApplicationsList(e) != JAVA_SUITE_OK) return -1;
        int icons = 0;
        for (int i = 0; i < kSuites; ++i) icons += e->pApplicationsList->item_flags[i] & OPT_ITEM_ICON_KIND ? 1 : 0;
        return e->header.count == kSuites ? icons : -1;
    }
};

double g_read_seconds = 0;  // per round, from the baseline

void BM_ReadJars(benchmark::State& state) {
    Folder();
    if (!StoreSuites()) {
        state.SkipWithError("the suites cannot be stored");
        return;
    }
    double total = 0;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (fs_id jar : g_jars) {
            std::uint32_t size = 0;
            void* data = nullptr;
            if (fs_entry_info_get(jar, &size, &data) != FS_OK) state.SkipWithError("a JAR cannot be read");
            benchmark::DoNotOptimize(data);
            bytes += size;
            if (data) fs_free(data);
        }
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    g_read_seconds = total / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetLabel("30 JARs read whole");
}
BENCHMARK(BM_ReadJars)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildList(benchmark::State& state) {
    Folder();
    Explorer x;
    double total = 0;
    int icons = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!StoreSuites()) state.SkipWithError("the suites cannot be stored");
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        icons = x.Build();
        total += std::chrono::duration<double>(Clock::now() - start).count();
        if (icons < 0) state.SkipWithError("the list failed");
    }
    const double seconds = total / static_cast<double>(state.iterations());
    if (g_read_seconds > 0) state.counters["read_ratio"] = seconds / g_read_seconds;
    state.counters["icons"] = icons;
    state.SetItemsProcessed(state.iterations() * kSuites);
    state.SetLabel("items = suites checked and listed");
}
BENCHMARK(BM_BuildList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListAgain(benchmark::State& state) {
    Folder();
    if (!StoreSuites()) {
        state.SkipWithError("the suites cannot be stored");
        return;
    }
    Explorer x;
    if (x.Build() < 0) {
        state.SkipWithError("the first listing failed");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (x.Build() < 0) state.SkipWithError("the list failed");
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double seconds = total / static_cast<double>(state.iterations());
    if (g_read_seconds > 0) state.counters["read_ratio"] = seconds / g_read_seconds;
    state.SetItemsProcessed(state.iterations() * kSuites);
    state.SetLabel("items = suites listed from their headers");
}
BENCHMARK(BM_ListAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench_fs_main(argc, argv, Folder); }
