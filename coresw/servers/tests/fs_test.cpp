// The file services: fixed folders, create, list with filters and sort keys,
// sizes, records, recursive delete, the buffer hand-over, persistence of the
// flash drive in its store, and the import of an earlier build's drive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fs.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_store.h"
#include "pmm_test_folder.h"
#include "server_messages.h"
#include "services.h"

namespace {

// Builds an entry from plain characters, one 16-bit unit each; the cast through uint8_t keeps
// characters above 127 from being sign-extended. The rest of the entry stays zero, so a shorter
// name is terminated by the zeroed tail, while a name of exactly FS_NAME_UNITS characters fills
// the array and has no terminator.
fs_entry entry_named(const std::string& name, std::uint32_t type) {
    fs_entry e{};
    for (std::size_t i = 0; i < name.size() && i < FS_NAME_UNITS; ++i) e.name[i] = static_cast<std::uint8_t>(name[i]);
    e.type = type;
    return e;
}

// Stops at the first zero unit or at FS_NAME_UNITS, whichever comes first, because a full-length
// name carries no terminator to stop at.
std::string name_of(const fs_entry& e) {
    std::string out;
    for (unsigned i = 0; i < FS_NAME_UNITS && e.name[i]; ++i) out += static_cast<char>(e.name[i]);
    return out;
}

// Fills the file with the low byte of its own size, so a test can work out the expected contents
// from the size alone: 10 gives bytes of 10, and 3000 gives 3000 & 0xFF = 184. A failed create is
// recorded as a test failure but does not stop the test; the caller then gets whatever id was
// left, starting from FS_NO_FILE.
fs_id make_file(fs_id folder, const std::string& name, std::uint32_t type, std::uint32_t size) {
    fs_entry e = entry_named(name, type);
    std::vector<std::uint8_t> data(size, static_cast<std::uint8_t>(size));
    fs_id id = FS_NO_FILE;
    EXPECT_EQ(fs_file_create(&id, folder, &e, size, data.data()), FS_OK) << name;
    return id;
}

fs_id make_folder(fs_id parent, const std::string& name) {
    fs_entry e = entry_named(name, FS_TYPE_FOLDER);
    fs_id id = FS_NO_FILE;
    EXPECT_EQ(fs_folder_create(&id, parent, &e), FS_OK) << name;
    return id;
}

// Returns false for any status other than FS_OK, so the tests also use it to ask whether an entry
// is gone. The service hands over a block which the reader must release with fs_free; the entry is
// copied out first so that callers have nothing to free.
bool read_entry(fs_id id, fs_entry* out) {
    void* block = nullptr;
    std::uint32_t size = 0;
    if (fs_record_read(id, FS_RECORD_ENTRY, &block, &size) != FS_OK) return false;
    EXPECT_EQ(size, sizeof(fs_entry));
    std::memcpy(out, block, sizeof *out);
    fs_free(block);
    return true;
}

std::vector<fs_id> list(fs_id folder, std::uint8_t recursive, std::vector<fs_criterion> criteria,
                        std::uint32_t key = FS_SORT_STORED) {
    // The count starts at a value no test expects, so a call that reports success without setting
    // it shows up. An empty result must come with a null array, which is checked below before the
    // array is released.
    std::uint32_t count = 99;
    fs_id* ids = nullptr;
    EXPECT_EQ(fs_folder_list(folder, recursive, static_cast<std::uint32_t>(criteria.size()), criteria.data(), key,
                             nullptr, &count, &ids),
              FS_OK);
    std::vector<fs_id> out(ids, ids + count);
    if (count == 0) {
        EXPECT_EQ(ids, nullptr);
    }
    fs_free(ids);
    return out;
}

// The services run on the folder held by the member below. As a member of the fixture it exists
// before SetUp and outlives TearDown, so the stores are closed before the folder object goes away.
class FsTest : public ::testing::Test {
protected:
    // The block pool and both heaps come first, then the permanent memory, then the file services
    // with their content. Stopping goes the other way round: the file services end before the
    // permanent memory.
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        pmm_init();
        fs_content_preload();
    }
    void TearDown() override {
        fs_stop();
        pmm_stop();
    }
    // Drops what the services hold in memory and loads it again from the folder, so whatever a
    // test reads afterwards came from disk. The block pool and heaps are left running, and the
    // start is fs_start alone, without the preload that SetUp uses.
    void restart() {
        fs_stop();
        pmm_stop();
        pmm_init();
        fs_start();
    }
    PmmTestFolder folder;
};

TEST_F(FsTest, FixedFoldersExistWithTheirIdsAndCannotBeRemoved) {
    for (unsigned i = 0; i < fs_folder_def_count; ++i) {
        const fs_folder_def& def = fs_folder_defs[i];
        SCOPED_TRACE(def.name);
        fs_entry e{};
        ASSERT_TRUE(read_entry(def.id, &e));
        EXPECT_EQ(name_of(e), def.name);
        EXPECT_EQ(e.type, FS_TYPE_FOLDER);
        // The definition table writes "no parent" as zero, whereas a stored entry says FS_NO_FILE,
        // so the two have to be translated before they are compared.
        EXPECT_EQ(e.parent, def.parent ? def.parent : FS_NO_FILE);
    }
    EXPECT_EQ(fs_entry_delete(FS_APPLICATIONS), FS_READ_ONLY);
    EXPECT_EQ(fs_entry_delete(FS_PERMANENT_MEMORY), FS_READ_ONLY);
    std::uint16_t name[4] = {'x', 0};
    EXPECT_EQ(fs_entry_rename(FS_GAMES, name), FS_READ_ONLY);
    EXPECT_EQ(service_table_start(), 1);
    EXPECT_EQ(service_check(0), 0);
    EXPECT_EQ(service_check(1), 0);
}

