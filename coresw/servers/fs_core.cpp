// The file services' core: entries of both drives in memory, the flash drive
// written through to its store at each change (the rows the change touched,
// in one transaction).
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include <sys/stat.h>

#include "SimTrace.h"
#include "text.h"
#include "host/settings.h"
#include "fs.h"
#include "os.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_image.h"
#include "pmm_store.h"

// Each row gives a folder's id, its parent's id and its first name. A parent of 0 marks the top
// folder of a drive, which start_locked turns into FS_NO_FILE. start_locked walks this table at
// each start to add or mend these folders and to set their fixed flag.
const fs_folder_def fs_folder_defs[] = {
    {FS_TEMP_MEMORY, 0, "Temp_memory"},   {FS_PERMANENT_MEMORY, 0, "Permanent_memory"},
    {FS_GALLERY, FS_PERMANENT_MEMORY, "Gallery"}, {FS_GRAPHICS, FS_GALLERY, "Graphics"},
    {FS_TONES, FS_GALLERY, "Tones"},       {FS_RECEIVED, FS_PERMANENT_MEMORY, "Received"},
    {FS_HIDDEN, FS_PERMANENT_MEMORY, "Hidden"}, {FS_JAVA, FS_PERMANENT_MEMORY, "java"},
    {FS_APPLICATIONS, FS_JAVA, "applications"}, {FS_GAMES, FS_JAVA, "games"},
    {FS_MESSAGES, FS_PERMANENT_MEMORY, "Messages"}, {FS_INBOX, FS_MESSAGES, "INBOX"},
    {FS_OUTBOX, FS_MESSAGES, "OUTBOX"},    {FS_SENT, FS_MESSAGES, "SENT"},
    {FS_DRAFTS, FS_MESSAGES, "DRAFTS"},
};
const unsigned fs_folder_def_count = sizeof fs_folder_defs / sizeof fs_folder_defs[0];

