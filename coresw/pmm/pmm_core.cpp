// The permanent memory manager's record core: the records of every group in
// memory, each change written through to the store in the data folder.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "SimDataFolder.h"
#include "SimOS.h"
#include "SimTrace.h"
#include "host/instance.h"
#include "host/thread.h"
#include "os.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_flash.h"
#include "pmm_groups.h"
#include "pmm_image.h"
#include "pmm_internal.h"
#include "pmm_store.h"

namespace {

constexpr char kMagic[9] = "R740PMM1";
constexpr std::uint16_t kFlagOpen = 0x0001;
// The store's fact that names the image imported into it (its size and CRC).
constexpr const char* kImportedFact = "imported";

struct Record {
    std::vector<std::uint8_t> data;
    bool open = false;           // reserved for piecewise writing
    std::uint32_t reserved = 0;  // the reservation of an open record
};

// An open batch: its thread, its depth and, for every record it changed,
// the record as it was before (none: there was no record).
struct Batch {
    std::thread::id owner;
    unsigned depth = 0;
    std::map<std::uint32_t, std::optional<Record>> before;
};

struct State {
    bool started = false;
    bool kept = false;  // changes go to the store (false in a folder that cannot be written)
    std::string folder;
    std::unique_ptr<PmmStore> store;
    std::map<std::uint32_t, Record> records;  // key: group << 16 | record
    std::array<std::uint32_t, 256> used{};    // per group: what its records cost
    std::array<std::uint16_t, 256> count{};   // per group: its records
    std::optional<Batch> batch;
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

std::uint32_t group_used(const State& s, std::uint8_t group) { return s.used[group]; }
std::uint16_t group_count(const State& s, std::uint8_t group) { return s.count[group]; }

// Counts the record at `key` (when there is one) into its group's totals
// (sign 1) or out of them (-1).
void account(State& s, std::uint32_t key, int sign) {
    const auto it = s.records.find(key);
    if (it == s.records.end()) return;
    const std::uint8_t group = static_cast<std::uint8_t>(key >> 16);
    s.used[group] += static_cast<std::uint32_t>(sign) * cost_of(it->second);
    s.count[group] = static_cast<std::uint16_t>(s.count[group] + sign);
}

// A record's row: group and index as key and sub-key; an open record keeps
// its reservation (u32, little-endian) ahead of the bytes written.
std::vector<std::uint8_t> row_bytes(const Record& r) {
    if (!r.open) return r.data;
    std::vector<std::uint8_t> with(4);
    for (int i = 0; i < 4; ++i) with[i] = static_cast<std::uint8_t>(r.reserved >> (8 * i));
    with.insert(with.end(), r.data.begin(), r.data.end());
    return with;
}

// Stores the records of `keys` as they are now (a key without a record: its
// row goes), in one transaction (with `inside`: in the caller's).
bool persist_locked(State& s, const std::vector<std::uint32_t>& keys, bool inside = false) {
    if (!s.kept) return true;
    PmmStore& store = *s.store;
    auto one = [&](std::uint32_t key) {
        const auto it = s.records.find(key);
        if (it == s.records.end()) return store.remove(key >> 16, key & 0xFFFF);
        const std::vector<std::uint8_t> bytes = row_bytes(it->second);
        return store.put(key >> 16, key & 0xFFFF, it->second.open ? kFlagOpen : 0, bytes.data(), bytes.size());
    };
    if (keys.size() == 1 || inside) {
        bool ok = true;
        for (std::uint32_t key : keys) ok = one(key) && ok;
        return ok;
    }
    store.begin();
    for (std::uint32_t key : keys) one(key);
    return store.commit();
}

// Applies a change to the records of `keys` and stores them. When the store
// cannot take it the change is undone (the store still holds the records as
// before) and `fail` is the answer: a call never reports a change that is
// not stored.
// Whether the calling thread's batch is open: its changes wait for its end.
bool in_own_batch(const State& s) { return s.batch && s.batch->owner == std::this_thread::get_id(); }

// Notes the records of `keys` as they are now in the caller's batch (the
// first change of each).
void batch_note_locked(State& s, const std::vector<std::uint32_t>& keys) {
    for (std::uint32_t key : keys) {
        if (s.batch->before.count(key)) continue;
        const auto it = s.records.find(key);
        s.batch->before.emplace(key, it == s.records.end() ? std::nullopt : std::optional<Record>(it->second));
    }
}

// Records another thread has stored leave the open batch: the store holds
// them as they are now.
void batch_forget_locked(State& s, const std::vector<std::uint32_t>& keys) {
    if (!s.batch) return;
    for (std::uint32_t key : keys) s.batch->before.erase(key);
}

template <class Change>
std::uint8_t change_locked(State& s, const std::vector<std::uint32_t>& keys, Change change, std::uint8_t fail) {
    if (in_own_batch(s)) {
        batch_note_locked(s, keys);
        for (std::uint32_t key : keys) account(s, key, -1);
        change();
        for (std::uint32_t key : keys) account(s, key, 1);
        return PMM_OK;
    }
    std::vector<std::pair<std::uint32_t, std::optional<Record>>> before;
    before.reserve(keys.size());
    for (std::uint32_t key : keys) {
        const auto it = s.records.find(key);
        before.emplace_back(key, it == s.records.end() ? std::nullopt : std::optional<Record>(it->second));
    }
    for (std::uint32_t key : keys) account(s, key, -1);
    change();
    for (std::uint32_t key : keys) account(s, key, 1);
    if (persist_locked(s, keys)) {
        batch_forget_locked(s, keys);
        return PMM_OK;
    }
    for (auto& [key, record] : before) {
        account(s, key, -1);
        if (record) {
            s.records[key] = std::move(*record);
        } else {
            s.records.erase(key);
        }
        account(s, key, 1);
    }
    SimTrace("*** permanent memory: a change was not stored and is undone\n");
    return fail;
}

// Stores `length` bytes of `data` as the whole record `key`. The same bytes
// again change nothing and write nothing.
std::uint8_t store_locked(State& s, std::uint32_t key, const void* data, std::int32_t length) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    const auto it = s.records.find(key);
    if (it != s.records.end() && !it->second.open && it->second.data.size() == static_cast<std::size_t>(length) &&
        (length == 0 || std::memcmp(it->second.data.data(), p, static_cast<std::size_t>(length)) == 0))
        return PMM_OK;
    return change_locked(s, {key}, [&] {
        Record r;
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

// Whether a stored record fits a group, an index and a length (a row that
// does not counts as damage).
bool fits(std::uint32_t group, std::uint32_t record, std::uint16_t flags, std::size_t length) {
    const pmm_group_def* g = group > 0xFF ? nullptr : pmm_group_at(pmm_group_index(static_cast<std::uint8_t>(group)));
    return g && record < g->max_records && length <= PMM_RECORD_MAX_LENGTH + 4u && (flags & ~kFlagOpen) == 0 &&
           (!(flags & kFlagOpen) || length >= 4);
}

// Takes a stored record into the manager.
void take_record(State& s, std::uint32_t group, std::uint32_t record, std::uint16_t flags,
                 std::vector<std::uint8_t>&& data) {
    Record rec;
    if (flags & kFlagOpen) {
        rec.open = true;
        rec.reserved = static_cast<std::uint32_t>(data[0] | data[1] << 8 | data[2] << 16 |
                                                  static_cast<std::uint32_t>(data[3]) << 24);
        rec.data.assign(data.begin() + 4, data.end());
    } else {
        rec.data = std::move(data);
    }
    const std::uint32_t key = key_of(static_cast<std::uint8_t>(group), static_cast<std::uint16_t>(record));
    account(s, key, -1);
    s.records[key] = std::move(rec);
    account(s, key, 1);
}

bool regular_file(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A "pmm.img" of an earlier build: read once, its records stored, and the
// file kept as "pmm.img.imported" (a damaged one as "pmm.img.damaged-<time>",
// with a warning). Into a store that was there before, an image is imported
// only when the store names it (an import cut short before the file was
// moved); any other is left where it is, with a warning.
void import_locked(State& s, bool store_is_new) {
    const std::string image = s.folder + "/" + PMM_IMAGE_NAME;
    struct stat st{};
    if (::lstat(image.c_str(), &st) != 0) return;
    std::vector<std::uint8_t> bytes;
    const bool read = pmm_file_read(image, bytes);
    const std::vector<std::uint8_t> fact = pmm_image_fact(bytes);
    if (!store_is_new) {
        if (!s.kept) return;
        if (read && s.store->fact(kImportedFact) == fact) {
            pmm_move_to_free_name(image, image + ".imported");
            return;
        }
        SimWarning("permanent memory: %s is not imported: %s/%s holds this folder's records already; the image is left "
                   "as it is", image.c_str(), s.folder.c_str(), PMM_STORE_NAME);
        return;
    }
    std::vector<pmm_image_record> rows;
    pmm_image_load_result loaded = pmm_image_load(image, kMagic, rows);
    std::vector<std::uint32_t> keys;
    for (pmm_image_record& r : rows) {
        const std::uint32_t key = key_of(static_cast<std::uint8_t>(r.key), r.sub);
        if (!fits(r.key, r.sub, r.flags, r.data.size()) || std::find(keys.begin(), keys.end(), key) != keys.end()) {
            SimTrace("*** permanent memory: stored record %u/%u fits no group or index, or repeats\n", r.key, r.sub);
            ++loaded.dropped;
            continue;
        }
        take_record(s, r.key, r.sub, r.flags, std::move(r.data));
        keys.push_back(key);
    }
    if (!s.kept) {
        if (loaded.damaged())
            SimWarning("permanent memory: %s %s; %zu %s read from it, it is left as it is in the folder that cannot be "
                       "written", image.c_str(), pmm_image_damage_text(loaded).c_str(), keys.size(),
                       keys.size() == 1 ? "record" : "records");
        return;
    }
    s.store->begin();
    persist_locked(s, keys, true);
    if (read) s.store->fact_set(kImportedFact, fact);
    if (!s.store->commit()) {
        for (std::uint32_t key : keys) {
            account(s, key, -1);
            s.records.erase(key);
        }
        SimWarning("permanent memory: the records of %s cannot be stored in %s; the image is left as it is",
                   image.c_str(), s.store->path().c_str());
        return;
    }
    if (loaded.damaged()) {
        pmm_image_set_aside(image, "permanent memory", loaded, keys.size());
    } else {
        const std::string kept = pmm_move_to_free_name(image, image + ".imported");
        SimTrace("permanent memory: %zu records imported from %s, kept as %s\n", keys.size(), image.c_str(),
                 kept.c_str());
    }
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

namespace {

// Whether the caller may stand for the running phone task: its own thread,
// or a task whose thread is not known (the start-up). Any other thread is
// the host's.
bool caller_is_running_task() {
    const os_task_id id = os_current_task_get();
    if (id >= OS_TASK_AMOUNT) return true;  // no task runs yet: the semaphore ignores the call
    const auto thread = static_cast<SimHandle>(os_task_records[id].host_thread);
    return thread == 0 || SimTaskThreadId(thread) == host::current_thread_id();
}

}  // namespace

PmmGuard::PmmGuard() : semaphore_(caller_is_running_task()) {
    if (semaphore_) os_sem_reserve(PMM_SEMAPHORE);
    g_lock.lock();
    g_flash_access.store(1);
}

PmmGuard::~PmmGuard() {
    g_flash_access.store(0);
    g_lock.unlock();
    if (semaphore_) os_sem_release(PMM_SEMAPHORE);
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
    // A new start: changes wait in the log again until a write-back.
    pmm_store_write_through_end();
    // The folder is this process's, or the manager stays stopped (the claim
    // reports why: in use by another emulator, or not writable). A folder
    // that cannot be written is still read when a store stands in it.
    const host::FolderClaim claim = SimDataFolderClaim();
    if (claim == host::FolderClaim::in_use) return;
    const std::string folder = SimDataFolder();
    const bool read_only = claim != host::FolderClaim::ok;
    if (read_only && !regular_file(folder + "/" + PMM_STORE_NAME) && !regular_file(folder + "/" + PMM_IMAGE_NAME))
        return;
    s.folder = folder;
    s.store = std::make_unique<PmmStore>();
    std::vector<pmm_store_row> rows;
    const pmm_store_opened opened =
        s.store->open(folder + "/" + PMM_STORE_NAME, "permanent memory", read_only, rows,
                      [](const pmm_store_row& r) { return fits(r.key, r.sub, r.flags, r.data.size()); });
    // A store that cannot be used in a folder that can be written leaves
    // the manager stopped (it has said why).
    if (!read_only && !opened.kept) {
        stop_locked(s);
        return;
    }
    s.kept = opened.kept;
    for (pmm_store_row& r : rows) take_record(s, r.key, r.sub, r.flags, std::move(r.data));
    s.started = true;
    import_locked(s, opened.created);
}

void pmm_stop() {
    PmmGuard guard;
    stop_locked(g_state);
    host::folder_release();
}

bool pmm_checkpoint() { return pmm_store_write_back_at_end(); }

bool pmm_data_folder_read_only() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_state.started && !g_state.kept;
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
    return out(change_locked(s, {key_of(group, record)}, [&] { s.records.erase(key_of(group, record)); }, PMM_DELETE_FAILED),
               status_out);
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
    return change_locked(s, {key}, [&] {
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
            st = change_locked(s, {key}, [&] {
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
    return out(change_locked(s, {key}, [&] {
        s.records[key].open = false;
        s.records[key].reserved = 0;
    }, PMM_COUNT_BUSY), status_out);
}

std::uint8_t pmm_group_discard_open(std::uint8_t group, std::uint8_t* status_out) {
    PmmGuard guard;
    State& s = g_state;
    if (const std::uint8_t st = check_locked(s, group, 0, nullptr)) return out(st, status_out);
    std::vector<std::uint32_t> open;
    for (auto it = s.records.lower_bound(key_of(group, 0)); it != s.records.end() && (it->first >> 16) == group; ++it)
        if (it->second.open) open.push_back(it->first);
    if (open.empty()) return out(PMM_OK, status_out);
    return out(change_locked(s, open, [&] {
        for (std::uint32_t key : open) s.records.erase(key);
    }, PMM_DELETE_FAILED), status_out);
}

// ---- Groups ----

std::uint8_t pmm_group_clear(std::uint8_t group, std::uint8_t* status_out) {
    PmmGuard guard;
    State& s = g_state;
    if (const std::uint8_t st = check_locked(s, group, 0, nullptr)) return out(st, status_out);
    const auto first = s.records.lower_bound(key_of(group, 0));
    const auto end = s.records.lower_bound(key_of(group, 0) + 0x10000);
    if (first == end) return out(PMM_OK, status_out);
    if (in_own_batch(s)) {
        std::vector<std::uint32_t> keys;
        for (auto it = first; it != end; ++it) keys.push_back(it->first);
        batch_note_locked(s, keys);
        s.records.erase(first, end);
        s.used[group] = 0;
        s.count[group] = 0;
        return out(PMM_OK, status_out);
    }
    // The group's rows go in one change; the records come back when it fails.
    std::map<std::uint32_t, Record> cleared;
    for (auto it = first; it != end;) cleared.insert(s.records.extract(it++));
    const std::uint32_t used = s.used[group];
    const std::uint16_t count = s.count[group];
    s.used[group] = 0;
    s.count[group] = 0;
    if (s.kept && !s.store->remove_range(group, 0, 0xFFFF)) {
        s.records.merge(cleared);
        s.used[group] = used;
        s.count[group] = count;
        SimTrace("*** permanent memory: a change was not stored and is undone\n");
        return out(PMM_DELETE_FAILED, status_out);
    }
    if (s.batch) {
        std::vector<std::uint32_t> keys;
        for (const auto& [key, record] : cleared) keys.push_back(key);
        batch_forget_locked(s, keys);
    }
    return out(PMM_OK, status_out);
}

// ---- Batches ----

std::uint8_t pmm_batch_begin() {
    PmmGuard guard;
    State& s = g_state;
    if (!s.started) return PMM_STOPPED;
    if (s.batch) {
        if (!in_own_batch(s)) return PMM_BUSY;
        ++s.batch->depth;
        return PMM_OK;
    }
    s.batch.emplace();
    s.batch->owner = std::this_thread::get_id();
    s.batch->depth = 1;
    return PMM_OK;
}

std::uint8_t pmm_batch_end() {
    PmmGuard guard;
    State& s = g_state;
    if (!in_own_batch(s)) return s.started ? PMM_NOT_OPEN : PMM_STOPPED;
    if (--s.batch->depth > 0) return PMM_OK;
    Batch batch = std::move(*s.batch);
    s.batch.reset();
    std::vector<std::uint32_t> keys;
    keys.reserve(batch.before.size());
    for (const auto& [key, record] : batch.before) keys.push_back(key);
    if (keys.empty() || persist_locked(s, keys)) return PMM_OK;
    for (auto& [key, record] : batch.before) {
        account(s, key, -1);
        if (record) {
            s.records[key] = std::move(*record);
        } else {
            s.records.erase(key);
        }
        account(s, key, 1);
    }
    SimTrace("*** permanent memory: a batch of %zu changes was not stored and is undone\n", keys.size());
    return PMM_NO_SPACE;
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
    // Every change is stored already; writing everything back also moves
    // the log into the stores and syncs them.
    if (group == 0xFF && !pmm_store_checkpoint_all()) return PMM_BUSY;
    return PMM_OK;
}

std::uint8_t pmm_group_clean_up(std::uint8_t group) {
    PmmGuard guard;
    State& s = g_state;
    if (!s.started) return PMM_STOPPED;
    const pmm_group_def* g = pmm_group_at(pmm_group_index(group));
    if (!g) return PMM_UNKNOWN_GROUP;
    // Open records left behind by an interrupted writer stay until their owner
    // discards them; the group's flash pages join the idle erase.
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
