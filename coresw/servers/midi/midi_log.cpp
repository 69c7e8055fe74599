/*
 * Keeps a ring of MIDI messages and marker entries, prints it to the trace and saves it into
 * numbered files. Entries go in through Put at a shared write index, so once the ring has wrapped
 * that index names the oldest slot, and dumps and saves walk one full circle from there.
 * midi_log_start counts the files present and decides whether logging goes on; reaching the file
 * limit turns it off. midi_log_test_request lists, reads, deletes or triggers saves on request.
 * The state is plain file-level data, so calls are expected from one task.
 */
#include "midi_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "midi_server.h"
#include "os_cpu.h"

namespace {

// Slots not yet written since the last clear are all zero, and they are dumped and saved like the
// others.
MidiLogEntry g_ring[MIDI_LOG_ENTRIES];
std::uint16_t g_write = 0;
// Tested by the callers, not by Put, so each new caller has to decide for itself whether the flag
// applies.
bool g_logging = true;
// The digit of the last file used. A save raises it first, so with 2 files counted the next one is
// "RxMLog3".
std::uint32_t g_files = 0;
// Only the address is kept, so the block has to stay valid until a later save has written it
// behind the entries.
void* g_extra = nullptr;
std::uint32_t g_extra_length = 0;
// Remembered because ToneSrv_TriggerRTLog takes no parameters from which its marker could get
// them.
std::uint16_t g_key = 0, g_state = 0;
char g_line[128];

// One trace line, formatted with the interrupts held off.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Trace(const char* format, ...) {
    interrupt_nest_enter();
    va_list ap;
    va_start(ap, format);
    // Text beyond 127 characters is cut; the result is terminated either way.
    std::vsnprintf(g_line, sizeof g_line, format, ap);
    va_end(ap);
    interrupt_nest_leave();
    SimTraceWrite(g_line);
}

// Overwrites the slot at the write index and steps on, with index 63 followed by 0.
void Put(const MidiLogEntry& e) {
    g_ring[g_write] = e;
    g_write = static_cast<std::uint16_t>((g_write + 1) % MIDI_LOG_ENTRIES);
}

// Adds 63 instead of subtracting 1, so index 0 gives 63 without passing below zero; index 5 gives
// 68 % 64 = 4.
std::uint16_t Before(std::uint16_t index) {
    return static_cast<std::uint16_t>((index + MIDI_LOG_ENTRIES - 1) % MIDI_LOG_ENTRIES);
}

// Fills what the payload lacks with zeros: with n = 5, bytes 2, 3 and 4 land in data[0..2] and the
// rest is 0. A null payload gives six zeros.
void Payload(MidiLogEntry& e, const std::uint8_t* p, std::uint32_t n) {
    for (unsigned i = 0; i < 6; ++i) e.data[i] = (p && i + 2 < n) ? p[i + 2] : 0;
}

void TestMarker(std::uint32_t word, std::uint16_t state, std::uint8_t receiver, std::uint8_t sender) {
    MidiLogEntry e{word, 0xE120, state, receiver, sender, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    Put(e);
}

// Prints key and state before the word, unlike the order in which the entry stores them.
void TraceEntry(const char* head, const MidiLogEntry& e) {
    Trace("%s %04x %04x %08x %02x %02x %02x %02x %02x %02x %02x %02x", head, e.key, e.state, e.word, e.receiver,
          e.sender, e.data[0], e.data[1], e.data[2], e.data[3], e.data[4], e.data[5]);
}

// "RxMLog<digit>", UCS-2, zero-terminated.
void Name(unsigned digit, std::uint16_t (&name)[FS_NAME_UNITS]) {
    // Clearing the whole array also supplies the terminating zero after the digit.
    std::memset(name, 0, sizeof name);
    const char* text = "RxMLog";
    unsigned i = 0;
    for (; text[i]; ++i) name[i] = static_cast<std::uint8_t>(text[i]);
    // Works for one decimal digit only: 3 gives '3', but 10 would give ':'.
    name[i] = static_cast<std::uint16_t>('0' + digit);
}

// The log file of this digit, or FS_NO_FILE.
fs_id Find(unsigned digit) {
    std::uint16_t name[FS_NAME_UNITS];
    Name(digit, name);
    const fs_criterion by_name{FS_CRIT_AND, FS_TEST_NAME, FS_CMP_EQUAL, name};
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    const std::uint8_t r = fs_folder_list(MIDI_LOG_FOLDER, 0, 1, &by_name, FS_SORT_NAME_UP, nullptr, &count, &ids);
    const fs_id id = (r == FS_OK && count > 0 && ids) ? ids[0] : FS_NO_FILE;
    // The first id has been copied out by now, so the list can go.
    if (ids) fs_free(ids);
    if (r != FS_OK) Trace("##Fman File search NO file found-Code: %d c=%d", r, static_cast<int>(digit));
    return id;
}

void TraceFiles(const std::vector<fs_id>& ids) {
    Trace("##Fman search OK! List sz:%d", static_cast<int>(ids.size()));
    for (fs_id id : ids) {
        Trace("##Fman ID: %d", static_cast<int>(id));
        MidiLogEntry e;
        for (unsigned i = 0; i < MIDI_LOG_ENTRIES; ++i) {
            const std::uint8_t r = fs_file_data_get(id, i * sizeof e, sizeof e, &e);
            if (r != FS_OK) {
                Trace("##Fman File Read  Error: %d ", r);
                // A failed read ends this file only; the next id is still tried.
                break;
            }
            TraceEntry("##SYRxMsg::", e);
        }
    }
}

// Shifts rather than copies memory, so the high byte comes first on any host: 0x1234 becomes 0x12,
// 0x34.
void Be16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
void Be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Be16(out, static_cast<std::uint16_t>(v >> 16));
    Be16(out, static_cast<std::uint16_t>(v));
}

