// The phonebook server on the booted phone, two boots on one data folder
// (the program runs each as its own child):
//  - first boot: PB_READY_IND reaches a test subscriber of resource 0x03,
//    which is made at the UI task's start, before the server could have
//    sent it; 300 contacts written by the phonebook test client
//    (jvm_phonebook.h) read back in name order, six a page, each page
//    started after the last record of the one before; ten contacts
//    written to the test card's dialling numbers (memory 0x06) read merged
//    with the phone's through selector 0x15 in name order;
//  - second boot: PB_READY_IND again; the 300 contacts in the same order;
//    the stored lists loaded as they were kept: every record of the
//    phonebook's data group (among them the order lists, the free-location
//    bitmaps and the recovery record) has the bytes the first boot left.
#include <jni.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "jvm_driver.h"
#include "jvm_phonebook.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "pb_field.h"
#include "pb_memif.h"
#include "pb_order.h"
#include "pb_physmem.h"
#include "pb_protocol.h"
#include "pb_server.h"
#include "pmm.h"
#include "ui_task_runner.h"

namespace {

constexpr char kPhase[] = "R740_PHONEBOOK_PHASE";
constexpr char kData[] = "R740_PHONEBOOK_DATA";
constexpr int kBootLimitSeconds = 280;
constexpr int kWaitMs = 60000;
constexpr int kContacts = 300;
constexpr int kSimContacts = 10;
// Where the first boot leaves its snapshot of the data group, in the data folder.
constexpr char kSnapshotName[] = "phonebook-test-group.bin";

using Bytes = std::vector<std::uint8_t>;

bool OnUi(std::function<void()> call) { return jvm_ui_runner::OnUiTask(std::move(call), kWaitMs); }

// ---- The test subscriber ----
// A client object of the UI task subscribed to PB_READY_IND. It is made
// right after the UI task's call runner, at the task's start: it notes
// whether the phonebook server existed then and whether it had already
// announced itself (it then could not have been heard). The same object
// sends the paged reads and takes their answers.

std::mutex g_lock;
std::vector<Bytes> g_answers;
unsigned g_ready_heard = 0;
bool g_watch_registered = false;
bool g_server_existed = false;  // at the watch's start
bool g_ready_before = false;    // the server had sent PB_READY_IND before the watch was there
std::uint8_t g_transaction = 0x40;

OocWord WatchHears(void*, std::uint16_t id, OocWord, OocWord a2, OocWord) {
    if (id != CL_MESSAGE_IN) return 0;
    auto* p = ooc_as<std::uint8_t>(a2);
    if (!p) return 0;
    // An indication belongs to the framework, which gives it to every
    // subscriber; an answer is this object's to free.
    const bool indication = CM_ComMgr_CurrentIndication() == p;
    Bytes m(p, p + kmf_payload_available(p));
    if (!indication) CM_KMFMes_Free(p);
    std::lock_guard<std::mutex> lock(g_lock);
    if (indication) {
        if (m.size() >= 2 && m[PB_HDR_MESSAGE_ID] == PB_READY_IND) ++g_ready_heard;
    } else {
        g_answers.push_back(std::move(m));
    }
    return 0;
}

const OocEvent kWatchEvents[] = {{CL_MESSAGE_IN, WatchHears}, {0, nullptr}};
const OocClass kWatchClass = {&kWatchClass, &ConnLayer_Class, kWatchEvents, 1, sizeof(ConnLayer),
                              "PhonebookTestWatch"};
ConnLayer g_watch{&kWatchClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
const std::uint16_t kReadyKey[] = {0xFFFF, PB_RESOURCE << 8 | PB_READY_IND, 0};
const std::uint16_t* const kWatchSubscriptions[] = {kReadyKey, nullptr};

void WatchStart() {
    void* server = pnd_server_object_get();
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_server_existed = server != nullptr;
        g_ready_before = server && pb_server_data()->ready_sent;
    }
    if (CM_ComMgr_Register(&g_watch, 0, 0) == 0) return;
    CM_ComMgr_SetSubscriptions(&g_watch, kWatchSubscriptions);
    CM_ComMgr_SetReady(&g_watch);
    g_watch_registered = true;
}

void CheckReady(std::ostringstream& problems) {
    bool registered = false, existed = false, before = false;
    OnUi([&] { registered = g_watch_registered; });
    {
        std::lock_guard<std::mutex> lock(g_lock);
        existed = g_server_existed;
        before = g_ready_before;
    }
    if (!registered) {
        problems << "the phonebook test subscriber could not register at the UI task's start\n";
        return;
    }
    if (before) problems << "the phonebook server had sent PB_READY_IND before the test subscriber was made\n";
    std::printf("phonebook server %s when the test subscriber was made\n", existed ? "existed" : "did not exist yet");
    if (!JvmWaitFor(
            [] {
                std::lock_guard<std::mutex> lock(g_lock);
                return g_ready_heard > 0;
            },
            kWaitMs))
        problems << "no PB_READY_IND reached the test subscriber\n";
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_ready_heard > 1) problems << "PB_READY_IND came " << g_ready_heard << " times in one boot\n";
}

