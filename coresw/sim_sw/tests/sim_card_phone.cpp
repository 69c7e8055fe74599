/*
 * Turns a Card into the two text files the card simulator reads and runs the SIM layer against
 * them in a child process. The Phone setters only record what the test wants; run() and add_to()
 * copy it into g_config, because the task entries take no arguments and find their settings there.
 * In the child CardPlace comes first: it resets shared state, sets up folder, memory, capture and
 * card, resumes the other tasks, and then stays on as the task that delivers the card's answers. A
 * run ends as soon as either the upper body or the PC body returns, whichever is first.
 */
#include "sim_card_phone.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include "SimConfig.h"
#include "cm_taskloop.h"
#include "gsm_lib.h"
#include "kavo_ports.h"
#include "kavo_rpc.h"
#include "kavo_start.h"
#include "language_pack.h"
#include "os.h"
#include "os_mem.h"
#include "pmm.h"
#include "sim_apdu_capture.h"
#include "sim_cache.h"
#include "sim_l2.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "sim_simulator_if.h"
#include "sim_start.h"
#include "simulation_ext_if.h"

namespace simcard {

// ---- The card ----

Ef* Card::ef(std::uint16_t id) {
    for (Ef& e : efs)
        if (e.id == id) return &e;
    // A null result means the card has no such file. A pointer found here goes into efs and holds
    // only until that vector grows.
    return nullptr;
}

void Card::put(const Ef& e) {
    if (Ef* old = ef(e.id)) {
        *old = e;
    } else {
        // May move the whole vector, so pointers from an earlier ef() call must be fetched again
        // after an EF with a new id is added.
        efs.push_back(e);
    }
}

namespace {

std::string Hex(const std::uint8_t* b, std::size_t n) {
    std::string s;
    char pair[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(pair, sizeof pair, "%02X", b[i]);
        s += pair;
    }
    return s;
}

// Joins values with commas, the first in first_format and the rest in at least two hex digits:
// {0x3F00, 0x91, 0x83} gives "3F00,91,83" and a line end. Callers that append more fields take the
// line end off first.
std::string Line(std::initializer_list<unsigned> values, const char* first_format = "%04X") {
    std::string s;
    char item[16];
    bool first = true;
    for (unsigned v : values) {
        std::snprintf(item, sizeof item, first ? first_format : ",%02X", v);
        s += item;
        first = false;
    }
    return s + "\n";
}

// One line of the code section: the record number and exactly eight bytes, the digits in ASCII and
// then 0xFF. Record 1 with the digits "12" gives 0001,31,32,FF,FF,FF,FF,FF,FF; digits past the
// eighth are dropped.
std::string CodeLine(unsigned record, const std::string& digits) {
    std::uint8_t b[8];
    for (std::size_t i = 0; i < 8; ++i) b[i] = i < digits.size() ? static_cast<std::uint8_t>(digits[i]) : 0xFF;
    std::string s = Line({record});
    s.pop_back();
    for (std::uint8_t v : b) s += "," + Hex(&v, 1);
    return s + "\n";
}

// Takes two digits at a time, so an odd last digit is ignored and an empty string gives no bytes.
// A pair that does not start with a hex number makes std::stoul throw.
Bytes FromHex(const char* hex) {
    Bytes b;
    for (std::size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        b.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hex + i, 2), nullptr, 16)));
    return b;
}

}  // namespace

std::string Card::file_text() const {
    std::string s = "! the card of the test: type, id; an EF's parent, structure, size low, records, size high\n";
    s += "01,3F00\n";
    for (std::uint16_t df : dfs) s += Line({df}, "02,%04X");
    for (const Ef& e : efs) {
        char line[64];
        // The size is split over two fields that do not stand together. A 176-byte record, ten of
        // them, in 6F3C gives 04,6F3C,7F10,01,B0,0A,00; a size of 300 (0x012C) would give 2C and,
        // at the end, 01.
        std::snprintf(line, sizeof line, "04,%04X,%04X,%02X,%02X,%02X,%02X\n", e.id, e.parent, e.structure,
                      e.size & 0xFF, e.records, e.size >> 8);
        s += line;
    }
    return s;
}