// Sub-function 1: the records of file `record` (1..count).
std::vector<std::uint8_t> FileRecords(unsigned record) {
    const std::vector<fs_id> ids = SyTraceSearchLog();
    if (!ids.empty())
        Trace("##Fman search OK! List sz:%d MSz=%d RecordNo=%d", static_cast<int>(ids.size()),
              static_cast<int>(MIDI_LOG_LIST_BYTES), static_cast<int>(record));
    // Records count from 1, so 0 is refused like a number beyond the list.
    if (ids.empty() || record < 1 || record > ids.size()) return {0, MIDI_TEST_FUNC_RESP, 0, 0};
    std::vector<std::uint8_t> out{0, MIDI_TEST_FUNC_RESP, 1, static_cast<std::uint8_t>(ids.size())};
    out.reserve(MIDI_LOG_LIST_BYTES);
    const fs_id id = ids[record - 1];
    for (unsigned i = 0; i < MIDI_LOG_ENTRIES; ++i) {
        Trace("##Fman %d DBuffer sz:%d pSb=%p", static_cast<int>(MIDI_LOG_LIST_BYTES),
              static_cast<int>(sizeof(MidiLogEntry)), static_cast<void*>(out.data() + out.size()));
        MidiLogEntry e;
        if (fs_file_data_get(id, i * sizeof e, sizeof e, &e) != FS_OK) {
            // A failed read closes the reply with this six-byte group instead of a 20-byte record;
            // the header still reports success.
            out.insert(out.end(), {0, 0, 0, 0, 250, 250});
            Trace("##Fman Read Failed!!!");
            break;
        }
        // One record is word 4, number 2, key 2, state 2, receiver 1, sender 1, data 6 and padding
        // 2, together 20 bytes. Changing a field changes MIDI_LOG_LIST_BYTES too.
        Be32(out, e.word);
        Be16(out, static_cast<std::uint16_t>(i + 1));
        Be16(out, e.key);
        Be16(out, e.state);
        out.push_back(e.receiver);
        out.push_back(e.sender);
        out.insert(out.end(), e.data, e.data + 6);
        out.insert(out.end(), {0, 0});
    }
    return out;
}

}  // namespace

std::uint32_t midi_log_word(const void* p) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

void midi_log_clear() {
    std::memset(g_ring, 0, sizeof g_ring);
    g_write = 0;
    g_logging = true;
    g_files = 0;
    g_extra = nullptr;
    g_extra_length = 0;
    g_key = g_state = 0;
}

void midi_log_start() {
    const std::vector<fs_id> ids = SyTraceSearchLog();
    if (!ids.empty()) TraceFiles(ids);
    // Returns before the ring is cleared, and the full count keeps later triggers from creating
    // files.
    if (ids.size() >= MIDI_LOG_FILES) {
        g_logging = false;
        g_files = MIDI_LOG_FILES;
        return;
    }
    g_logging = true;
    // The search stops at the first gap, so files 1, 2 and 4 count as 2.
    g_files = static_cast<std::uint32_t>(ids.size());
    std::memset(g_ring, 0, sizeof g_ring);
    g_write = 0;
}

void midi_log_received(std::uint32_t word, std::uint16_t key, std::uint16_t state, std::uint8_t receiver,
                       std::uint8_t sender, const std::uint8_t* payload, std::uint32_t n) {
    // The test request is kept out because its sub-functions write their own markers.
    if (!g_logging || key == 0xE120) return;
    MidiLogEntry e{word, key, state, receiver, sender, {}};
    Payload(e, payload, n);
    Put(e);
}