namespace {

constexpr char kMagic[9] = "R740FSD1";
// An entry costs its record's size even when it holds no data, so empty files and folders also use
// up a drive.
constexpr std::uint32_t kEntryCost = sizeof(fs_entry);
// A file's data is stored in rows of this many bytes (the last one shorter),
// at sub-keys from kChunkBase on; an entry's record of type t at sub-key t.
constexpr std::uint32_t kChunk = 16384;
// Record types are at most 0xFF, so data rows counted up from here cannot collide with them.
// row_fits refuses the sub-keys in between.
constexpr std::uint32_t kChunkBase = 0x10000;
// As the largest 32-bit value it loses every std::min against a real offset, so mark can lower
// data_from without testing for it first.
constexpr std::uint32_t kClean = 0xFFFFFFFFu;
// The store's fact that names the image imported into it (size and CRC).
constexpr const char* kImportedFact = "imported";

// One file or folder as held in memory. rec.size must follow data.size(), because the stored
// record carries the size while the space sums and reads go by the vector. Whoever changes data
// also sets rec.size and calls mark before the commit.
struct Entry {
    fs_entry rec{};
    std::vector<std::uint8_t> data;
    std::map<std::uint8_t, std::vector<std::uint8_t>> records;  // other record types
    // Not part of the stored record: start_locked sets it again from fs_folder_defs. Such an entry
    // cannot be deleted, moved or renamed by callers, and rooted takes it as the end of a good
    // parent chain.
    bool fixed = false;
    std::uint32_t data_from = kClean;  // the first data byte not yet stored
};

// The map is keyed by the low 16 bits of the id. Its order gives children_of its index order and
// lets start_locked read the highest index from the last element.
struct Drive {
    std::map<std::uint16_t, Entry> entries;
    std::uint32_t capacity = 0;
    // The index new_index tries first. It moves on past handed-out indexes, so the index of a
    // deleted entry is not reused right away.
    std::uint16_t next = FS_FIRST_FREE_INDEX;
};

// Everything the services know, reached through g_state while a Guard is held. Assigning a fresh
// State{} is how fs_stop drops it and how start_locked begins.
struct State {
    bool started = false;
    std::unique_ptr<PmmStore> store;  // null or not kept: the flash drive is not kept
    Drive drives[2];
    std::set<fs_id> touched;  // flash drive entries changed since they were stored
};

// Protects g_state. The hooks and g_container are atomics instead, because they are read where
// this lock is not held.
std::mutex g_lock;
State g_state;
// The tests' hooks (fs_test_hooks_set_for_test).
std::atomic<void (*)()> g_hook_waiting{nullptr};
// Runs inside fs_file_write between taking out the old bytes and putting in the new ones, with the
// lock held.
std::atomic<void (*)()> g_hook_changing{nullptr};

// Holds the semaphore and the mutex for one call. The mutex is not recursive, so a method that
// holds a Guard must not call another fs_ method that makes its own; the helpers ending in _locked
// expect the caller to hold it.
class Guard {
public:
    Guard() {
        os_sem_reserve(PMM_SEMAPHORE);
        // Trying first shows whether another thread has the lock, so the waiting hook runs just
        // when this thread is about to block.
        if (!g_lock.try_lock()) {
            if (auto waiting = g_hook_waiting.load()) waiting();
            g_lock.lock();
        }
    }
    ~Guard() {
        // Released in the reverse of the order in which the constructor took them.
        g_lock.unlock();
        os_sem_release(PMM_SEMAPHORE);
    }
};

// Frees a block whose ownership the caller passed in. Null and memory that os_block_known does not
// recognise are left alone, so a caller may also pass a buffer that did not come from the phone's
// allocator.
void take(void* block) {
    if (block && os_block_known(block)) os_block_dealloc(block);
}

// The cast drops bits 24 to 31, so 0x01010005 also yields drive 1. valid_id tests those top bits
// separately for that reason.
std::uint8_t drive_of(fs_id id) { return static_cast<std::uint8_t>(id >> 16); }
std::uint16_t index_of(fs_id id) { return static_cast<std::uint16_t>(id); }

// A name that fills all FS_NAME_UNITS units has no terminator, so the bound ends the count. The
// argument must hold a zero unit or that many readable units.
std::uint32_t name_length(const std::uint16_t* name) {
    std::uint32_t n = 0;
    while (n < FS_NAME_UNITS && name[n] != 0) ++n;
    return n;
}

// Compares 16-bit units exactly, so names that differ in case are different names. Units behind
// the terminator play no part.
bool same_name(const std::uint16_t* a, const std::uint16_t* b) {
    const std::uint32_t n = name_length(a);
    return n == name_length(b) && std::equal(a, a + n, b);
}

// Orders by the numeric value of the units, not by language rules: "Z" (0x5A) comes before "a"
// (0x61).
int name_compare(const std::uint16_t* a, const std::uint16_t* b) {
    const std::uint32_t na = name_length(a);
    const std::uint32_t nb = name_length(b);
    for (std::uint32_t i = 0; i < std::min(na, nb); ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    // With an equal common part the shorter name comes first, so "ab" sorts before "abc".
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

void name_set(fs_entry& rec, const char* text) {
    std::memset(rec.name, 0, sizeof rec.name);
    // Going through unsigned char keeps a byte such as 0xE9 at 0x00E9; a signed char would widen
    // to 0xFFE9. Text longer than the field is cut and then has no terminator.
    for (unsigned i = 0; text[i] && i < FS_NAME_UNITS; ++i) rec.name[i] = static_cast<unsigned char>(text[i]);
}

// Packs local date and time with the largest unit in the highest bits, so comparing the numbers
// compares the moments. A time of 13:45:10 becomes 0x000D2D0A.
void stamp(fs_entry& rec) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
    rec.date = static_cast<std::uint32_t>((t.tm_year + 1900) << 16 | (t.tm_mon + 1) << 8 | t.tm_mday);
    rec.time = static_cast<std::uint32_t>(t.tm_hour << 16 | t.tm_min << 8 | t.tm_sec);
}

// Must hold before drive_of(id) is used to index State::drives, which has two elements.
bool valid_id(fs_id id) { return drive_of(id) <= FS_DRIVE_FLASH && (id >> 24) == 0; }

// Gives null both for a malformed id and for one with no entry; callers that need different
// answers test valid_id first. The pointer leads into the map: adding other entries leaves it
// good, but erasing this entry or assigning the whole drive ends it.
Entry* find(State& s, fs_id id) {
    if (!valid_id(id)) return nullptr;
    const std::uint8_t drive = drive_of(id);
    const auto it = s.drives[drive].entries.find(index_of(id));
    return it == s.drives[drive].entries.end() ? nullptr : &it->second;
}

bool is_folder(const Entry& e) { return e.rec.type == FS_TYPE_FOLDER; }

// Adds everything up anew at each call. With no running total, undoing a failed change needs no
// correction of a counter. A file with 1000 data bytes and one extra record of 20 bytes counts
// kEntryCost + 1020.
std::uint32_t used_of(const Drive& d) {
    std::uint32_t used = 0;
    for (const auto& [index, e] : d.entries) {
        used += kEntryCost + static_cast<std::uint32_t>(e.data.size());
        for (const auto& [type, bytes] : e.records) used += static_cast<std::uint32_t>(bytes.size());
    }
    return used;
}

std::uint32_t free_of(const Drive& d) {
    const std::uint32_t used = used_of(d);
    // Stored content may exceed the capacity, as loading does not test it. Without this clamp the
    // unsigned subtraction would wrap to a huge free space.
    return used >= d.capacity ? 0 : d.capacity - used;
}

// Finds direct children by scanning the whole drive for a matching parent. The ids come back in
// their own vector, so a caller may erase entries while walking it. The folder id must already be
// a valid one.
std::vector<fs_id> children_of(const State& s, fs_id folder) {
    std::vector<fs_id> out;
    const std::uint8_t drive = drive_of(folder);
    for (const auto& [index, e] : s.drives[drive].entries)
        if (e.rec.parent == folder) out.push_back(fs_make_id(drive, index));
    return out;
}

// Appends everything below the folder, a subfolder before its contents, but not the folder itself.
// The recursion ends because parent chains have no loops: prune_locked drops those at start, and
// copy_checks refuses a destination inside the source.
void tree_of(const State& s, fs_id folder, std::vector<fs_id>& out) {
    for (fs_id child : children_of(s, folder)) {
        out.push_back(child);
        const auto& e = s.drives[drive_of(child)].entries.at(index_of(child));
        if (is_folder(e)) tree_of(s, child, out);
    }
}

// `except` names an entry whose own name does not count, so that an entry can be renamed to the
// name it already has. Callers with nothing to except pass FS_NO_FILE.
bool name_used(const State& s, fs_id folder, const std::uint16_t* name, fs_id except) {
    for (fs_id child : children_of(s, folder)) {
        if (child == except) continue;
        if (same_name(s.drives[drive_of(child)].entries.at(index_of(child)).rec.name, name)) return true;
    }
    return false;
}

bool kept(const State& s) { return s.store && s.store->kept(); }

// Notes an entry of the flash drive as changed (its data from byte
// `data_from` on); the next commit stores it, or removes its rows when it
// went.
void mark(State& s, fs_id id, std::uint32_t data_from = kClean) {
    // The RAM drive has no rows, so its changes need no note.
    if (drive_of(id) != FS_DRIVE_FLASH) return;
    s.touched.insert(id);
    // The earliest changed byte wins: marks at 5000 and then at 200 leave 200. The default kClean
    // changes nothing here, so the commit then writes the records without the data.
    if (Entry* e = find(s, id)) e->data_from = std::min(e->data_from, data_from);
}

// Removes an entry (its rows go at the next commit).
void erase_entry(State& s, fs_id id) {
    // The id stays in touched after the entry is gone. store_locked finds no entry for it and
    // takes that as the order to remove its rows.
    mark(s, id);
    s.drives[drive_of(id)].entries.erase(index_of(id));
}

// Stores the changed entries of the flash drive in one transaction: each
// entry's record, its other records and the data rows from the first changed
// byte on; the rows of entries that went are removed. Afterwards nothing is
// left marked: when the store failed, the caller puts the entries back as
// they were, and the store still holds them so. `also` adds its changes to
// the same transaction.
bool store_locked(State& s, const std::function<void(PmmStore&)>& also = nullptr) {
    std::set<fs_id> touched;
    // Emptying the set before any return is what leaves nothing marked on every path, including a
    // failed commit.
    touched.swap(s.touched);
    // A drive that is not kept counts as stored, so changes then live in memory alone. With `also`
    // given, the transaction runs even when no entry changed.
    if (!kept(s) || (touched.empty() && !also)) {
        for (fs_id id : touched)
            if (Entry* e = find(s, id)) e->data_from = kClean;
        return true;
    }
    PmmStore& store = *s.store;
    // The single calls in the transaction are not tested one by one; commit() at the end decides
    // whether the whole change counts.
    store.begin();
    if (also) also(store);
    for (fs_id id : touched) {
        Entry* e = find(s, id);
        if (!e) {
            // The range starts at sub-key 0 and so takes the entry record, its other records and
            // its data rows together.
            store.remove_range(id, 0, PMM_STORE_KEY_LIMIT - 1);
            continue;
        }
        store.put(id, FS_RECORD_ENTRY, 0, &e->rec, sizeof e->rec);
        // Types that left the map get no removal here. None is needed: fs_entry_info_set erases a
        // type just when storing that new type failed, so no row of it exists.
        for (const auto& [type, bytes] : e->records) store.put(id, type, 0, bytes.data(), bytes.size());
        if (e->data_from == kClean) continue;
        const std::uint32_t size = static_cast<std::uint32_t>(e->data.size());
        // Rounds up to whole rows: 40000 bytes give (40000 + 16383) / 16384 = 3, while exactly
        // 32768 bytes give 2 and an empty file gives 0.
        const std::uint32_t chunks = (size + kChunk - 1) / kChunk;
        // Begins at the row that holds the first changed byte. With 40000 bytes and data_from
        // 20000 it starts at row 1, leaves row 0 as stored, writes row 1 in full and writes row 2
        // with the remaining 7232 bytes.
        for (std::uint32_t c = e->data_from / kChunk; c < chunks; ++c) {
            const std::uint32_t at = c * kChunk;
            store.put(id, kChunkBase + c, 0, e->data.data() + at, std::min(kChunk, size - at));
        }
        // Drops rows beyond the present end. A file cut from 40000 to 10000 bytes keeps row 0 and
        // loses rows 1 and 2; without this the old tail would come back at the next load.
        store.remove_range(id, kChunkBase + chunks, PMM_STORE_KEY_LIMIT - 1);
        e->data_from = kClean;
    }
    if (store.commit()) return true;
    SimTrace("*** file services: a change of the flash drive was not stored and is undone\n");
    return false;
}

// Stores when the drive is the flash drive.
std::uint8_t commit(State& s, std::uint8_t drive) {
    // RAM drive changes succeed at once. For the flash drive a failed store is reported as
    // FS_DRIVE_FULL, and the caller must then restore the entries itself.
    if (drive != FS_DRIVE_FLASH) return FS_OK;
    return store_locked(s) ? FS_OK : FS_DRIVE_FULL;
}

// Whether a row of the store fits the flash drive (one that does not counts
// as damage): an entry record, another record of an entry, or a data row.
bool row_fits(const pmm_store_row& r) {
    if (drive_of(r.key) != FS_DRIVE_FLASH || (r.key >> 24) != 0) return false;
    // take_rows copies sizeof(fs_entry) bytes out of such a row without a further test, so the
    // exact size has to be settled here.
    if (r.sub == FS_RECORD_ENTRY) return r.data.size() == sizeof(fs_entry);
    if (r.sub > FS_RECORD_ENTRY && r.sub <= 0xFF) return true;
    // A data row holds 1 to 16384 bytes. An empty one is refused, since store_locked does not
    // write rows for an empty file.
    return r.sub >= kChunkBase && !r.data.empty() && r.data.size() <= kChunk;
}

// Takes the store's rows into the flash drive: entries, their records and
// their data rows in order. A file whose data rows have a gap keeps the data
// up to it; rows of no entry are removed at the next commit.
void take_rows(State& s, std::vector<pmm_store_row>& rows) {
    Drive& d = s.drives[FS_DRIVE_FLASH];
    // Entries come in a pass of their own, so the second pass can find the entry of a record or
    // data row wherever its row stands in the list.
    for (pmm_store_row& r : rows) {
        if (r.sub != FS_RECORD_ENTRY) continue;
        Entry e;
        std::memcpy(&e.rec, r.data.data(), sizeof e.rec);
        d.entries[index_of(r.key)] = std::move(e);
    }
    // Files whose data has already met a gap. Their later rows are passed over, and the gap is
    // traced once per file.
    std::set<fs_id> cut;
    for (pmm_store_row& r : rows) {
        if (r.sub == FS_RECORD_ENTRY) continue;
        Entry* e = find(s, r.key);
        if (!e) {
            SimTrace("*** file services: stored record %u of entry %#x without its entry\n", r.sub, r.key);
            // There is no entry under this id, so the next store_locked removes the id's whole
            // range of rows.
            s.touched.insert(r.key);
            continue;
        }
        if (r.sub < kChunkBase) {
            e->records[static_cast<std::uint8_t>(r.sub)] = std::move(r.data);
        } else if (!cut.count(r.key) && (r.sub - kChunkBase) * static_cast<std::size_t>(kChunk) == e->data.size()) {
            // A row is appended just when its offset equals the length read so far. Rows 0 and 1
            // of 16384 bytes bring the length to 32768, which is where row 2 belongs. If row 1 is
            // absent, row 2 does not match 16384 and the file ends there.
            e->data.insert(e->data.end(), r.data.begin(), r.data.end());
        } else if (cut.insert(r.key).second) {
            SimTrace("*** file services: the data of entry %#x ends at byte %zu, where a stored part is missing\n",
                     r.key, e->data.size());
            // Marking from the new end makes the next commit remove the rows that lie past it, so
            // the same gap is not met again after a successful store.
            mark(s, r.key, static_cast<std::uint32_t>(e->data.size()));
        }
    }
    for (auto& [index, e] : d.entries) {
        // The vector is the truth about the length, so a record that disagrees, for instance after
        // a gap, is set right and marked. An earlier mark with a data offset survives this one.
        if (e.rec.size == e.data.size()) continue;
        e.rec.size = static_cast<std::uint32_t>(e.data.size());
        mark(s, fs_make_id(FS_DRIVE_FLASH, index));
    }
}

// The id is written as eight hex digits: 0x10020 gives "00010020.dat". That is 12 characters and a
// terminator, which fit the 16-byte buffer.
std::string data_path(const std::string& files, fs_id id) {
    char name[16];
    std::snprintf(name, sizeof name, "%08x.dat", id);
    return files + "/" + name;
}

// Reads a file's data as an earlier build's image describes it; a data file
// that is missing or fails its length or check leaves the file empty.
void image_data_load(const std::string& files, fs_id id, Entry& e, const std::vector<std::uint8_t>& record) {
    // The image's data record is eight bytes, the length and then the CRC, and not the data
    // itself. The caller has checked that size before these copies.
    std::uint32_t length = 0;
    std::uint32_t crc = 0;
    std::memcpy(&length, record.data(), 4);
    std::memcpy(&crc, record.data() + 4, 4);
    const std::string path = data_path(files, id);
    std::vector<std::uint8_t> bytes;
    const bool read = pmm_file_read(path, bytes);
    // The length is compared before the CRC is computed, so the CRC runs over exactly the bytes
    // that were read.
    if (read && bytes.size() == length && pmm_crc32(bytes.data(), length) == crc) {
        e.data = std::move(bytes);
        return;
    }
    struct stat st{};
    // Separates a file that is not there from one that exists but could not be read; the latter
    // gets the warning about damage below.
    if (!read && ::lstat(path.c_str(), &st) != 0) {
        SimWarning("file services: the data file %s of entry %#x is missing; the file is empty", path.c_str(), id);
        return;
    }
    SimWarning("file services: the data file %s of entry %#x is damaged; the file is empty", path.c_str(), id);
}

// Moves the imported image and the folder of its data files aside: the
// image as "flashdrive.img.imported" (a damaged one as
// "flashdrive.img.damaged-<time>", with a warning), the folder as
// "flashdrive.imported" with every data file in it.
void imported_set_aside(const std::string& image, const std::string& files, const pmm_image_load_result* damage,
                        std::size_t recovered) {
    // `damage` is null when an earlier run did the import and just the move remained; the image
    // then gets the ordinary ".imported" name.
    if (damage && damage->damaged()) {
        pmm_image_set_aside(image, "file services", *damage, recovered);
    } else {
        pmm_move_to_free_name(image, image + ".imported");
    }
    struct stat st{};
    // The folder may be absent, for example when the old drive held no file with data, so it is
    // moved just when it exists.
    if (::lstat(files.c_str(), &st) == 0) pmm_move_to_free_name(files, files + ".imported");
}

// The flash drive of an earlier build ("flashdrive.img" beside the folder
// "flashdrive" of data files named by entry id): read once into a new store,
// then moved aside. Into a store that was there before, an image is imported
// only when the store names it (an import cut short before the files were
// moved); any other is left where it is, with a warning.
void import_locked(State& s, const std::string& folder, bool store_is_new) {
    const std::string image = folder + "/" + FS_IMAGE_NAME;
    const std::string files = folder + "/" + FS_DATA_FOLDER;
    struct stat st{};
    // Without an image there is nothing to import, which is the normal case once it has been moved
    // aside.
    if (::lstat(image.c_str(), &st) != 0) return;
    std::vector<std::uint8_t> bytes;
    const bool read = pmm_file_read(image, bytes);
    const std::vector<std::uint8_t> fact = pmm_image_fact(bytes);
    if (!store_is_new) {
        if (!kept(s)) return;
        // The fact was committed together with the entries, so a match proves that this very image
        // is already in the store. Importing again could bring back files deleted since, so the
        // image is just moved.
        if (read && s.store->fact(kImportedFact) == fact) {
            imported_set_aside(image, files, nullptr, 0);
            return;
        }
        SimWarning("file services: %s is not imported: %s holds the flash drive already; the image is left as it is",
                   image.c_str(), s.store->path().c_str());
        return;
    }
    std::vector<pmm_image_record> rows;
    pmm_image_load_result loaded = pmm_image_load(image, kMagic, rows);
    Drive& d = s.drives[FS_DRIVE_FLASH];
    std::size_t recovered = 0;
    for (const auto& r : rows) {
        if (r.sub != FS_RECORD_ENTRY) continue;
        // These are the tests row_fits makes for an entry record, plus one for repeats: of two
        // records with the same index the first is kept and the later one dropped.
        if (drive_of(r.key) != FS_DRIVE_FLASH || (r.key >> 24) != 0 || r.data.size() != sizeof(fs_entry) ||
            d.entries.count(index_of(r.key))) {
            SimTrace("*** file services: dropped stored entry %#x\n", r.key);
            ++loaded.dropped;
            continue;
        }
        Entry e;
        std::memcpy(&e.rec, r.data.data(), sizeof e.rec);
        d.entries[index_of(r.key)] = std::move(e);
        ++recovered;
    }
    for (const auto& r : rows) {
        if (r.sub == FS_RECORD_ENTRY) continue;
        Entry* e = find(s, r.key);
        if (!e) continue;  // its entry was damaged
        if (r.sub != FS_RECORD_DATA) {
            // The key of Entry::records is one byte, so a larger type is passed over and not cut
            // down to a wrong one.
            if (r.sub <= 0xFF) e->records[static_cast<std::uint8_t>(r.sub)] = r.data;
            continue;
        }
        // image_data_load copies two 4-byte numbers out of this record, so any other size is
        // dropped before the call.
        if (r.data.size() != 8) {
            ++loaded.dropped;
            continue;
        }
        image_data_load(files, r.key, *e, r.data);
    }
    for (auto& [index, e] : d.entries) {
        // The size follows the data actually loaded. A file whose data was missing or damaged
        // stays in the drive as an entry of 0 bytes.
        e.rec.size = static_cast<std::uint32_t>(e.data.size());
        // None of this data is in the store yet, so it is marked from byte 0.
        mark(s, fs_make_id(FS_DRIVE_FLASH, index), 0);
    }
    // With a store that is not kept, the entries serve from memory for this run and the image
    // stays in place, since moving it would leave no lasting copy.
    if (!kept(s)) {
        if (loaded.damaged())
            SimWarning("file services: %s %s; %zu %s read from it, it is left as it is in the folder that cannot be "
                       "written", image.c_str(), pmm_image_damage_text(loaded).c_str(), recovered,
                       recovered == 1 ? "entry" : "entries");
        return;
    }
    // The entries and the fact that names the image: one transaction.
    if (!store_locked(s, [&](PmmStore& store) {
            // Written in the same transaction as the entries, so an import is either wholly
            // recorded or not at all. An image that could not be read leaves no fact behind.
            if (read) store.fact_set(kImportedFact, fact);
        })) {
        SimWarning("file services: the entries of %s cannot be stored in %s; the image is left as it is",
                   image.c_str(), s.store->path().c_str());
        // The entries read from the image stay in memory. The store is closed, and the image
        // remains as their lasting copy.
        s.store->close();
        return;
    }
    imported_set_aside(image, files, &loaded, recovered);
}

// Opens the flash drive's store in the data folder and reads it.
void open_locked(State& s, const std::string& folder) {
    s.store = std::make_unique<PmmStore>();
    std::vector<pmm_store_row> rows;
    const pmm_store_opened opened = s.store->open(folder + "/" + FS_STORE_NAME, "file services",
                                                  pmm_data_folder_read_only(), rows, row_fits);
    // The stored rows go in before the import, and opened.created tells import_locked whether the
    // store may take an image's entries.
    take_rows(s, rows);
    import_locked(s, folder, opened.created);
}

// Whether the entry's parent chain reaches a fixed folder of its drive
// through folders (a chain that loops never does).
bool rooted(State& s, std::uint8_t drive, std::uint16_t index) {
    const Drive& d = s.drives[drive];
    fs_id at = fs_make_id(drive, index);
    // A chain without repeats cannot be longer than the number of entries. Two folders that name
    // each other as parent would turn in a circle, and this bound ends the walk with false.
    for (std::size_t steps = 0; steps <= d.entries.size(); ++steps) {
        const Entry* e = find(s, at);
        if (!e || drive_of(at) != drive) return false;
        if (e->fixed) return true;
        // The entry itself may be a file, but everything above it has to be a folder. An entry
        // whose parent is a file counts as having no place.
        if (steps > 0 && !is_folder(*e)) return false;
        at = e->rec.parent;
    }
    return false;
}

// Entries whose parent chain does not reach the drive's root are dropped.
void prune_locked(State& s, std::uint8_t drive) {
    Drive& d = s.drives[drive];
    // The ids are collected first. Erasing within the loop would invalidate the iterator and break
    // the parent chains still to be tested.
    std::vector<std::uint16_t> dropped;
    for (const auto& [index, e] : d.entries)
        if (!rooted(s, drive, index)) dropped.push_back(index);
    for (std::uint16_t index : dropped) {
        const fs_id id = fs_make_id(drive, index);
        SimTrace("*** file services: dropped entry %#x without a folder\n", id);
        erase_entry(s, id);
    }
    if (!dropped.empty())
        SimWarning("file services: %zu stored %s in no folder dropped", dropped.size(),
                   dropped.size() == 1 ? "entry" : "entries");
}

void start_locked(State& s) {
    // Makes the call cheap to repeat, as FS_STATE runs it at the head of the calls that use it.
    if (s.started) return;
    s = State{};
    s.drives[FS_DRIVE_RAM].capacity = FS_RAM_DRIVE_BYTES;
    s.drives[FS_DRIVE_FLASH].capacity = FS_FLASH_DRIVE_BYTES;
    const std::string folder = pmm_data_folder();
    // Both drives still work without a data folder, but the flash drive's content then ends with
    // the run.
    if (folder.empty()) {
        SimTrace("*** file services: no data folder; the flash drive is not kept\n");
    } else {
        open_locked(s, folder);
    }
    // Stored at once when a fixed folder was added or mended.
    for (unsigned i = 0; i < fs_folder_def_count; ++i) {
        const fs_folder_def& def = fs_folder_defs[i];
        Drive& d = s.drives[drive_of(def.id)];
        auto it = d.entries.find(index_of(def.id));
        // An entry at a fixed index that is not a folder is replaced outright. A folder that was
        // stored keeps its stored name, such as one set by fs_folder_names_localize.
        if (it == d.entries.end() || !is_folder(it->second)) {
            Entry e;
            name_set(e.rec, def.name);
            e.rec.type = FS_TYPE_FOLDER;
            e.rec.parent = def.parent ? def.parent : FS_NO_FILE;
            e.rec.data_ref = def.id;
            stamp(e.rec);
            d.entries[index_of(def.id)] = std::move(e);
            it = d.entries.find(index_of(def.id));
            // Offset 0 matters when a file was replaced: the new folder has no data, so
            // store_locked removes the data rows left under this id.
            mark(s, def.id, 0);
        }
        it->second.fixed = true;
        const fs_id parent = def.parent ? def.parent : FS_NO_FILE;
        // A fixed folder with a wrong stored parent is put back in its place, since the rest of
        // its tree hangs on it.
        if (it->second.rec.parent != parent) {
            it->second.rec.parent = parent;
            mark(s, def.id);
        }
    }
    for (std::uint8_t drive : {FS_DRIVE_RAM, FS_DRIVE_FLASH}) {
        // Pruning has to wait until the loop above has set the fixed flags, because rooted looks
        // for them; before that it would drop entries that are in order.
        prune_locked(s, drive);
        Drive& d = s.drives[drive];
        d.next = FS_FIRST_FREE_INDEX;
        // Continues behind the highest index in use. If that is 0xFFFF, the sum 0x10000 is masked
        // to 0, and new_index then counts up past the low indexes to the first free one.
        if (!d.entries.empty()) d.next = std::max<std::uint32_t>(FS_FIRST_FREE_INDEX, d.entries.rbegin()->first + 1u) & 0xFFFF;
    }
    s.started = true;
    // Writes in one transaction whatever loading, mending and pruning have marked. When nothing
    // was marked, no transaction is opened.
    store_locked(s);
}

bool new_index(Drive& d, std::uint16_t* index) {
    // As many tries as there are 16-bit values, so a drive with no free index ends in false and
    // not in an endless search.
    for (std::uint32_t tries = 0; tries < 0x10000; ++tries) {
        std::uint16_t candidate = d.next;
        d.next = static_cast<std::uint16_t>(d.next + 1 == 0 ? FS_FIRST_FREE_INDEX : d.next + 1);
        // The counter passes through the low values when it comes round. Those indexes are not
        // handed out.
        if (candidate < FS_FIRST_FREE_INDEX) continue;
        if (!d.entries.count(candidate)) {
            *index = candidate;
            return true;
        }
    }
    return false;
}

// Checks a folder id for a create or list: FS_OK, FS_BAD_ID or FS_NOT_FOLDER.
std::uint8_t folder_check(State& s, fs_id folder) {
    // A malformed id gets FS_BAD_ID, while a well-formed id without an entry gets the same
    // FS_NOT_FOLDER as a file does.
    if (!valid_id(folder)) return FS_BAD_ID;
    const Entry* e = find(s, folder);
    return e && is_folder(*e) ? FS_OK : FS_NOT_FOLDER;
}

// Shared by fs_file_create and fs_folder_create. All tests come before the first change, so an
// early return leaves the drive's entries as they were. `id_out` is written just on success.
std::uint8_t create_locked(State& s, fs_id* id_out, fs_id folder, const fs_entry* entry, std::uint32_t length,
                           const void* data, std::uint32_t type) {
    if (const std::uint8_t r = folder_check(s, folder); r != FS_OK) return r;
    if (!entry) return FS_FAILED;
    if (length > 0 && !data) return FS_FAILED;
    const std::uint32_t n = name_length(entry->name);
    if (n == 0 || name_used(s, folder, entry->name, FS_NO_FILE)) return FS_BAD_NAME;
    const std::uint8_t drive = drive_of(folder);
    Drive& d = s.drives[drive];
    // Added in 64 bits: with a length near 0xFFFFFFFF a 32-bit sum would wrap to a small number
    // and pass the test.
    if (static_cast<std::uint64_t>(kEntryCost) + length > free_of(d)) return FS_DRIVE_FULL;
    std::uint16_t index = 0;
    if (!new_index(d, &index)) return FS_DRIVE_FULL;
    Entry e;
    e.rec = *entry;
    // Clears whatever the caller left behind the terminator, so it does not get into the stored
    // record.
    if (n < FS_NAME_UNITS) std::fill(e.rec.name + n, e.rec.name + FS_NAME_UNITS, 0);
    const fs_id id = fs_make_id(drive, index);
    stamp(e.rec);
    // The type comes from the parameter and not from the given record, which is how
    // fs_folder_create makes a folder whatever its caller filled in.
    e.rec.type = type;
    e.rec.size = length;
    e.rec.data_ref = id;
    e.rec.parent = folder;
    if (length > 0) e.data.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + length);
    d.entries[index] = std::move(e);
    mark(s, id, 0);
    const std::uint8_t r = commit(s, drive);
    if (r != FS_OK) {
        // store_locked has left nothing marked, so taking the entry out again is the whole undo.
        d.entries.erase(index);
        return r;
    }
    if (id_out) *id_out = id;
    return FS_OK;
}

// Looks up an entry: FS_OK, FS_BAD_ID or FS_NOT_FOUND.
std::uint8_t entry_of(State& s, fs_id id, Entry** out) {
    if (!valid_id(id)) return FS_BAD_ID;
    *out = find(s, id);
    return *out ? FS_OK : FS_NOT_FOUND;
}

// Looks up a file (not a folder): FS_OK, FS_BAD_ID or FS_NO_ENTRY.
std::uint8_t file_of(State& s, fs_id id, Entry** out) {
    if (!valid_id(id)) return FS_BAD_ID;
    Entry* e = find(s, id);
    // A folder and a missing entry give the same answer, so callers cannot tell them apart by the
    // code.
    if (!e || is_folder(*e)) return FS_NO_ENTRY;
    *out = e;
    return FS_OK;
}

// Hands the caller a copy of `size` bytes in a phone memory block (freed
// again when `block_out` is null): FS_OK or FS_NO_MEMORY.
std::uint8_t hand_out_copy(const std::uint8_t* bytes, std::size_t size, void** block_out, std::uint32_t* size_out) {
    // The block is requested even when the caller wants just the size, and for an empty file too.
    // A null result is FS_NO_MEMORY in these cases as well.
    void* block = os_block_alloc(static_cast<std::uint32_t>(size));
    if (!block) return FS_NO_MEMORY;
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (size) std::memcpy(block, bytes, size);
    if (size_out) *size_out = static_cast<std::uint32_t>(size);
    if (block_out) {
        *block_out = block;
    } else {
        os_block_dealloc(block);
    }
    return FS_OK;
}

// Tests one entry against one criterion. A criterion without a value compares against 0 for type
// and protection, while for a name it counts as no match.
bool passes(const Entry& e, const fs_criterion& c) {
    bool match = false;
    switch (c.test) {
        case FS_TEST_NAME:
            match = c.value && same_name(e.rec.name, static_cast<const std::uint16_t*>(c.value));
            break;
        case FS_TEST_TYPE: {
            std::uint32_t want = 0;
            if (c.value) std::memcpy(&want, c.value, sizeof want);
            // A wanted type whose low half is zero stands for its whole group: 0x00030000 matches
            // 0x00030005, while 0x00030005 matches just itself.
            match = (want & 0xFFFF) == 0 ? (e.rec.type & 0xFFFF0000u) == want : e.rec.type == want;
            break;
        }
        case FS_TEST_PROTECTION: {
            std::uint8_t want = 0;
            if (c.value) std::memcpy(&want, c.value, 1);
            match = e.rec.read_only == want;
            break;
        }
        // Returns before the comparison is applied, so FS_CMP_NOT_EQUAL cannot turn an unknown
        // test into one that passes.
        default:
            return false;  // tests not known here pass nothing
    }
    // Any comparison other than FS_CMP_NOT_EQUAL is treated as "equal".
    return c.comparison == FS_CMP_NOT_EQUAL ? !match : match;
}

bool passes_all(const Entry& e, std::uint32_t count, const fs_criterion* criteria) {
    if (count == 0 || !criteria) return true;
    // Alternatives of AND-ed criteria; an alternative starts at FS_CRIT_OR.
    bool any = false;
    bool current = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        // For A and B or C, `any` takes the result of A and B when C begins, and `current` starts
        // afresh for C. The first criterion's combine value is not looked at, as nothing stands
        // before it.
        if (i > 0 && criteria[i].combine == FS_CRIT_OR) {
            any = any || current;
            current = true;
        }
        current = current && passes(e, criteria[i]);
    }
    // The last alternative has no successor to move it into `any`, so it is added here.
    return any || current;
}