// ---- Paged reads in name order ----

struct Rec;
std::string Told(const std::vector<Rec>& recs, std::size_t at);

struct Rec {
    std::uint8_t memory = 0;
    std::uint16_t location = 0;
    std::u16string name;
    bool operator==(const Rec&) const = default;
};

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

std::u16string SbText(const kmf_sb_node* sb) {
    Field* f = ooc_as<Field>(ooc_send1(const_cast<OocClass*>(&Field_Class), FIELD_FROM_SB, ooc_ptr(sb)));
    std::u16string s;
    for (const ucs2_char* t = f ? pb_field_text(f) : nullptr; t && *t; ++t) s.push_back(static_cast<char16_t>(*t));
    if (f) pb_field_delete(f);
    return s;
}

// One PB_READ_REQ of `memory` in name order, six records wanted: the first
// page (no `after`) or the page after the record `after`; false when no
// answer came or it did not parse. `status` the answer's.
bool ReadPage(std::uint8_t memory, const Rec* after, std::vector<Rec>& page, std::uint8_t& status) {
    page.clear();
    status = 0;
    std::uint8_t transaction = 0;
    std::size_t before = 0;
    bool sent = false;
    OnUi([&] {
        transaction = g_transaction++;
        if (g_transaction >= 0x80) g_transaction = 0x40;
        kmf_msg_node* node = kmf_msg_node_new(PB_READ_REQ);
        if (!node) return;
        node->header[PB_HDR_TRANSACTION] = transaction;
        node->header[PB_READ_HDR_WALK_MODE] = after ? PB_WALK_NEXT_WRAP : PB_WALK_FORWARD;
        node->header[PB_READ_HDR_ORDER_KIND] = PB_ORDER_NAME;
        node->header[PB_READ_HDR_WANTED] = PB_READ_WANTED_MAX;
        node->header[PB_READ_HDR_MEMORY] = memory;
        if (after) {
            kmf_sb_node* ref = kmf_sb_new(PB_SB_RECORD_REF);
            kmf_sb_bytes(ref)[PB_REF_MEMORY] = after->memory;
            pb_put16(kmf_sb_bytes(ref) + PB_REF_LOCATION, after->location);
            kmf_sb_append(node, ref);
        }
        std::uint8_t* msg = nullptr;
        const int built = kmf_msg_build(node, &msg);
        kmf_msg_node_free(node);
        if (!built || !msg) return;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            before = g_answers.size();
        }
        sent = CM_ComMgr_SendToResource(PB_RESOURCE, &g_watch, msg) >= 0;
    });
    if (!sent) return false;
    Bytes answer;
    if (!JvmWaitFor(
            [&] {
                std::lock_guard<std::mutex> lock(g_lock);
                for (std::size_t i = before; i < g_answers.size(); ++i)
                    if (g_answers[i].size() >= 2 && g_answers[i][PB_HDR_TRANSACTION] == transaction &&
                        g_answers[i][PB_HDR_MESSAGE_ID] == PB_READ_RESP) {
                        answer = g_answers[i];
                        return true;
                    }
                return false;
            },
            kWaitMs))
        return false;
    bool parsed = false;
    OnUi([&] {
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(answer.size()));
        if (!m) return;
        std::copy(answer.begin(), answer.end(), m);
        kmf_msg_node* tree = nullptr;
        if (kmf_msg_parse(m, &tree)) {
            parsed = true;
            status = pb_answer_status_get(tree);
            for (kmf_sb_node* n = tree->first; n; n = n->next) {
                if (kmf_sb_id(n) != PB_SB_RECORD) continue;
                Rec r{kmf_sb_bytes(n)[PB_REC_MEMORY], pb_get16(kmf_sb_bytes(n) + PB_REC_LOCATION), {}};
                if (kmf_sb_node* name = kmf_sb_seq_find(n, PB_FT_NAME)) r.name = SbText(name);
                page.push_back(std::move(r));
            }
        }
        kmf_msg_node_free(tree);
        CM_KMFMes_Free(m);
    });
    return parsed;
}

