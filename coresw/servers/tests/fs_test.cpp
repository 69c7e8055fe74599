// The file services: fixed folders, create, list with filters and sort keys,
// sizes, records, recursive delete, the buffer hand-over and persistence of
// the flash drive.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fs.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "server_messages.h"
#include "services.h"

namespace {

fs_entry entry_named(const std::string& name, std::uint32_t type) {
    fs_entry e{};
    for (std::size_t i = 0; i < name.size() && i < FS_NAME_UNITS; ++i) e.name[i] = static_cast<std::uint8_t>(name[i]);
    e.type = type;
    return e;
}

std::string name_of(const fs_entry& e) {
    std::string out;
    for (unsigned i = 0; i < FS_NAME_UNITS && e.name[i]; ++i) out += static_cast<char>(e.name[i]);
    return out;
}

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

class FsTest : public ::testing::Test {
protected:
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

TEST_F(FsTest, FilesAndFoldersAreCreatedListedSizedAndDeletedRecursively) {
    const fs_id suite = make_folder(FS_APPLICATIONS, "Suite");
    const fs_id jad = make_file(suite, "game.jad", FS_TYPE_JAD, 10);
    const fs_id jar = make_file(suite, "game.jar", FS_TYPE_JAR, 70000);  // more than 64 KiB in one call
    const fs_id sub = make_folder(suite, "data");
    const fs_id store = make_file(sub, "rms", FS_TYPE_RECORD_STORE, 5);
    const fs_id png = make_file(FS_GRAPHICS, "pic.png", 0x20006, 3);
    EXPECT_EQ(suite >> 16, FS_DRIVE_FLASH);

    const std::uint32_t jar_type = FS_TYPE_JAR;
    const std::uint32_t image_class = FS_TYPE_IMAGE;
    const std::uint32_t jad_type = FS_TYPE_JAD;
    const std::uint16_t jad_name[] = {'g', 'a', 'm', 'e', '.', 'j', 'a', 'd', 0};
    // Folders come first in every order.
    EXPECT_EQ(list(suite, 0, {}), (std::vector<fs_id>{sub, jad, jar}));
    EXPECT_EQ(list(suite, 0, {{FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &jar_type}}), (std::vector<fs_id>{jar}));
    EXPECT_EQ(list(suite, 0, {{FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &jar_type},
                              {FS_CRIT_OR, FS_TEST_NAME, FS_CMP_EQUAL, jad_name}}),
              (std::vector<fs_id>{jad, jar}));
    EXPECT_EQ(list(suite, 0, {{FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_NOT_EQUAL, &jad_type},
                              {FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_NOT_EQUAL, &jar_type}}),
              (std::vector<fs_id>{sub}));
    EXPECT_EQ(list(FS_GALLERY, 1, {{FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &image_class}}), (std::vector<fs_id>{png}));
    EXPECT_EQ(list(FS_APPLICATIONS, 1, {}), (std::vector<fs_id>{suite, sub, jad, jar, store}));
    EXPECT_TRUE(list(FS_GAMES, 0, {}).empty());
    // Folders first, then by the key.
    EXPECT_EQ(list(suite, 0, {}, FS_SORT_NAME_DOWN), (std::vector<fs_id>{sub, jar, jad}));
    EXPECT_EQ(list(suite, 0, {}, FS_SORT_SIZE_DOWN), (std::vector<fs_id>{sub, jar, jad}));
    EXPECT_EQ(list(suite, 0, {}, FS_SORT_SIZE_UP), (std::vector<fs_id>{sub, jad, jar}));
    std::uint32_t count = 0;
    EXPECT_EQ(fs_child_count(FS_APPLICATIONS, 1, &count), FS_OK);
    EXPECT_EQ(count, 5u);

    std::uint32_t size = 0;
    EXPECT_EQ(fs_file_size_get(jar, &size), FS_OK);
    EXPECT_EQ(size, 70000u);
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
    EXPECT_EQ(free_after - free_before, 70015u + 5 * sizeof(fs_entry));
    for (fs_id gone : {suite, jad, jar, sub, store}) EXPECT_FALSE(read_entry(gone, &e));
    EXPECT_TRUE(list(FS_APPLICATIONS, 1, {}).empty());
    EXPECT_EQ(fs_entry_delete(suite), FS_NOT_FOUND);
}

TEST_F(FsTest, NamesIdsAndProtectedEntriesAreChecked) {
    const fs_id a = make_file(FS_RECEIVED, "a", 0x40001, 1);
    fs_id id = 0;
    fs_entry dup = entry_named("a", 0x40001);
    EXPECT_EQ(fs_file_create(&id, FS_RECEIVED, &dup, 0, nullptr), FS_BAD_NAME);
    fs_entry empty = entry_named("", 0x40001);
    EXPECT_EQ(fs_file_create(&id, FS_RECEIVED, &empty, 0, nullptr), FS_BAD_NAME);
    fs_entry full = entry_named(std::string(FS_NAME_UNITS, 'n'), 0x40001);  // no terminator
    EXPECT_EQ(fs_file_create(&id, FS_RECEIVED, &full, 0, nullptr), FS_OK);
    fs_entry any = entry_named("b", 0x40001);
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
    EXPECT_EQ(fs_entry_delete(box), FS_READ_ONLY);
    fs_entry still{};
    EXPECT_TRUE(read_entry(locked_id, &still));

    // The entry record write takes the name, kind and flags only.
    fs_entry change{};
    ASSERT_TRUE(read_entry(a, &change));
    const std::uint32_t parent = change.parent;
    change = entry_named("renamed", 0x40002);
    change.parent = 0x10001;
    change.size = 12345;
    EXPECT_EQ(fs_entry_info_set(a, FS_RECORD_ENTRY, &change, sizeof change), FS_OK);
    ASSERT_TRUE(read_entry(a, &change));
    EXPECT_EQ(name_of(change), "renamed");
    EXPECT_EQ(change.type, 0x40002u);
    EXPECT_EQ(change.parent, parent);
    EXPECT_EQ(change.size, 1u);
    std::uint16_t taken[] = {'b', 'o', 'x', 0};
    EXPECT_EQ(fs_entry_rename(a, taken), FS_BAD_NAME);
}

TEST_F(FsTest, WriteCallsFreePhoneBlocksAndDataIsAppendedAndReplaced) {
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
    EXPECT_EQ(fs_file_data_set(id, 2, more), FS_OK);
    EXPECT_FALSE(os_block_known(more));
    EXPECT_EQ(fs_file_data_set(id, 0, nullptr), FS_OK);  // closes
    char buf[7] = {};
    EXPECT_EQ(fs_file_data_get(id, 0, 6, buf), FS_OK);
    EXPECT_STREQ(buf, "abcdef");
    EXPECT_EQ(fs_file_data_get(id, 4, 3, buf), FS_FAILED);

    char replacement[3] = {'x', 'y', 'z'};  // not a phone block: stays the caller's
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
    EXPECT_EQ(fs_record_read(kept, 7, &block, &size), FS_NO_RECORD);
    EXPECT_FALSE(read_entry(temp, &e));
    EXPECT_TRUE(list(FS_TEMP_MEMORY, 1, {}).empty());
    // New ids do not reuse the kept one.
    EXPECT_GT(make_file(FS_INBOX, "second", 0x80001, 1), kept);
}

TEST_F(FsTest, AFileIsOnDiskWhenTheCreateCallReturns) {
    fs_stop();
    pmm_stop();
    std::fflush(stdout);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        pmm_init();
        fs_entry e = entry_named("quick", 0x80001);
        std::uint8_t data[5] = {9, 9, 9, 9, 9};
        fs_id id = 0;
        const std::uint8_t r = fs_file_create(&id, FS_SENT, &e, 5, data);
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
    EXPECT_EQ(copied >> 16, FS_DRIVE_FLASH);
    EXPECT_EQ(list(copied, 0, {}).size(), 1u);
    EXPECT_EQ(fs_entry_copy(suite, &copied, FS_GAMES), FS_BAD_NAME);  // the name is taken there now
    EXPECT_EQ(fs_entry_copy(suite, &copied, jar), FS_NOT_FOLDER);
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
    EXPECT_EQ(fs_folder_clear(FS_PERMANENT_MEMORY), FS_OK);
    EXPECT_EQ(list(FS_RECEIVED, 0, {}), (std::vector<fs_id>{kept}));
    EXPECT_TRUE(list(FS_GAMES, 0, {}).empty());
    EXPECT_TRUE(read_entry(FS_GAMES, &e));
}

}  // namespace

namespace {

TEST_F(FsTest, DamagedOrMissingDataFilesLeaveTheEntryEmptyAndStrayFilesGo) {
    const fs_id a = make_file(FS_TONES, "a", FS_TYPE_SOUND | 1, 30);
    const fs_id b = make_file(FS_TONES, "b", FS_TYPE_SOUND | 1, 40);
    const fs_id c = make_file(FS_TONES, "c", FS_TYPE_SOUND | 1, 50);
    ASSERT_EQ(fs_entry_delete(c), FS_OK);
    fs_stop();
    pmm_stop();
    const std::string files = folder.path + "/" + FS_DATA_FOLDER + "/";
    char name[16];
    std::snprintf(name, sizeof name, "%08x.dat", a);
    std::filesystem::resize_file(files + name, 10);  // cut
    std::snprintf(name, sizeof name, "%08x.dat", c);
    EXPECT_FALSE(std::filesystem::exists(files + name));  // deleted with its entry
    std::ofstream(files + "0001ffff.dat") << "stray";
    pmm_init();
    fs_start();
    std::uint32_t size = 99;
    EXPECT_EQ(fs_file_size_get(a, &size), FS_OK);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(fs_file_size_get(b, &size), FS_OK);
    EXPECT_EQ(size, 40u);
    EXPECT_FALSE(std::filesystem::exists(files + "0001ffff.dat"));
}

}  // namespace

namespace {

TEST_F(FsTest, ACreateThatCannotBeStoredIsUndoneAndReported) {
    const std::string blocker = folder.path + "/" + FS_IMAGE_NAME + ".new";
    ASSERT_TRUE(std::filesystem::create_directory(blocker));
    fs_entry e = entry_named("lost", 0x80001);
    std::uint8_t data[2] = {1, 2};
    fs_id id = 0;
    EXPECT_EQ(fs_file_create(&id, FS_INBOX, &e, 2, data), FS_DRIVE_FULL);
    EXPECT_TRUE(list(FS_INBOX, 0, {}).empty());
    std::filesystem::remove(blocker);
    EXPECT_EQ(fs_file_create(&id, FS_INBOX, &e, 2, data), FS_OK);
}

}  // namespace