void sort_ids(State& s, std::vector<fs_id>& ids, std::uint32_t key) {
    // Each id must have an entry, since the pointer is used without a test. list_locked passes ids
    // it has just read under the same lock.
    auto entry = [&s](fs_id id) -> const Entry& { return *find(s, id); };
    std::stable_sort(ids.begin(), ids.end(), [&](fs_id a, fs_id b) {
        const Entry& ea = entry(a);
        const Entry& eb = entry(b);
        // Folders come before files in every sort order, the descending ones included.
        if (is_folder(ea) != is_folder(eb)) return is_folder(ea);
        int order = 0;
        switch (key) {
            case FS_SORT_NAME_UP: order = name_compare(ea.rec.name, eb.rec.name); break;
            case FS_SORT_NAME_DOWN: order = -name_compare(ea.rec.name, eb.rec.name); break;
            // Gives -1, 0 or 1 without subtracting the unsigned sizes, where a negative difference
            // would wrap.
            case FS_SORT_SIZE_UP: order = ea.data.size() < eb.data.size() ? -1 : ea.data.size() > eb.data.size(); break;
            case FS_SORT_SIZE_DOWN: order = ea.data.size() > eb.data.size() ? -1 : ea.data.size() < eb.data.size(); break;
            case FS_SORT_OLDEST: order = fs_datetime_compare(&ea.rec, &eb.rec); break;
            case FS_SORT_NEWEST: order = -fs_datetime_compare(&ea.rec, &eb.rec); break;
            default: return a < b;  // stored order
        }
        if (order != 0) return order < 0;
        // Equal keys fall back to the name in ascending order, in the descending sorts too, and
        // then to the id, so the result does not depend on the input order.
        const int by_name = name_compare(ea.rec.name, eb.rec.name);
        return by_name != 0 ? by_name < 0 : a < b;
    });
}

