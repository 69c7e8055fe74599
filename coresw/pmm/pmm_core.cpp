// The permanent memory manager's record core: the records of every group in
// memory, written through to the image file at each change.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "SimDataFolder.h"
#include "SimTrace.h"
#include "host/instance.h"
#include "os.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_flash.h"
#include "pmm_groups.h"
#include "pmm_image.h"
#include "pmm_internal.h"

namespace {

constexpr char kMagic[9] = "R740PMM1";
constexpr std::uint16_t kFlagOpen = 0x0001;

struct Record {
    std::vector<std::uint8_t> data;
    bool open = false;           // reserved for piecewise writing
    std::uint32_t reserved = 0;  // the reservation of an open record
};

struct State {
    bool started = false;
    std::string folder;
    std::string image;
    std::map<std::uint32_t, Record> records;  // key: group << 16 | record
    bool dirty = false;                       // the image is behind (a write failed)
};

std::mutex g_lock;
State g_state;
std::atomic<std::uint8_t> g_idle_erase_flag{0};
std::atomic<std::uint8_t> g_preload_flag{0};
std::atomic<std::uint8_t> g_flash_access{0};
std::atomic<std::uint32_t> g_erase_pending{0};

std::uint32_t key_of(std::uint8_t group, std::uint16_t record) {
    return static_cast<std::uint32_t>(group) << 16 | record;
}

std::uint32_t cost_of(const Record& r) {
    return PMM_HEADER_SIZE + static_cast<std::uint32_t>(r.open ? std::max<std::size_t>(r.reserved, r.data.size())
                                                               : r.data.size());
}

std::uint32_t group_used(const State& s, std::uint8_t group) {
    std::uint32_t used = 0;
    for (auto it = s.records.lower_bound(key_of(group, 0)); it != s.records.end() && (it->first >> 16) == group; ++it)
        used += cost_of(it->second);
    return used;
}

std::uint16_t group_count(const State& s, std::uint8_t group) {
    std::uint16_t n = 0;
    for (auto it = s.records.lower_bound(key_of(group, 0)); it != s.records.end() && (it->first >> 16) == group; ++it)
        ++n;
    return n;
}

bool save_locked(State& s) {
    std::vector<pmm_image_record> rows;
    rows.reserve(s.records.size());
    for (const auto& [key, rec] : s.records) {
        pmm_image_record r;
        r.key = key >> 16;
        r.sub = static_cast<std::uint16_t>(key);
        r.flags = rec.open ? kFlagOpen : 0;
        r.data = rec.data;
        if (rec.open) {
            // An open record keeps its reservation ahead of the bytes written.
            std::vector<std::uint8_t> with(4);
            for (int i = 0; i < 4; ++i) with[i] = static_cast<std::uint8_t>(rec.reserved >> (8 * i));
            with.insert(with.end(), rec.data.begin(), rec.data.end());
            r.data = std::move(with);
        }
        rows.push_back(std::move(r));
    }
    std::vector<const pmm_image_record*> refs;
    refs.reserve(rows.size());
    for (const auto& r : rows) refs.push_back(&r);
    const bool ok = pmm_image_save(s.image, kMagic, refs);
    s.dirty = !ok;
    return ok;
}

// Applies a change and stores it. When the image cannot be written the
// change is undone (the image still holds the records as before) and `fail`
// is the answer: a call never reports a change that is not on disk.
template <class Change>
std::uint8_t change_locked(State& s, Change change, std::uint8_t fail) {
    std::map<std::uint32_t, Record> before = s.records;
    change();
    if (save_locked(s)) return PMM_OK;
    s.records = std::move(before);
    s.dirty = false;
    SimTrace("*** permanent memory: a change was not stored and is undone\n");
    return fail;
}

// Stores `length` bytes of `data` as the whole record `key`.
std::uint8_t store_locked(State& s, std::uint32_t key, const void* data, std::int32_t length) {
    return change_locked(s, [&] {
        Record r;
        const auto* p = static_cast<const std::uint8_t*>(data);
        r.data.assign(p, p + length);
        s.records[key] = std::move(r);
    }, PMM_NO_SPACE);
}

// Whether `length` bytes of `data` make a whole record.
bool whole_record_fits(const void* data, std::int32_t length) {
    return length >= 0 && static_cast<std::uint32_t>(length) <= PMM_RECORD_MAX_LENGTH && (length == 0 || data);
}

// The first unused index of a group: plain groups number from 0 in creation
// order, groups with creatable records from their first creatable index.
// max_records when the group is full.
std::uint32_t first_free_index(const State& s, std::uint8_t group, const pmm_group_def& g) {
    std::uint32_t index = g.creatable_records ? g.first_creatable : 0;
    while (index < g.max_records && s.records.count(key_of(group, static_cast<std::uint16_t>(index)))) ++index;
    return index;
}

// Hands a write call's buffer back: freed when it is a phone memory block.
void take(void* buffer) {
    if (buffer && os_block_known(buffer)) os_block_dealloc(buffer);
}

std::uint8_t out(std::uint8_t status, std::uint8_t* status_out) {
    if (status_out) *status_out = status;
    return status;
}

void stop_locked(State& s) {
    s = State{};
}

// Takes the image's records into the manager; false for a record that fits
// no group, index or length, or repeats one already taken (it counts as
// damage, and the image is kept).
bool accept_locked(State& s, pmm_image_record& r) {
    const pmm_group_def* g = pmm_group_at(pmm_group_index(static_cast<std::uint8_t>(r.key)));
    if (r.key > 0xFF || !g || r.sub >= g->max_records || r.data.size() > PMM_RECORD_MAX_LENGTH + 4u ||
        s.records.count(key_of(static_cast<std::uint8_t>(r.key), r.sub))) {
        SimTrace("*** permanent memory: stored record %u/%u fits no group or index, or repeats\n", r.key, r.sub);
        return false;
    }
    Record rec;
    if (r.flags & kFlagOpen) {
        if (r.data.size() < 4) return false;
        rec.open = true;
        rec.reserved = static_cast<std::uint32_t>(r.data[0] | r.data[1] << 8 | r.data[2] << 16 |
                                                  static_cast<std::uint32_t>(r.data[3]) << 24);
        rec.data.assign(r.data.begin() + 4, r.data.end());
    } else {
        rec.data = std::move(r.data);
    }
    s.records[key_of(static_cast<std::uint8_t>(r.key), r.sub)] = std::move(rec);
    return true;
}

// Validates group and record; PMM_OK or the status to answer.
std::uint8_t check_locked(const State& s, std::uint8_t group, std::uint16_t record, const pmm_group_def** def) {
    if (!s.started) return PMM_STOPPED;
    const pmm_group_def* g = pmm_group_at(pmm_group_index(group));
    if (!g) return PMM_UNKNOWN_GROUP;
    if (def) *def = g;
    if (record >= g->max_records) return PMM_INDEX_RANGE;
    return PMM_OK;
}

}  // namespace