void midi_log_last_word_set(std::uint32_t word) {
    // Correct only while no other entry has been put since the one meant.
    if (g_logging) g_ring[Before(g_write)].word = word;
}

void midi_log_sent(const void* receiver, const void* client, std::uint8_t resource, std::uint16_t state,
                   const std::uint8_t* payload, std::uint32_t n) {
    Trace("##ClientMsgSended: %p == %p", receiver, client);
    if (!g_logging) return;
    // A message shorter than two bytes is logged with id 0; for longer ones the payload must not
    // be null.
    const std::uint8_t id = n > 1 ? payload[1] : 0;
    // Resource 0x12 with id 0x34 gives the key 0x1234.
    MidiLogEntry e{midi_log_word(receiver), static_cast<std::uint16_t>(resource << 8 | id), state, 0xAA, resource,
                   {}};
    Payload(e, payload, n);
    Put(e);
}

void midi_log_watchdog(std::uint16_t state, std::uint32_t marker) {
    if (g_logging) {
        MidiLogEntry e{MIDI_LOG_MARK_WATCHDOG, 2, state, 0, 0, {}};
        // Copies exactly the six letters, without the terminator. Markers other than 5000 are
        // logged as "watd60".
        std::memcpy(e.data, marker == 5000 ? "watd05" : "watd60", 6);
        Put(e);
    }
    SyTriggerTraceLog(0);
}

void midi_log_reset_mark() { g_ring[Before(g_write)].word = 0; }

void midi_log_trigger_check(bool abort_running, std::uint16_t key) {
    Trace("###InAbortState=%x isievent=%x", abort_running ? 1u : 0u, key);
    if (abort_running || key == 0xE10C) return;
    Trace("###PASSED if TEST calling SyTriggerTraceLog");
    SyTriggerTraceLog(0);
}

void midi_log_context_set(std::uint16_t key, std::uint16_t state) {
    g_key = key;
    g_state = state;
}

std::vector<std::uint8_t> midi_log_test_request(const std::uint8_t* p, std::uint32_t n, std::uint16_t state,
                                                std::uint8_t receiver, std::uint8_t sender,
                                                bool abort_running) {
    // Bytes past the end read as 0, so a request too short to hold a sub-function ends in the
    // default case.
    auto at = [&](std::uint32_t i) -> std::uint8_t { return i < n ? p[i] : 0; };
    const std::uint8_t sub = at(2);
    Trace("##SY: MIDI_TEST_FUNC_REQ received - subFunc=%d", sub);
    const std::vector<std::uint8_t> done{0, MIDI_TEST_FUNC_RESP, 1, 0}, failed{0, MIDI_TEST_FUNC_RESP, 0, 0};
    switch (sub) {
        case 1:
            Trace("##SubFunc-1");
            return FileRecords(at(3));
        case 2: {
            Trace("##SubFunc-2");
            const std::vector<fs_id> ids = SyTraceSearchLog();
            if (ids.empty()) {
                Trace("##Fman File search NO file found - Error: %d c=%d", 0, 0);
                return failed;
            }
            // Leaves g_files and g_logging as they are; midi_log_start derives them from the files
            // again.
            for (fs_id id : ids) fs_entry_delete(id);
            return done;
        }
        case 3:
            Trace("##SubFunc-3");
            // The three bytes must be present and read 0, 0, 7.
            if (n < 6 || at(3) != 0 || at(4) != 0 || at(5) != 7) return {};
            // Put before the save, so the marker is the last entry in the file. Unlike
            // sub-functions 5 and 6, this one does not test g_logging.
            TestMarker(MIDI_LOG_MARK_TEST3, state, receiver, sender);
            SyTriggerTraceLog(1);
            return done;
        case 4: {
            Trace("##SubFunc-4");
            const std::vector<fs_id> ids = SyTraceSearchLog();
            if (ids.empty()) {
                Trace("##Fman File search NO file found - Error: %d c=%d", 0, 0);
                return failed;
            }
            return {0, MIDI_TEST_FUNC_RESP, 1, static_cast<std::uint8_t>(ids.size())};
        }
        case 5:
            Trace("##SubFunc-5");
            if (g_logging) TestMarker(MIDI_LOG_MARK_TEST5, state, receiver, sender);
            // 0xE120 passes the key test inside, so only a running abort stops this check early.
            midi_log_trigger_check(abort_running, 0xE120);
            return done;
        case 6:
            Trace("##SubFunc-6");
            if (g_logging) TestMarker(MIDI_LOG_MARK_TEST6, state, receiver, sender);
            SyTriggerTraceLog(0);
            return done;
        default:
            Trace("##SubFunc-default");
            return failed;
    }
}