std::uint8_t list_locked(State& s, fs_id folder, std::uint8_t recursive, std::uint32_t criteria_count,
                         const fs_criterion* criteria, std::uint32_t sort_key, std::uint32_t* count_out,
                         fs_id** ids_out) {
    if (const std::uint8_t r = folder_check(s, folder); r != FS_OK) return r;
    std::vector<fs_id> all;
    if (recursive) {
        tree_of(s, folder, all);
    } else {
        all = children_of(s, folder);
    }
    std::vector<fs_id> ids;
    for (fs_id id : all)
        if (passes_all(*find(s, id), criteria_count, criteria)) ids.push_back(id);
    sort_ids(s, ids, sort_key);
    if (ids_out) {
        *ids_out = nullptr;
        // An empty result is FS_OK with a null list and no block, so a caller has nothing to free
        // then.
        if (!ids.empty()) {
            // The block passes to the caller, who returns it through fs_free.
            auto* block = static_cast<fs_id*>(os_block_alloc(static_cast<std::uint32_t>(ids.size() * sizeof(fs_id))));
            if (!block) return FS_NO_MEMORY;
            std::copy(ids.begin(), ids.end(), block);
            *ids_out = block;
        }
    }
    // Set after the block was obtained, so a return with FS_NO_MEMORY leaves the count as it was.
    // With `ids_out` null the count is the whole result.
    if (count_out) *count_out = static_cast<std::uint32_t>(ids.size());
    return FS_OK;
}