// ---- Lock ----

PmmGuard::PmmGuard() {
    os_sem_reserve(PMM_SEMAPHORE);
    g_lock.lock();
    g_flash_access.store(1);
}

PmmGuard::~PmmGuard() {
    g_flash_access.store(0);
    g_lock.unlock();
    os_sem_release(PMM_SEMAPHORE);
}

void pmm_buffer_take(void* buffer) { take(buffer); }

// ---- Start and stop ----

void pmm_idle_erase_prepare() {
    if (g_erase_pending.load() > 0) g_idle_erase_flag.store(1);
}

void pmm_init() {
    PmmGuard guard;
    State& s = g_state;
    stop_locked(s);
    // The folder is this process's, or the manager stays stopped (the claim
    // reports why: in use by another emulator, or not writable).
    if (SimDataFolderClaim() != host::FolderClaim::ok) return;
    s.folder = SimDataFolder();
    s.image = s.folder + "/" + PMM_IMAGE_NAME;
    std::vector<pmm_image_record> rows;
    pmm_image_load_result loaded = pmm_image_load(s.image, kMagic, rows);
    std::size_t recovered = 0;
    for (pmm_image_record& r : rows) {
        if (accept_locked(s, r)) {
            ++recovered;
        } else {
            ++loaded.dropped;
        }
    }
    // A damaged image is kept aside, never written over; what could be read
    // goes into a new one.
    if (loaded.damaged() && !pmm_image_set_aside(s.image, "permanent memory", loaded, recovered)) {
        stop_locked(s);
        return;
    }
    s.started = true;
    if (loaded.damaged()) save_locked(s);
}