// The whole of `memory` in name order, `expected` records, paged six at a
// time: every page but the last full, none repeating the record it started
// after; the page after the last wraps round to the first record.
std::vector<Rec> ReadAllByName(std::ostringstream& problems, std::uint8_t memory, std::size_t expected) {
    std::vector<Rec> all;
    std::vector<Rec> page;
    std::uint8_t status = 0;
    const std::size_t pages = (expected + PB_READ_WANTED_MAX - 1) / PB_READ_WANTED_MAX;
    for (std::size_t p = 0; p < pages; ++p) {
        if (!ReadPage(memory, all.empty() ? nullptr : &all.back(), page, status)) {
            problems << "page " << p << " of memory 0x" << std::hex << +memory << std::dec << ": no PB_READ_RESP\n";
            return all;
        }
        // The last page may go on round to the first records (the walk
        // ends at the record it started from).
        const std::size_t want = std::min<std::size_t>(PB_READ_WANTED_MAX, expected - all.size());
        const std::size_t carried = page.size();
        if (carried < want || (carried > want && p + 1 < pages)) {
            problems << "page " << p << " of memory 0x" << std::hex << +memory << " (status 0x" << +status << std::dec
                     << ") carried " << carried << " records, " << want << " expected\n";
            if (page.empty()) return all;
        }
        std::vector<Rec> wrapped;
        if (carried > want) {
            wrapped.assign(page.begin() + static_cast<std::ptrdiff_t>(want), page.end());
            page.resize(want);
        }
        all.insert(all.end(), page.begin(), page.end());
        for (std::size_t i = 0; i < wrapped.size(); ++i)
            if (i >= all.size() || !(wrapped[i] == all[i])) {
                problems << "the last page of memory 0x" << std::hex << +memory << std::dec
                         << " went on with records that are not the first ones:" << Told(wrapped, 0) << "\n";
                break;
            }
    }
    std::printf("memory 0x%02x: %zu records in %zu pages by name\n", memory, all.size(), pages);
    // After the last record the walk comes round to the first.
    if (!all.empty() && ReadPage(memory, &all.back(), page, status) && (page.empty() || !(page.front() == all.front())))
        problems << "the page after the last record of memory 0x" << std::hex << +memory << std::dec
                 << " did not start with the first (" << page.size() << " records, status 0x" << std::hex << +status
                 << std::dec << ")\n";
    return all;
}

// ---- The contacts ----

// Contact i's name: three letters, distinct for i < 676 * 26, written in
// an order that is not the name order.
std::u16string ContactName(int i) {
    return {static_cast<char16_t>(u'A' + i / 26 % 26), static_cast<char16_t>(u'a' + i % 26), u'x'};
}
std::u16string ContactNumber(int i) {
    std::string n = "+447700" + std::to_string(900000 + i);
    return std::u16string(n.begin(), n.end());
}
// The order of the writes: a stride through 0..299 (coprime to 300).
int WriteOrder(int k) { return k * 7 % kContacts; }

// The SIM contacts: three with a phone contact's name (the phone's record
// reads first), seven between the phone's names.
std::u16string SimName(int j) {
    static const int kSame[] = {0, 150, 299};
    if (j < 3) return ContactName(kSame[j]);
    return ContactName(j * 37 % kContacts) + u"s";
}

std::vector<std::u16string> SortedPhoneNames() {
    std::vector<std::u16string> names;
    for (int i = 0; i < kContacts; ++i) names.push_back(ContactName(i));
    std::sort(names.begin(), names.end());
    return names;
}

std::string Told(const std::vector<Rec>& recs, std::size_t at) {
    std::ostringstream s;
    for (std::size_t i = at; i < recs.size() && i < at + 4; ++i)
        s << " {" << +recs[i].memory << ", " << recs[i].location << ", " << Narrow(recs[i].name) << "}";
    return s.str();
}

// Names in `got` against `names` (all of memory `memory`).
void CompareNames(std::ostringstream& problems, const char* what, const std::vector<Rec>& got,
                  const std::vector<std::pair<std::uint8_t, std::u16string>>& expected) {
    if (got.size() != expected.size())
        problems << what << ": " << got.size() << " records read, " << expected.size() << " expected\n";
    for (std::size_t i = 0; i < got.size() && i < expected.size(); ++i) {
        if (got[i].memory != expected[i].first || got[i].name != expected[i].second) {
            problems << what << ": record " << i << " is" << Told(got, i) << ", expected {" << +expected[i].first
                     << ", " << Narrow(expected[i].second) << "}\n";
            return;
        }
    }
}