// The record stores' mirror hooks and the file they follow.
std::atomic<void (*)(const std::uint8_t*, std::size_t)> g_container_written{nullptr};
std::atomic<void (*)()> g_container_deleted{nullptr};
// Atomic because fs_file_write and fs_entry_delete compare against it without holding the Guard.
std::atomic<fs_id> g_container{FS_NO_FILE};

}  // namespace

// A null member switches that hook off. The two are stored one after the other, not as a pair.
void fs_container_hooks_set(const fs_container_hooks& hooks) {
    g_container_written.store(hooks.written);
    g_container_deleted.store(hooks.deleted);
}

void fs_test_hooks_set_for_test(const fs_test_hooks& hooks) {
    g_hook_waiting.store(hooks.waiting);
    g_hook_changing.store(hooks.changing);
}

void fs_container_follow(fs_id id) { g_container.store(id); }

fs_id fs_container_followed() { return g_container.load(); }

// ---- Start and stop ----

void fs_start() {
    Guard guard;
    start_locked(g_state);
}

// Drops the entries of both drives, so files on the RAM drive are gone. The next call that needs
// the services starts them again and reads the flash drive from its store.
void fs_stop() {
    Guard guard;
    g_state = State{};
}

// Every call below starts the services when needed.
#define FS_STATE()     \
    Guard guard;       \
    State& s = g_state; \
    start_locked(s)

// Owns `entry` and `data` from the call on and frees them on success and failure alike.
std::uint8_t fs_file_create(fs_id* id_out, fs_id folder, fs_entry* entry, std::uint32_t length, void* data) {
    std::uint8_t r = FS_FAILED;
    {
        FS_STATE();
        // Folders have to come through fs_folder_create, which passes neither data nor length.
        if (entry && entry->type == FS_TYPE_FOLDER) {
            r = FS_FAILED;
        } else {
            r = create_locked(s, id_out, folder, entry, length, data, entry ? entry->type : 0);
        }
    }
    // The inner block has ended, so the Guard is released before the memory goes back to the
    // system.
    take(data);
    take(entry);
    return r;
}

std::uint8_t fs_folder_create(fs_id* id_out, fs_id parent, fs_entry* entry) {
    std::uint8_t r = FS_FAILED;
    {
        FS_STATE();
        r = create_locked(s, id_out, parent, entry, 0, nullptr, FS_TYPE_FOLDER);
    }
    take(entry);
    return r;
}