std::string Card::data_text() const {
    std::string s = "! the card of the test: MF (file characteristics, code states), DFs, EFs, ATR, codes, key\n";
    // Clock stop allowed, a 3 V technology card, CHV1 disabled unless enabled.
    const unsigned characteristics = chv1_enabled ? 0x11 : 0x91;
    // Bit 0x80 is set on each attempt counter, so 3 attempts left is written as 83 and 10 as 8A.
    // The counter must stay below 16 to keep clear of the upper bits.
    s += Line({0x3F00, characteristics, 0x80u | chv1_attempts, 0x80u | unblock_chv1_attempts, 0x80u | chv2_attempts,
               0x80u | unblock_chv2_attempts});
    for (std::uint16_t df : dfs) s += Line({df, 0, 0, 0});
    for (const Ef& e : efs) {
        s += Line({e.id, 0, 0, 0, e.status, e.access[0], e.access[1], e.access[2], e.increase});
        // Sets the length of a data line: a whole record for record files, 32 bytes for a
        // transparent file. A transparent file of 40 bytes therefore takes two lines, of 32 and 8
        // bytes, while 5 records of 30 bytes take five lines.
        const std::size_t record = e.structure == 0 ? 32 : e.size;
        const std::size_t total = e.structure == 0 ? e.size : static_cast<std::size_t>(e.size) * e.records;
        Bytes data = e.data;
        // Works on a copy, so the Ef keeps its short data. The copy is filled up with 0xFF or cut
        // so that the lines match the size given in file_text().
        data.resize(total, 0xFF);
        for (std::size_t at = 0; at < total; at += record)
            s += Hex(data.data() + at, std::min(record, total - at)) + "\n";
    }
    // The ATR line carries the byte count before the bytes, unlike the code and key lines.
    std::string atr_line = Line({0x0000, static_cast<unsigned>(atr.size())});
    atr_line.pop_back();
    for (std::uint8_t v : atr) atr_line += "," + Hex(&v, 1);
    s += atr_line + "\n";
    s += CodeLine(1, chv1) + CodeLine(2, chv2) + CodeLine(3, unblock_chv1) + CodeLine(4, unblock_chv2);
    std::string key_line = "0005";
    for (std::uint8_t v : key) key_line += "," + Hex(&v, 1);
    return s + key_line + "\n";
}

