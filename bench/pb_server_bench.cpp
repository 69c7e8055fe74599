// The phonebook server in its phone task on the configured memories, with
// the permanent memory on a data folder of this run (the server
// integration tests' phone, coresw/pnd/tests/pb_server_integ_support.h),
// started once in this process:
//   - 300 contacts read in name order six per PB_READ_REQ answer, each page
//     from the last record of the page before, beside reading the same 300
//     record images straight from the permanent memory (pmm_record_read);
//   - one contact written with PB_WRITE_REQ at location 0xFFFF into a
//     memory of 299 (free location, recovery record, image, every order
//     list), beside writing the same image with pmm_record_write; the erase
//     that makes room again is timed on its own.
// The figures are taken in the script's and the server's tasks themselves,
// so the hand-over from the benchmark's thread is not in them (the time of
// an iteration is the server's part); the ratios come from the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/sync.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pb_physmem.h"
#include "pb_record.h"
#include "pb_protocol.h"
#include "pb_request_test_support.h"
#include "pb_server.h"
#include "pb_server_fixture.h"
#include "pb_server_integ_support.h"
#include "pmm.h"
#include "pmm_test_folder.h"

namespace {

constexpr unsigned kContacts = 300;
constexpr unsigned kPerPage = 6;
// The contact the write benchmark writes and erases; the read benchmark
// reads it among the others.
constexpr unsigned kMovable = 150;

// The names: three letters that sort as their number does, and a surname.
std::u16string NameOf(unsigned j) {
    std::u16string s;
    s.push_back(static_cast<char16_t>(u'A' + j / 100));
    s.push_back(static_cast<char16_t>(u'a' + j / 10 % 10));
    s.push_back(static_cast<char16_t>(u'a' + j % 10));
    return s + u" Smith";
}

using Clock = std::chrono::steady_clock;
double Nanos(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::nano>(b - a).count();
}

// ---- The script's task ----

std::uint8_t g_tid = 0;
std::uint16_t g_movable = 0;  // the movable contact's location; 0 while it is not stored

// The contacts stored, as the memory counts them.
unsigned Used() {
    unsigned used = 0;
    pbt::in_server([&] { used = PbMemPhone.base.used; });
    return used;
}

// Writes a contact through the server; its location, 0 on failure.
std::uint16_t Write(const std::u16string& name) {
    const pbt::Got g = pbq::Ask(pbq::WriteReq(++g_tid, PB_MEM_PHONE, PB_LOCATION_ANY, name, {u"+49301555"}));
    if (g.status() != PB_STATUS_OK) return 0;
    pbq::Answer a(g);
    const std::uint8_t* ref = a.sb(PB_SB_RECORD_REF);
    return ref ? pb_get16(ref + PB_REF_LOCATION) : 0;
}

bool Erase(std::uint16_t location) {
    kmf_msg_node* n = pbq::Node(++g_tid, PB_ERASE_REQ);
    kmf_sb_append(n, pbq::RecordRef(PB_MEM_PHONE, location));
    return pbq::Ask(n).status() == PB_STATUS_OK;
}

struct Page {
    std::vector<std::uint16_t> locations;
    std::vector<std::u16string> names;
};

// One PB_READ_REQ by name: the first page, or the one after `after`.
bool ReadPage(std::uint16_t after, Page& page) {
    kmf_msg_node* n = pbq::Node(++g_tid, PB_READ_REQ);
    n->header[PB_READ_HDR_WALK_MODE] = after ? PB_WALK_NEXT_WRAP : PB_WALK_FORWARD;
    n->header[PB_READ_HDR_ORDER_KIND] = PB_ORDER_NAME;
    n->header[PB_READ_HDR_WANTED] = kPerPage;
    n->header[PB_READ_HDR_MEMORY] = PB_MEM_PHONE;
    if (after) kmf_sb_append(n, pbq::RecordRef(PB_MEM_PHONE, after));
    const pbt::Got g = pbq::Ask(n);
    if (g.status() != PB_STATUS_OK) return false;
    pbq::Answer a(g);
    for (kmf_sb_node* sb = a.tree ? a.tree->first : nullptr; sb; sb = sb->next) {
        if (kmf_sb_id(sb) != PB_SB_RECORD) continue;
        page.locations.push_back(pb_get16(kmf_sb_bytes(sb) + PB_REC_LOCATION));
        kmf_sb_node* name = kmf_sb_seq_find(sb, PB_FT_NAME);
        page.names.push_back(name ? pbq::SbText(name) : u"");
    }
    return true;
}

// The figures of one round, in ns.
struct Figures {
    double server = 0, bare = 0, erase = 0;
    std::string error;
};

// 300 contacts read through the server, then their images from the
// permanent memory in the server's task.
Figures ReadRound() {
    Figures f;
    if (!g_movable && !(g_movable = Write(NameOf(kMovable)))) {
        f.error = "the 300th contact was not written";
        return f;
    }
    if (Used() != kContacts) {
        f.error = "not 300 contacts stored";
        return f;
    }
    std::vector<Page> pages(kContacts / kPerPage);
    std::uint16_t after = 0;
    const auto t0 = Clock::now();
    for (Page& p : pages) {
        if (!ReadPage(after, p) || p.locations.empty()) {
            f.error = "a read page failed";
            return f;
        }
        after = p.locations.back();
    }
    const auto t1 = Clock::now();
    f.server = Nanos(t0, t1);
    std::vector<std::uint16_t> locations;
    unsigned j = 0;
    for (const Page& p : pages) {
        if (p.locations.size() != kPerPage) f.error = "a page without six records";
        for (std::size_t i = 0; i < p.names.size(); ++i, ++j)
            if (j >= kContacts || p.names[i] != NameOf(j)) f.error = "the contacts not read in name order";
        locations.insert(locations.end(), p.locations.begin(), p.locations.end());
    }
    if (!f.error.empty()) return f;
    pbt::in_server([&] {
        const std::uint8_t group = pb_phys_pmm_group(PB_MEM_PHONE);
        std::vector<std::uint8_t> image(PB_RECORD_IMAGE_MAX);
        std::uint32_t bytes = 0;
        const auto t2 = Clock::now();
        for (std::uint16_t location : locations) {
            std::uint32_t size = 0;
            if (pmm_record_size_get(group, static_cast<std::uint16_t>(location - 1), &size) != PMM_OK ||
                size > image.size() ||
                pmm_record_read(group, static_cast<std::uint16_t>(location - 1), 0, static_cast<std::int32_t>(size),
                                image.data()) != PMM_OK) {
                f.error = "a record image not read";
                return;
            }
            bytes += size;
        }
        const auto t3 = Clock::now();
        benchmark::DoNotOptimize(bytes);
        f.bare = Nanos(t2, t3);
    });
    return f;
}

// One contact written into the 299 through the server, its stored image
// written again straight to the permanent memory, then erased through the
// server.
Figures WriteRound() {
    Figures f;
    if (g_movable) {
        if (!Erase(g_movable)) {
            f.error = "the 300th contact was not erased";
            return f;
        }
        g_movable = 0;
    }
    if (Used() != kContacts - 1) {
        f.error = "not 299 contacts stored before the write";
        return f;
    }
    const auto t0 = Clock::now();
    const std::uint16_t location = Write(NameOf(kMovable));
    const auto t1 = Clock::now();
    if (!location) {
        f.error = "the write was refused";
        return f;
    }
    g_movable = location;
    f.server = Nanos(t0, t1);
    pbt::in_server([&] {
        const std::uint8_t group = pb_phys_pmm_group(PB_MEM_PHONE);
        const auto index = static_cast<std::uint16_t>(location - 1);
        std::uint32_t size = 0;
        if (pmm_record_size_get(group, index, &size) != PMM_OK || size == 0 || size > PB_RECORD_IMAGE_MAX) {
            f.error = "the written image not found";
            return;
        }
        // The permanent memory takes the block over, as it does the server's.
        auto* block = static_cast<std::uint8_t*>(os_block_alloc(size));
        if (!block || pmm_record_read(group, index, 0, static_cast<std::int32_t>(size), block) != PMM_OK) {
            if (block) os_block_dealloc(block);
            f.error = "the written image not read";
            return;
        }
        const auto t2 = Clock::now();
        const std::uint8_t r = pmm_record_write(group, index, block, static_cast<std::int32_t>(size));
        const auto t3 = Clock::now();
        if (r != PMM_OK) f.error = "the bare image write failed";
        f.bare = Nanos(t2, t3);
    });
    if (!f.error.empty()) return f;
    const auto t4 = Clock::now();
    const bool erased = Erase(location);
    const auto t5 = Clock::now();
    if (!erased) {
        f.error = "the erase was refused";
        return f;
    }
    g_movable = 0;
    f.erase = Nanos(t4, t5);
    return f;
}

// ---- Hand-over between the benchmark's thread and the script's task ----

std::mutex g_lock;
Figures (*g_job)() = nullptr;
Figures g_result;
std::string g_setup_error;
host::Event g_started(true);
host::Event g_done(false);

void Script() {
    pbi::wait_started();
    for (unsigned j = 0; j < kContacts; ++j)
        if (j != kMovable && !Write(NameOf(j)) && g_setup_error.empty()) g_setup_error = "a contact was not written";
    g_started.set();
    for (;;) {
        Figures (*job)() = nullptr;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            job = g_job;
        }
        if (!job) {
            pbt::wait_ticks(1);
            continue;
        }
        Figures f = job();
        {
            std::lock_guard<std::mutex> lock(g_lock);
            g_job = nullptr;
            g_result = std::move(f);
        }
        g_done.set();
    }
}