void pmm_stop() {
    PmmGuard guard;
    if (g_state.dirty) save_locked(g_state);
    stop_locked(g_state);
    host::folder_release();
}

bool pmm_started() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_state.started;
}

std::string pmm_data_folder() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_state.folder;
}

// ---- Records ----

std::uint8_t pmm_record_read(std::uint8_t group, std::uint16_t record, std::uint32_t offset, std::int32_t length,
                             void* buffer) {
    PmmGuard guard;
    State& s = g_state;
    if (const std::uint8_t st = check_locked(s, group, record, nullptr)) return st;
    const auto it = s.records.find(key_of(group, record));
    if (it == s.records.end()) return PMM_MISSING;
    if (it->second.open) return PMM_EMPTY;
    const std::vector<std::uint8_t>& data = it->second.data;
    if (offset > data.size()) return PMM_RANGE;
    const std::uint32_t rest = static_cast<std::uint32_t>(data.size()) - offset;
    std::uint32_t n = 0;
    if (length < 0) {
        if (length != -1) return PMM_RANGE;
        n = rest;
    } else {
        n = static_cast<std::uint32_t>(length);
        if (n > rest) return PMM_RANGE;
    }
    if (n > 0) {
        if (!buffer) return PMM_RANGE;
        std::memcpy(buffer, data.data() + offset, n);
    }
    return PMM_OK;
}

std::uint8_t pmm_record_write(std::uint8_t group, std::uint16_t record, void* data, std::int32_t length,
                              std::uint8_t* status_out) {
    std::uint8_t st = PMM_OK;
    {
        PmmGuard guard;
        State& s = g_state;
        const pmm_group_def* g = nullptr;
        st = check_locked(s, group, record, &g);
        if (st == PMM_OK && !whole_record_fits(data, length))
            st = PMM_RANGE;
        if (st == PMM_OK) {
            const std::uint32_t key = key_of(group, record);
            const auto it = s.records.find(key);
            const std::uint32_t old_cost = it == s.records.end() ? 0 : cost_of(it->second);
            const std::uint32_t new_cost = PMM_HEADER_SIZE + static_cast<std::uint32_t>(length);
            if (group_used(s, group) - old_cost + new_cost > g->reserved_bytes) {
                st = PMM_NO_SPACE;
            } else {
                st = store_locked(s, key, data, length);
            }
        }
    }
    take(data);
    return out(st, status_out);
}

std::uint8_t pmm_record_create(std::uint8_t group, void* data, std::int32_t length, std::uint16_t* record_out,
                               std::uint8_t* status_out) {
    std::uint8_t st = PMM_OK;
    {
        PmmGuard guard;
        State& s = g_state;
        const pmm_group_def* g = nullptr;
        st = check_locked(s, group, 0, &g);
        if (st == PMM_OK && !whole_record_fits(data, length))
            st = PMM_RANGE;
        if (st == PMM_OK) {
            const std::uint32_t index = first_free_index(s, group, *g);
            if (index >= g->max_records) {
                st = PMM_INDEX_RANGE;
            } else if (group_used(s, group) + PMM_HEADER_SIZE + static_cast<std::uint32_t>(length) > g->reserved_bytes) {
                st = PMM_NO_SPACE;
            } else {
                st = store_locked(s, key_of(group, static_cast<std::uint16_t>(index)), data, length);
                if (st == PMM_OK && record_out) *record_out = static_cast<std::uint16_t>(index);
            }
        }
    }
    take(data);
    return out(st, status_out);
}