std::vector<Rec> g_phone_order;  // the first boot's read by name, kept for the second boot

void CheckWriteAndRead(std::ostringstream& problems) {
    if (!jvm_pb::Start(problems)) return;
    for (int k = 0; k < kContacts; ++k) {
        const int i = WriteOrder(k);
        if (jvm_pb::Write(problems, ContactName(i), ContactNumber(i)) == 0) return;
    }
    const std::vector<Rec> got = ReadAllByName(problems, PB_MEM_PHONE, kContacts);
    std::vector<std::pair<std::uint8_t, std::u16string>> expected;
    for (const std::u16string& n : SortedPhoneNames()) expected.emplace_back(PB_MEM_PHONE, n);
    CompareNames(problems, "phone contacts by name", got, expected);
    g_phone_order = got;
}

void CheckSimMerged(std::ostringstream& problems) {
    std::vector<std::u16string> sim;
    for (int j = 0; j < kSimContacts; ++j) {
        sim.push_back(SimName(j));
        std::string number = "+447700800" + std::to_string(100 + j);
        if (jvm_pb::Write(problems, sim.back(), std::u16string(number.begin(), number.end()), PB_MEM_SIM) == 0)
            return;
    }
    // The card alone, by name.
    std::vector<std::u16string> sim_sorted = sim;
    std::sort(sim_sorted.begin(), sim_sorted.end());
    std::vector<std::pair<std::uint8_t, std::u16string>> expected;
    for (const std::u16string& n : sim_sorted) expected.emplace_back(PB_MEM_SIM, n);
    CompareNames(problems, "SIM contacts by name", ReadAllByName(problems, PB_MEM_SIM, kSimContacts), expected);
    // Both, merged by name; on equal names the phone's record first.
    expected.clear();
    for (const std::u16string& n : SortedPhoneNames()) expected.emplace_back(PB_MEM_PHONE, n);
    for (const std::u16string& n : sim_sorted) expected.emplace_back(PB_MEM_SIM, n);
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    CompareNames(problems, "phone and SIM contacts (0x15) by name",
                 ReadAllByName(problems, PB_MEM_PHONE_AND_SIM, kContacts + kSimContacts), expected);
}

// ---- The stored data group ----

// Every record of the phonebook's data group, by index (read on the UI task).
std::map<std::uint16_t, Bytes> DataGroup(std::ostringstream& problems) {
    std::map<std::uint16_t, Bytes> out;
    bool read = OnUi([&] {
        std::uint16_t cursor = PMM_CURSOR_NONE;
        while (pmm_record_next(PB_PHYS_DATA_GROUP, &cursor) == PMM_OK) {
            std::uint32_t size = 0;
            if (pmm_record_size_get(PB_PHYS_DATA_GROUP, cursor, &size) != PMM_OK) continue;
            Bytes b(size);
            if (size && pmm_record_read(PB_PHYS_DATA_GROUP, cursor, 0, -1, b.data()) != PMM_OK) continue;
            out[cursor] = std::move(b);
        }
    });
    if (!read) problems << "the phonebook's data group could not be read\n";
    return out;
}

std::string SnapshotPath() { return std::string(std::getenv(kData)) + "/" + kSnapshotName; }

void Save(const std::map<std::uint16_t, Bytes>& group, const std::vector<Rec>& order, std::ostringstream& problems) {
    std::ofstream f(SnapshotPath(), std::ios::binary);
    f << group.size() << "\n";
    for (const auto& [index, bytes] : group) {
        f << index << " " << bytes.size() << "\n";
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        f << "\n";
    }
    f << order.size() << "\n";
    for (const Rec& r : order) f << +r.memory << " " << r.location << " " << Narrow(r.name) << "\n";
    if (!f) problems << "the first boot's snapshot could not be written\n";
}

