// The file services: two drives of files and folders, a RAM drive that starts
// empty at each start and a flash drive kept in the instance's data folder.
//
// Ids: drive << 16 | index; drive 0 the RAM drive, 1 the flash drive. Names
// are UCS-2, at most 100 units, unique in their folder; they are stored in
// entry records and never become host paths. Results: FS_OK (1) on success,
// else one of the codes below.
//
// Buffer hand-over as in the permanent memory: data and entry buffers given
// to a write-type call are freed by it when they are phone memory blocks.
// Blocks handed out (record copies, data copies, id arrays) are phone memory
// blocks the caller frees with fs_free.
//
// Every operation runs in the calling task under OS semaphore 26.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Results ----

enum fs_result : std::uint8_t {
    FS_FAILED = 0,
    FS_OK = 1,
    FS_NO_ENTRY = 2,         // no such entry, or not a file
    FS_NOT_FOLDER = 3,       // not a folder, no such folder, target holds it
    FS_NOT_FOUND = 4,        // no such entry (records, move, rename, copy)
    FS_NO_RECORD = 9,
    FS_BAD_NAME = 10,        // empty, longer than 100 units, or used in the folder
    FS_READ_ONLY = 16,       // read-only or a fixed folder
    FS_IN_USE = 17,
    FS_DELETE_FAILED = 19,
    FS_BAD_ID = 20,          // bad drive or id
    FS_NO_MEMORY = 21,
    FS_DRIVE_FULL = 23,
};

// ---- Ids and fixed folders ----

using fs_id = std::uint32_t;
constexpr fs_id FS_NO_FILE = 0x0FFFFFFF;
constexpr std::uint8_t FS_DRIVE_RAM = 0;
constexpr std::uint8_t FS_DRIVE_FLASH = 1;
constexpr fs_id fs_make_id(std::uint8_t drive, std::uint16_t index) { return static_cast<fs_id>(drive) << 16 | index; }

constexpr fs_id FS_TEMP_MEMORY = 0x00001;
constexpr fs_id FS_PERMANENT_MEMORY = 0x10001;
constexpr fs_id FS_GALLERY = 0x10002;
constexpr fs_id FS_GRAPHICS = 0x10003;
constexpr fs_id FS_TONES = 0x10004;
constexpr fs_id FS_RECEIVED = 0x10005;
constexpr fs_id FS_HIDDEN = 0x10006;
constexpr fs_id FS_JAVA = 0x10007;
constexpr fs_id FS_APPLICATIONS = 0x10008;
constexpr fs_id FS_GAMES = 0x10009;
constexpr fs_id FS_MESSAGES = 0x1000C;
constexpr fs_id FS_INBOX = 0x1000D;
constexpr fs_id FS_OUTBOX = 0x1000E;
constexpr fs_id FS_SENT = 0x1000F;
constexpr fs_id FS_DRAFTS = 0x10010;
// Indexes below this one on each drive belong to fixed folders.
constexpr std::uint16_t FS_FIRST_FREE_INDEX = 0x20;

struct fs_folder_def {
    fs_id id;
    fs_id parent;  // 0: a drive's root
    const char* name;
};
// The fixed folders, parents before children.
extern const fs_folder_def fs_folder_defs[];
extern const unsigned fs_folder_def_count;

// ---- Entry record (record type 1), 232 bytes ----

constexpr unsigned FS_NAME_UNITS = 100;

struct fs_entry {
    std::uint16_t name[FS_NAME_UNITS];  // 0: UCS-2, zero-terminated when shorter
    std::uint32_t date;                 // 200: year << 16 | month << 8 | day (file services set it)
    std::uint32_t time;                 // 204: hour << 16 | minute << 8 | second (file services set it)
    std::uint32_t size;                 // 208: data size
    std::uint32_t data_ref;             // 212: file services' data reference
    std::uint32_t type;                 // 216: kind (FS_TYPE_*)
    std::uint32_t parent;               // 220: parent folder (file services set it)
    std::uint8_t content;               // 224: content flag, stored as given
    std::uint8_t in_use;                // 225
    std::uint8_t read_only;             // 226
    std::uint8_t hidden;                // 227
    std::uint8_t reserved[4];           // 228
};
static_assert(sizeof(fs_entry) == 232);
static_assert(offsetof(fs_entry, size) == 208);
static_assert(offsetof(fs_entry, type) == 216);
static_assert(offsetof(fs_entry, parent) == 220);

constexpr std::uint8_t FS_RECORD_DATA = 0;   // internal: a file's data
constexpr std::uint8_t FS_RECORD_ENTRY = 1;
constexpr std::uint8_t FS_RECORD_JAVA_HEADER = 4;