// Appends to the file and does not replace its content; fs_file_write does that. A length of 0
// succeeds without a change, and `data` is freed in any case.
std::uint8_t fs_file_data_set(fs_id id, std::uint32_t length, void* data) {
    std::uint8_t r = FS_FAILED;
    {
        FS_STATE();
        Entry* e = nullptr;
        r = file_of(s, id, &e);
        if (r == FS_OK && length > 0) {
            if (!data) {
                r = FS_FAILED;
            } else if (length > free_of(s.drives[drive_of(id)])) {
                r = FS_DRIVE_FULL;
            } else {
                const std::size_t before = e->data.size();
                e->data.insert(e->data.end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + length);
                // Marking from the old end keeps the store work small: 100 bytes added to a file
                // of 20000 rewrite row 1 and leave row 0 alone.
                mark(s, id, static_cast<std::uint32_t>(before));
                e->rec.size = static_cast<std::uint32_t>(e->data.size());
                r = commit(s, drive_of(id));
                if (r != FS_OK) {
                    // Cutting back to the old length is a full undo, since an append leaves the
                    // earlier bytes untouched.
                    e->data.resize(before);
                    e->rec.size = static_cast<std::uint32_t>(before);
                }
            }
        }
    }
    take(data);
    return r;
}

std::uint8_t fs_file_data_get(fs_id id, std::uint32_t offset, std::uint32_t length, void* buffer) {
    FS_STATE();
    Entry* e = nullptr;
    if (const std::uint8_t r = file_of(s, id, &e); r != FS_OK) return r;
    // Subtracting keeps the test from wrapping. With 100 bytes, offset 90 and length 0xFFFFFFFF,
    // offset + length would come to 89 and look valid. Offset 100 with length 0 is allowed and
    // reads nothing.
    if (offset > e->data.size() || length > e->data.size() - offset || (length > 0 && !buffer)) return FS_FAILED;
    if (length > 0) std::memcpy(buffer, e->data.data() + offset, length);
    return FS_OK;
}

// Replaces `old_length` bytes at `position` with the new ones, and the file grows or shrinks by
// the difference. Position 2, old length 3 and new data "XY" turn "abcdef" into "abXYf". `data` is
// freed on every path.
std::uint8_t fs_file_write(fs_id id, std::uint32_t position, std::uint32_t old_length, std::uint32_t new_length,
                           void* data) {
    std::uint8_t r = FS_FAILED;
    const bool followed = id != FS_NO_FILE && id == g_container.load();
    std::vector<std::uint8_t> mirrored;
    {
        FS_STATE();
        Entry* e = nullptr;
        r = file_of(s, id, &e);
        if (r == FS_OK) {
            // old_length 0 at position 0 replaces the whole data.
            const std::size_t cut = position == 0 && old_length == 0 ? e->data.size() : old_length;
            if (position > e->data.size() || cut > e->data.size() - position || (new_length > 0 && !data)) {
                r = FS_FAILED;
            } else if (new_length > cut && new_length - cut > free_of(s.drives[drive_of(id)])) {
                // Just the growth has to fit: replacing 100 bytes by 150 needs 50 free ones, and a
                // write that shrinks the file passes even on a full drive.
                r = FS_DRIVE_FULL;
            } else {
                // A splice cannot be reversed from what remains, so the old data is copied in full
                // for the case that the commit fails.
                std::vector<std::uint8_t> before = e->data;
                e->data.erase(e->data.begin() + position, e->data.begin() + static_cast<std::ptrdiff_t>(position + cut));
                if (auto changing = g_hook_changing.load()) changing();
                const auto* p = static_cast<const std::uint8_t*>(data);
                e->data.insert(e->data.begin() + position, p, p + new_length);
                // The bytes before `position` are unchanged, but those behind it may have shifted,
                // so the rest of the file is stored anew.
                mark(s, id, position);
                e->rec.size = static_cast<std::uint32_t>(e->data.size());
                r = commit(s, drive_of(id));
                if (r != FS_OK) {
                    e->data = std::move(before);
                    e->rec.size = static_cast<std::uint32_t>(e->data.size());
                } else if (followed) {
                    // Copied while the lock is held, so the hook receives the result of this write
                    // even if another thread changes the file right after it.
                    mirrored = e->data;
                }
            }
        }
    }
    take(data);
    // The hook runs after the Guard is released, which lets it call the file services without
    // locking against itself.
    if (r == FS_OK && followed) {
        if (auto written = g_container_written.load()) written(mirrored.data(), mirrored.size());
    }
    return r;
}

// Hands out the file's whole data in a new block that the caller frees with fs_free. Folders are
// refused by file_of.
std::uint8_t fs_entry_info_get(fs_id id, std::uint32_t* size_out, void** data_out) {
    FS_STATE();
    Entry* e = nullptr;
    if (const std::uint8_t r = file_of(s, id, &e); r != FS_OK) return r;
    return hand_out_copy(e->data.data(), e->data.size(), data_out, size_out);
}

std::uint8_t fs_record_read(fs_id id, std::uint8_t type, void** block_out, std::uint32_t* size_out) {
    FS_STATE();
    Entry* e = nullptr;
    if (const std::uint8_t r = entry_of(s, id, &e); r != FS_OK) return r;
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    if (type == FS_RECORD_ENTRY) {
        bytes = reinterpret_cast<const std::uint8_t*>(&e->rec);
        size = sizeof e->rec;
    } else {
        const auto it = e->records.find(type);
        // File data lives in Entry::data and not among the records, so this type is refused here;
        // fs_entry_info_get and fs_file_data_get deliver it.
        if (it == e->records.end() || type == FS_RECORD_DATA) return FS_NO_RECORD;
        bytes = it->second.data();
        size = it->second.size();
    }
    return hand_out_copy(bytes, size, block_out, size_out);
}

// Sets the entry record or one of the other records, depending on `type`. `block` is taken over
// and freed whatever the outcome.
std::uint8_t fs_entry_info_set(fs_id id, std::uint8_t type, void* block, std::uint32_t size) {
    std::uint8_t r = FS_FAILED;
    {
        FS_STATE();
        Entry* e = nullptr;
        r = entry_of(s, id, &e);
        if (r != FS_OK) {
            // r: a bad id or no such entry
        } else if (!block || type == FS_RECORD_DATA) {
            r = FS_FAILED;
        } else if (type == FS_RECORD_ENTRY) {
            // A larger block is accepted and its surplus ignored; a shorter one would be read past
            // its end.
            if (size < sizeof(fs_entry)) {
                r = FS_FAILED;
            } else {
                fs_entry given;
                std::memcpy(&given, block, sizeof given);
                const std::uint32_t n = name_length(given.name);
                if (n == 0 || name_used(s, e->rec.parent, given.name, id)) {
                    r = FS_BAD_NAME;
                } else if (e->fixed || (is_folder(*e) != (given.type == FS_TYPE_FOLDER))) {
                    // Given for the fixed folders and for an attempt to turn a file into a folder
                    // or back. The entry's own read_only flag is not tested, so this call can also
                    // clear it.
                    r = FS_READ_ONLY;
                } else {
                    const fs_entry before = e->rec;
                    std::memcpy(e->rec.name, given.name, sizeof given.name);
                    if (n < FS_NAME_UNITS) std::fill(e->rec.name + n, e->rec.name + FS_NAME_UNITS, 0);
                    // Just the name and these fields are taken from the caller. Size, parent,
                    // data_ref and the time stamp belong to the services and stay as they are.
                    e->rec.type = given.type;
                    e->rec.content = given.content;
                    e->rec.in_use = given.in_use;
                    e->rec.read_only = given.read_only;
                    e->rec.hidden = given.hidden;
                    mark(s, id);
                    r = commit(s, drive_of(id));
                    if (r != FS_OK) e->rec = before;
                }
            }
        } else {
            // Has to be asked before the next line, because operator[] creates the record when it
            // is absent. The undo below depends on the answer: restore the old bytes, or remove
            // the type again.
            const bool existed = e->records.count(type) != 0;
            auto& bytes = e->records[type];
            const std::vector<std::uint8_t> before = bytes;
            bytes.assign(static_cast<std::uint8_t*>(block), static_cast<std::uint8_t*>(block) + size);
            mark(s, id);
            r = commit(s, drive_of(id));
            if (r != FS_OK && existed) bytes = before;
            if (r != FS_OK && !existed) e->records.erase(type);
        }
    }
    take(block);
    return r;
}

namespace {
std::uint8_t delete_entry(fs_id id);
}  // namespace

std::uint8_t fs_entry_delete(fs_id id) {
    const std::uint8_t r = delete_entry(id);
    // The hook is called here, after delete_entry has returned and released its Guard, so it may
    // use the file services.
    if (r == FS_OK && id != FS_NO_FILE && id == g_container.load()) {
        if (auto deleted = g_container_deleted.load()) deleted();
    }
    return r;
}