std::uint8_t pmm_record_delete(std::uint8_t group, std::uint16_t record, std::uint8_t* status_out) {
    PmmGuard guard;
    State& s = g_state;
    if (const std::uint8_t st = check_locked(s, group, record, nullptr)) return out(st, status_out);
    if (!s.records.count(key_of(group, record))) return out(PMM_MISSING, status_out);
    return out(change_locked(s, [&] { s.records.erase(key_of(group, record)); }, PMM_DELETE_FAILED), status_out);
}

std::uint8_t pmm_record_size_get(std::uint8_t group, std::uint16_t record, std::uint32_t* size) {
    PmmGuard guard;
    State& s = g_state;
    if (const std::uint8_t st = check_locked(s, group, record, nullptr)) return st;
    const auto it = s.records.find(key_of(group, record));
    if (it == s.records.end()) return PMM_MISSING;
    if (it->second.open) return PMM_EMPTY;
    if (size) *size = static_cast<std::uint32_t>(it->second.data.size());
    return PMM_OK;
}

std::uint8_t pmm_record_next(std::uint8_t group, std::uint16_t* cursor) {
    PmmGuard guard;
    State& s = g_state;
    if (const std::uint8_t st = check_locked(s, group, 0, nullptr)) return st;
    const std::uint32_t from = *cursor == PMM_CURSOR_NONE ? key_of(group, 0) : key_of(group, *cursor) + 1;
    for (auto it = s.records.lower_bound(from); it != s.records.end() && (it->first >> 16) == group; ++it) {
        if (it->second.open) continue;
        *cursor = static_cast<std::uint16_t>(it->first);
        return PMM_OK;
    }
    *cursor = PMM_CURSOR_NONE;
    return PMM_INDEX_RANGE;
}

// ---- Piecewise records ----

namespace {

std::uint8_t open_locked(State& s, std::uint8_t group, std::uint16_t record, std::uint32_t size) {
    const pmm_group_def* g = nullptr;
    if (const std::uint8_t st = check_locked(s, group, record, &g)) return st;
    if (size > PMM_RECORD_MAX_LENGTH) return PMM_NO_SPACE;
    const std::uint32_t key = key_of(group, record);
    const auto it = s.records.find(key);
    const std::uint32_t old_cost = it == s.records.end() ? 0 : cost_of(it->second);
    if (group_used(s, group) - old_cost + PMM_HEADER_SIZE + size > g->reserved_bytes) return PMM_NO_SPACE;
    return change_locked(s, [&] {
        Record r;
        r.open = true;
        r.reserved = size;
        s.records[key] = std::move(r);
    }, PMM_NO_SPACE);
}

}  // namespace

std::uint8_t pmm_record_alloc(std::uint8_t group, std::uint32_t size, std::uint16_t* record_out) {
    PmmGuard guard;
    State& s = g_state;
    const pmm_group_def* g = nullptr;
    if (const std::uint8_t st = check_locked(s, group, 0, &g)) return st;
    const std::uint32_t index = first_free_index(s, group, *g);
    if (index >= g->max_records) return PMM_INDEX_RANGE;
    const std::uint8_t st = open_locked(s, group, static_cast<std::uint16_t>(index), size);
    if (st == PMM_OK && record_out) *record_out = static_cast<std::uint16_t>(index);
    return st;
}