constexpr std::uint32_t FS_TYPE_FOLDER = 2;
constexpr std::uint32_t FS_TYPE_JAVA_MARKER = 0x10001;
constexpr std::uint32_t FS_TYPE_JAD = 0x10005;
constexpr std::uint32_t FS_TYPE_JAR = 0x100001;
constexpr std::uint32_t FS_TYPE_RECORD_STORE = 0x200001;
constexpr std::uint32_t FS_TYPE_IMAGE = 0x20000;
constexpr std::uint32_t FS_TYPE_SOUND = 0x40000;
constexpr std::uint32_t FS_TYPE_MEDIA = 0x80000;

// ---- Filter criteria and sort keys ----

constexpr std::uint32_t FS_CRIT_AND = 0;        // with the previous criterion
constexpr std::uint32_t FS_CRIT_OR = 1;         // starts another alternative
constexpr std::uint32_t FS_TEST_NAME = 0;       // value: UCS-2 name
constexpr std::uint32_t FS_TEST_TYPE = 1;       // value: u32 kind; no low half: the high half only
constexpr std::uint32_t FS_TEST_PROTECTION = 6; // value: u8 compared with the read-only byte
constexpr std::uint32_t FS_CMP_EQUAL = 0;
constexpr std::uint32_t FS_CMP_NOT_EQUAL = 1;

struct fs_criterion {
    std::uint32_t combine;
    std::uint32_t test;
    std::uint32_t comparison;
    const void* value;
};

constexpr std::uint32_t FS_SORT_NAME_UP = 0;
constexpr std::uint32_t FS_SORT_NAME_DOWN = 1;
constexpr std::uint32_t FS_SORT_SIZE_UP = 2;
constexpr std::uint32_t FS_SORT_SIZE_DOWN = 3;
constexpr std::uint32_t FS_SORT_OLDEST = 8;
constexpr std::uint32_t FS_SORT_NEWEST = 9;
constexpr std::uint32_t FS_SORT_STORED = 11;

// ---- Start and stop ----

// Starts the file services on the permanent memory's data folder (pmm_init
// first): the flash drive from its store, an empty RAM drive, every fixed
// folder present. The start-up does it through the service table
// (fs_content_preload); the calls below start them on first use otherwise.
// A damaged store is moved aside (with a warning) and what could be read of
// it is stored anew. The flash drive of an earlier build (an image beside a
// folder of data files) is read once into a new store; the image is kept as
// "flashdrive.img.imported", the folder as "flashdrive.imported". In a data
// folder that cannot be written the store is read and changes are kept for
// this run only.
void fs_start();
void fs_stop();
// The flash drive's store: entry records, other records and data rows.
constexpr const char* FS_STORE_NAME = "flashdrive.db";
// The flash drive of earlier builds: an image of entry records (and small
// records) beside a folder of data files named by entry id
// ("0001002a.dat"), imported once.
constexpr const char* FS_IMAGE_NAME = "flashdrive.img";
constexpr const char* FS_DATA_FOLDER = "flashdrive";
// Capacity of each drive (entry records and data count against it).
constexpr std::uint32_t FS_RAM_DRIVE_BYTES = 2u << 20;
constexpr std::uint32_t FS_FLASH_DRIVE_BYTES = 8u << 20;

// ---- Calls ----

// A file of the entry's kind with its data (len may be 0, data null).
std::uint8_t fs_file_create(fs_id* id_out, fs_id folder, fs_entry* entry, std::uint32_t length, void* data);
std::uint8_t fs_folder_create(fs_id* id_out, fs_id parent, fs_entry* entry);
// Appends a block to a file; length 0 with null data closes it.
std::uint8_t fs_file_data_set(fs_id id, std::uint32_t length, void* data);
std::uint8_t fs_file_data_get(fs_id id, std::uint32_t offset, std::uint32_t length, void* buffer);
// Replaces a file's data.
std::uint8_t fs_file_write(fs_id id, std::uint32_t position, std::uint32_t old_length, std::uint32_t new_length,
                           void* data);