namespace {
std::uint8_t delete_entry(fs_id id) {
    FS_STATE();
    Entry* e = nullptr;
    if (const std::uint8_t r = entry_of(s, id, &e); r != FS_OK) return r;
    // The entry itself and, for a folder, everything below it. One transaction removes them
    // together.
    std::vector<fs_id> doomed{id};
    if (is_folder(*e)) tree_of(s, id, doomed);
    // Nothing is deleted when any part may not be.
    for (fs_id d : doomed) {
        const Entry& x = *find(s, d);
        if (x.fixed || x.rec.read_only) return FS_READ_ONLY;
        if (x.rec.in_use) return FS_IN_USE;
    }
    Drive& drive = s.drives[drive_of(id)];
    std::map<std::uint16_t, Entry> removed;
    for (fs_id d : doomed) {
        mark(s, d);
        // extract takes the node out of the map without copying the file's data. The nodes wait in
        // `removed`, and merge puts the same ones back under their old indexes when the commit
        // fails.
        auto node = drive.entries.extract(index_of(d));
        removed.insert(std::move(node));
    }
    const std::uint8_t r = commit(s, drive_of(id));
    if (r != FS_OK) drive.entries.merge(removed);
    return r;
}
}  // namespace

// Frees `name` on every path, also when the rename is refused. The time stamp is not renewed.
std::uint8_t fs_entry_rename(fs_id id, std::uint16_t* name) {
    std::uint8_t r = FS_FAILED;
    {
        FS_STATE();
        Entry* e = nullptr;
        r = entry_of(s, id, &e);
        if (r != FS_OK) {
            // r: a bad id or no such entry
        } else if (!name || name_length(name) == 0 || name_used(s, e->rec.parent, name, id)) {
            r = FS_BAD_NAME;
        } else if (e->fixed || e->rec.read_only || e->rec.in_use) {
            r = FS_READ_ONLY;
        } else {
            const fs_entry before = e->rec;
            const std::uint32_t n = name_length(name);
            // The field is cleared first, so no units of a longer old name remain behind the new
            // one.
            std::fill(e->rec.name, e->rec.name + FS_NAME_UNITS, 0);
            std::copy(name, name + n, e->rec.name);
            mark(s, id);
            r = commit(s, drive_of(id));
            if (r != FS_OK) e->rec = before;
        }
    }
    take(name);
    return r;
}

namespace {

// Whether `folder` is `id` or lies below it.
bool within(State& s, fs_id folder, fs_id id) {
    // Climbs from the folder to the top of its drive, whose parent is FS_NO_FILE. The walk ends
    // because stored chains have no loops.
    for (fs_id at = folder; at != FS_NO_FILE;) {
        if (at == id) return true;
        const Entry* e = find(s, at);
        if (!e) return false;
        at = e->rec.parent;
    }
    return false;
}

// Counts as used_of does, including the top entry, so the result can be compared directly with
// free_of.
std::uint32_t tree_cost(State& s, fs_id id) {
    std::vector<fs_id> ids{id};
    if (is_folder(*find(s, id))) tree_of(s, id, ids);
    std::uint32_t cost = 0;
    for (fs_id x : ids) {
        const Entry& e = *find(s, x);
        cost += kEntryCost + static_cast<std::uint32_t>(e.data.size());
        for (const auto& [type, bytes] : e.records) cost += static_cast<std::uint32_t>(bytes.size());
    }
    return cost;
}

// Copies the tree at `id` into `dest` (new ids); the copy's top takes `name`
// when given. The caller has checked the name and the space.
fs_id copy_tree_locked(State& s, fs_id id, fs_id dest, const std::uint16_t* name) {
    Entry copy = *find(s, id);
    // A copy of a fixed folder is an ordinary one that users may rename or delete.
    copy.fixed = false;
    Drive& d = s.drives[drive_of(dest)];
    std::uint16_t index = 0;
    // If the indexes run out part of the way down, the entries copied so far stay in the drive.
    // The caller must put back its saved copy of the drive.
    if (!new_index(d, &index)) return FS_NO_FILE;
    const fs_id new_id = fs_make_id(drive_of(dest), index);
    copy.rec.parent = dest;
    copy.rec.data_ref = new_id;
    if (name) {
        std::fill(copy.rec.name, copy.rec.name + FS_NAME_UNITS, 0);
        std::copy(name, name + name_length(name), copy.rec.name);
    }
    const bool folder = is_folder(copy);
    copy.data_from = kClean;
    d.entries[index] = std::move(copy);
    // The new id has no rows yet, so its data is marked from byte 0.
    mark(s, new_id, 0);
    if (folder) {
        for (fs_id child : children_of(s, id)) {
            if (copy_tree_locked(s, child, new_id, nullptr) == FS_NO_FILE) return FS_NO_FILE;
        }
    }
    return new_id;
}

void remove_tree_locked(State& s, fs_id id) {
    // The list is complete before the first entry goes, as tree_of finds children through entries
    // that are still present.
    std::vector<fs_id> ids{id};
    if (is_folder(*find(s, id))) tree_of(s, id, ids);
    for (fs_id x : ids) erase_entry(s, x);
}

std::uint8_t copy_checks(State& s, fs_id id, fs_id dest, const std::uint16_t* name, bool moving) {
    if (!valid_id(id) || !valid_id(dest)) return FS_BAD_ID;
    const Entry* e = find(s, id);
    if (!e) return FS_NOT_FOUND;
    // A destination equal to the source or below it is refused. A move there would cut the tree
    // off from its drive, and a copy would keep finding its own new folders.
    if (folder_check(s, dest) != FS_OK || within(s, dest, id)) return FS_NOT_FOLDER;
    const std::uint16_t* final_name = name ? name : e->rec.name;
    // A move may keep its name within the same folder, as the entry itself is excepted. A copy
    // into the source's own folder meets the source's name and is refused.
    if (name_length(final_name) == 0 || name_used(s, dest, final_name, moving ? id : FS_NO_FILE)) return FS_BAD_NAME;
    if (e->rec.in_use) return FS_IN_USE;
    return FS_OK;
}

}  // namespace

std::uint8_t fs_entry_copy(fs_id source, fs_id* id_out, fs_id destination) {
    FS_STATE();
    if (const std::uint8_t r = copy_checks(s, source, destination, nullptr, false); r != FS_OK) return r;
    if (tree_cost(s, source) > free_of(s.drives[drive_of(destination)])) return FS_DRIVE_FULL;
    // A full copy of the drive, data included. It is the undo for a copy that stops midway or
    // cannot be stored, and it restores the next index as well.
    const auto saved = s.drives[drive_of(destination)];
    const fs_id copied = copy_tree_locked(s, source, destination, nullptr);
    std::uint8_t r = copied == FS_NO_FILE ? static_cast<std::uint8_t>(FS_DRIVE_FULL) : commit(s, drive_of(destination));
    if (r != FS_OK) {
        s.drives[drive_of(destination)] = saved;
        return r;
    }
    if (id_out) *id_out = copied;
    return FS_OK;
}

// On one drive the entry keeps its id; across drives the moved tree gets new ids and `id_out`
// reports the top one. `new_name` is freed on every path.
std::uint8_t fs_entry_move(fs_id id, fs_id* id_out, std::uint16_t* new_name, fs_id destination) {
    std::uint8_t r = FS_FAILED;
    {
        FS_STATE();
        r = copy_checks(s, id, destination, new_name, true);
        if (r == FS_OK) {
            std::vector<fs_id> ids{id};
            if (is_folder(*find(s, id))) tree_of(s, id, ids);
            for (fs_id x : ids) {
                const Entry& e = *find(s, x);
                // Written without testing r, so FS_READ_ONLY found on a later entry replaces an
                // FS_IN_USE found before it.
                if (e.fixed || e.rec.read_only) r = FS_READ_ONLY;
                if (r == FS_OK && e.rec.in_use) r = FS_IN_USE;
            }
        }
        if (r == FS_OK && drive_of(id) == drive_of(destination)) {
            Entry& e = *find(s, id);
            const fs_entry before = e.rec;
            // The children refer to this entry by its id, which does not change, so a whole tree
            // moves by altering one record. No data is written again.
            e.rec.parent = destination;
            if (new_name) {
                std::fill(e.rec.name, e.rec.name + FS_NAME_UNITS, 0);
                std::copy(new_name, new_name + name_length(new_name), e.rec.name);
            }
            mark(s, id);
            r = commit(s, drive_of(id));
            if (r != FS_OK) {
                e.rec = before;
            } else if (id_out) {
                *id_out = id;
            }
        } else if (r == FS_OK) {
            // Across drives: the copy is complete and stored before the
            // source goes.
            const std::uint8_t to = drive_of(destination);
            const std::uint8_t from = drive_of(id);
            // Needed just across drives, since a move within one drive takes no extra space.
            if (tree_cost(s, id) > free_of(s.drives[to])) {
                r = FS_DRIVE_FULL;
            } else {
                const auto saved_to = s.drives[to];
                const fs_id copied = copy_tree_locked(s, id, destination, new_name);
                r = copied == FS_NO_FILE ? static_cast<std::uint8_t>(FS_DRIVE_FULL) : commit(s, to);
                if (r != FS_OK) {
                    s.drives[to] = saved_to;
                } else {
                    const auto saved_from = s.drives[from];
                    remove_tree_locked(s, id);
                    if (commit(s, from) != FS_OK) {
                        // The source could not go: undo the move.
                        s.drives[from] = saved_from;
                        // The copy is already complete at the destination, so it has to be removed
                        // and that removal committed, or the tree would exist on both drives.
                        remove_tree_locked(s, copied);
                        commit(s, to);
                        r = FS_FAILED;
                    } else if (id_out) {
                        *id_out = copied;
                    }
                }
            }
        }
    }
    take(new_name);
    return r;
}