bool Load(std::map<std::uint16_t, Bytes>& group, std::vector<Rec>& order) {
    std::ifstream f(SnapshotPath(), std::ios::binary);
    std::size_t n = 0;
    if (!(f >> n)) return false;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint16_t index = 0;
        std::size_t size = 0;
        if (!(f >> index >> size)) return false;
        f.get();
        Bytes b(size);
        f.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(size));
        group[index] = std::move(b);
    }
    if (!(f >> n)) return false;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned memory = 0;
        Rec r;
        std::string name;
        if (!(f >> memory >> r.location >> name)) return false;
        r.memory = static_cast<std::uint8_t>(memory);
        r.name.assign(name.begin(), name.end());
        order.push_back(std::move(r));
    }
    return static_cast<bool>(f);
}

void CheckKeep(std::ostringstream& problems) {
    const auto group = DataGroup(problems);
    if (group.empty()) problems << "the phonebook's data group holds no record after the writes\n";
    std::size_t bytes = 0;
    for (const auto& [index, b] : group) bytes += b.size();
    std::printf("the phonebook's data group: %zu records, %zu bytes\n", group.size(), bytes);
    Save(group, g_phone_order, problems);
}

// The second boot: before anything is written, the data group as the first
// boot left it, and the contacts in the same order (the same records at the
// same locations).
void CheckSecondBoot(std::ostringstream& problems) {
    std::map<std::uint16_t, Bytes> kept;
    std::vector<Rec> order;
    if (!Load(kept, order)) {
        problems << "the first boot's snapshot could not be read\n";
        return;
    }
    const auto now = DataGroup(problems);
    for (const auto& [index, bytes] : kept) {
        auto it = now.find(index);
        if (it == now.end())
            problems << "data record " << index << " of the phonebook is gone in the second boot\n";
        else if (it->second != bytes)
            problems << "data record " << index << " of the phonebook changed between the boots (" << bytes.size()
                     << " bytes, now " << it->second.size() << ")\n";
    }
    for (const auto& [index, bytes] : now)
        if (!kept.count(index)) problems << "data record " << index << " of the phonebook is new in the second boot\n";
    const std::vector<Rec> got = ReadAllByName(problems, PB_MEM_PHONE, kContacts);
    if (order.size() != static_cast<std::size_t>(kContacts))
        problems << "the first boot kept " << order.size() << " contacts in its snapshot\n";
    if (got != order) {
        for (std::size_t i = 0; i < got.size() && i < order.size(); ++i)
            if (!(got[i] == order[i])) {
                problems << "second boot: record " << i << " is" << Told(got, i) << ", the first boot read"
                         << Told(order, i) << "\n";
                break;
            }
        if (got.size() != order.size()) problems << "second boot: " << got.size() << " contacts read\n";
    }
}

void FirstBoot(std::ostringstream& problems) {
    JvmToldCheck(problems, CheckReady, "ready");
    if (!problems.str().empty()) return;
    JvmToldCheck(problems, CheckWriteAndRead, "300 contacts");
    if (!problems.str().empty()) return;
    JvmToldCheck(problems, CheckSimMerged, "SIM merged");
    JvmToldCheck(problems, CheckKeep, "keep");
}

void SecondBoot(std::ostringstream& problems) {
    JvmToldCheck(problems, CheckReady, "ready again");
    if (!problems.str().empty()) return;
    JvmToldCheck(problems, CheckSecondBoot, "second boot");
}

// Both boots use one data folder: the second starts on what the first kept.
bool PrepareBoot(const std::string&) {
    const char* data = std::getenv(kData);
    if (!data) return false;
    ::setenv("XDG_DATA_HOME", data, 1);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* phase = std::getenv(kPhase);
    if (phase) {
        jvm_ui_runner::Use("PhonebookTestRunner", 0x1E7A);
        jvm_ui_runner::AlsoAtStart(WatchStart);
        JvmBootTestPrepare(PrepareBoot);
        JvmBootTestRun(argc, argv, "r740-phonebooktest", "",
                       {std::string(phase) == "first" ? FirstBoot : SecondBoot});
    }
    std::string data = "/tmp/r740-phonebookdata-XXXXXX";
    if (!::mkdtemp(data.data())) return 2;
    ::setenv(kData, data.c_str(), 1);
    const int first = JvmBootPhase(argv, kPhase, "first", kBootLimitSeconds);
    const int second = first == 0 ? JvmBootPhase(argv, kPhase, "second", kBootLimitSeconds) : first;
    std::printf("first boot: %d, second boot: %d\n", first, second);
    const bool passed = first == 0 && second == 0;
    if (passed) {
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    } else {
        std::printf("data folder kept: %s\n", data.c_str());
    }
    return passed ? 0 : first == 2 || second == 2 ? 2 : 1;
}