// Builds one small tree and checks each query against it: the suite holds a 10-byte jad, a
// 70000-byte jar and a subfolder with a 5-byte store. The picture lies outside the Java folders,
// so it must show up in the gallery listing and nowhere in the Java counts and sizes.
TEST_F(FsTest, FilesAndFoldersAreCreatedListedSizedAndDeletedRecursively) {
    const fs_id suite = make_folder(FS_APPLICATIONS, "Suite");
    const fs_id jad = make_file(suite, "game.jad", FS_TYPE_JAD, 10);
    const fs_id jar = make_file(suite, "game.jar", FS_TYPE_JAR, 70000);  // more than 64 KiB in one call
    const fs_id sub = make_folder(suite, "data");
    const fs_id store = make_file(sub, "rms", FS_TYPE_RECORD_STORE, 5);
    const fs_id png = make_file(FS_GRAPHICS, "pic.png", 0x20006, 3);
    // The upper 16 bits of an id are its drive, so the drive of any entry can be read from the id
    // without a lookup.
    EXPECT_EQ(suite >> 16, FS_DRIVE_FLASH);

    const std::uint32_t jar_type = FS_TYPE_JAR;
    const std::uint32_t image_class = FS_TYPE_IMAGE;
    const std::uint32_t jad_type = FS_TYPE_JAD;
    const std::uint16_t jad_name[] = {'g', 'a', 'm', 'e', '.', 'j', 'a', 'd', 0};
    // Folders come first in every order.
    EXPECT_EQ(list(suite, 0, {}), (std::vector<fs_id>{sub, jad, jar}));
    EXPECT_EQ(list(suite, 0, {{FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &jar_type}}), (std::vector<fs_id>{jar}));
    // The criteria combine in list order: the type test selects the jar, then the OR adds the jad
    // by its name. The result is in stored order, not in the order of the criteria.
    EXPECT_EQ(list(suite, 0, {{FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &jar_type},
                              {FS_CRIT_OR, FS_TEST_NAME, FS_CMP_EQUAL, jad_name}}),
              (std::vector<fs_id>{jad, jar}));
    // Folders go through the criteria like files. Excluding both file types leaves the subfolder,
    // whose own type is neither of them.
    EXPECT_EQ(list(suite, 0, {{FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_NOT_EQUAL, &jad_type},
                              {FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_NOT_EQUAL, &jar_type}}),
              (std::vector<fs_id>{sub}));
    // The picture was created with type 0x20006 in the graphics folder; the search starts one
    // level up, so it is found only because the listing is recursive.
    EXPECT_EQ(list(FS_GALLERY, 1, {{FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &image_class}}), (std::vector<fs_id>{png}));
    // A recursive listing is not a walk of the tree: folders of all levels come first (suite,
    // sub), then the files of all levels in the order they were created (jad, jar, store).
    EXPECT_EQ(list(FS_APPLICATIONS, 1, {}), (std::vector<fs_id>{suite, sub, jad, jar, store}));
    EXPECT_TRUE(list(FS_GAMES, 0, {}).empty());
    // Folders first, then by the key.
    EXPECT_EQ(list(suite, 0, {}, FS_SORT_NAME_DOWN), (std::vector<fs_id>{sub, jar, jad}));
    // Sorting down by size still puts the subfolder in front; the key orders entries only among
    // the folders and among the files. Here jar with 70000 bytes precedes jad with 10.
    EXPECT_EQ(list(suite, 0, {}, FS_SORT_SIZE_DOWN), (std::vector<fs_id>{sub, jar, jad}));
    EXPECT_EQ(list(suite, 0, {}, FS_SORT_SIZE_UP), (std::vector<fs_id>{sub, jad, jar}));
    std::uint32_t count = 0;
    EXPECT_EQ(fs_child_count(FS_APPLICATIONS, 1, &count), FS_OK);
    EXPECT_EQ(count, 5u);

    std::uint32_t size = 0;
    EXPECT_EQ(fs_file_size_get(jar, &size), FS_OK);
    EXPECT_EQ(size, 70000u);
    // A folder has no file size of its own and is refused; its contents are measured with
    // fs_tree_size_get. Without recursion that gives 10 + 70000 = 70010, and with recursion from
    // the Java folder the nested 5 bytes are added, giving 70015.
    EXPECT_EQ(fs_file_size_get(suite, &size), FS_NO_ENTRY);
    EXPECT_EQ(fs_tree_size_get(suite, 0, &size), FS_OK);
    EXPECT_EQ(size, 70010u);
    EXPECT_EQ(fs_tree_size_get(FS_JAVA, 1, &size), FS_OK);
    EXPECT_EQ(size, 70015u);
    fs_entry e{};
    ASSERT_TRUE(read_entry(jar, &e));
    EXPECT_EQ(e.size, 70000u);
    EXPECT_EQ(e.parent, suite);
    EXPECT_EQ(e.type, FS_TYPE_JAR);
    void* data = nullptr;
    EXPECT_EQ(fs_entry_info_get(jad, &size, &data), FS_OK);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(static_cast<std::uint8_t*>(data)[9], 10);
    fs_free(data);

    std::uint32_t free_before = 0;
    std::uint32_t free_after = 0;
    EXPECT_EQ(fs_drive_free_get(FS_DRIVE_FLASH, &free_before), FS_OK);
    EXPECT_EQ(fs_entry_delete(suite), FS_OK);
    EXPECT_EQ(fs_drive_free_get(FS_DRIVE_FLASH, &free_after), FS_OK);
    // Deleting returns the data and one entry record for each removed entry: 10 + 70000 + 5 bytes
    // of data, plus five entries (suite, jad, jar, sub, store). Entries therefore cost space even
    // when they hold no data, as the two folders do.
    EXPECT_EQ(free_after - free_before, 70015u + 5 * sizeof(fs_entry));
    for (fs_id gone : {suite, jad, jar, sub, store}) EXPECT_FALSE(read_entry(gone, &e));
    EXPECT_TRUE(list(FS_APPLICATIONS, 1, {}).empty());
    EXPECT_EQ(fs_entry_delete(suite), FS_NOT_FOUND);
}

// Adds up files in steps around the limit and checks what remains. The sentinel 7 written to
// `left` beforehand shows whether a call stored a result or left the variable alone.
TEST_F(FsTest, OnlyTheJavaFolderHasASizeLimitAndItsTreeCountsAgainstIt) {
    std::uint32_t left = 7;
    EXPECT_EQ(fs_quota_left_get(FS_JAVA, &left), FS_OK);
    EXPECT_EQ(left, FS_JAVA_QUOTA_BYTES) << "nothing installed";
    for (fs_id other : {FS_APPLICATIONS, FS_GAMES, FS_PERMANENT_MEMORY, FS_TEMP_MEMORY, fs_make_id(2, 1)}) {
        left = 7;
        // For a folder without a limit the call answers FS_NO_ENTRY and must not touch the output,
        // so a caller cannot mistake a leftover number for a quota.
        EXPECT_EQ(fs_quota_left_get(other, &left), FS_NO_ENTRY) << std::hex << other;
        EXPECT_EQ(left, 7u);
    }
    // Suites in both children and a nested folder; files elsewhere do not
    // count.
    const fs_id suite = make_folder(FS_APPLICATIONS, "suite");
    make_file(make_folder(suite, "data"), "rms", FS_TYPE_RECORD_STORE, 5);
    make_file(FS_RECEIVED, "other", 0x40001, 1000);
    // Together with the 5-byte store this uses the limit minus 1, so one byte remains. The 1000
    // bytes in the received folder are outside the Java tree and must not change that.
    const fs_id big = make_file(FS_GAMES, "big.jar", FS_TYPE_JAR, FS_JAVA_QUOTA_BYTES - 6);
    EXPECT_EQ(fs_quota_left_get(FS_JAVA, &left), FS_OK);
    EXPECT_EQ(left, 1u) << "one byte inside the limit";
    const fs_id one = make_file(suite, "one.jad", FS_TYPE_JAD, 1);
    EXPECT_EQ(fs_quota_left_get(FS_JAVA, &left), FS_OK);
    EXPECT_EQ(left, 0u) << "at the limit";
    // One byte more than the limit: the remainder stays at zero rather than wrapping round to a
    // huge unsigned number, which would look like plenty of room.
    make_file(suite, "two.jad", FS_TYPE_JAD, 1);
    left = 7;
    EXPECT_EQ(fs_quota_left_get(FS_JAVA, &left), FS_OK);
    EXPECT_EQ(left, 0u) << "over the limit";
    EXPECT_EQ(fs_entry_delete(big), FS_OK);
    EXPECT_EQ(fs_entry_delete(one), FS_OK);
    // The result pointer may be null for this call. After both deletes, the 5-byte store and the
    // 1-byte second jad remain, hence the limit minus 6.
    EXPECT_EQ(fs_quota_left_get(FS_JAVA, nullptr), FS_OK);
    EXPECT_EQ(fs_quota_left_get(FS_JAVA, &left), FS_OK);
    EXPECT_EQ(left, FS_JAVA_QUOTA_BYTES - 6);
}

TEST_F(FsTest, NamesIdsAndProtectedEntriesAreChecked) {
    const fs_id a = make_file(FS_RECEIVED, "a", 0x40001, 1);
    fs_id id = 0;
    // A name must be unique in its folder and must not be empty. A name that uses all
    // FS_NAME_UNITS units is accepted, so code reading names has to bound its loops as name_of
    // does.
    fs_entry dup = entry_named("a", 0x40001);
    EXPECT_EQ(fs_file_create(&id, FS_RECEIVED, &dup, 0, nullptr), FS_BAD_NAME);
    fs_entry empty = entry_named("", 0x40001);
    EXPECT_EQ(fs_file_create(&id, FS_RECEIVED, &empty, 0, nullptr), FS_BAD_NAME);
    fs_entry full = entry_named(std::string(FS_NAME_UNITS, 'n'), 0x40001);  // no terminator
    EXPECT_EQ(fs_file_create(&id, FS_RECEIVED, &full, 0, nullptr), FS_OK);
    fs_entry any = entry_named("b", 0x40001);
    // Three ways for a parent to be wrong: a drive number that does not exist gives FS_BAD_ID,
    // while a parent that is a file, or an id on the flash drive that this test never created,
    // gives FS_NOT_FOLDER.
    EXPECT_EQ(fs_file_create(&id, 0x30001, &any, 0, nullptr), FS_BAD_ID);
    EXPECT_EQ(fs_file_create(&id, a, &any, 0, nullptr), FS_NOT_FOLDER);
    EXPECT_EQ(fs_file_create(&id, 0x10123, &any, 0, nullptr), FS_NOT_FOLDER);
    EXPECT_EQ(fs_file_size_get(0x30001, nullptr), FS_BAD_ID);
    EXPECT_EQ(fs_drive_free_get(2, nullptr), FS_BAD_ID);

    // A read-only file inside a folder keeps the whole folder.
    const fs_id box = make_folder(FS_RECEIVED, "box");
    fs_entry locked = entry_named("locked", 0x40001);
    locked.read_only = 1;
    fs_id locked_id = 0;
    ASSERT_EQ(fs_file_create(&locked_id, box, &locked, 0, nullptr), FS_OK);
    // The refusal must come before anything is removed; reading the locked file afterwards shows
    // that the folder was not partly emptied.
    EXPECT_EQ(fs_entry_delete(box), FS_READ_ONLY);
    fs_entry still{};
    EXPECT_TRUE(read_entry(locked_id, &still));

    // The entry record write takes the name, kind and flags only.
    fs_entry change{};
    ASSERT_TRUE(read_entry(a, &change));
    const std::uint32_t parent = change.parent;
    // The new record deliberately carries a false parent and a false size. The write must ignore
    // both, since they describe where the entry sits and how much data it has: afterwards the
    // parent is unchanged and the size is still the 1 byte the file was created with.
    change = entry_named("renamed", 0x40002);
    change.parent = 0x10001;
    change.size = 12345;
    EXPECT_EQ(fs_entry_info_set(a, FS_RECORD_ENTRY, &change, sizeof change), FS_OK);
    ASSERT_TRUE(read_entry(a, &change));
    EXPECT_EQ(name_of(change), "renamed");
    EXPECT_EQ(change.type, 0x40002u);
    EXPECT_EQ(change.parent, parent);
    EXPECT_EQ(change.size, 1u);
    // The name belongs to a folder in the same parent, so files and folders share one set of
    // names, and a rename is held to the same uniqueness rule as a create.
    std::uint16_t taken[] = {'b', 'o', 'x', 0};
    EXPECT_EQ(fs_entry_rename(a, taken), FS_BAD_NAME);
}