Card test_card() {
    Card c;
    c.atr = {0x3B, 0x15, 0x11, 0x52, 0x37, 0x34, 0x30, 0x53};
    c.chv1 = "1234";
    c.chv2 = "5678";
    c.unblock_chv1 = "12345678";
    c.unblock_chv2 = "87654321";
    c.key = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB};
    c.dfs = {0x7F10, 0x7F20};
    struct Row {
        std::uint16_t id, parent;
        std::uint8_t structure;
        std::uint16_t size;
        std::uint8_t records;
        std::array<std::uint8_t, 3> access;
        const char* data;
        std::uint8_t increase;
    };
    // In the access bytes the high nibble comes first: 0x14 for IMSI means READ after CHV1 and
    // UPDATE for ADM only. Data may be shorter than the file; LP with "01" and size 4 is saved as
    // 01 FF FF FF.
    const Row rows[] = {
        {0x2FE2, 0x3F00, 0, 10, 0, {0x0F, 0xFF, 0xFF}, "981010103254769810F0", 0},
        {0x6F3A, 0x7F10, 1, 30, 10, {0x11, 0xFF, 0x22}, "", 0},  // ADN
        {0x6F3B, 0x7F10, 1, 30, 5, {0x12, 0xFF, 0x22}, "", 0},   // FDN
        {0x6F3C, 0x7F10, 1, 176, 10, {0x11, 0xFF, 0x44}, "", 0},  // SMS
        {0x6F40, 0x7F10, 1, 30, 2, {0x11, 0xFF, 0x44}, "", 0},   // MSISDN
        {0x6F42, 0x7F10, 1, 40, 2, {0x11, 0xFF, 0x44}, "", 0},   // SMSP
        {0x6F43, 0x7F10, 0, 2, 0, {0x11, 0xFF, 0x44}, "", 0},    // SMSS
        {0x6F44, 0x7F10, 3, 30, 5, {0x11, 0xFF, 0x44}, "", 0},   // LND
        {0x6F05, 0x7F20, 0, 4, 0, {0x01, 0xFF, 0x44}, "01", 0},  // LP
        {0x6F07, 0x7F20, 0, 9, 0, {0x14, 0xFF, 0x44}, "080910101032547698", 0},  // IMSI
        {0x6F20, 0x7F20, 0, 9, 0, {0x11, 0xFF, 0x44}, "FFFFFFFFFFFFFFFF07", 0},  // Kc
        {0x6F30, 0x7F20, 0, 24, 0, {0x11, 0xFF, 0x44}, "", 0},   // PLMNsel
        {0x6F31, 0x7F20, 0, 1, 0, {0x14, 0xFF, 0x44}, "0A", 0},  // HPLMN
        {0x6F37, 0x7F20, 0, 3, 0, {0x12, 0xFF, 0x44}, "000000", 0},  // ACMmax
        {0x6F38, 0x7F20, 0, 12, 0, {0x14, 0xFF, 0x44}, "FF33C30F0000000000000000", 0},  // SST
        {0x6F39, 0x7F20, 3, 3, 5, {0x11, 0x1F, 0x44}, "000000000000000000000000000000", 0x80},  // ACM
        {0x6F41, 0x7F20, 0, 5, 0, {0x12, 0xFF, 0x44}, "", 0},    // PUCT
        {0x6F45, 0x7F20, 0, 10, 0, {0x11, 0xFF, 0x44}, "", 0},   // CBMI
        {0x6F46, 0x7F20, 0, 17, 0, {0x04, 0xFF, 0x44}, "00523734302054657374", 0},  // SPN
        {0x6F48, 0x7F20, 0, 10, 0, {0x14, 0xFF, 0x44}, "", 0},   // CBMID
        {0x6F74, 0x7F20, 0, 16, 0, {0x11, 0xFF, 0x44}, "00000000000000000000000000000000", 0},  // BCCH
        {0x6F78, 0x7F20, 0, 2, 0, {0x14, 0xFF, 0x44}, "0001", 0},  // ACC
        {0x6F7B, 0x7F20, 0, 12, 0, {0x11, 0xFF, 0x44}, "", 0},   // FPLMN
        {0x6F7E, 0x7F20, 0, 11, 0, {0x11, 0xFF, 0x44}, "FFFFFFFF00F110FFFEFF01", 0},  // LOCI
        {0x6FAD, 0x7F20, 0, 3, 0, {0x04, 0xFF, 0x44}, "000000", 0},  // AD
        {0x6FAE, 0x7F20, 0, 1, 0, {0x04, 0xFF, 0x44}, "03", 0},  // Phase
        {0x6FB7, 0x7F20, 0, 15, 0, {0x04, 0xFF, 0x44}, "11F2FF19F1", 0},  // ECC
        {0x6F11, 0x7F20, 0, 2, 0, {0x11, 0xFF, 0x44}, "0505", 0},
        {0x6F13, 0x7F20, 0, 1, 0, {0x11, 0xFF, 0x44}, "05", 0},
        {0x6F16, 0x7F20, 0, 3, 0, {0x04, 0xFF, 0x44}, "020000", 0},
        {0x6F52, 0x7F20, 0, 9, 0, {0x11, 0xFF, 0x44}, "FFFFFFFFFFFFFFFF07", 0},  // GPRS Kc
        {0x6F53, 0x7F20, 0, 14, 0, {0x11, 0xFF, 0x44}, "FFFFFFFFFFFFFF00F110FFFEFF01", 0},  // GPRS LOCI
    };
    for (const Row& r : rows) {
        Ef e;
        e.id = r.id;
        e.parent = r.parent;
        e.structure = r.structure;
        e.size = r.size;
        e.records = r.records;
        e.access = r.access;
        e.increase = r.increase;
        e.data = FromHex(r.data);
        c.efs.push_back(e);
    }
    // The short messages: each record free (status 0), the rest 0xFF.
    Ef* sms = c.ef(0x6F3C);
    // Padding in data_text() only fills the end of a file, but here the first byte of every record
    // differs from the rest, so all ten records are laid out in full. Record i starts at 176 * i,
    // the third one at 352.
    sms->data.assign(176u * 10, 0xFF);
    for (unsigned i = 0; i < 10; ++i) sms->data[176u * i] = 0x00;
    return c;
}

