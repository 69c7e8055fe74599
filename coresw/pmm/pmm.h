// The permanent memory manager: records of up to 65535 bytes kept in groups,
// on a simulated flash that lives in a host store (pmm_store.h) and survives
// a restart.
//
// Every operation runs in the calling task and serialises on OS semaphore 26.
// Writes are write-through: when a write, create, delete, commit or clear
// returns, its effect is in the store on disk (one transaction of the store:
// a record, not the whole memory); a change the store cannot take is undone
// and its failure answered. Record bytes are opaque: callers choose their
// byte orders; stores are tied to little-endian hosts.
//
// Buffer hand-over: every write-type call takes a data buffer that is a phone
// memory block (os_block_alloc) and frees it whatever the outcome; any other
// buffer (static, stack, host memory) stays the caller's.
#pragma once

#include <cstdint>
#include <string>

#include "SimDataFolder.h"
#include "os.h"

// ---- Statuses ----

enum pmm_status : std::uint8_t {
    PMM_OK = 0,
    PMM_UNKNOWN_GROUP = 4,
    PMM_INDEX_RANGE = 5,   // index out of range, no free index, no further record
    PMM_NO_SPACE = 8,
    PMM_COUNT_BUSY = 9,    // record count or commit busy
    PMM_RANGE = 10,        // offset or length outside the record
    PMM_STOPPED = 11,
    PMM_NOT_OPEN = 13,
    PMM_BUSY = 14,
    PMM_EMPTY = 15,        // empty, or still open for piecewise writing
    PMM_MISSING = 17,
    PMM_DELETE_FAILED = 20,
    PMM_DEFREC_RANGE = 0xF7,       // default-backed set: beyond the record, or no such record
    PMM_DEFREC_NO_DEFAULT = 0xF8,  // default-backed set: missing and no default
};

constexpr std::uint16_t PMM_CURSOR_NONE = 0xFFFF;  // record cursor start and end
constexpr std::uint32_t PMM_RECORD_MAX_LENGTH = 0xFFFF;
constexpr std::uint8_t PMM_SEMAPHORE = 26;

// ---- Start and stop ----

// Idle-erase preparation and the manager's start; called by the idle task in
// this order before the start-up mode is decided. pmm_init claims the data
// folder (see pmm_data_folder) and reads the store "pmm.db"; a missing store
// starts empty. A damaged one is moved aside ("pmm.db.damaged-<time>", with a
// warning on standard error and in the log) and every record that can still
// be read goes into a new store. The image "pmm.img" of an earlier build is
// read once into a new store and kept as "pmm.img.imported". A folder in use
// by another emulator leaves the manager stopped (with a warning); so does
// one that cannot be written, unless a store stands in it: it is then read,
// and changes are kept for this run only.
void pmm_idle_erase_prepare();
void pmm_init();
// Ends the manager (the store is already current, and is closed) and forgets
// its state; every operation then answers PMM_STOPPED until the next
// pmm_init.
void pmm_stop();
bool pmm_started();
// True while the manager runs on a folder that cannot be written: changes
// are not stored.
bool pmm_data_folder_read_only();
// The host's write-back at its end (a shutdown): writes the stores' logs
// back into their files and syncs them (permanent memory and the flash
// drive); until the next start every later change is written back as it is
// made. Any thread; waits a bounded time for a store in use. False when a
// store could not be written back.
bool pmm_checkpoint();

// The folder of this instance's permanent data, fixed at pmm_init: the
// "PermanentMemoryFolder" property when it names one, else
// data_dir()/<instance id> (SimDataFolder). Empty before pmm_init and while
// the manager is stopped.
std::string pmm_data_folder();
constexpr const char* PMM_FOLDER_PROPERTY = SIM_DATA_FOLDER_PROPERTY;
constexpr const char* PMM_STORE_NAME = "pmm.db";
// The image of earlier builds, imported once.
constexpr const char* PMM_IMAGE_NAME = "pmm.img";

// ---- Records ----

// Copies `length` bytes from `offset`; length -1 reads the rest of the record.
// Length 0 (or offset at the end with -1) succeeds without copying.
std::uint8_t pmm_record_read(std::uint8_t group, std::uint16_t record, std::uint32_t offset, std::int32_t length,
                             void* buffer);
// Creates or replaces the whole record.
std::uint8_t pmm_record_write(std::uint8_t group, std::uint16_t record, void* data, std::int32_t length,
                              std::uint8_t* status_out = nullptr);
// A new record at the first free index from the group's first creatable index.
std::uint8_t pmm_record_create(std::uint8_t group, void* data, std::int32_t length, std::uint16_t* record_out,
                               std::uint8_t* status_out = nullptr);
std::uint8_t pmm_record_delete(std::uint8_t group, std::uint16_t record, std::uint8_t* status_out = nullptr);
std::uint8_t pmm_record_size_get(std::uint8_t group, std::uint16_t record, std::uint32_t* size);
// Cursor PMM_CURSOR_NONE starts; each call gives the next existing index. At
// the end: PMM_INDEX_RANGE with the cursor back at PMM_CURSOR_NONE.
std::uint8_t pmm_record_next(std::uint8_t group, std::uint16_t* cursor);

// Piecewise records: reserve, append pieces, commit. While open, read and
// size answer PMM_EMPTY; once committed the size is the bytes written.
std::uint8_t pmm_record_alloc(std::uint8_t group, std::uint32_t size, std::uint16_t* record_out);
std::uint8_t pmm_record_alloc_at(std::uint8_t group, std::uint16_t record, std::uint32_t size,
                                 std::uint8_t* status_out = nullptr);
std::uint8_t pmm_record_write_part(std::uint8_t group, std::uint16_t record, void* data, std::int32_t length,
                                   std::uint8_t* status_out = nullptr);