std::uint8_t pmm_record_alloc_at(std::uint8_t group, std::uint16_t record, std::uint32_t size,
                                 std::uint8_t* status_out) {
    PmmGuard guard;
    return out(open_locked(g_state, group, record, size), status_out);
}

std::uint8_t pmm_record_write_part(std::uint8_t group, std::uint16_t record, void* data, std::int32_t length,
                                   std::uint8_t* status_out) {
    std::uint8_t st = PMM_OK;
    {
        PmmGuard guard;
        State& s = g_state;
        st = check_locked(s, group, record, nullptr);
        const auto it = s.records.find(key_of(group, record));
        if (st == PMM_OK && (it == s.records.end() || !it->second.open)) st = PMM_NOT_OPEN;
        if (st == PMM_OK && (length < 0 || (length > 0 && !data))) st = PMM_RANGE;
        if (st == PMM_OK && it->second.data.size() + static_cast<std::uint32_t>(length) > it->second.reserved)
            st = PMM_NO_SPACE;
        if (st == PMM_OK) {
            const std::uint32_t key = key_of(group, record);
            st = change_locked(s, [&] {
                const auto* p = static_cast<const std::uint8_t*>(data);
                std::vector<std::uint8_t>& bytes = s.records[key].data;
                bytes.insert(bytes.end(), p, p + length);
            }, PMM_NO_SPACE);
        }
    }
    take(data);
    return out(st, status_out);
}

std::uint8_t pmm_record_commit(std::uint8_t group, std::uint16_t record, std::uint8_t* status_out) {
    PmmGuard guard;
    State& s = g_state;
    if (const std::uint8_t st = check_locked(s, group, record, nullptr)) return out(st, status_out);
    const auto it = s.records.find(key_of(group, record));
    if (it == s.records.end() || !it->second.open) return out(PMM_NOT_OPEN, status_out);
    const std::uint32_t key = it->first;
    return out(change_locked(s, [&] {
        s.records[key].open = false;
        s.records[key].reserved = 0;
    }, PMM_COUNT_BUSY), status_out);
}

std::uint8_t pmm_group_discard_open(std::uint8_t group, std::uint8_t* status_out) {
    PmmGuard guard;
    State& s = g_state;
    if (const std::uint8_t st = check_locked(s, group, 0, nullptr)) return out(st, status_out);
    return out(change_locked(s, [&] {
        for (auto it = s.records.lower_bound(key_of(group, 0)); it != s.records.end() && (it->first >> 16) == group;) {
            it = it->second.open ? s.records.erase(it) : std::next(it);
        }
    }, PMM_DELETE_FAILED), status_out);
}

// ---- Groups ----

std::uint8_t pmm_group_clear(std::uint8_t group, std::uint8_t* status_out) {
    PmmGuard guard;
    State& s = g_state;
    if (const std::uint8_t st = check_locked(s, group, 0, nullptr)) return out(st, status_out);
    if (s.records.lower_bound(key_of(group, 0)) == s.records.lower_bound(key_of(group, 0) + 0x10000))
        return out(PMM_OK, status_out);
    return out(change_locked(s, [&] {
        s.records.erase(s.records.lower_bound(key_of(group, 0)), s.records.lower_bound(key_of(group, 0) + 0x10000));
    }, PMM_DELETE_FAILED), status_out);
}

std::uint8_t pmm_group_max_records_get(std::uint8_t group, std::uint16_t* count) {
    PmmGuard guard;
    const pmm_group_def* g = nullptr;
    if (const std::uint8_t st = check_locked(g_state, group, 0, &g)) return st;
    *count = g->max_records;
    return PMM_OK;
}

std::uint8_t pmm_group_record_count_get(std::uint8_t group, std::uint16_t* count) {
    PmmGuard guard;
    if (const std::uint8_t st = check_locked(g_state, group, 0, nullptr)) return st;
    *count = group_count(g_state, group);
    return PMM_OK;
}