// ---- The child ----

namespace {

// Phone fills this by position in run() and add_to(), so a field added or moved here must be
// changed in both places as well.
struct Config {
    std::string folder;
    void (*upper)() = nullptr;
    void (*pc)() = nullptr;
    void (*before_start)() = nullptr;
    std::vector<os_task_id> resume;
    bool pmm = false;
    bool capture = false;
    bool card_at_start = true;
};
Config g_config;  // the parent's, as the child finds it

// Guards g_events, which the server's place appends to while a task or a host thread may be
// copying it in server_events().
std::mutex g_lock;
std::vector<Event> g_events;

// Stands in for SIM_UPL_TASK when the test gives a body. Since the run ends when that body
// returns, a test whose PC side decides the end needs a body that keeps waiting.
void UpperPlace() {
    g_config.upper();
    finish();
    for (;;) os_msg_receive();
}

// Keeps every simple event; frees every block.
void ServerPlace() {
    for (;;) {
        auto* e = reinterpret_cast<CM_SimpleEvent*>(os_msg_receive());
        // A message can be a plain word rather than a block, so it is checked before anything is
        // read through the pointer; such words are dropped.
        if (!os_block_known(e)) continue;
        // The size is tested first, so that kind and args are read only from a block large enough
        // to hold them.
        if (os_block_requested_size(e) >= sizeof(CM_SimpleEvent) && e->kind == CM_SIMPLE_EVENT_KIND) {
            // Copies all three argument words whatever the count says, and does so before the
            // block is freed below.
            Event kept{CM_SimpleEvent_Id(e), static_cast<std::uint8_t>(CM_SimpleEvent_Count(e)),
                       {e->args[0], e->args[1], e->args[2]}};
            std::lock_guard<std::mutex> lock(g_lock);
            g_events.push_back(kept);
        }
        os_block_dealloc(e);
    }
}

// The SIM layer's shared state and seams as a phone starts with them: the
// run is a child of the test program, whose other tests may have left their
// own values in them.
void SimLayerFresh() {
    sim_flags = {};
    sim_l2_upper_hooks_set({});
    sim_l2_exchange_hooks_set({});
    sim_cache_hooks_set(sim_cache_hooks_default());
    sim_cache_reset();
    sim_srv_ports_set(nullptr);
    sim_srv_upl_send_set(nullptr);
    sim_srv_card_data_set({});
}

// SIMULATION_SIM_SIMULATOR_TASK's place: the run's start (the folder, the
// permanent memory, the capture, the card and the ways into the phone),
// the tasks resumed, then the card's delivery.
void CardPlace() {
    const Config& c = g_config;
    SimLayerFresh();
    EXPECT_EQ(::chdir(c.folder.c_str()), 0) << c.folder;  // where function key 8 saves the card
    SimConfigSetProperty("rundir", (c.folder + "/").c_str());
    if (c.pmm) {
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, c.folder.c_str(), 0);
        pmm_init();
        EXPECT_TRUE(pmm_started());
    }
    // Begun before any other task is resumed, so the capture holds the traffic from the first
    // command on.
    if (c.capture) EXPECT_TRUE(sim_apdu::capture_begin(c.folder + "/apdu.pcap"));
    simulation_ext_if_init();
    kavo_rpc_init();
    kavo_functionkey_buttons_init();
    if (c.card_at_start) sim_simulator_create();
    if (c.before_start) c.before_start();
    // Everything the tasks rely on has to be in place above this line, as they may use the card
    // from here on.
    for (os_task_id id : c.resume) os_task_resume(id);
    if (c.pc) {
        // The thread is detached because nothing joins it: it ends the run itself when the body
        // returns, or goes away with the process when the run ends sooner.
        std::thread([] {
            g_config.pc();
            finish();
        }).detach();
    }
    sim_simulator_phone_task();
}

std::atomic<int> g_marks{0};
std::uint16_t Mark(KavoNOS_RPCMsg*) {
    g_marks.fetch_add(1);
    return 1;
}

}  // namespace