// The phone, booted once; an error text when it could not be set up.
std::string Booted() {
    static const std::string error = [] {
        static PmmTestFolder* folder = new PmmTestFolder;
        if (folder->path.empty()) return std::string("no data folder");
        pbt::Options options = pbi::real();
        options.timeout_ms = 600000;
        pbt::boot(Script, options);
        if (!g_started.wait(600000)) return std::string("the phone did not start");
        return g_setup_error;
    }();
    return error;
}

Figures Run(Figures (*job)()) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_job = job;
    }
    Figures f;
    if (!g_done.wait(600000)) {
        f.error = "the script did not answer";
        return f;
    }
    std::lock_guard<std::mutex> lock(g_lock);
    return g_result;
}

void Report(benchmark::State& state, const Figures& sum, const char* server, const char* bare, const char* ratio) {
    const double n = static_cast<double>(state.iterations());
    state.counters[server] = sum.server / n;
    state.counters[bare] = sum.bare / n;
    state.counters[ratio] = sum.bare > 0 ? sum.server / sum.bare : 0;
}

void BM_ReadByNameBesidePmmRead(benchmark::State& state) {
    if (const std::string e = Booted(); !e.empty()) {
        state.SkipWithError(e.c_str());
        return;
    }
    Figures sum;
    for (auto _ : state) {
        const Figures f = Run(ReadRound);
        if (!f.error.empty()) {
            state.SkipWithError(f.error.c_str());
            return;
        }
        state.SetIterationTime(f.server / 1e9);
        sum.server += f.server;
        sum.bare += f.bare;
    }
    Report(state, sum, "server_read_ns", "pmm_read_ns", "server_over_pmm_read");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kContacts));
}
BENCHMARK(BM_ReadByNameBesidePmmRead)->UseManualTime();

void BM_WriteOneBesidePmmWrite(benchmark::State& state) {
    if (const std::string e = Booted(); !e.empty()) {
        state.SkipWithError(e.c_str());
        return;
    }
    Figures sum;
    for (auto _ : state) {
        const Figures f = Run(WriteRound);
        if (!f.error.empty()) {
            state.SkipWithError(f.error.c_str());
            return;
        }
        state.SetIterationTime(f.server / 1e9);
        sum.server += f.server;
        sum.bare += f.bare;
        sum.erase += f.erase;
    }
    Report(state, sum, "server_write_ns", "pmm_write_ns", "server_over_pmm_write");
    state.counters["server_erase_ns"] = sum.erase / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteOneBesidePmmWrite)->UseManualTime();

}  // namespace