TEST_F(FsTest, WriteCallsFreePhoneBlocksAndDataIsAppendedAndReplaced) {
    // A write call takes over arguments that are blocks of the phone's pool and frees them, so the
    // caller must not use or free them after it. os_block_known tells whether a pointer is still a
    // live block, which makes the hand-over visible here.
    auto* entry = static_cast<fs_entry*>(os_block_alloc(sizeof(fs_entry)));
    *entry = entry_named("log", 0x80001);
    auto* data = static_cast<std::uint8_t*>(os_block_alloc(4));
    std::memcpy(data, "abcd", 4);
    fs_id id = 0;
    ASSERT_EQ(fs_file_create(&id, FS_GALLERY, entry, 4, data), FS_OK);
    EXPECT_FALSE(os_block_known(entry));
    EXPECT_FALSE(os_block_known(data));

    auto* more = static_cast<std::uint8_t*>(os_block_alloc(2));
    std::memcpy(more, "ef", 2);
    // This call adds to the end of the file: 4 bytes "abcd" followed by "ef" give the 6 bytes read
    // back below. The buffer has 7 bytes, zeroed, so that the text ends with a terminator for the
    // string comparison.
    EXPECT_EQ(fs_file_data_set(id, 2, more), FS_OK);
    EXPECT_FALSE(os_block_known(more));
    EXPECT_EQ(fs_file_data_set(id, 0, nullptr), FS_OK);  // closes
    char buf[7] = {};
    EXPECT_EQ(fs_file_data_get(id, 0, 6, buf), FS_OK);
    EXPECT_STREQ(buf, "abcdef");
    // Offset 4 plus 3 bytes reaches 7, one past the end of the 6-byte file. The read fails as a
    // whole instead of returning the two bytes that exist.
    EXPECT_EQ(fs_file_data_get(id, 4, 3, buf), FS_FAILED);

    char replacement[3] = {'x', 'y', 'z'};  // not a phone block: stays the caller's
    // With offset 0 and a replaced length of 0 the new data takes the place of the whole file, so
    // the size drops from 6 to 3 rather than growing to 9.
    EXPECT_EQ(fs_file_write(id, 0, 0, 3, replacement), FS_OK);
    std::uint32_t size = 0;
    EXPECT_EQ(fs_file_size_get(id, &size), FS_OK);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(replacement[2], 'z');

    auto* name = static_cast<std::uint16_t*>(os_block_alloc(8));
    name[0] = 'n';
    name[1] = 0;
    EXPECT_EQ(fs_entry_rename(id, name), FS_OK);
    EXPECT_FALSE(os_block_known(name));
}

