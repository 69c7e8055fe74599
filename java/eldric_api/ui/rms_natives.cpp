// Record stores of the running suite (javax.microedition.rms.RecordStoreFile):
// the store list in memory, its container "RMS.rms" in the suite's folder,
// the host mirror, and the run of rms_close_all on the Java task for other
// threads.
//
// The store list: the container (its file id and whether anything of the
// suite changed) and one entry per store file: an id from 2 upwards, its
// size, its size in the container when loaded, its capacity, name and data.
// The handles live in the Java array RecordStoreFile.handles: 256 entries of
// three little-endian 32-bit words (handle, store id, position; handle 0 is
// a free entry).
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "SimDevice.h"
#include "SimOS.h"
#include "SimulationStart.h"
#include "fs.h"
#include "host/thread.h"
#include "jam.h"
#include "kvm_port.h"
#include "native_fields.h"
#include "os.h"
#include "rms_container.h"
#include "rms_natives.h"
#include "simulation_ext_if.h"
#include "ui_natives.h"
#include "vm_interface.h"

namespace eldric_ui {

namespace {

using kvm::NativeCall;
using kvm::Ref;

// Stands for "no container yet" in StoreList and also ends the id array that SysGetRmsIds hands to
// Java, so it must not become a store id.
constexpr std::uint32_t kNoFile = 0x0FFFFFFF;
constexpr std::uint32_t kHandleEntries = 256;
constexpr std::uint32_t kEntryBytes = 12;
// The bound on all stores of the suite together and, in SysWrite, on a single one. It must not
// exceed rms::kStoreLimit, since container_read takes a longer store as damage and drops it and
// those after it.
constexpr std::uint32_t kSuiteLimit = 20480;
// Spare room for a store that outgrows its buffer or is truncated, so that a run of small writes
// does not copy the data each time.
constexpr std::uint32_t kGrowStep = 500;
constexpr std::uint32_t kTrimLimit = 21780;
constexpr std::uint32_t kFirstStoreId = 2;
// The store id of a folder handle (sysOpenDir): no store has it.
constexpr std::uint32_t kFolderHandleFile = 0;
constexpr std::size_t kReadDirMax = 100;
// The free space counts on the drive of the folder "java", less a file
// entry's record.
constexpr fs_id kSpaceEntry = FS_JAVA;
constexpr std::int64_t kEntryRecordBytes = sizeof(fs_entry);
constexpr const char* kContainerName = "RMS.rms";
constexpr const char* kFullException = "javax/microedition/rms/RecordStoreFullException";
constexpr const char* kStoreException = "javax/microedition/rms/RecordStoreException";
constexpr int kRecordStoreExit = 8;

// One store as held in memory. `size` never exceeds `capacity`, and `data` holds exactly
// `capacity` bytes; code that changes one has to keep the others in step. `stored` stays 0 for a
// store made since loading, and Available then charges a header for it.
struct Store {
    std::uint32_t id = 0;
    std::uint32_t size = 0;
    std::uint32_t stored = 0;
    std::uint32_t capacity = 0;
    std::u16string name;
    std::vector<std::uint8_t> data;  // capacity bytes
    bool modified = false;
    bool listed = true;
};

// The suite's stores from the first call that needs them until rms_close_all, which resets the
// whole struct. `used` is the sum of the store sizes and has to follow each write, truncation and
// deletion. The stores are held by pointer so that a Store* stays good when the vector grows.
struct StoreList {
    bool loaded = false;
    fs_id folder = FS_NO_FILE;
    std::uint32_t container = kNoFile;
    bool modified = false;
    std::vector<std::unique_ptr<Store>> stores;
    std::uint32_t used = 0;
    std::uint32_t available = 0;  // cached; 0 = none
};

// Has no lock of its own: the natives and rms_close_all use it on the Java task, and another
// thread has to go through rms_close_all_on_java_task.
StoreList g_list;
fs_id g_test_folder = FS_NO_FILE;

// What belongs to the VM that runs now: RecordStoreFile.handles and the
// handle counter.
struct VmBinding {
    // Serial of the VM the other fields were looked up in; 0 before the first Bind.
    std::uint32_t vm = 0;
    std::uintptr_t handles = 0;  // the static field's word
    // The next handle number to try; Bind starts it at 1 again for a new VM.
    std::uint32_t counter = 1;
    kvm::ClassInfo* string_class = nullptr;
    kvm::ClassInfo* char_array = nullptr;
    kvm::ClassInfo* int_array = nullptr;
    std::uintptr_t s_value = 0, s_offset = 0, s_count = 0;
};
VmBinding g_vm;

// ---- The launched location and the host mirror ----

std::mutex g_mirror_lock;
// The functions ending in Locked use this and the three variables that follow and expect the
// caller to hold g_mirror_lock. The mutex is not recursive, so they must not call rms_mirror_write
// or another function that takes it.
std::string g_location;  // kept at launch
bool g_location_kept = false;
std::string g_root;
bool g_root_made = false;

bool BeginsWithHttp(const std::string& s) { return s.compare(0, 4, "http") == 0; }

bool Provisioning() {
    std::uint8_t on = 0;
    SimPropertyGetBool("provisioning", &on);
    return on != 0;
}

// Until rms_launch_location_keep has run, the last loaded location stands in. Afterwards the kept
// copy counts, so loading something else does not move the running suite's mirror.
std::string LocationLocked() { return g_location_kept ? g_location : std::string(SimLastLoadedUrl()); }

// The suite's mirror folder name: the launched file's name (after the last
// '/'), or the whole location for one loaded over http or provisioned. Not a
// single folder name: none.
std::string MirrorNameLocked() {
    const std::string location = LocationLocked();
    std::string name = location;
    // "/apps/game.jad" gives "game.jad". Under http the location stays whole, and one with a
    // scheme still has its colon and slashes, so the check below turns it down and there is no
    // mirror.
    if (!BeginsWithHttp(location) && !Provisioning()) {
        const std::size_t slash = location.rfind('/');
        if (slash != std::string::npos) name = location.substr(slash + 1);
    }
    // The name is appended to the root to form a path: "." would be the root itself, ".." its
    // parent, and a separator would reach another level.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos) return {};
    return name;
}

bool MakeFolders(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::string parent = path;
    while (!parent.empty() && parent.back() == '/') parent.pop_back();
    const std::size_t slash = parent.rfind('/');
    // For "/run/jam-apps/game" with only "/run" there, the call for "/run/jam-apps" makes that
    // folder first. A slash at position 0 has nothing above it to make.
    if (slash != std::string::npos && slash > 0 && !MakeFolders(parent.substr(0, slash))) return false;
    // mkdir also fails when the folder has appeared since the first stat; the second one accepts
    // that.
    return ::mkdir(parent.c_str(), 0777) == 0 || (::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

// The path is worked out once and kept until rms_host_root_reset: a "rundir" of "/run" becomes
// "/run/jam-apps/", with the final slash that callers rely on when they append a name. The folders
// are checked at each call, so a root removed meanwhile is made again.
const std::string& RootLocked() {
    if (!g_root_made) {
        char rundir[1024] = {};
        if (SimPropertyGetString("rundir", rundir, sizeof rundir) == 0 && rundir[0]) {
            g_root = rundir;
            if (g_root.back() != '/') g_root += '/';
            g_root += "jam-apps/";
        } else {
            g_root.clear();  // no run folder: no mirrors
        }
        g_root_made = true;
    }
    if (!g_root.empty()) MakeFolders(g_root);
    return g_root;
}

// The mirror folder of the running suite, made when missing; "" for none.
std::string MirrorFolderLocked() {
    const std::string name = MirrorNameLocked();
    const std::string& root = RootLocked();
    if (name.empty() || root.empty()) return {};
    const std::string folder = root + name;
    return MakeFolders(folder) ? folder : std::string();
}

bool WriteHostFile(const std::string& path, const std::uint8_t* data, std::size_t length) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = (length == 0 || std::fwrite(data, 1, length, f) == length);
    // fclose comes first so that the file is closed after a short write too; it also reports
    // buffered bytes that could not be written.
    return std::fclose(f) == 0 && ok;
}

// ---- Java strings ----

bool Bind() {
    // The serial tells a new VM from the one g_vm was filled for; classes and field locations kept
    // from an earlier VM would not belong to this one.
    if (g_vm.vm != 0 && g_vm.vm == kvm::vm_serial()) return true;
    // Filled apart and copied at the end, so that a failed lookup leaves g_vm as it was.
    VmBinding b;
    kvm::ClassInfo* c = kvm::vm_class_get("javax/microedition/rms/RecordStoreFile");
    b.string_class = kvm::vm_class_get("java/lang/String");
    b.char_array = kvm::vm_primitive_array_class_get('C');
    b.int_array = kvm::vm_primitive_array_class_get('I');
    const kvm::FieldRecord* handles = c ? kvm::vm_field_lookup(c, kvm::vm_name_type_key_get("handles", "[B")) : nullptr;
    if (!handles || !b.string_class || !b.char_array || !b.int_array ||
        !eldric_api::field_offset(b.string_class, "value", "[C", b.s_value) ||
        !eldric_api::field_offset(b.string_class, "offset", "I", b.s_offset) ||
        !eldric_api::field_offset(b.string_class, "count", "I", b.s_count)) {
        kvm::vm_fatal_error("RecordStoreFile or String without its fields");
        return false;
    }
    b.handles = kvm::vm_field_location(handles);
    b.vm = kvm::vm_serial();
    g_vm = b;
    return true;
}

constexpr auto LoadInt = eldric_api::field_int;
void StoreWord(Ref object, std::uintptr_t offset, std::uint32_t v) {
    eldric_api::field_int_set(object, offset, static_cast<std::int32_t>(v));
}

// The code units of a String; false for a damaged one.
bool StringUnits(Ref s, std::u16string& out) {
    Ref value;
    std::memcpy(&value, kvm::vm_object_address(s) + g_vm.s_value, 4);
    const std::int32_t offset = LoadInt(s, g_vm.s_offset), count = LoadInt(s, g_vm.s_count);
    // The sum is taken in 64 bits: an offset and count near the 32-bit limit would otherwise wrap
    // and could pass the length check.
    if (!value || offset < 0 || count < 0 ||
        static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(count) > kvm::vm_array_length(value))
        return false;
    out.resize(static_cast<std::size_t>(count));
    if (count) std::memcpy(out.data(), kvm::vm_array_elements(value) + 2 * offset, 2 * static_cast<std::size_t>(count));
    return true;
}

// A new String of the code units; 0 with OutOfMemoryError raised.
Ref NewString(const std::u16string& units) {
    const std::size_t mark = kvm::vm_temp_root_count();
    kvm::vm_temp_root_reserve(1);
    Ref chars = kvm::vm_array_new(g_vm.char_array, static_cast<std::int32_t>(units.size()));
    if (!chars) return 0;
    if (!units.empty()) std::memcpy(kvm::vm_array_elements(chars), units.data(), 2 * units.size());
    // Allocating the String may collect or move the array, which nothing refers to yet. The
    // temporary root, given by address, keeps `chars` good across it.
    kvm::vm_temp_root_push(&chars);
    const Ref s = kvm::vm_object_new(g_vm.string_class);
    kvm::vm_temp_root_restore(mark);
    if (!s) return 0;
    StoreWord(s, g_vm.s_value, chars);
    StoreWord(s, g_vm.s_offset, 0);
    StoreWord(s, g_vm.s_count, static_cast<std::uint32_t>(units.size()));
    return s;
}

// The name argument as code units: false with the exception raised.
bool NameArg(NativeCall& call, Ref name, std::u16string& out) {
    if (!name) {
        call.raise("java/lang/NullPointerException");
        return false;
    }
    if (!StringUnits(name, out)) {
        call.raise("java/lang/OutOfMemoryError");
        return false;
    }
    return true;
}

// ---- The handle table ----

// The table's bytes (valid until the next allocation), or null when the
// Java side has none of the right size.
std::uint8_t* Table() {
    // The field's word is read at each call, because the array may have been moved or replaced
    // since the last one. The size asked for is 256 * 12 = 3072 bytes.
    Ref array;
    std::memcpy(&array, reinterpret_cast<const void*>(g_vm.handles), 4);
    if (!array || kvm::vm_array_length(array) < kHandleEntries * kEntryBytes) return nullptr;
    return kvm::vm_array_elements(array);
}

// The entry of a handle in use, or null.
std::uint8_t* EntryOf(std::uint32_t handle) {
    std::uint8_t* t = Table();
    // Handle 0 marks free entries, so a search for it would find one of those.
    if (!t || handle == 0) return nullptr;
    for (std::uint32_t i = 0; i < kHandleEntries; ++i)
        if (rms::get_le32(t + i * kEntryBytes) == handle) return t + i * kEntryBytes;
    return nullptr;
}

bool InUse(std::uint32_t handle) { return EntryOf(handle) != nullptr; }

bool StoreOpen(std::uint32_t id) {
    std::uint8_t* t = Table();
    if (!t) return false;
    for (std::uint32_t i = 0; i < kHandleEntries; ++i) {
        const std::uint8_t* e = t + i * kEntryBytes;
        if (rms::get_le32(e) != 0 && rms::get_le32(e + 4) == id) return true;
    }
    return false;
}

// A new handle on `file`; 0 when no entry is free.
std::uint32_t HandleNew(std::uint32_t file) {
    std::uint8_t* t = Table();
    if (!t) return 0;
    std::uint8_t* free_entry = nullptr;
    for (std::uint32_t i = 0; i < kHandleEntries && !free_entry; ++i)
        if (rms::get_le32(t + i * kEntryBytes) == 0) free_entry = t + i * kEntryBytes;
    if (!free_entry) return 0;
    std::uint32_t handle = 0;
    // At most 255 others are in use: this ends within 258 steps.
    for (;;) {
        handle = g_vm.counter++;
        // 0 would mark the entry as free, and 0xFFFFFFFF would reach Java as -1, the failure
        // result. Counting on, instead of reusing the lowest number, keeps a closed handle from
        // matching a newer one until the counter has gone round.
        if (handle != 0 && handle != 0xFFFFFFFFu && !InUse(handle)) break;
    }
    rms::put_le32(free_entry, handle);
    rms::put_le32(free_entry + 4, file);
    rms::put_le32(free_entry + 8, 0);
    return handle;
}

// ---- The store list ----

fs_id SuiteFolder() {
    if (g_test_folder != FS_NO_FILE) return g_test_folder;
    std::uint32_t folder = FS_NO_FILE;
    return jam_midlet_info_get(3, &folder) ? folder : FS_NO_FILE;
}

Store* FindByName(const std::u16string& name) {
    for (auto& s : g_list.stores)
        if (s->name == name) return s.get();
    return nullptr;
}

Store* FindById(std::uint32_t id) {
    for (auto& s : g_list.stores)
        if (s->id == id) return s.get();
    return nullptr;
}

std::uint32_t NextStoreId() {
    // With ids 2 and 5 in the list the result is 6; an empty list gives 2. The highest id can come
    // back after its store is deleted.
    std::uint32_t id = kFirstStoreId - 1;
    for (auto& s : g_list.stores) id = std::max(id, s->id);
    return id + 1;
}

void DamagedKeep(const std::uint8_t* data, std::size_t length) {
    std::fprintf(stderr, "R740: the record store container of the suite is damaged; its readable stores are kept\n");
    // The next Flush puts the readable stores alone into the container, so the bytes as found are
    // kept beside the mirror.
    std::lock_guard<std::mutex> lock(g_mirror_lock);
    const std::string folder = MirrorFolderLocked();
    if (!folder.empty()) WriteHostFile(folder + "/RMS.damaged", data, length);
}

void Load() {
    if (g_list.loaded) return;
    g_list = StoreList{};
    // Set before anything is read, so that a missing folder or container or a failed read leaves
    // an empty list, which later calls accept without searching again. rms_close_all clears it.
    g_list.loaded = true;
    g_list.folder = SuiteFolder();
    if (g_list.folder == FS_NO_FILE) return;
    const std::uint32_t kind = FS_TYPE_RECORD_STORE;
    const fs_criterion test{FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &kind};
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    fs_id found = FS_NO_FILE;
    if (fs_folder_list(g_list.folder, 0, 1, &test, FS_SORT_STORED, nullptr, &count, &ids) == FS_OK && ids) {
        if (count > 0) found = ids[0];
        fs_free(ids);
    }
    if (found == FS_NO_FILE) return;
    std::uint32_t size = 0;
    void* data = nullptr;
    if (fs_entry_info_get(found, &size, &data) != FS_OK) {
        fs_free(data);
        return;
    }
    g_list.container = found;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    rms::ContainerRead read = rms::container_read(bytes, size);
    for (rms::ContainerStore& c : read.stores) {
        auto s = std::make_unique<Store>();
        s->id = NextStoreId();
        s->name = std::move(c.name);
        // Loading leaves no spare room, so the first write that grows a loaded store gets a new
        // buffer. `stored` keeps this size so that Available can tell growth from what the
        // container already holds.
        s->size = s->stored = s->capacity = static_cast<std::uint32_t>(c.data.size());
        s->data = std::move(c.data);
        g_list.used += s->size;
        g_list.stores.push_back(std::move(s));
    }
    // Needs the original bytes, so it has to come before fs_free.
    if (read.damaged) DamagedKeep(bytes, size);
    fs_free(data);
}

std::uint32_t FreeBytes() {
    std::uint32_t bytes = 0;
    // A failed query counts as a full drive, so that growth is not granted on an unknown amount.
    return fs_free_get(kSpaceEntry, &bytes) == FS_OK ? bytes : 0;
}

// The bytes the suite may still add; `fresh` ignores the cached value.
std::uint32_t Available(bool fresh) {
    Load();
    if (!fresh && g_list.available != 0) return g_list.available;
    // What the stores need on the drive beyond the container as loaded. A store grown from 4000 to
    // 5000 bytes adds 1000 to the 72 counted here from the start; a new one adds its whole size
    // and a header.
    std::int64_t pending = rms::kHeaderBytes;
    for (auto& s : g_list.stores) {
        if (!s->listed) continue;
        pending += static_cast<std::int64_t>(s->size) - static_cast<std::int64_t>(s->stored);
        if (s->stored == 0) pending += rms::kHeaderBytes;
    }
    // A container of several large stores can load with more than kSuiteLimit in all; the unsigned
    // subtraction would then wrap to a huge limit.
    const std::int64_t limit = g_list.used >= kSuiteLimit ? 0 : kSuiteLimit - g_list.used;
    std::int64_t remainder = static_cast<std::int64_t>(FreeBytes()) - pending - kEntryRecordBytes;
    if (remainder < 0) remainder = 0;
    const auto result = static_cast<std::uint32_t>(std::min(limit, remainder));
    // The value is cached only when the drive has more room than the suite could use. Then the
    // suite's limit alone decides, 15480 with 5000 used, and writes, truncations and deletions can
    // adjust it by their byte counts. On a tighter drive it stays 0 and the next call measures
    // again.
    g_list.available = remainder > kSuiteLimit ? result : 0;
    return result;
}

// Gives back spare room in list order until the capacities add up to kTrimLimit or less. The store
// being written is passed over: SysWrite has just enlarged it but not yet raised `size`, so
// cutting it to `size` would leave no room for the copy that follows.
void Trim(const Store* grown) {
    std::uint64_t total = 0;
    for (auto& s : g_list.stores)
        if (s->listed) total += s->capacity;
    for (auto& s : g_list.stores) {
        if (total <= kTrimLimit) break;
        if (s.get() == grown || !s->listed || s->size >= s->capacity) continue;
        total -= s->capacity - s->size;
        s->capacity = s->size;
        s->data.resize(s->size);
        s->data.shrink_to_fit();
    }
}

void Changed(Store* s) {
    s->modified = true;
    g_list.modified = true;
}

// ---- Natives ----

// The entry and store of a handle argument; null when either is unknown.
Store* StoreOfHandle(std::int32_t handle, std::uint8_t** entry) {
    *entry = EntryOf(static_cast<std::uint32_t>(handle));
    if (!*entry) return nullptr;
    Load();
    // A folder handle carries id 0 while store ids start at kFirstStoreId, so the result is null
    // for it although *entry is set.
    return FindById(rms::get_le32(*entry + 4));
}

// Opens a store and makes it when the name is new. A new store is empty and does not mark the list
// as modified; Flush drops stores without bytes, so one never written to does not reach the
// container. Each open takes an entry of its own, and so a position of its own, on the same store.
void SysOpenFile(NativeCall& call) {
    call.return_int(-1);
    if (!Bind()) return;
    std::u16string name;
    if (!NameArg(call, call.ref_arg(0), name)) return;
    Load();
    Store* s = FindByName(name);
    if (!s) {
        // Without a table no handle can be given, so no store is made either.
        if (!Table()) return;
        auto made = std::make_unique<Store>();
        made->id = NextStoreId();
        made->name = std::move(name);
        s = made.get();
        g_list.stores.push_back(std::move(made));
    }
    const std::uint32_t handle = HandleNew(s->id);
    call.return_int(handle ? static_cast<std::int32_t>(handle) : -1);
}

void SysExists(NativeCall& call) {
    call.return_int(-1);
    if (!Bind()) return;
    std::u16string name;
    if (!NameArg(call, call.ref_arg(0), name)) return;
    Load();
    call.return_int(FindByName(name) ? 0 : -1);
}

void SysDeleteFile(NativeCall& call) {
    call.return_int(-1);
    if (!Bind()) return;
    std::u16string name;
    if (!NameArg(call, call.ref_arg(0), name)) return;
    Load();
    Store* s = FindByName(name);
    // An open store is refused: its handles would otherwise keep an id that NextStoreId may give
    // to another store.
    if (!s || StoreOpen(s->id)) return;
    g_list.used -= std::min(g_list.used, s->size);
    if (g_list.available != 0) g_list.available += s->size;
    // The store that changed is gone, so the list carries the change. If no store with bytes is
    // left, Flush deletes the container.
    g_list.modified = true;
    g_list.stores.erase(std::find_if(g_list.stores.begin(), g_list.stores.end(),
                                     [s](const std::unique_ptr<Store>& p) { return p.get() == s; }));
    call.return_int(0);
}

// Serves sysCloseDir too, because stores and the folder share one table. Nothing is written to the
// drive here: the data stays in g_list until rms_close_all saves it.
void SysClose(NativeCall& call) {
    call.return_int(-1);
    if (!Bind()) return;
    std::uint8_t* e = EntryOf(static_cast<std::uint32_t>(call.int_arg(0)));
    if (!e) return;
    std::memset(e, 0, kEntryBytes);
    call.return_int(0);
}

void SysSeek(NativeCall& call) {
    call.return_int(-1);
    if (!Bind()) return;
    std::uint8_t* e = EntryOf(static_cast<std::uint32_t>(call.int_arg(0)));
    if (!e) return;
    // The position is not compared with the size. One past the end counts as the end in SysRead
    // and makes SysWrite fill the gap. -1 becomes 0xFFFFFFFF, where a write of one byte or more is
    // refused as full.
    rms::put_le32(e + 8, static_cast<std::uint32_t>(call.int_arg(1)));
    call.return_int(0);
}

void SysLength(NativeCall& call) {
    call.return_int(-1);
    if (!Bind()) return;
    std::uint8_t* e = nullptr;
    if (Store* s = StoreOfHandle(call.int_arg(0), &e)) call.return_int(static_cast<std::int32_t>(s->size));
}

// The array range of a read or write: false with the exception raised.
bool RangeArg(NativeCall& call, Ref buffer, std::int32_t offset, std::int32_t count) {
    if (!buffer) {
        call.raise("java/lang/NullPointerException");
        return false;
    }
    const std::uint32_t length = kvm::vm_array_length(buffer);
    if (offset < 0 || count < 0 || static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(count) > length) {
        call.raise("java/lang/IndexOutOfBoundsException");
        return false;
    }
    return true;
}

// Checks come before changes, so an exception leaves size, data and position as they were.
// Example: size and capacity 100, position 150, count 20. The end is 170 and the growth 70, the
// gap included; the capacity becomes max(170, 600) = 600, bytes 100 to 149 are set to 0, the 20
// bytes follow and the position moves to 170. Success returns 0, not the count.
void SysWrite(NativeCall& call) {
    call.return_int(-1);
    if (!Bind()) return;
    const Ref buffer = call.ref_arg(1);
    const std::int32_t offset = call.int_arg(2), count = call.int_arg(3);
    if (!RangeArg(call, buffer, offset, count)) return;
    if (count == 0) return call.return_int(0);
    std::uint8_t* e = nullptr;
    Store* s = StoreOfHandle(call.int_arg(0), &e);
    if (!s) return;
    // Kept in 64 bits so that a position near 0xFFFFFFFF plus the count cannot wrap to a value
    // below the limit.
    const std::uint64_t position = rms::get_le32(e + 8);
    const std::uint64_t end = position + static_cast<std::uint64_t>(count);
    const std::uint64_t new_size = std::max<std::uint64_t>(s->size, end);
    if (new_size > kSuiteLimit) return call.raise(kFullException);
    const auto growth = static_cast<std::uint32_t>(new_size - s->size);
    if (growth > 0) {
        // Any growth is checked against the space left (the suite's limit
        // too), not only one that needs more capacity.
        const bool grows = new_size > s->capacity;
        // A write that needs a new buffer measures the drive afresh; one that fits the spare room
        // accepts the cached value.
        if (growth > Available(grows)) return call.raise(kFullException);
        if (grows) {
            s->capacity = static_cast<std::uint32_t>(std::max<std::uint64_t>(new_size, s->capacity + kGrowStep));
            std::vector<std::uint8_t> moved(s->capacity, 0);
            if (s->size) std::memcpy(moved.data(), s->data.data(), s->size);
            s->data = std::move(moved);
            // Runs once the new buffer is in place, so that the total includes it.
            Trim(s);
        }
    }
    if (position > s->size) std::memset(s->data.data() + s->size, 0, static_cast<std::size_t>(position - s->size));
    std::memcpy(s->data.data() + position, kvm::vm_array_elements(buffer) + offset, static_cast<std::size_t>(count));
    s->size = static_cast<std::uint32_t>(new_size);
    g_list.used += growth;
    if (g_list.available != 0) g_list.available = growth < g_list.available ? g_list.available - growth : 0;
    rms::put_le32(e + 8, static_cast<std::uint32_t>(end));
    Changed(s);
    call.return_int(0);
}

// Only shrinks: a negative or larger size returns -1, and the present size returns 0 without
// marking a change. Cutting to 300 bytes leaves a new buffer of 800 with zeros after the kept
// bytes.
void SysTruncate(NativeCall& call) {
    call.return_int(-1);
    if (!Bind()) return;
    std::uint8_t* e = nullptr;
    Store* s = StoreOfHandle(call.int_arg(0), &e);
    const std::int32_t size = call.int_arg(1);
    if (!s || size < 0 || static_cast<std::uint32_t>(size) > s->size) return;
    const auto to = static_cast<std::uint32_t>(size);
    if (to < s->size) {
        const std::uint32_t freed = s->size - to;
        std::vector<std::uint8_t> kept(to + kGrowStep, 0);
        std::memcpy(kept.data(), s->data.data(), to);
        s->data = std::move(kept);
        s->capacity = to + kGrowStep;
        s->size = to;
        g_list.used -= std::min(g_list.used, freed);
        if (g_list.available != 0) g_list.available += freed;
        Changed(s);
        // Just this handle's position follows the cut. Another handle on the store may stay beyond
        // the new end, where SysRead clamps it.
        if (rms::get_le32(e + 8) > to) rms::put_le32(e + 8, to);
    }
    call.return_int(0);
}

void SysRead(NativeCall& call) {
    call.return_int(-1);
    if (!Bind()) return;
    const Ref buffer = call.ref_arg(1);
    const std::int32_t offset = call.int_arg(2), count = call.int_arg(3);
    if (!RangeArg(call, buffer, offset, count)) return;
    std::uint8_t* e = nullptr;
    Store* s = StoreOfHandle(call.int_arg(0), &e);
    if (!s) return;
    // With size 100 and position 90, a request for 20 bytes copies and returns 10, and the next
    // returns 0: the end shows as 0, an unknown handle as -1. Bringing a position past the end
    // back to the size also keeps `s->size - position` from wrapping.
    const std::uint32_t position = std::min(rms::get_le32(e + 8), s->size);
    const std::uint32_t n = std::min(static_cast<std::uint32_t>(count), s->size - position);
    if (n) std::memcpy(kvm::vm_array_elements(buffer) + offset, s->data.data() + position, n);
    rms::put_le32(e + 8, position + n);
    call.return_int(static_cast<std::int32_t>(n));
}

void SysGetRmsIds(NativeCall& call) {
    call.return_ref(0);
    if (!Bind()) return;
    Load();
    std::vector<std::uint32_t> ids;
    for (auto& s : g_list.stores)
        if (s->listed) ids.push_back(s->id);
    // Ids 2 and 3 give {2, 3, kNoFile}. A suite without stores gets the terminator alone, so a
    // null result means failure and not an empty suite.
    ids.push_back(kNoFile);
    const Ref array = kvm::vm_array_new(g_vm.int_array, static_cast<std::int32_t>(ids.size()));
    if (!array) return;
    std::memcpy(kvm::vm_array_elements(array), ids.data(), 4 * ids.size());
    call.return_ref(array);
}

void SysOpenDir(NativeCall& call) {
    call.return_int(-1);
    if (!Bind()) return;
    Load();
    const std::uint32_t handle = HandleNew(kFolderHandleFile);
    if (handle) call.return_int(static_cast<std::int32_t>(handle));
}

void SysReadDir(NativeCall& call) {
    call.return_ref(0);
    if (!Bind()) return;
    Load();
    // The argument is a store id as listed by sysGetRMSIds, not a handle. An unknown id raises an
    // exception, while a name over the limit just returns null.
    const Store* s = FindById(static_cast<std::uint32_t>(call.int_arg(0)));
    if (!s) return call.raise(kStoreException);
    if (s->name.size() > kReadDirMax) return;
    const Ref name = NewString(s->name);
    if (name) call.return_ref(name);
}

void SpaceAvailable(NativeCall& call) {
    // Needs no Bind, since neither this nor Available touches a Java object.
    call.return_int(static_cast<std::int32_t>(Available(false)));
}

// Arguments are numbered in one sequence whatever their type: for "(I[BII)I" the handle is 0, the
// array 1, the offset 2 and the count 3. A changed signature therefore means changed indexes in
// the function.
const kvm::NativeMethod kMethods[] = {
    {"sysOpenFile", "(Ljava/lang/String;)I", SysOpenFile},
    {"sysExists", "(Ljava/lang/String;)I", SysExists},
    {"sysDeleteFile", "(Ljava/lang/String;)I", SysDeleteFile},
    {"sysClose", "(I)I", SysClose},
    {"sysSeek", "(II)I", SysSeek},
    {"sysLength", "(I)I", SysLength},
    {"sysWrite", "(I[BII)I", SysWrite},
    {"sysTruncate", "(II)I", SysTruncate},
    {"sysRead", "(I[BII)I", SysRead},
    {"sysGetRMSIds", "(I)[I", SysGetRmsIds},
    {"sysOpenDir", "()I", SysOpenDir},
    {"sysReadDir", "(I)Ljava/lang/String;", SysReadDir},
    {"sysCloseDir", "(I)I", SysClose},
    {"spaceAvailable", "()I", SpaceAvailable},
};
const kvm::NativeTable kTable = {"javax/microedition/rms/RecordStoreFile", kMethods,
                                 sizeof kMethods / sizeof kMethods[0]};

// ---- Writing back ----

enum class Flushed { kOk, kFull, kFailed };

// Sorts the file system's results by what rms_close_all reports: too little room becomes
// RecordStoreFullException, other errors RecordStoreException.
Flushed Outcome(std::uint8_t r) {
    if (r == FS_OK) return Flushed::kOk;
    if (r == FS_NO_MEMORY || r == FS_DRIVE_FULL) return Flushed::kFull;
    return Flushed::kFailed;
}

// Writes the whole list as one image, or deletes the container when no store has bytes. It drops
// the empty stores from g_list itself and leaves the modified flags set, which suits
// rms_close_all, since that resets the list right after.
Flushed Flush() {
    g_list.stores.erase(std::remove_if(g_list.stores.begin(), g_list.stores.end(),
                                       [](const std::unique_ptr<Store>& s) { return s->size == 0; }),
                        g_list.stores.end());
    if (g_list.stores.empty()) {
        if (g_list.container == kNoFile) return Flushed::kOk;
        fs_container_follow(g_list.container);
        const std::uint8_t r = fs_entry_delete(g_list.container);
        // Gone already counts as deleted.
        return r == FS_NO_ENTRY || r == FS_NOT_FOUND || r == FS_BAD_ID ? Flushed::kOk : Outcome(r);
    }
    std::vector<rms::StoreView> views;
    for (auto& s : g_list.stores) views.push_back({s->name, s->data.data(), s->size});
    std::vector<std::uint8_t> image = rms::container_build(views);
    if (g_list.container == kNoFile) {
        if (g_list.folder == FS_NO_FILE) return Flushed::kFailed;
        // A container not made yet has no id to follow, so its mirror is written directly here.
        rms_mirror_write(image.data(), image.size());
        fs_entry entry{};
        for (std::size_t i = 0; kContainerName[i]; ++i) entry.name[i] = static_cast<unsigned char>(kContainerName[i]);
        entry.type = FS_TYPE_RECORD_STORE;
        entry.content = 1;
        entry.size = static_cast<std::uint32_t>(image.size());
        fs_id id = FS_NO_FILE;
        return Outcome(fs_file_create(&id, g_list.folder, &entry, static_cast<std::uint32_t>(image.size()),
                                      image.data()));
    }
    fs_container_follow(g_list.container);
    return Outcome(fs_file_write(g_list.container, 0, 0, static_cast<std::uint32_t>(image.size()), image.data()));
}

// ---- Run on the Java task ----

// The Java task's idle wake-up: its loop takes the word as nothing and then
// runs a slice, where the request below is served.
constexpr SimWord kJavaWakeWord = OS_TIMER_MSG_BASE + 160;
constexpr std::uint32_t kShutdownWaitMs = 10000;

// Where a waiting thread and the Java task meet. A requester counts `asked` up and waits until
// `served` reaches its number, so a run for a later request satisfies an earlier waiter too. `m`
// guards both counts and `save`; `pending` is atomic so that BeforeSlice can look at it without
// the lock.
struct TaskRequest {
    std::mutex m;
    std::condition_variable cv;
    std::uint64_t asked = 0;   // generation of the last request
    std::uint64_t served = 0;  // generation served
    int save = 0;
    std::atomic<bool> pending{false};
};
TaskRequest& Request() {
    static TaskRequest* r = new TaskRequest;  // lives to the process's end (a late waker may still use it)
    return *r;
}

void BeforeSlice() {
    TaskRequest& r = Request();
    // Keeps a slice without a request down to one atomic read.
    if (!r.pending.load()) return;
    int save = 0;
    std::uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(r.m);
        // Asked again under the lock, because the waiter may have withdrawn the request meanwhile.
        // The exchange lets it be taken once.
        if (!r.pending.exchange(false)) return;
        save = r.save;
        generation = r.asked;
    }
    // The lock is not held during the write-back: a waiter whose time runs out has to get it back
    // before it can return.
    rms_close_all(save);
    {
        std::lock_guard<std::mutex> lock(r.m);
        r.served = std::max(r.served, generation);
    }
    r.cv.notify_all();
}

// Has the Java task save the stores and waits ten seconds at most; after that the shut-down goes
// on with a message.
void ShutdownStep() {
    if (!simulation_ext_if_ready() || !SimIsPhoneStarted()) return;  // no phone, no suite
    if (!rms_close_all_on_java_task(1, kShutdownWaitMs))
        std::fprintf(stderr, "R740: the Java task did not close the record stores at shut-down\n");
}

void Launched() {
    rms_launch_location_keep();
    fs_container_follow(FS_NO_FILE);
}

void ContainerWritten(const std::uint8_t* data, std::size_t length) { rms_mirror_write(data, length); }

}  // namespace

// Every VM with the natives has the hooks too (the Java server installs
// them at its creation already).
void rms_natives_add(Tables& tables) {
    tables.push_back(&kTable);
    rms_hooks_install();
}

}  // namespace eldric_ui