// The whole data in a new block, and its size.
std::uint8_t fs_entry_info_get(fs_id id, std::uint32_t* size_out, void** data_out);
// A copy of a record of the entry in a new block (type 1: the entry record).
std::uint8_t fs_record_read(fs_id id, std::uint8_t type, void** block_out, std::uint32_t* size_out);
inline std::uint8_t fs_entry_record_read(fs_id id, std::uint8_t type, void** block_out, std::uint32_t* size_out) {
    return fs_record_read(id, type, block_out, size_out);
}
// Writes a record of the entry; for type 1 only the name, kind and flag bytes
// are taken (the file services keep date, size, reference and parent).
std::uint8_t fs_entry_info_set(fs_id id, std::uint8_t type, void* block, std::uint32_t size);
// Deletes an entry, a folder with everything in it.
std::uint8_t fs_entry_delete(fs_id id);
std::uint8_t fs_entry_rename(fs_id id, std::uint16_t* name);
// The children (the whole tree when recursive) passing the criteria, sorted
// (folders first, then by key, ties by name). No match: FS_OK, count 0, no
// array. `ids_out` may be null (count only). `sort_data` is the caller's.
std::uint8_t fs_folder_list(fs_id folder, std::uint8_t recursive, std::uint32_t criteria_count,
                            const fs_criterion* criteria, std::uint32_t sort_key, const void* sort_data,
                            std::uint32_t* count_out, fs_id** ids_out);
std::uint8_t fs_folder_list_sorted(fs_id folder, std::uint32_t sort_key, const void* sort_data,
                                   std::uint32_t* count_out, fs_id** ids_out);
std::uint8_t fs_child_count(fs_id folder, std::uint8_t recursive, std::uint32_t* count_out);
std::uint8_t fs_file_size_get(fs_id id, std::uint32_t* size_out);
inline std::uint8_t fs_entry_size_get(fs_id id, std::uint32_t* size_out) { return fs_file_size_get(id, size_out); }
std::uint8_t fs_tree_size_get(fs_id folder, std::uint8_t recursive, std::uint32_t* bytes_out);
std::uint8_t fs_drive_free_get(std::uint8_t drive, std::uint32_t* bytes_out);
std::uint8_t fs_free_get(fs_id id, std::uint32_t* bytes_out);
void fs_free(void* block);

// ---- The record stores' mirror ----
// The Java side follows one file, the running suite's record store container,
// on either drive: after a successful fs_file_write of it `written` gets the
// file's whole new data, after a successful fs_entry_delete of the file itself
// `deleted` runs (not when a folder holding it goes). Both run in the calling
// task once the services' lock is released. The hooks are set once at
// start-up; null ones do nothing.
struct fs_container_hooks {
    void (*written)(const std::uint8_t* data, std::size_t length);
    void (*deleted)();
};
void fs_container_hooks_set(const fs_container_hooks& hooks);
// The file the hooks follow; FS_NO_FILE for none.
void fs_container_follow(fs_id id);
fs_id fs_container_followed();
// For the tests of the services' lock: `waiting` runs in a caller that finds
// the lock taken, before it waits for it; `changing` runs inside fs_file_write
// while the file's data is half replaced (the old part cut out, the new one
// not yet in). Null ones do nothing.
struct fs_test_hooks {
    void (*waiting)();
    void (*changing)();
};
void fs_test_hooks_set_for_test(const fs_test_hooks& hooks);
// 1 when a is later than b, -1 when earlier, 0 when equal.
int fs_datetime_compare(const fs_entry* a, const fs_entry* b);

// Moves an entry (a folder with its tree) into `destination`, renamed when
// `new_name` is given (taken like a data buffer). On the same drive the id
// stays; across drives the tree is copied, stored, and then the source
// deleted, and `id_out` gets the new id.
std::uint8_t fs_entry_move(fs_id id, fs_id* id_out, std::uint16_t* new_name, fs_id destination);
// Copies a file or a folder tree into `destination` under new ids.
std::uint8_t fs_entry_copy(fs_id source, fs_id* id_out, fs_id destination);
// Deletes every child that may go (fixed, read-only and in-use entries, and
// the folders holding them, stay).
std::uint8_t fs_folder_clear(fs_id folder, std::uint8_t flag = 0);

// The size limit of the fixed folder "java": the data of its whole tree
// (the installed suites) is to stay within it. No other folder has one.
constexpr std::uint32_t FS_JAVA_QUOTA_BYTES = 2u << 20;
// The bytes left under a folder's size limit: the limit less the data of
// its tree (0 when over it). FS_NO_ENTRY for a folder without a limit.
std::uint8_t fs_quota_left_get(fs_id folder, std::uint32_t* bytes_out);

// The fixed folders that carry a name of the current language: the text id
// of the folder's name (Gallery 0x239, Graphics 0x24F, Tones 0x258,
// Received 0x228), 0 for any other id.
std::uint16_t fs_folder_text_id(fs_id folder);
// Renames those folders to their texts in the current language; a folder
// whose text is empty, or whose text another entry of its parent already
// has, keeps its name. The argument is not read. 1 when at least one folder
// got its name, else 0.
int fs_folder_names_localize(std::uint32_t unused);

// Loads the built-in content under the permanent memory's preload flag.
void fs_content_preload();