void SyTriggerTraceLog(int argument) {
    // Calls with 0, such as the watchdog's and the tone server's, end here without a dump or a
    // save.
    if (argument != 1) return;
    Trace("##SYRxMsg InPtrRxMsg = %d", g_write);
    TraceEntry("##SYRxMsg (FAILED):", g_ring[Before(g_write)]);
    for (unsigned k = 0; k < MIDI_LOG_ENTRIES; ++k) {
        // Oldest slot first: with g_write at 10 the order is 10 to 63, then 0 to 9.
        const unsigned i = (g_write + k) % MIDI_LOG_ENTRIES;
        char head[24];
        std::snprintf(head, sizeof head, "##SYRxMsg(%2u):", i);
        TraceEntry(head, g_ring[i]);
    }
    if (g_files < MIDI_LOG_FILES) {
        // Raised before the save and not lowered on failure, so a failed save uses up its digit as
        // well.
        ++g_files;
        fs_id id = FS_NO_FILE;
        const std::uint8_t r = SyTraceLog2FMan(g_files, &id);
        if (r != FS_OK) Trace("##SY_trace: SyTraceLog2FMan-NOT_OK %d", r);
    }
    if (g_files >= MIDI_LOG_FILES) g_logging = false;
}

std::vector<fs_id> SyTraceSearchLog() {
    std::vector<fs_id> ids;
    for (unsigned digit = 1; digit <= MIDI_LOG_FILES; ++digit) {
        const fs_id id = Find(digit);
        if (id == FS_NO_FILE) {
            Trace("##Fman File search NO file found-Code: %d c=%d", FS_NO_ENTRY, static_cast<int>(digit));
            // Stopping at the first gap keeps ids[k] the file of digit k + 1, which FileRecords
            // relies on. A failed listing counts as a gap too.
            break;
        }
        Trace("##Fman ID: %d", static_cast<int>(id));
        ids.push_back(id);
    }
    Trace("##SyTraceSearchLog returning :%d", static_cast<int>(ids.size()));
    return ids;
}

std::uint8_t SyTraceLog2FMan(unsigned digit, fs_id* id_out) {
    fs_entry entry{};
    Name(digit, entry.name);
    fs_id id = FS_NO_FILE;
    std::uint8_t r = fs_file_create(&id, MIDI_LOG_FOLDER, &entry, 0, nullptr);
    if (r != FS_OK) return r;
    Trace("###File Created - file_size: %d", static_cast<int>(sizeof(MidiLogEntry)));
    for (unsigned k = 0; k < MIDI_LOG_ENTRIES && r == FS_OK; ++k) {
        // Starts at the write index, so the file holds its entries from oldest to newest.
        MidiLogEntry e = g_ring[(g_write + k) % MIDI_LOG_ENTRIES];
        r = fs_file_data_set(id, sizeof e, &e);
    }
    // Follows the 1024 bytes of entries; the readers here stop before it.
    if (r == FS_OK && g_extra && g_extra_length) r = fs_file_data_set(id, g_extra_length, g_extra);
    if (r != FS_OK) {
        Trace("##Fman Write Error: %d ", r);
        // The zero-length call comes after the last data on both paths, here ahead of the delete
        // that removes the partial file.
        fs_file_data_set(id, 0, nullptr);
        fs_entry_delete(id);
        return r;
    }
    fs_file_data_set(id, 0, nullptr);
    if (id_out) *id_out = id;
    return FS_OK;
}

void* ToneSrv_RTLogParameters(void* block, std::uint32_t length) {
    Trace("## In ToneSrv_RTLogParameters");
    g_extra = block;
    // A null block forces the length to 0, which switches the extra data off.
    g_extra_length = block ? length : 0;
    return block;
}

int ToneSrv_TriggerRTLog() {
    Trace("## In ToneSrv_TriggerRTLog");
    if (!g_logging) return 0;
    MidiLogEntry e{MIDI_LOG_MARK_TONE, g_key, g_state, 0, 0, {'T', 'O', 'N', 'E', 0, 0}};
    // Bytes 14-15 keep what the slot held.
    e.data[4] = g_ring[g_write].data[4];
    // Both bytes must be read before Put, which overwrites this very slot.
    e.data[5] = g_ring[g_write].data[5];
    Put(e);
    SyTriggerTraceLog(0);
    return 1;
}

MidiLogView midi_log_view() {
    // The ring is copied, so a view does not change with later messages.
    return {std::vector<MidiLogEntry>(g_ring, g_ring + MIDI_LOG_ENTRIES), g_write, g_logging, g_files};
}

MidiLogEntry midi_log_last() { return g_ring[Before(g_write)]; }