const std::string& folder() { return g_config.folder; }

std::vector<Event> server_events() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_events;
}

void press(unsigned key) {
    // The key indexes the handle table directly, so it must be one the table has.
    EXPECT_TRUE(kavo_input_port_set(FunctionKeyHandles[key], 1));
    EXPECT_TRUE(kavo_input_port_set(FunctionKeyHandles[key], 0));
    // The gateway serves the posted requests in order: the key's, then
    // this mark.
    const int before = g_marks.load();
    // The count is taken before the post, so a mark served at once is not missed: with 4 read
    // before, the wait ends at 5.
    KavoNOS_RPC_post(Mark, 0, 0, 0);
    EXPECT_TRUE(kt::wait_until([before] { return g_marks.load() > before; }));
}

void finish() { kt::finish(); }

// ---- The phone ----

Phone::Phone(const Card& card) {
    std::string pattern = (std::filesystem::temp_directory_path() / "r740-simcard-XXXXXX").string();
    // folder_ is set only when the directory was made. Empty therefore means there is nothing to
    // remove, and the destructor leaves without touching the disk.
    if (::mkdtemp(pattern.data())) folder_ = pattern;
    EXPECT_FALSE(folder_.empty());
    for (const auto& [name, text] : {std::pair{"sim_file.txt", card.file_text()}, {"sim_data.txt", card.data_text()}}) {
        const std::string path = folder_ + "/" + name;
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        } else {
            ADD_FAILURE() << "cannot write " << path;
        }
    }
    tables_.task(KAVORPC_TASK, "KAVORPC_TASK", kavo_rpc_task_entry, 233, 20, 0);
    tables_.task(SIMULATION_SIM_SIMULATOR_TASK, "SIMULATION_SIM_SIMULATOR_TASK", CardPlace, 234, 20, 0);
    // The SIM tasks' timers are the phone's rows.
    for (unsigned i = 0; i < OS_STATIC_TIMER_AMOUNT; ++i) {
        const os_timer_table_entry& row = os_builtin_tables.timers[i];
        if (row.owner != SIM_UPL_TASK && row.owner != SIM_L2_TASK && row.owner != SIM_SERVER_TASK) continue;
        // Each row keeps its index, since the SIM tasks start these timers by the ids of the
        // built-in table.
        tables_.timers[i] = row;
        tables_.timer_names[i] = os_builtin_tables.timer_names[i];
    }
    // The order in which CardPlace resumes the tasks. The upper place is the last of the four, so
    // the server and the link layer have been resumed before the test's body. The card's own task
    // is left out because it does the resuming.
    resume_ = {KAVORPC_TASK, SIM_SERVER_TASK, SIM_L2_TASK, SIM_UPL_TASK};
}

