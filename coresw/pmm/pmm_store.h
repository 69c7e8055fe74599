// The host store behind the permanent memory and the flash drive: one
// database file per store in the data folder, holding rows.
//
// A row is addressed by a key and a sub-key (both below 2^31), and holds 16
// flag bits and up to 16 MiB of bytes, with a CRC-32 of all of them that is
// checked whenever the row is read back. What keys and bytes mean is the
// owner's; nothing of the owner's ever becomes a statement: every value goes
// in as a bound parameter.
//
// Every change is written through: a put or a remove outside a transaction is
// one transaction of its own, and a transaction is all or nothing. The
// database keeps a write-ahead log, synced only when it is written back into
// the database file: a committed change survives the emulator being killed
// at any moment; a power cut may lose the changes since the last write-back,
// never the file. A log of 1000 pages is written back by a thread of its
// own (a second connection beside the store's), so that no change waits for
// the syncs; `checkpoint` (the flush, a shutdown, a reset) writes the log
// back at once.
//
// A store found damaged when it is opened (it cannot be read, is not a store,
// fails the database's own check, or a row fails its CRC or the owner's
// check) is moved aside whole as "<path>.damaged-<time>" (its log and index
// beside it, as "<that>-wal" and "<that>-shm"), with a warning on standard
// error and in the log; every row that can still be read goes into a new
// store at the path. A store that cannot be moved aside is left as it is and
// nothing is stored this run. The store is opened by one process at a time
// (the data folder's claim).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct pmm_store_row {
    std::uint32_t key = 0;
    std::uint32_t sub = 0;
    std::uint16_t flags = 0;
    std::vector<std::uint8_t> data;
};

constexpr std::uint32_t PMM_STORE_KEY_LIMIT = 0x80000000u;  // keys and sub-keys stay below
constexpr std::size_t PMM_STORE_ROW_BYTES = 16u << 20;

// How an open went.
struct pmm_store_opened {
    bool created = false;    // nothing stood at the path: the store is new and empty
    bool damaged = false;    // damage was found (and warned of)
    bool kept = false;       // the store is open for changes
    std::size_t recovered = 0;  // rows taken from a damaged store
    std::string aside;       // where the damaged store went (empty: nowhere)
};

class PmmStore {
public:
    PmmStore();
    ~PmmStore();  // closes the store
    PmmStore(const PmmStore&) = delete;
    PmmStore& operator=(const PmmStore&) = delete;

    // Opens the store at `path` (created when nothing stands there) and
    // reads every row into `rows`, in key and sub-key order. `owner` names
    // the store in warnings ("permanent memory"). `accept`, when given, is
    // the owner's check of a row: a row it refuses counts as damage. With
    // `read_only` the store is read where it is and never changed (kept is
    // false); damage is then warned of, and what could be read is used.
    pmm_store_opened open(const std::string& path, const char* owner, bool read_only, std::vector<pmm_store_row>& rows,
                          const std::function<bool(const pmm_store_row&)>& accept = nullptr);
    // Writes the log back and closes; the store is then not kept.
    void close();
    // Whether changes are stored.
    bool kept() const;
    const std::string& path() const;

    // Each is one transaction unless a transaction is open; false when the
    // change could not be stored (inside a transaction the transaction then
    // fails as a whole).
    bool put(std::uint32_t key, std::uint32_t sub, std::uint16_t flags, const void* data, std::size_t length);
    bool remove(std::uint32_t key, std::uint32_t sub);
    // Every row of `key` with a sub-key from `first` to `last`.
    bool remove_range(std::uint32_t key, std::uint32_t first, std::uint32_t last);

    // A named fact of the store's own (what was imported into it), set
    // inside the owner's transaction or on its own; empty when none.
    bool fact_set(const std::string& name, const std::vector<std::uint8_t>& value);
    std::vector<std::uint8_t> fact(const std::string& name) const;

    // One transaction around several changes; not nested.
    bool begin();
    // Commits when every change inside held, else rolls back; false then.
    bool commit();
    void rollback();

    // Writes the log back into the database file and syncs it.
    bool checkpoint();

    struct Impl;  // the connection (shared with the list of open stores)

private:
    std::shared_ptr<Impl> impl_;
};

// Checkpoints every open store (the flush, a shutdown, a window close, a
// reset): waits a bounded time for a store in use. False when one failed.
bool pmm_store_checkpoint_all();
// The host's write-back at its end: checkpoints every open store, and from
// then on every change stored is written back at once (the phone's tasks
// run on until the process ends). False when a store failed.
bool pmm_store_write_back_at_end();
// A new start: changes wait in the log again until the next write-back.
void pmm_store_write_through_end();

// Rows written or removed through any store since the process started (the
// benchmarks and tests count a path's writes with it).
unsigned long pmm_store_writes();

// The row CRC: key, sub-key and flags little-endian, then the bytes.
std::uint32_t pmm_store_row_crc(std::uint32_t key, std::uint32_t sub, std::uint16_t flags, const void* data,
                                std::size_t length);