using eldric_ui::g_list;

// Ends the suite's use of its stores. With `save` 0 the changes are dropped, otherwise they are
// flushed if there are any. Either way the list is emptied, and the next native that needs it
// loads the container again.
void rms_close_all(int save) {
    using namespace eldric_ui;
    Flushed outcome = Flushed::kOk;
    if (save && g_list.loaded && g_list.modified) outcome = Flush();
    // Done before a failure is reported, so that the list is already clear of the ended suite even
    // if vm_error_exit does not come back.
    g_list = StoreList{};
    fs_container_follow(FS_NO_FILE);
    if (outcome == Flushed::kOk) return;
    const char* text = outcome == Flushed::kFull ? kFullException : kStoreException;
    if (kvm::vm_error_guard_active()) return vm_error_exit(text, kRecordStoreExit);
    std::fprintf(stderr, "R740: the record stores could not be written back: %s\n", text);
}

// True means that rms_close_all has finished for this request or a later one, not that the stores
// reached the drive: a failed write is reported by rms_close_all itself.
bool rms_close_all_on_java_task(int save, std::uint32_t timeout_ms) {
    using namespace eldric_ui;
    if (!simulation_ext_if_ready() || !SimIsPhoneStarted()) return false;
    // A phone task waiting here would keep the Java task from running.
    char caller[64];
    if (SimTaskNameOfThread(host::current_thread_id(), caller, sizeof caller)) return false;
    const int task = os_task_id_get("JAVA_TASK");
    if (task < 0) return false;
    TaskRequest& r = Request();
    std::uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(r.m);
        // The count, the flag and `pending` change under one lock, so that BeforeSlice takes a
        // generation together with its `save`.
        generation = ++r.asked;
        r.save = save;
        r.pending.store(true);
    }
    // The interface waits for the phone's interrupt run without a bound: a
    // thread of its own carries the wake-up, so that this wait keeps its own.
    host::Thread waker;
    // `task` is captured by value, because the detached thread may still run after this function
    // has returned.
    if (!waker.start("rms_wake", [task] {
            simulation_os_if_call(static_cast<std::uint8_t>(task), reinterpret_cast<void*>(kJavaWakeWord));
        })) {
        r.pending.store(false);
        return false;
    }
    waker.detach();
    std::unique_lock<std::mutex> lock(r.m);
    // The condition is tested before the first wait, so a request served before this point is not
    // missed.
    if (r.cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return r.served >= generation; })) return true;
    // Not taken in time: withdrawn unless it has started.
    r.pending.store(false);
    return false;
}