std::uint8_t fs_folder_clear(fs_id folder, std::uint8_t /*flag*/) {
    FS_STATE();
    if (const std::uint8_t r = folder_check(s, folder); r != FS_OK) return r;
    // Taken before anything is erased, as the whole drive is put back when the commit fails.
    const auto saved = s.drives[drive_of(folder)];
    // Depth first: a folder goes once everything in it went.
    std::function<bool(fs_id)> clear = [&](fs_id at) {
        bool all = true;
        // children_of returned a separate list, so erasing a child within the loop does not
        // disturb it.
        for (fs_id child : children_of(s, at)) {
            Entry& e = *find(s, child);
            bool gone_inside = true;
            if (is_folder(e)) gone_inside = clear(child);
            // Entries that may not go are left, and with them the folders above them. The call
            // still gives FS_OK: a folder holding one read-only and two ordinary files ends with
            // the read-only one. The folder itself is not removed.
            if (gone_inside && !e.fixed && !e.rec.read_only && !e.rec.in_use) {
                erase_entry(s, child);
            } else {
                all = false;
            }
        }
        return all;
    };
    clear(folder);
    if (commit(s, drive_of(folder)) != FS_OK) {
        s.drives[drive_of(folder)] = saved;
        return FS_DELETE_FAILED;
    }
    return FS_OK;
}

std::uint8_t fs_folder_list(fs_id folder, std::uint8_t recursive, std::uint32_t criteria_count,
                            const fs_criterion* criteria, std::uint32_t sort_key, const void* /*sort_data*/,
                            std::uint32_t* count_out, fs_id** ids_out) {
    FS_STATE();
    return list_locked(s, folder, recursive, criteria_count, criteria, sort_key, count_out, ids_out);
}

std::uint8_t fs_folder_list_sorted(fs_id folder, std::uint32_t sort_key, const void* sort_data,
                                   std::uint32_t* count_out, fs_id** ids_out) {
    return fs_folder_list(folder, 0, 0, nullptr, sort_key, sort_data, count_out, ids_out);
}

std::uint8_t fs_child_count(fs_id folder, std::uint8_t recursive, std::uint32_t* count_out) {
    // A null `ids_out` makes list_locked count without requesting a block.
    return fs_folder_list(folder, recursive, 0, nullptr, FS_SORT_STORED, nullptr, count_out, nullptr);
}

std::uint8_t fs_file_size_get(fs_id id, std::uint32_t* size_out) {
    FS_STATE();
    Entry* e = nullptr;
    if (const std::uint8_t r = file_of(s, id, &e); r != FS_OK) return r;
    if (size_out) *size_out = static_cast<std::uint32_t>(e->data.size());
    return FS_OK;
}

// Sums file data alone, without the per-entry cost that used_of includes, so it is less than what
// the tree takes from the drive.
std::uint8_t fs_tree_size_get(fs_id folder, std::uint8_t recursive, std::uint32_t* bytes_out) {
    FS_STATE();
    if (const std::uint8_t r = folder_check(s, folder); r != FS_OK) return r;
    std::vector<fs_id> ids;
    if (recursive) {
        tree_of(s, folder, ids);
    } else {
        ids = children_of(s, folder);
    }
    std::uint64_t total = 0;
    for (fs_id id : ids) total += find(s, id)->data.size();
    // The sum is kept in 64 bits and capped, so a large total shows as 0xFFFFFFFF and does not
    // wrap to a small one.
    if (bytes_out) *bytes_out = static_cast<std::uint32_t>(std::min<std::uint64_t>(total, 0xFFFFFFFFu));
    return FS_OK;
}

std::uint8_t fs_drive_free_get(std::uint8_t drive, std::uint32_t* bytes_out) {
    FS_STATE();
    if (drive > FS_DRIVE_FLASH) return FS_BAD_ID;
    if (bytes_out) *bytes_out = free_of(s.drives[drive]);
    return FS_OK;
}

std::uint8_t fs_quota_left_get(fs_id folder, std::uint32_t* bytes_out) {
    if (folder != FS_JAVA) return FS_NO_ENTRY;
    // No FS_STATE here: fs_tree_size_get takes the Guard itself, and taking the mutex twice in one
    // thread would lock up.
    std::uint32_t used = 0;
    if (const std::uint8_t r = fs_tree_size_get(folder, 1, &used); r != FS_OK) return r;
    if (bytes_out) *bytes_out = used < FS_JAVA_QUOTA_BYTES ? FS_JAVA_QUOTA_BYTES - used : 0;
    return FS_OK;
}

std::uint8_t fs_free_get(fs_id id, std::uint32_t* bytes_out) {
    FS_STATE();
    if (!find(s, id)) return FS_BAD_ID;
    if (bytes_out) *bytes_out = free_of(s.drives[drive_of(id)]);
    return FS_OK;
}

void fs_free(void* block) { take(block); }

namespace {

struct FolderText {
    fs_id folder;
    std::uint16_t text;
};
// The row with folder 0 ends the table. Both loops over it stop there, so new rows have to go
// before it.
constexpr FolderText kFolderTexts[] = {
    {FS_GALLERY, 0x239}, {FS_GRAPHICS, 0x24F}, {FS_TONES, 0x258}, {FS_RECEIVED, 0x228}, {0, 0}};

}  // namespace

std::uint16_t fs_folder_text_id(fs_id folder) {
    for (const FolderText* f = kFolderTexts; f->folder != 0; ++f) {
        if (f->folder == folder) return f->text;
    }
    return 0;
}

// Gives 1 when at least one name was set and committed, even if it equals the old one, and 0
// otherwise. A folder whose text is empty or whose name is already used beside it keeps its name.
int fs_folder_names_localize(std::uint32_t) {
    int renamed = 0;
    for (const FolderText* f = kFolderTexts; f->folder != 0; ++f) {
        // The text buffer is shared: the name is copied out first.
        std::uint16_t name[FS_NAME_UNITS] = {};
        const ucs2_char* text = text_get(TEXT_ID(f->text), text_current_language);
        for (unsigned i = 0; text && text[i] && i < FS_NAME_UNITS; ++i) name[i] = text[i];
        if (name[0] == 0) continue;
        // Stands inside the loop, so the lock is held for one folder at a time and text_get runs
        // without it. Each continue below releases it.
        FS_STATE();
        Entry* e = nullptr;
        if (entry_of(s, f->folder, &e) != FS_OK || !e->fixed) continue;
        if (name_used(s, e->rec.parent, name, f->folder)) continue;
        // The fixed folders refuse users' renames; this is the system's own.
        const fs_entry before = e->rec;
        // `name` was filled with zeros at the start, so copying its full width also clears the
        // rest of the old name.
        std::copy(name, name + FS_NAME_UNITS, e->rec.name);
        mark(s, f->folder);
        if (commit(s, drive_of(f->folder)) != FS_OK) {
            e->rec = before;
            continue;
        }
        renamed = 1;
    }
    return renamed;
}

int fs_datetime_compare(const fs_entry* a, const fs_entry* b) {
    // The date forms the high half, so the time decides just between entries of the same day.
    const std::uint64_t ka = static_cast<std::uint64_t>(a->date) << 32 | a->time;
    const std::uint64_t kb = static_cast<std::uint64_t>(b->date) << 32 | b->time;
    return ka > kb ? 1 : (ka < kb ? -1 : 0);
}

void fs_content_preload() {
    // The flag has to be set before fs_start and cleared after it, so that the whole start runs
    // under it.
    pmm_preload_flag_set();
    fs_start();  // no built-in content beyond the fixed folders yet
    pmm_preload_flag_clear();
}