std::uint8_t pmm_group_free_get(std::uint8_t group, std::uint32_t* bytes) {
    PmmGuard guard;
    const pmm_group_def* g = nullptr;
    if (const std::uint8_t st = check_locked(g_state, group, 0, &g)) return st;
    const std::uint32_t used = group_used(g_state, group);
    *bytes = used >= g->reserved_bytes ? 0 : g->reserved_bytes - used;
    return PMM_OK;
}

std::uint8_t pmm_group_reserved_get(std::uint8_t group, std::uint32_t* bytes) {
    PmmGuard guard;
    const pmm_group_def* g = nullptr;
    if (const std::uint8_t st = check_locked(g_state, group, 0, &g)) return st;
    *bytes = g->reserved_bytes;
    return PMM_OK;
}

// ---- Write-back and clean-up work (the tasks call these) ----

std::uint8_t pmm_write_back(std::uint8_t group) {
    PmmGuard guard;
    State& s = g_state;
    if (!s.started) return PMM_STOPPED;
    if (group != 0xFF && pmm_group_index(group) == PMM_GROUP_INDEX_NONE) return PMM_UNKNOWN_GROUP;
    if (s.dirty && !save_locked(s)) return PMM_BUSY;
    return PMM_OK;
}

std::uint8_t pmm_group_clean_up(std::uint8_t group) {
    PmmGuard guard;
    State& s = g_state;
    if (!s.started) return PMM_STOPPED;
    const pmm_group_def* g = pmm_group_at(pmm_group_index(group));
    if (!g) return PMM_UNKNOWN_GROUP;
    // Open records left behind by an interrupted writer stay until their owner
    // discards them; the image is rewritten compactly, and the group's flash
    // pages join the idle erase.
    if (!save_locked(s)) return PMM_BUSY;
    g_erase_pending.fetch_add(1);
    g_idle_erase_flag.store(1);
    return PMM_OK;
}

namespace {
std::atomic<void (*)()> g_flush_done{nullptr};
}  // namespace

void pmm_flush_done_hook_set(void (*hook)()) { g_flush_done = hook; }

void pmm_flush_done() {
    if (auto hook = g_flush_done.load()) hook();
}

void pmm_flush_request() {
    auto* request = static_cast<pmm_write_back_request*>(os_block_alloc(sizeof(pmm_write_back_request)));
    if (request) {
        *request = pmm_write_back_request{PMM_FLUSH, 0xFF, PMM_NO_REPLY, 0, 0};
        if (os_msg_send_no_wait(PMM_WRITE_BACK_TASK, reinterpret_cast<SimWord>(request))) return;
        os_block_dealloc(request);
    }
    pmm_write_back(0xFF);
    pmm_flush_done();
}

// ---- Idle erase and flags ----

void pmm_idle_erase_step() {
    if (!g_idle_erase_flag.load(std::memory_order_relaxed)) return;
    // The idle task never waits: a busy manager is left for the next pass.
    if (!g_lock.try_lock()) return;
    std::uint32_t pending = g_erase_pending.load();
    if (pending > 0) {
        // The flash pages of the model are rebuilt by the clean-up itself; the
        // erase here only retires the pending count.
        g_erase_pending.store(--pending);
    }
    if (pending == 0) g_idle_erase_flag.store(0);
    g_lock.unlock();
}

std::uint8_t pmm_idle_erase_pending() { return g_erase_pending.load() > 0 ? 1 : 0; }
void pmm_idle_erase_flag_set(std::uint8_t value) { g_idle_erase_flag.store(value); }
std::uint8_t pmm_idle_erase_flag_get() { return g_idle_erase_flag.load(); }
void pmm_preload_flag_set() { g_preload_flag.store(1); }
void pmm_preload_flag_clear() { g_preload_flag.store(0); }
std::uint8_t pmm_preload_flag_get() { return g_preload_flag.load(); }
bool pmm_flash_work_pending() { return g_flash_access.load() != 0; }