void rms_mirror_write(const std::uint8_t* data, std::size_t length) {
    using namespace eldric_ui;
    std::lock_guard<std::mutex> lock(g_mirror_lock);
    const std::string folder = MirrorFolderLocked();
    if (!folder.empty()) WriteHostFile(folder + "/RMS", data, length);
}

void rms_mirror_delete() {
    using namespace eldric_ui;
    std::lock_guard<std::mutex> lock(g_mirror_lock);
    const std::string location = LocationLocked();
    if (BeginsWithHttp(location) || Provisioning()) return;
    const std::string name = MirrorNameLocked();
    const std::string& root = RootLocked();
    if (name.empty() || root.empty()) return;
    // Removes the mirror file alone; the folder and an RMS.damaged in it stay.
    std::remove((root + name + "/RMS").c_str());
}

const std::string& jam_host_root_get() {
    using namespace eldric_ui;
    std::lock_guard<std::mutex> lock(g_mirror_lock);
    return RootLocked();
}

void rms_launch_location_keep() {
    using namespace eldric_ui;
    std::lock_guard<std::mutex> lock(g_mirror_lock);
    g_location = SimLastLoadedUrl();
    g_location_kept = true;
}

// Hands out the entry points: the mirror functions to the file system, the closing, launch and
// slice functions to the Java side, and the shut-down step to the simulator.
void rms_hooks_install() {
    using namespace eldric_ui;
    fs_container_hooks_set({ContainerWritten, rms_mirror_delete});
    jam_rms_hooks_set({rms_close_all, Launched, BeforeSlice});
    SimShutdownStepAdd(ShutdownStep);
}

std::uint32_t rms_container_recorded() { return fs_container_followed(); }

std::string rms_mirror_name() {
    using namespace eldric_ui;
    std::lock_guard<std::mutex> lock(g_mirror_lock);
    return MirrorNameLocked();
}

void rms_host_root_reset() {
    using namespace eldric_ui;
    std::lock_guard<std::mutex> lock(g_mirror_lock);
    // The next RootLocked reads "rundir" again instead of returning the earlier path.
    g_root.clear();
    g_root_made = false;
}

// Takes the place of the folder from jam_midlet_info_get until FS_NO_FILE is set again. A list
// already loaded keeps its folder until rms_close_all.
void rms_test_folder_set(std::uint32_t folder) { eldric_ui::g_test_folder = folder; }