std::uint8_t pmm_record_commit(std::uint8_t group, std::uint16_t record, std::uint8_t* status_out = nullptr);
std::uint8_t pmm_group_discard_open(std::uint8_t group, std::uint8_t* status_out = nullptr);

// ---- Batches ----

// A batch of changes stored together: the changes the calling thread makes
// between pmm_batch_begin and pmm_batch_end (writes, creates, deletes,
// piecewise records, group clears) take effect at once for every reader,
// but go to the store in one transaction at the end instead of one each.
// When the store cannot take that transaction every change of the batch is
// undone (the records are again as they were before the batch) and the end
// answers PMM_NO_SPACE; a change of the batch that failed on its own was
// answered at once and is simply not part of it. Batches nest: only the
// outermost end stores. A record another thread changes meanwhile is stored
// with that change and leaves the batch. pmm_batch_begin answers
// PMM_STOPPED when the manager is not started, PMM_BUSY while another
// thread's batch is open; pmm_batch_end PMM_NOT_OPEN without a batch of the
// caller.
std::uint8_t pmm_batch_begin();
std::uint8_t pmm_batch_end();

// A batch for a scope: begun when made, ended when left (or by end()).
class PmmBatch {
public:
    PmmBatch() : status_(pmm_batch_begin()) {}
    ~PmmBatch() { end(); }
    PmmBatch(const PmmBatch&) = delete;
    PmmBatch& operator=(const PmmBatch&) = delete;
    // The begin's status until ended; then the end's.
    std::uint8_t end() {
        if (status_ == PMM_OK && !ended_) {
            ended_ = true;
            status_ = pmm_batch_end();
        }
        return status_;
    }
    std::uint8_t status() const { return status_; }

private:
    std::uint8_t status_;
    bool ended_ = false;
};

// ---- Groups ----

std::uint8_t pmm_group_clear(std::uint8_t group, std::uint8_t* status_out = nullptr);
// The group's maximum record count from the group table.
std::uint8_t pmm_group_max_records_get(std::uint8_t group, std::uint16_t* count);
// The records the group holds now.
std::uint8_t pmm_group_record_count_get(std::uint8_t group, std::uint16_t* count);
std::uint8_t pmm_group_free_get(std::uint8_t group, std::uint32_t* bytes);
std::uint8_t pmm_group_reserved_get(std::uint8_t group, std::uint32_t* bytes);

// Bytes a record costs in its group: its length and its 12-byte header.
constexpr std::uint32_t PMM_HEADER_SIZE = 12;

// ---- Idle erase, preload and flash work flags ----

// Each idle-loop pass: erases one pending page while the idle-erase flag is
// set, and clears the flag when nothing is left. Never blocks.
void pmm_idle_erase_step();
std::uint8_t pmm_idle_erase_pending();
// The idle-erase flag cell (the start-up owns when it is set).
void pmm_idle_erase_flag_set(std::uint8_t value);
std::uint8_t pmm_idle_erase_flag_get();
// The preload flag: set while built-in content loads.
void pmm_preload_flag_set();
void pmm_preload_flag_clear();
std::uint8_t pmm_preload_flag_get();
// True while the flash access flag is set (an operation is on the flash).
bool pmm_flash_work_pending();

// ---- Tasks ----

constexpr os_task_id PMM_CLEAN_UP_TASK = 24;
constexpr os_task_id PMM_WRITE_BACK_TASK = 25;
constexpr std::uint16_t PMM_WAIT_FOR_ERASURE_TIMER = 106;

// Request opcodes (first field of every request block).
constexpr std::uint16_t BACKGROUND_CLEANUP = 0x0701;
constexpr std::uint16_t PMM_WRITE_BACK = 0x0702;
constexpr std::uint16_t PMM_FLUSH = 0x0703;

constexpr os_task_id PMM_NO_REPLY = 0xFF;

// A background clean-up request: a phone memory block sent as the message
// word to PMM_CLEAN_UP_TASK, released by the task. With a reply task the task
// sends `reply_msg` to it when the group is clean.
struct pmm_cleanup_request {
    std::uint16_t opcode;  // BACKGROUND_CLEANUP
    std::uint8_t group;
    os_task_id reply_task;  // PMM_NO_REPLY: none
    SimWord reply_msg;
};

// A write-back request to PMM_WRITE_BACK_TASK: the group's records are
// stored already (every change is written through); for every group (0xFF,
// and PMM_FLUSH) the stores' logs are written back into their files and
// synced. With a reply task it answers with `reply_msg`; `status` holds the
// outcome (PMM_OK, PMM_UNKNOWN_GROUP, PMM_STOPPED, PMM_BUSY when a store could
// not be written back) when the reply is sent. The request block
// is released by the task when there is no reply task, else by the requester.
struct pmm_write_back_request {
    std::uint16_t opcode;  // PMM_WRITE_BACK or PMM_FLUSH
    std::uint8_t group;
    os_task_id reply_task;
    SimWord reply_msg;
    std::uint8_t status;
};

void PMM_CLEAN_UP_TASK_entry();
void PMM_WRITE_BACK_TASK_entry();

// Asks PMM_WRITE_BACK_TASK to write everything back now (the stores are
// current after every operation; this writes their logs back and syncs
// them); when it is done, the task calls the flush-done hook. Without the
// task the flush runs here and the hook is called at once.
void pmm_flush_request();
// Called by the write-back task after a flush that pmm_flush_request asked
// for (null: none); the phone's start registers the state control's.
void pmm_flush_done_hook_set(void (*hook)());

// Counters for the tasks' work (tests and the monitor).
unsigned long pmm_cleanups_done();
unsigned long pmm_write_backs_done();