Phone::~Phone() {
    if (folder_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

void Phone::upper(void (*body)()) { upper_ = body; }
void Phone::link(void (*entry)()) { link_ = entry; }
void Phone::server(void (*entry)()) { server_ = entry; }
void Phone::pc(void (*body)()) { pc_ = body; }
void Phone::before_start(void (*hook)()) { before_start_ = hook; }

void Phone::task(os_task_id id, const char* name, void (*entry)(), std::uint8_t priority, std::uint8_t normal,
                 std::uint8_t fast) {
    tables_.task(id, name, entry, priority, normal, fast);
    resume_.push_back(id);
}

int Phone::run(std::uint32_t timeout_ms) {
    // The result -1 lies outside the child's own results 0 to 2, and no child is started.
    if (!upper_) {
        ADD_FAILURE() << "the run has no body in SIM_UPL_TASK's place";
        return -1;
    }
    // Replaced as a whole at each run, so a changed setter takes effect in the next run and
    // nothing stays from another Phone.
    g_config = Config{folder_, upper_, pc_, before_start_, resume_, pmm_, capture_, card_at_start_};
    tables_.task(SIM_UPL_TASK, "SIM_UPL_TASK", UpperPlace, 90, 30, 5);
    tables_.task(SIM_L2_TASK, "SIM_L2_TASK", link_ ? link_ : SIM_L2_TASK_entry, 91, 30, 5);
    tables_.task(SIM_SERVER_TASK, "SIM_SERVER_TASK", server_ ? server_ : ServerPlace, 92, 30, 5);
    // The harness resumes only the card's place; the rest wait until CardPlace has finished its
    // setup.
    kt::resume_order({SIMULATION_SIM_SIMULATOR_TASK});
    return kt::run_phone(tables_, timeout_ms);
}

void Phone::add_to(kt::Tables& t) {
    // There is one g_config for the process, so another Phone's run() or add_to() before the outer
    // run starts would replace these settings.
    g_config = Config{folder_, upper_, pc_, before_start_, resume_, pmm_, capture_, card_at_start_};
    // Unlike run(), a missing body is allowed here: the real upper layer then takes the place.
    tables_.task(SIM_UPL_TASK, "SIM_UPL_TASK", upper_ ? UpperPlace : SIM_UPL_TASK_entry, 90, 30, 5);
    tables_.task(SIM_L2_TASK, "SIM_L2_TASK", link_ ? link_ : SIM_L2_TASK_entry, 91, 30, 5);
    tables_.task(SIM_SERVER_TASK, "SIM_SERVER_TASK", server_ ? server_ : ServerPlace, 92, 30, 5);
    for (unsigned i = 0; i < OS_STATIC_TASK_AMOUNT; ++i) {
        // Rows this phone does not use are skipped so that the other run's tasks survive, and its
        // idle task is never replaced. Rows with the same id are overwritten.
        if (!tables_.tasks[i].entry || i + OS_FIRST_STATIC_TASK == OS_IDLE_TASK) continue;
        t.tasks[i] = tables_.tasks[i];
        t.task_names[i] = tables_.task_names[i];
    }
    for (unsigned i = 0; i < OS_STATIC_TIMER_AMOUNT; ++i) {
        if (!tables_.timer_names[i]) continue;
        t.timers[i] = tables_.timers[i];
        t.timer_names[i] = tables_.timer_names[i];
    }
}

void start() { os_task_resume(SIMULATION_SIM_SIMULATOR_TASK); }

std::vector<Bytes> saved_records(const std::string& data, const char* id, unsigned count) {
    std::istringstream in(data);
    std::string line;
    std::vector<Bytes> records;
    while (std::getline(in, line)) {
        // Matches a line that begins with the id and a comma, so the id must be written as in the
        // file, in upper case. Data lines hold no commas and cannot match.
        if (line.rfind(std::string(id) + ",", 0) != 0) continue;
        // Nothing marks the end of a file's data, so count must not exceed the lines the EF has;
        // one more would read the next header as data. For a transparent file each line is a piece
        // of up to 32 bytes.
        for (unsigned i = 0; i < count && std::getline(in, line); ++i) {
            Bytes b;
            // Only full pairs are read, so a single character left at the end, such as a carriage
            // return, is ignored.
            for (std::size_t k = 0; k + 1 < line.size(); k += 2)
                b.push_back(static_cast<std::uint8_t>(std::stoul(line.substr(k, 2), nullptr, 16)));
            records.push_back(b);
        }
        break;
    }
    return records;
}

std::string Phone::card_data() const {
    std::string text;
    if (std::FILE* f = std::fopen((folder_ + "/sim_data.txt").c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

void alphabet_load() {
    static std::uint8_t table[GSM_ALPHABET_TABLE_SIZE];
    // The pointer itself tells that an earlier call finished: the static table is installed only
    // as the last step of a load.
    if (gsm_alphabet_table() == table) return;
    const char* home = std::getenv("R740_HOME");
    SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
    SimConfigSetProperty("language_pack", "mos_data.ppm");
    ppm_unload_for_test();
    gsm_alphabet_table_load();
    // On failure the function returns here with no copy installed, so a later call tries again.
    ASSERT_NE(gsm_alphabet_table(), nullptr);
    std::memcpy(table, gsm_alphabet_table(), sizeof table);
    // The copy has to be installed before the pack is unloaded, so that the alphabet in use does
    // not depend on the pack's memory. It also serves the children, whose rundir points at the
    // card's folder and not at the pack.
    gsm_alphabet_table_set(table);
    ppm_unload_for_test();
}

}  // namespace simcard