// Puts one file on each drive, restarts, and compares. The extra record written to the kept file
// shows that records besides the entry itself are stored too.
TEST_F(FsTest, TheFlashDriveSurvivesARestartAndTheRamDriveStartsEmpty) {
    const fs_id kept = make_file(FS_INBOX, "message", 0x80001, 20);
    const fs_id temp = make_file(FS_TEMP_MEMORY, "MIDLET", FS_TYPE_JAR, 20);
    std::uint8_t header[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(fs_entry_info_set(kept, FS_RECORD_JAVA_HEADER, header, sizeof header), FS_OK);
    restart();
    fs_entry e{};
    ASSERT_TRUE(read_entry(kept, &e));
    EXPECT_EQ(name_of(e), "message");
    EXPECT_EQ(e.size, 20u);
    void* block = nullptr;
    std::uint32_t size = 0;
    EXPECT_EQ(fs_record_read(kept, FS_RECORD_JAVA_HEADER, &block, &size), FS_OK);
    EXPECT_EQ(size, 6u);
    fs_free(block);
    // Record 7 was never written for this file, so the answer is FS_NO_RECORD even though the file
    // exists.
    EXPECT_EQ(fs_record_read(kept, 7, &block, &size), FS_NO_RECORD);
    EXPECT_FALSE(read_entry(temp, &e));
    EXPECT_TRUE(list(FS_TEMP_MEMORY, 1, {}).empty());
    // New ids do not reuse the kept one.
    EXPECT_GT(make_file(FS_INBOX, "second", 0x80001, 1), kept);
}

TEST_F(FsTest, AFileIsOnDiskWhenTheCreateCallReturns) {
    // Stops the services before forking so that the child opens the stores itself and the two
    // processes do not share open ones. The output buffer is flushed because fork would copy its
    // contents into the child as well.
    fs_stop();
    pmm_stop();
    std::fflush(stdout);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child makes its create call right after pmm_init, without calling fs_start first.
        pmm_init();
        fs_entry e = entry_named("quick", 0x80001);
        std::uint8_t data[5] = {9, 9, 9, 9, 9};
        fs_id id = 0;
        const std::uint8_t r = fs_file_create(&id, FS_SENT, &e, 5, data);
        // _exit leaves without fs_stop or pmm_stop and without running exit handlers. Whatever the
        // parent then finds must have been written by the create call itself, not by an orderly
        // shutdown.
        _exit(r == FS_OK ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    pmm_init();
    fs_start();
    const std::vector<fs_id> sent = list(FS_SENT, 0, {});
    ASSERT_EQ(sent.size(), 1u);
    std::uint32_t size = 0;
    EXPECT_EQ(fs_file_size_get(sent[0], &size), FS_OK);
    EXPECT_EQ(size, 5u);
}

}  // namespace

namespace {

TEST_F(FsTest, MoveCopyAndClear) {
    const fs_id suite = make_folder(FS_TEMP_MEMORY, "MIDLET");
    const fs_id jar = make_file(suite, "a.jar", FS_TYPE_JAR, 100);
    fs_id copied = 0;
    // Copy from the RAM drive into the flash drive: new ids, same contents.
    ASSERT_EQ(fs_entry_copy(suite, &copied, FS_GAMES), FS_OK);
    // Ids contain the drive, so an entry copied to another drive cannot keep its id. The source is
    // still there afterwards, which the following calls rely on.
    EXPECT_EQ(copied >> 16, FS_DRIVE_FLASH);
    EXPECT_EQ(list(copied, 0, {}).size(), 1u);
    EXPECT_EQ(fs_entry_copy(suite, &copied, FS_GAMES), FS_BAD_NAME);  // the name is taken there now
    EXPECT_EQ(fs_entry_copy(suite, &copied, jar), FS_NOT_FOLDER);
    // A folder cannot be its own destination; allowing it would make a tree that contains itself.
    EXPECT_EQ(fs_entry_copy(suite, &copied, suite), FS_NOT_FOLDER);  // into itself

    // Move on the same drive keeps the id; across drives the source goes.
    fs_id moved = 0;
    std::uint16_t new_name[] = {'b', '.', 'j', 'a', 'r', 0};
    ASSERT_EQ(fs_entry_move(jar, &moved, new_name, FS_TEMP_MEMORY), FS_OK);
    EXPECT_EQ(moved, jar);
    fs_entry e{};
    ASSERT_TRUE(read_entry(jar, &e));
    EXPECT_EQ(name_of(e), "b.jar");
    EXPECT_EQ(e.parent, FS_TEMP_MEMORY);
    // The id has to change here because the file goes from the RAM drive to the flash drive. The
    // null argument means that no new name is given; the old id must stop working and the size
    // must carry over.
    ASSERT_EQ(fs_entry_move(jar, &moved, nullptr, FS_RECEIVED), FS_OK);
    EXPECT_NE(moved, jar);
    EXPECT_FALSE(read_entry(jar, &e));
    ASSERT_TRUE(read_entry(moved, &e));
    EXPECT_EQ(e.size, 100u);
    EXPECT_EQ(fs_entry_move(FS_GAMES, &moved, nullptr, FS_RECEIVED), FS_READ_ONLY);

    // Clear keeps the fixed folders and what is protected.
    fs_entry locked = entry_named("keep", 0x40001);
    locked.read_only = 1;
    fs_id kept = 0;
    ASSERT_EQ(fs_file_create(&kept, FS_RECEIVED, &locked, 0, nullptr), FS_OK);
    make_file(FS_RECEIVED, "drop", 0x40001, 3);
    // The clear starts at the top of the flash drive and goes down through the fixed folders: the
    // copied suite disappears from the games folder and the unlocked files from the received
    // folder, while the games folder itself and the read-only file remain.
    EXPECT_EQ(fs_folder_clear(FS_PERMANENT_MEMORY), FS_OK);
    EXPECT_EQ(list(FS_RECEIVED, 0, {}), (std::vector<fs_id>{kept}));
    EXPECT_TRUE(list(FS_GAMES, 0, {}).empty());
    EXPECT_TRUE(read_entry(FS_GAMES, &e));
}

}  // namespace

namespace {

// Eight hexadecimal digits with leading zeros, for example 0x10021 gives "00010021.dat". That is
// 12 characters and a terminator, which fits the 16-byte buffer.
std::string data_name(fs_id id) {
    char name[16];
    std::snprintf(name, sizeof name, "%08x.dat", id);
    return name;
}

using pmmt::file_bytes;
using pmmt::file_write;

// Changes one bit of the file's byte `at`; the length stays.
void flip_bit(const std::string& path, std::size_t at) {
    std::vector<std::uint8_t> b = file_bytes(path);
    // at() throws when the file is shorter than the offset, so a damage case that does not fit its
    // file fails loudly instead of changing memory past the end.
    b.at(at) ^= 0x01;
    file_write(path, b);
}

// The names in `folder` that start with `prefix`.
std::vector<std::string> named(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> out;
    // The helper in pmmt returns whole paths; this one keeps only the last part, so callers put
    // the folder in front again before opening a result.
    for (const std::string& path : pmmt::named(folder, prefix)) out.push_back(std::filesystem::path(path).filename());
    return out;
}

// Gives an empty vector both when the call fails and when the file has no data. Where the
// difference matters, a test also reads the entry or the size.
std::vector<std::uint8_t> data_of(fs_id id) {
    std::uint32_t size = 0;
    void* block = nullptr;
    if (fs_entry_info_get(id, &size, &block) != FS_OK) return {};
    std::vector<std::uint8_t> out(static_cast<std::uint8_t*>(block), static_cast<std::uint8_t*>(block) + size);
    fs_free(block);
    return out;
}

// The entries of the data folder an earlier build left (with the tests).
constexpr fs_id kOldSuite = 0x10020;
constexpr fs_id kOldJar = 0x10021;
constexpr fs_id kOldJad = 0x10022;
constexpr fs_id kOldMessage = 0x10023;

// Runs the import in three steps: Plant prepares the folder, Start brings the services up and
// returns what they printed, and the path helpers say where the originals should be afterwards. An
// empty string from Start means that the start had nothing to warn about.
class FsImportTest : public FsTest {
protected:
    // The services stopped on the folder with its stores removed, and the
    // old build's files copied in (`damage` changes them first).
    void Plant(const std::function<void(const std::string& folder)>& damage = nullptr) {
        // SetUp has already started the services and so created stores. They must be closed and
        // removed, because the import under test begins from a folder without them. The removal
        // goes by name prefix, which also takes side files such as the store's "-wal" log.
        fs_stop();
        pmm_stop();
        for (const char* name : {PMM_STORE_NAME, FS_STORE_NAME})
            for (const std::string& path : pmmt::named(folder.path, name)) std::filesystem::remove_all(path);
        std::filesystem::copy(pmmt::old_folder(), folder.path, std::filesystem::copy_options::recursive);
        if (damage) damage(folder.path);
        // Taken after the damage, so it holds the image exactly as the services will find it; the
        // tests later compare the file set aside with these bytes.
        planted = file_bytes(Image());
    }
    std::string Start() {
        ::testing::internal::CaptureStderr();
        pmm_init();
        fs_start();
        return ::testing::internal::GetCapturedStderr();
    }
    std::string Image() const { return folder.path + "/" + FS_IMAGE_NAME; }
    std::string Files() const { return folder.path + "/" + FS_DATA_FOLDER; }
    std::string Imported() const { return Files() + ".imported"; }
    std::vector<std::uint8_t> planted;
};

TEST_F(FsImportTest, TheFoldersOfAnEarlierBuildAreImportedOnce) {
    Plant();
    // The same checks run twice, first on the freshly imported drive and then after a restart. The
    // old files have been moved by then, so the second run shows that the stores alone hold
    // everything.
    auto check = [] {
        fs_entry e{};
        ASSERT_TRUE(read_entry(kOldSuite, &e));
        EXPECT_EQ(name_of(e), "Suite");
        EXPECT_EQ(e.parent, FS_APPLICATIONS);
        EXPECT_EQ(list(kOldSuite, 0, {}, FS_SORT_NAME_UP), (std::vector<fs_id>{kOldJad, kOldJar}));
        EXPECT_EQ(data_of(kOldJar), std::vector<std::uint8_t>(3000, 3000 & 0xFF));
        EXPECT_TRUE(data_of(kOldJad).empty());
        EXPECT_EQ(data_of(kOldMessage), std::vector<std::uint8_t>(20, 20));
        void* block = nullptr;
        std::uint32_t size = 0;
        ASSERT_EQ(fs_record_read(kOldJar, FS_RECORD_JAVA_HEADER, &block, &size), FS_OK);
        EXPECT_EQ(std::vector<std::uint8_t>(static_cast<std::uint8_t*>(block), static_cast<std::uint8_t*>(block) + size),
                  (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
        fs_free(block);
        // The permanent memory of the same build came along.
        std::uint8_t bytes[5] = {};
        EXPECT_EQ(pmm_record_read(13, 0, 0, 5, bytes), PMM_OK);
        EXPECT_EQ(bytes[4], 5);
    };
    EXPECT_EQ(Start(), "");
    check();
    // Both images and every data file are kept as they were.
    EXPECT_FALSE(std::filesystem::exists(Image()));
    EXPECT_FALSE(std::filesystem::exists(Files()));
    EXPECT_EQ(file_bytes(Image() + ".imported"), planted);
    for (fs_id id : {kOldJar, kOldMessage})
        EXPECT_EQ(file_bytes(Imported() + "/" + data_name(id)),
                  file_bytes(pmmt::old_folder() + "/" + FS_DATA_FOLDER + "/" + data_name(id)));
    EXPECT_TRUE(std::filesystem::exists(folder.path + "/" + PMM_IMAGE_NAME + ".imported"));
    // From the stores now.
    restart();
    check();
    // Imported ids count as used: the message has the highest of the planted ids listed above, and
    // the next file must get one beyond it.
    EXPECT_GT(make_file(FS_INBOX, "second", 0x80001, 1), kOldMessage);
}

// In each case the entry must survive with size 0, the other file must be untouched, and the
// warning must name the data file. The damage functions capture nothing, so they convert to the
// plain function pointers of the table.
TEST_F(FsImportTest, ADamagedDataFileOfAnEarlierBuildLeavesItsFileEmpty) {
    struct Case {
        const char* name;
        void (*damage)(const std::string& path);
    };
    const Case cases[] = {
        {"one byte changed", [](const std::string& path) { flip_bit(path, 17); }},
        {"cut short", [](const std::string& path) { std::filesystem::resize_file(path, 10); }},
        {"longer", [](const std::string& path) { std::ofstream(path, std::ios::app) << "x"; }},
        {"missing", [](const std::string& path) { std::filesystem::remove(path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> damaged;
        Plant([&](const std::string& f) {
            const std::string path = f + "/" + FS_DATA_FOLDER + "/" + data_name(kOldJar);
            c.damage(path);
            // Read after the damage, because the file set aside has to match the damaged state and
            // not the original. In the "missing" case there is no file, and the existence check
            // further down tells that apart from an empty one.
            damaged = file_bytes(path);
        });
        const std::string err = Start();
        std::uint32_t size = 99;
        EXPECT_EQ(fs_file_size_get(kOldJar, &size), FS_OK);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(data_of(kOldMessage), std::vector<std::uint8_t>(20, 20));
        EXPECT_NE(err.find("warning: file services: the data file " + Files() + "/" + data_name(kOldJar)),
                  std::string::npos)
            << err;
        // The data file stays as it was, beside the others.
        EXPECT_EQ(file_bytes(Imported() + "/" + data_name(kOldJar)), damaged);
        EXPECT_EQ(std::filesystem::exists(Imported() + "/" + data_name(kOldJar)), std::string(c.name) != "missing");
        // Plant clears only the stores, so each round removes the files left by its own import.
        // Otherwise the next case would start with the previous one's leftovers in the same
        // folder.
        std::filesystem::remove_all(Imported());
        std::filesystem::remove(Image() + ".imported");
    }
}

// The flash drive's image damaged in the ways a user meets: no data file is
// ever deleted, the image is kept aside, and what it still holds is used.
TEST_F(FsImportTest, ADamagedDriveImageOfAnEarlierBuildIsKeptAside) {
    struct Case {
        const char* name;
        void (*damage)(const std::string& image);
        // The lists say what can be recovered: changed magic loses neither file, a cut last record
        // costs the message its data, and a folder in place of the image leaves nothing to read.
        std::vector<fs_id> with_data;  // of the jar and the message, those that keep their data
    };
    const Case cases[] = {
        {"one byte of the magic changed", [](const std::string& image) { flip_bit(image, 0); },
         {kOldJar, kOldMessage}},
        {"the last record cut",
         [](const std::string& image) {
             std::filesystem::resize_file(image, std::filesystem::file_size(image) - 5);
         },
         {kOldJar}},
        {"a folder in its place",
         [](const std::string& image) {
             std::filesystem::remove(image);
             std::filesystem::create_directory(image);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plant([&](const std::string& f) { c.damage(f + "/" + FS_IMAGE_NAME); });
        const std::string err = Start();
        EXPECT_NE(err.find("warning: file services: " + Image()), std::string::npos) << err;
        // Filled in the same order as the table's lists, jar before message, since the vectors are
        // compared element by element.
        std::vector<fs_id> with;
        if (data_of(kOldJar) == std::vector<std::uint8_t>(3000, 3000 & 0xFF)) with.push_back(kOldJar);
        if (data_of(kOldMessage) == std::vector<std::uint8_t>(20, 20)) with.push_back(kOldMessage);
        EXPECT_EQ(with, c.with_data);
        // Every data file is still there, and the image aside.
        for (fs_id id : {kOldJar, kOldMessage})
            EXPECT_EQ(file_bytes(Imported() + "/" + data_name(id)),
                      file_bytes(pmmt::old_folder() + "/" + FS_DATA_FOLDER + "/" + data_name(id)));
        const std::vector<std::string> aside = named(folder.path, std::string(FS_IMAGE_NAME) + ".damaged-");
        ASSERT_EQ(aside.size(), 1u);
        // When a folder took the image's place, the thing set aside is a folder too and has no
        // bytes to compare.
        if (std::filesystem::is_regular_file(folder.path + "/" + aside[0]))
            EXPECT_EQ(file_bytes(folder.path + "/" + aside[0]), planted);
        // The drive was stored: another start reads it from the store.
        fs_stop();
        pmm_stop();
        // The second start must be silent. The damage was dealt with and the result stored the
        // first time, so a repeated warning would mean that the old image was being read again.
        EXPECT_EQ(Start(), "");
        std::vector<fs_id> again;
        if (!data_of(kOldJar).empty()) again.push_back(kOldJar);
        if (!data_of(kOldMessage).empty()) again.push_back(kOldMessage);
        EXPECT_EQ(again, c.with_data);
        std::filesystem::remove_all(Imported());
        // The prefix matches the image set aside under its ".damaged-" name. remove_all is needed
        // because in the last case that is a directory.
        for (const std::string& name : named(folder.path, FS_IMAGE_NAME)) std::filesystem::remove_all(folder.path + "/" + name);
    }
}

// A file's data is kept in rows of 16 KiB: an append writes the last of them
// (and the entry record), a replace the rows from where it starts.
TEST_F(FsTest, FileDataIsStoredInRowsThatFollowAppendsAndReplaces) {
    // The model repeats each change on a plain vector, and the drive must match it both at once
    // and after a restart. The seven pieces make 49000 bytes, which is three rows, the last one
    // nearly full.
    std::vector<std::uint8_t> model;
    fs_id id = FS_NO_FILE;
    fs_entry e = entry_named("big", 0x80001);
    ASSERT_EQ(fs_file_create(&id, FS_RECEIVED, &e, 0, nullptr), FS_OK);
    for (int i = 0; i < 7; ++i) {
        std::vector<std::uint8_t> piece(7000);
        // Mixing the piece number into the bytes makes the pieces differ, so pieces stored in the
        // wrong order or twice would not compare equal.
        for (std::size_t k = 0; k < piece.size(); ++k) piece[k] = static_cast<std::uint8_t>(k * 7 + i);
        const unsigned long before = pmm_store_writes();
        ASSERT_EQ(fs_file_data_set(id, static_cast<std::uint32_t>(piece.size()), piece.data()), FS_OK);
        // The entry record, the one or two data rows the piece reaches, and
        // the removal of any rows past the end.
        EXPECT_LE(pmm_store_writes() - before, 4u);
        model.insert(model.end(), piece.begin(), piece.end());
    }
    std::vector<std::uint8_t> middle(500, 0xEE);
    // Replaces 3000 bytes with 500, starting inside the second row. Everything behind moves down
    // by 2500 bytes, so that row and the following ones change, and the size falls from 49000 to
    // 46500.
    ASSERT_EQ(fs_file_write(id, 20000, 3000, 500, middle.data()), FS_OK);
    model.erase(model.begin() + 20000, model.begin() + 23000);
    model.insert(model.begin() + 20000, middle.begin(), middle.end());
    EXPECT_EQ(data_of(id), model);
    restart();
    EXPECT_EQ(data_of(id), model);
    std::uint32_t size = 0;
    EXPECT_EQ(fs_file_size_get(id, &size), FS_OK);
    EXPECT_EQ(size, model.size());
    std::uint8_t tail[3] = {1, 2, 3};
    // Shrinks the file from three rows to three bytes. Rows beyond the new end must leave the
    // store as well, or the restart would bring old data back.
    ASSERT_EQ(fs_file_write(id, 0, 0, 3, tail), FS_OK);  // the whole data replaced
    restart();
    EXPECT_EQ(data_of(id), (std::vector<std::uint8_t>{1, 2, 3}));
}

// The flash drive's store damaged in one of its data rows: moved aside, and
// every other file whole in the new store.
TEST_F(FsTest, ADamagedDriveStoreIsKeptAsideAndTheRestRecovered) {
    // The bytes step by 13, which gives a sequence that can be searched for in the raw store. The
    // second file consists of a single repeated value, so the search cannot land in its data. At
    // 5000 bytes the first file fits in one row.
    std::vector<std::uint8_t> a(5000);
    for (std::size_t k = 0; k < a.size(); ++k) a[k] = static_cast<std::uint8_t>(k * 13 + 1);
    fs_id damaged = FS_NO_FILE;
    fs_entry e = entry_named("a", 0x80001);
    ASSERT_EQ(fs_file_create(&damaged, FS_RECEIVED, &e, static_cast<std::uint32_t>(a.size()), a.data()), FS_OK);
    const fs_id kept = make_file(FS_RECEIVED, "b", 0x80001, 3000);
    // The store is closed before its file is changed from outside. The search below also depends
    // on the data being in the store file itself by then; its assertion stops the test if it is
    // not.
    fs_stop();
    pmm_stop();
    const std::string store = folder.path + "/" + FS_STORE_NAME;
    std::vector<std::uint8_t> bytes = file_bytes(store);
    const auto at = std::search(bytes.begin(), bytes.end(), a.begin() + 100, a.begin() + 200);
    ASSERT_NE(at, bytes.end());
    *(at + 50) ^= 0x40;
    file_write(store, bytes);
    const std::string err = [&] {
        ::testing::internal::CaptureStderr();
        pmm_init();
        fs_start();
        return ::testing::internal::GetCapturedStderr();
    }();
    EXPECT_NE(err.find("warning: file services: " + store + " has 1 damaged record"), std::string::npos) << err;
    const std::vector<std::string> aside = named(folder.path, std::string(FS_STORE_NAME) + ".damaged-");
    ASSERT_EQ(aside.size(), 1u);
    // The file set aside must match the changed bytes exactly: recovery writes a new store and
    // leaves the damaged one as evidence.
    EXPECT_EQ(file_bytes(folder.path + "/" + aside[0]), bytes);
    EXPECT_TRUE(data_of(damaged).empty());  // its only data row was the damaged one
    EXPECT_EQ(data_of(kept), std::vector<std::uint8_t>(3000, 3000 & 0xFF));
    fs_entry back{};
    // The entry record was in another row and survives, so the file stays listed, with its size
    // brought down to the 0 bytes that are left.
    EXPECT_TRUE(read_entry(damaged, &back));
    EXPECT_EQ(back.size, 0u);
    restart();
    EXPECT_EQ(data_of(kept), std::vector<std::uint8_t>(3000, 3000 & 0xFF));
}

// Two tasks on the file services at once, on both drives: every call is
// whole (the services serialise them), so no entry is lost, doubled or torn,
// in memory or on disk.
TEST_F(FsTest, TwoThreadsUseTheFileServicesAtOnce) {
    constexpr int kFiles = 40;
    // Each thread writes only to its own element, and the main thread reads the lists after
    // joining, so the lists need no lock. The vector is complete before the threads take pointers
    // into it and does not grow afterwards.
    struct Made {
        fs_id folder;
        int tag;
        std::vector<fs_id> ids;
    };
    auto work = [](Made* m) {
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = std::to_string(m->tag) + "-" + std::to_string(i);
            fs_entry e = entry_named(name, 0x80001);
            std::vector<std::uint8_t> data(2000, static_cast<std::uint8_t>(m->tag));
            fs_id id = FS_NO_FILE;
            // A failed create ends the thread early; the shortfall then shows in the count checked
            // after the join. From each pair the earlier file is deleted, so numbers 1, 3, 5 and
            // so on stay, 20 of the 40.
            if (fs_file_create(&id, m->folder, &e, static_cast<std::uint32_t>(data.size()), data.data()) != FS_OK) return;
            m->ids.push_back(id);
            std::uint32_t count = 0;
            fs_child_count(m->folder, 0, &count);
            // Every other file goes again.
            if (i % 2 == 1 && fs_entry_delete(m->ids[m->ids.size() - 2]) == FS_OK) m->ids.erase(m->ids.end() - 2);
        }
    };
    std::vector<Made> made = {{make_folder(FS_RECEIVED, "one"), 1, {}}, {make_folder(FS_TEMP_MEMORY, "two"), 2, {}},
                              {make_folder(FS_RECEIVED, "three"), 3, {}}};
    std::vector<std::thread> threads;
    for (Made& m : made) threads.emplace_back(work, &m);
    for (std::thread& t : threads) t.join();
    auto check = [&](bool after_restart) {
        std::vector<fs_id> all;
        for (const Made& m : made) {
            SCOPED_TRACE(m.tag);
            // The RAM drive starts empty after a restart, so its folder is left out of the second
            // check.
            if (after_restart && m.folder >> 16 == FS_DRIVE_RAM) continue;
            EXPECT_EQ(m.ids.size(), static_cast<std::size_t>(kFiles / 2));
            // The listing must equal the thread's own list, including its order: entries come in
            // the order they were created even though another thread was adding to the same drive.
            EXPECT_EQ(list(m.folder, 0, {}), m.ids);
            for (fs_id id : m.ids) EXPECT_EQ(data_of(id), std::vector<std::uint8_t>(2000, static_cast<std::uint8_t>(m.tag)));
            all.insert(all.end(), m.ids.begin(), m.ids.end());
        }
        std::sort(all.begin(), all.end());
        // Sorting puts equal ids side by side, so finding no equal neighbours means that the
        // threads never received the same id.
        EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());  // no id twice
    };
    check(false);
    restart();
    check(true);
}

// The interleaving the services' lock is there for, forced: a writer is held
// at the point where its file's data is half replaced, and a second thread
// makes its call right then. The writer goes on only once that call found the
// lock taken (or, with no lock, came back), so the second call sees the file
// before or after the write, never in between.
struct HalfWayLatch {
    std::mutex m;
    std::condition_variable cv;
    bool writer_inside = false;
    bool other_waiting = false;
    bool other_returned = false;
    bool writer_timed_out = false;
};
// The hooks take no arguments and capture nothing, so they reach the current round's latch through
// this pointer. It is set before the hooks are installed and cleared after they are removed.
HalfWayLatch* g_latch = nullptr;
// Limits both waits, so a missed signal becomes a test failure rather than an endless run.
constexpr auto kLatchBound = std::chrono::seconds(60);

TEST_F(FsTest, ACallOfAnotherThreadWaitsWhileAWriteIsHalfDone) {
    // Old and new length differ, so a call that slipped in before the write was finished would see
    // a size or contents other than the 3000 new bytes.
    constexpr std::uint32_t kOld = 2000;
    constexpr std::uint32_t kNew = 3000;
    const std::vector<std::uint8_t> written(kNew, 0x22);
    struct Case {
        const char* name;
        // The other thread's call and what it must see after the whole write.
        std::function<void(fs_id)> call;
    };
    const Case cases[] = {
        {"the size",
         [&](fs_id id) {
             std::uint32_t size = 0;
             EXPECT_EQ(fs_file_size_get(id, &size), FS_OK);
             EXPECT_EQ(size, kNew);
         }},
        {"the whole data", [&](fs_id id) { EXPECT_EQ(data_of(id), written); }},
        {"an append",
         [&](fs_id id) {
             std::vector<std::uint8_t> more(10, 0x33);
             EXPECT_EQ(fs_file_data_set(id, 10, more.data()), FS_OK);
             std::vector<std::uint8_t> whole = written;
             whole.insert(whole.end(), more.begin(), more.end());
             EXPECT_EQ(data_of(id), whole);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name is part of the file name because the files of earlier rounds are still in
        // the folder, and a repeated name would be refused.
        const fs_id id = make_file(FS_RECEIVED, std::string("half-") + c.name, 0x80001, kOld);
        HalfWayLatch latch;
        g_latch = &latch;
        fs_test_hooks_set_for_test({
            [] {  // waiting: the other thread found the lock taken
                std::lock_guard<std::mutex> hold(g_latch->m);
                g_latch->other_waiting = true;
                g_latch->cv.notify_all();
            },
            [] {  // changing: the writer, half way
                // Runs in the writer's thread in the middle of its write. wait_for releases the
                // latch's mutex while it sleeps, which lets the other thread set its flag.
                std::unique_lock<std::mutex> hold(g_latch->m);
                g_latch->writer_inside = true;
                g_latch->cv.notify_all();
                if (!g_latch->cv.wait_for(hold, kLatchBound,
                                          [] { return g_latch->other_waiting || g_latch->other_returned; }))
                    g_latch->writer_timed_out = true;
            },
        });
        std::thread writer([&] {
            std::vector<std::uint8_t> data = written;
            EXPECT_EQ(fs_file_write(id, 0, 0, kNew, data.data()), FS_OK);
        });
        {
            std::unique_lock<std::mutex> hold(latch.m);
            // The second call must not start before the writer is inside its write; otherwise it
            // could run first and correctly see the old data, and the expected values would not
            // fit.
            ASSERT_TRUE(latch.cv.wait_for(hold, kLatchBound, [&] { return latch.writer_inside; }));
        }
        c.call(id);
        {
            std::lock_guard<std::mutex> hold(latch.m);
            latch.other_returned = true;
            latch.cv.notify_all();
        }
        // The writer has to be finished before the hooks and the pointer are cleared, since it may
        // still be using the latch, which is a local of this round.
        writer.join();
        fs_test_hooks_set_for_test({nullptr, nullptr});
        g_latch = nullptr;
        EXPECT_FALSE(latch.writer_timed_out);
        // Proves that the two calls really met: the right data alone could also come from calls
        // that never overlapped.
        EXPECT_TRUE(latch.other_waiting);
    }
}

}  // namespace

namespace {

// Makes the disk refuse more data by limiting the size of files this process may write, then
// checks that both failed calls left nothing behind in memory or in the store.
TEST_F(FsTest, ACreateThatCannotBeStoredIsUndoneAndReported) {
    const fs_id first = make_file(FS_INBOX, "first", 0x80001, 10);
    const std::string log = folder.path + "/" + FS_STORE_NAME + "-wal";
    ASSERT_GT(pmmt::file_size(log), 0u);
    fs_entry e = entry_named("lost", 0x80001);
    std::vector<std::uint8_t> data(3000, 2);
    fs_id id = 0;
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write returns an error instead, and that is the case to be tested.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit cut = old;
    // Only the soft limit is lowered, so the process can raise it again afterwards. The statuses
    // are kept in variables and compared after the limit is restored, so the checks do not run
    // under it.
    cut.rlim_cur = pmmt::file_size(log);  // the store's log cannot grow
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cut), 0);
    const std::uint8_t r = fs_file_create(&id, FS_INBOX, &e, static_cast<std::uint32_t>(data.size()), data.data());
    // A record the entry did not have yet is not left behind empty.
    std::vector<std::uint8_t> header(3000, 4);
    const std::uint8_t record = fs_entry_info_set(first, FS_RECORD_JAVA_HEADER, header.data(), 3000);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(r, FS_DRIVE_FULL);
    EXPECT_EQ(record, FS_DRIVE_FULL);
    void* block = nullptr;
    std::uint32_t size = 0;
    EXPECT_EQ(fs_record_read(first, FS_RECORD_JAVA_HEADER, &block, &size), FS_NO_RECORD);
    EXPECT_EQ(list(FS_INBOX, 0, {}).size(), 1u);
    // The same entry is created again under the same name. It would be refused as a duplicate if
    // the failed attempt had left its name in the folder.
    EXPECT_EQ(fs_file_create(&id, FS_INBOX, &e, static_cast<std::uint32_t>(data.size()), data.data()), FS_OK);
    restart();
    EXPECT_EQ(list(FS_INBOX, 0, {}).size(), 2u);
    EXPECT_EQ(data_of(id), data);
}

}  // namespace

// ---- Killed in the middle ----
//
// A child process runs a loop of record writes, file writes and piecewise
// records on one data folder and reports each operation through a pipe once
// its call returned; it is killed at 50 points across its run. After each
// kill the stores open without a warning, hold every reported operation, and
// the one in flight either whole or not at all (a piecewise record possibly
// still open).
namespace {

constexpr char kKillFolder[] = "R740_KILL_FOLDER";
constexpr char kKillPipe[] = "R740_KILL_PIPE";
constexpr char kKillFirst[] = "R740_KILL_FIRST";
constexpr std::uint8_t kKillGroup = 13;
constexpr std::uint8_t kKillPiecewise = 51;
constexpr int kKillPoints = 50;

// The contents follow from the operation number, so test and child can compute them separately.
// The term i >> 8 breaks the repetition every 256 bytes: byte 256 differs from byte 0 by 1, so a
// piece stored at the wrong place is noticed.
std::vector<std::uint8_t> pattern_of(std::uint32_t op, std::size_t length) {
    std::vector<std::uint8_t> b(length);
    for (std::size_t i = 0; i < length; ++i) b[i] = static_cast<std::uint8_t>(op * 31 + i * 7 + (i >> 8));
    return b;
}

// What the loop keeps: records by group << 16 | index, files by name.
struct KillModel {
    std::map<std::uint32_t, std::vector<std::uint8_t>> records;
    std::map<std::string, std::vector<std::uint8_t>> files;
};

// Operation `op` as it changes the model; `key` / `file` name what it touches.
struct KillOp {
    int kind = 0;  // 0 record write, 1 file write, 2 piecewise record
    std::uint32_t key = 0;
    std::string file;
    bool append = false;
    std::vector<std::uint8_t> bytes;  // the record, the file's new data, or the piece appended
};

// Depends only on the number and the model, so the child and the test derive the same operation
// without exchanging it. Operation 1 creates k0 with 1000 + 131 = 1131 bytes; operation 25 comes
// to k0 again and, as 25 / 24 is odd, appends 525. An append also needs an existing file below
// 60000 bytes, which keeps the files from growing without end.
KillOp kill_op(std::uint32_t op, const KillModel& m) {
    KillOp o;
    o.kind = static_cast<int>(op % 3);
    if (o.kind == 0) {
        o.key = static_cast<std::uint32_t>(kKillGroup) << 16 | (op % 40);
        o.bytes = pattern_of(op, 20 + op * 37 % 180);
    } else if (o.kind == 1) {
        o.file = "k" + std::to_string(op / 3 % 8);
        const auto it = m.files.find(o.file);
        o.append = it != m.files.end() && (op / 24) % 2 == 1 && it->second.size() < 60000;
        o.bytes = pattern_of(op, o.append ? 500 + op % 3000 : 1000 + op * 131 % 40000);
    } else {
        o.key = static_cast<std::uint32_t>(kKillPiecewise) << 16 | (op / 3 % 16);
        o.bytes = pattern_of(op, 600);
    }
    return o;
}

// Repeats on the model what kill_run does on the services. The two must stay in step: a change to
// one without the other would look like lost data.
void kill_apply(const KillOp& o, KillModel& m) {
    if (o.kind == 1) {
        if (o.append) {
            auto& data = m.files[o.file];
            data.insert(data.end(), o.bytes.begin(), o.bytes.end());
        } else {
            m.files[o.file] = o.bytes;
        }
    } else {
        m.records[o.key] = o.bytes;
    }
}

fs_id file_named(const std::string& name) {
    std::vector<std::uint16_t> units(name.begin(), name.end());
    units.push_back(0);
    // The criterion holds a pointer to the units, which therefore have to live until the listing
    // returns. Names are unique within a folder, so the first hit is the only one.
    const fs_criterion by_name{FS_CRIT_AND, FS_TEST_NAME, FS_CMP_EQUAL, units.data()};
    const std::vector<fs_id> ids = list(FS_RECEIVED, 0, {by_name});
    return ids.empty() ? FS_NO_FILE : ids[0];
}

// Runs one operation on the phone's services; false when a call failed.
bool kill_run(const KillOp& o) {
    if (o.kind == 0) {
        std::vector<std::uint8_t> copy = o.bytes;
        return pmm_record_write(static_cast<std::uint8_t>(o.key >> 16), static_cast<std::uint16_t>(o.key), copy.data(),
                                static_cast<std::int32_t>(copy.size())) == PMM_OK;
    }
    if (o.kind == 1) {
        std::vector<std::uint8_t> copy = o.bytes;
        const auto length = static_cast<std::uint32_t>(copy.size());
        const fs_id id = file_named(o.file);
        if (id == FS_NO_FILE) {
            fs_entry e = entry_named(o.file, 0x80001);
            fs_id made = FS_NO_FILE;
            return fs_file_create(&made, FS_RECEIVED, &e, length, copy.data()) == FS_OK;
        }
        if (o.append) return fs_file_data_set(id, length, copy.data()) == FS_OK;
        return fs_file_write(id, 0, 0, length, copy.data()) == FS_OK;
    }
    const auto group = static_cast<std::uint8_t>(o.key >> 16);
    const auto record = static_cast<std::uint16_t>(o.key);
    if (pmm_record_alloc_at(group, record, static_cast<std::uint32_t>(o.bytes.size())) != PMM_OK) return false;
    // A piecewise record is reserved, filled and then committed, so a kill can land between any
    // two of these calls. The step of 200 relies on a length that is a multiple of it: the 600
    // bytes go in as three pieces, at 0, 200 and 400.
    for (std::size_t at = 0; at < o.bytes.size(); at += 200) {
        std::vector<std::uint8_t> piece(o.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                        o.bytes.begin() + static_cast<std::ptrdiff_t>(at + 200));
        if (pmm_record_write_part(group, record, piece.data(), 200) != PMM_OK) return false;
    }
    return pmm_record_commit(group, record) == PMM_OK;
}

void services_start() {
    os_block_init(os_block_set_table);
    os_heap_init();
    os_heap_b_init();
    pmm_init();
    fs_start();
}

// The loop, in the child the test below starts.
TEST(StorageKill, Loop) {
    const char* folder = std::getenv(kKillFolder);
    const char* pipe = std::getenv(kKillPipe);
    const char* first = std::getenv(kKillFirst);
    // In an ordinary run of the tests the variables are not set, and the loop is skipped. Without
    // this it would never end.
    if (!folder || !pipe || !first) GTEST_SKIP() << "the loop of the kill test";
    SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, folder, 0);
    const int fd = std::atoi(pipe);
    services_start();
    // The loop leaves with a different code for each kind of failure, and the parent prints the
    // status, so the stage that failed can be told from its message.
    if (!pmm_started()) std::_Exit(2);
    // The model follows the stores: the test hands over a folder it checked.
    KillModel m;
    for (std::uint8_t group : {kKillGroup, kKillPiecewise}) {
        // PMM_CURSOR_NONE starts the walk, and each call moves the cursor to the next record until
        // the status is no longer PMM_OK. The length -1 reads a whole record into a buffer sized
        // beforehand.
        std::uint16_t cursor = PMM_CURSOR_NONE;
        while (pmm_record_next(group, &cursor) == PMM_OK) {
            std::uint32_t size = 0;
            pmm_record_size_get(group, cursor, &size);
            std::vector<std::uint8_t> bytes(size);
            pmm_record_read(group, cursor, 0, -1, bytes.data());
            m.records[static_cast<std::uint32_t>(group) << 16 | cursor] = bytes;
        }
    }
    for (fs_id id : list(FS_RECEIVED, 0, {})) {
        fs_entry e{};
        read_entry(id, &e);
        m.files[name_of(e)] = data_of(id);
    }
    // There is no end condition: the loop runs until it is killed or a step fails. It begins at
    // the number the test passed on.
    for (std::uint32_t op = static_cast<std::uint32_t>(std::strtoul(first, nullptr, 10));; ++op) {
        const KillOp o = kill_op(op, m);
        if (!kill_run(o)) std::_Exit(3);
        kill_apply(o, m);
        // The report goes out only after the call has returned. Sent earlier, it would claim an
        // operation that a kill could still undo, and the test would count it as lost.
        if (::write(fd, &op, sizeof op) != sizeof op) std::_Exit(4);
    }
}

// What the stores hold now, as a model.
KillModel kill_read() {
    KillModel m;
    for (std::uint8_t group : {kKillGroup, kKillPiecewise}) {
        // The range covers the indexes the loop uses, below 40 in one group and below 16 in the
        // other, and also leaves room to notice a record that should not exist.
        for (std::uint16_t record = 0; record < 64; ++record) {
            std::uint32_t size = 0;
            const std::uint8_t st = pmm_record_size_get(group, record, &size);
            if (st == PMM_MISSING) continue;
            std::vector<std::uint8_t> bytes(size);
            if (st == PMM_EMPTY) {
                // Two bytes cannot equal a real value, since the shortest record the loop writes
                // has 20. This lets the test recognise a record that was reserved but not
                // committed.
                bytes = {0xEE, 0xEE};  // open: not one of the model's values
            } else {
                EXPECT_EQ(pmm_record_read(group, record, 0, -1, bytes.data()), PMM_OK);
            }
            m.records[static_cast<std::uint32_t>(group) << 16 | record] = bytes;
        }
    }
    for (fs_id id : list(FS_RECEIVED, 0, {})) {
        fs_entry e{};
        EXPECT_TRUE(read_entry(id, &e));
        m.files[name_of(e)] = data_of(id);
        // The entry's size and the stored data are written as separate records; a kill that kept
        // one without the other would show up here.
        EXPECT_EQ(e.size, m.files[name_of(e)].size());
    }
    return m;
}

// Reads 4-byte reports from the pipe until `count` have come (bounded);
// the last one read, or -1 when the child stopped reporting.
std::int64_t await_reports(int fd, int count) {
    std::int64_t last = -1;
    for (int got = 0; got < count;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 60000) != 1) return -1;
        std::uint32_t op = 0;
        if (::read(fd, &op, sizeof op) != sizeof op) return -1;
        last = op;
        ++got;
    }
    return last;
}

TEST(StorageKill, EveryReturnedOperationSurvivesAKillAndNoneIsHalfDone) {
    PmmTestFolder folder;
    // Model and folder carry over from one kill to the next, so later rounds also check data that
    // has been through many earlier kills.
    KillModel model;
    std::uint32_t next = 0;
    for (int point = 0; point < kKillPoints; ++point) {
        SCOPED_TRACE("kill point " + std::to_string(point));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const std::string pipe = std::to_string(fds[1]);
        const std::string first = std::to_string(next);
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            ::setenv(kKillFolder, folder.path.c_str(), 1);
            ::setenv(kKillPipe, pipe.c_str(), 1);
            ::setenv(kKillFirst, first.c_str(), 1);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            // Runs this same program again with only the loop selected. The child thus starts as a
            // new process with none of the parent's service state, while the pipe's write end
            // stays open across the exec under the number passed in the environment.
            char exe[] = "/proc/self/exe";
            char filter[] = "--gtest_filter=StorageKill.Loop";
            char* argv[] = {exe, filter, nullptr};
            ::execv(exe, argv);
            // Reached only when execv failed.
            std::_Exit(91);
        }
        ::close(fds[1]);
        // Kill points spread over the loop's first 40 operations, and up to
        // a millisecond into the operation after the report.
        const int reports = 1 + point * 17 % 40;
        std::int64_t last = await_reports(fds[0], reports);
        std::this_thread::sleep_for(std::chrono::microseconds(point * 97 % 1000));
        ::kill(pid, SIGKILL);
        int status = 0;
        // Waiting for the child comes before emptying the pipe. Once it is gone no write end is
        // open, so the reads below end at the end of the data instead of blocking.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Reports the loop made before the kill landed are still in the pipe.
        for (std::uint32_t op = 0; last >= 0 && ::read(fds[0], &op, sizeof op) == sizeof op;) last = op;
        ::close(fds[0]);
        ASSERT_GE(last, 0) << "the loop stopped reporting (status " << status << ")";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the loop ended on its own (status " << status << ")";
        // Every reported operation is in the model; the one after it may or
        // may not have been done.
        for (std::uint32_t op = next; op <= static_cast<std::uint32_t>(last); ++op) kill_apply(kill_op(op, model), model);
        // The loop runs one operation at a time and reports before it begins the next, so at most
        // this one can have started without a report.
        const std::uint32_t flight = static_cast<std::uint32_t>(last) + 1;
        const KillOp o = kill_op(flight, model);
        // Two states are allowed after the kill: `model` without the operation in flight and
        // `done` with it.
        KillModel done = model;
        kill_apply(o, done);

        ::testing::internal::CaptureStderr();
        services_start();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("warning"), std::string::npos) << err;
        KillModel now = kill_read();
        // The reservation has already given up the record's former value, so neither allowed state
        // matches. The key is taken out of all three models, and the open record is discarded in
        // the store so that the next child does not find it. Checking count first keeps operator[]
        // from adding an empty record.
        if (o.kind == 2 && now.records.count(o.key) && now.records[o.key] == std::vector<std::uint8_t>{0xEE, 0xEE}) {
            // Cut between the reservation and the commit: still open.
            EXPECT_EQ(pmm_group_discard_open(kKillPiecewise), PMM_OK);
            now.records.erase(o.key);
            done.records.erase(o.key);
            model.records.erase(o.key);
        }
        // Whole maps are compared, so a lost older operation or a stray record is found too, not
        // just the state of the last one.
        const bool before = now.records == model.records && now.files == model.files;
        const bool after = now.records == done.records && now.files == done.files;
        EXPECT_TRUE(before || after) << "operation " << flight << " (kind " << o.kind << ") is half done, or an "
                                     << "earlier one is missing";
        if (after) model = done;
        // The number moves on even if the operation was not done. Nothing is missed, because the
        // next child reads its model from the stores and so starts from the same state as this
        // one.
        next = flight + 1;
        fs_stop();
        pmm_stop();
        // After a failure the model may no longer match the stores, and further rounds would only
        // repeat the same mismatch.
        if (HasFailure()) break;
    }
}

}  // namespace
