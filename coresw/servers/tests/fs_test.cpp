// The file services: fixed folders, create, list with filters and sort keys,
// sizes, records, recursive delete, the buffer hand-over and persistence of
// the flash drive.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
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

std::string data_name(fs_id id) {
    char name[16];
    std::snprintf(name, sizeof name, "%08x.dat", id);
    return name;
}

std::vector<std::uint8_t> file_bytes(const std::string& path) {
    if (!std::filesystem::is_regular_file(path)) return {};
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void file_write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Changes one bit of the file's byte `at`; the length stays.
void flip_bit(const std::string& path, std::size_t at) {
    std::vector<std::uint8_t> b = file_bytes(path);
    b.at(at) ^= 0x01;
    file_write(path, b);
}

// The names in `folder` that start with `prefix`.
std::vector<std::string> named(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) == 0) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::uint8_t> data_of(fs_id id) {
    std::uint32_t size = 0;
    void* block = nullptr;
    if (fs_entry_info_get(id, &size, &block) != FS_OK) return {};
    std::vector<std::uint8_t> out(static_cast<std::uint8_t*>(block), static_cast<std::uint8_t*>(block) + size);
    fs_free(block);
    return out;
}

TEST_F(FsTest, ADamagedDataFileLeavesItsFileEmptyAndIsKeptAside) {
    struct Case {
        const char* name;
        void (*damage)(const std::string& path);
        bool kept;  // the damaged data file is kept aside
    };
    const Case cases[] = {
        {"one byte changed", [](const std::string& path) { flip_bit(path, 17); }, true},
        {"cut short", [](const std::string& path) { std::filesystem::resize_file(path, 10); }, true},
        {"longer", [](const std::string& path) { std::ofstream(path, std::ios::app) << "x"; }, true},
        {"missing", [](const std::string& path) { std::filesystem::remove(path); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs_id a = make_file(FS_TONES, "a", FS_TYPE_SOUND | 1, 30);
        const fs_id b = make_file(FS_TONES, "b", FS_TYPE_SOUND | 1, 40);
        fs_stop();
        pmm_stop();
        const std::string files = folder.path + "/" + FS_DATA_FOLDER;
        c.damage(files + "/" + data_name(a));
        const std::vector<std::uint8_t> damaged_bytes = file_bytes(files + "/" + data_name(a));
        ::testing::internal::CaptureStderr();
        pmm_init();
        fs_start();
        const std::string err = ::testing::internal::GetCapturedStderr();
        std::uint32_t size = 99;
        EXPECT_EQ(fs_file_size_get(a, &size), FS_OK);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(data_of(b), std::vector<std::uint8_t>(40, 40));
        EXPECT_NE(err.find("data file " + files + "/" + data_name(a)), std::string::npos) << err;
        const std::vector<std::string> aside = named(files, data_name(a) + ".damaged-");
        if (c.kept) {
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(file_bytes(files + "/" + aside[0]), damaged_bytes);
        } else {
            EXPECT_TRUE(aside.empty());
        }
        EXPECT_EQ(fs_entry_delete(a), FS_OK);
        EXPECT_EQ(fs_entry_delete(b), FS_OK);
        for (const std::string& name : aside) std::filesystem::remove(files + "/" + name);
    }
}

TEST_F(FsTest, StrayDataFilesGoOnlyWhenTheImageWasReadWhole) {
    const fs_id a = make_file(FS_TONES, "a", FS_TYPE_SOUND | 1, 30);
    fs_stop();
    pmm_stop();
    const std::string files = folder.path + "/" + FS_DATA_FOLDER + "/";
    std::ofstream(files + "0001ffff.dat") << "stray";
    std::ofstream(files + "0001fffe.dat.new") << "half";
    std::ofstream(files + "notes.txt") << "not ours";
    pmm_init();
    fs_start();
    EXPECT_EQ(data_of(a), std::vector<std::uint8_t>(30, 30));
    EXPECT_FALSE(std::filesystem::exists(files + "0001ffff.dat"));
    EXPECT_FALSE(std::filesystem::exists(files + "0001fffe.dat.new"));
    EXPECT_TRUE(std::filesystem::exists(files + "notes.txt"));
}

// The flash drive's image damaged in the ways a user meets: no data file is
// ever deleted, the image is kept aside, and what it still holds is used.
TEST_F(FsTest, ADamagedDriveImageKeepsEveryDataFile) {
    struct Case {
        const char* name;
        void (*damage)(const std::string& image);
        int files_kept;  // of the three files, those that keep their data
    };
    const Case cases[] = {
        {"one byte of the magic changed", [](const std::string& image) { flip_bit(image, 0); }, 3},
        {"the last record cut",
         [](const std::string& image) {
             std::filesystem::resize_file(image, std::filesystem::file_size(image) - 5);
         },
         2},
        {"a folder in its place",
         [](const std::string& image) {
             std::filesystem::remove(image);
             std::filesystem::create_directory(image);
         },
         0},
        {"missing", [](const std::string& image) { std::filesystem::remove(image); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        std::vector<fs_id> ids;
        for (const char* name : {"a", "b", "c"}) ids.push_back(make_file(FS_TONES, name, FS_TYPE_SOUND | 1, 50));
        fs_stop();
        pmm_stop();
        const std::string image = folder.path + "/" + FS_IMAGE_NAME;
        const std::string files = folder.path + "/" + FS_DATA_FOLDER;
        c.damage(image);
        const std::vector<std::uint8_t> damaged = file_bytes(image);
        ::testing::internal::CaptureStderr();
        pmm_init();
        fs_start();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("warning: file services: "), std::string::npos) << err;

        int with_data = 0;
        for (fs_id id : ids) with_data += data_of(id) == std::vector<std::uint8_t>(50, 50);
        EXPECT_EQ(with_data, c.files_kept);
        // Every data file is still there: in use, or kept aside.
        for (fs_id id : ids) {
            const std::vector<std::string> any = named(files, data_name(id));
            EXPECT_EQ(any.size(), 1u) << data_name(id);
            for (const std::string& name : any) EXPECT_EQ(file_bytes(files + "/" + name), std::vector<std::uint8_t>(50, 50));
        }
        const std::vector<std::string> aside = named(folder.path, std::string(FS_IMAGE_NAME) + ".damaged-");
        if (std::string(c.name) == "missing") {
            EXPECT_TRUE(aside.empty());
        } else {
            ASSERT_EQ(aside.size(), 1u);
            if (std::filesystem::is_regular_file(folder.path + "/" + aside[0]))
                EXPECT_EQ(file_bytes(folder.path + "/" + aside[0]), damaged);
        }
        // The drive was stored anew: another restart reads it whole and keeps
        // the same files (those kept aside stay aside).
        fs_stop();
        pmm_stop();
        ::testing::internal::CaptureStderr();
        pmm_init();
        fs_start();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        int again = 0;
        for (fs_id id : ids) {
            again += data_of(id) == std::vector<std::uint8_t>(50, 50);
            EXPECT_EQ(named(files, data_name(id)).size(), 1u) << data_name(id);
        }
        EXPECT_EQ(again, c.files_kept);
        // A clean slate for the next case.
        fs_stop();
        pmm_stop();
        std::filesystem::remove_all(files);
        for (const std::string& name : named(folder.path, FS_IMAGE_NAME)) std::filesystem::remove_all(folder.path + "/" + name);
    }
}

// Two tasks on the file services at once, on both drives: every call is
// whole (the services serialise them), so no entry is lost, doubled or torn,
// in memory or on disk.
TEST_F(FsTest, TwoThreadsUseTheFileServicesAtOnce) {
    constexpr int kFiles = 40;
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
            if (after_restart && m.folder >> 16 == FS_DRIVE_RAM) continue;
            EXPECT_EQ(m.ids.size(), static_cast<std::size_t>(kFiles / 2));
            EXPECT_EQ(list(m.folder, 0, {}), m.ids);
            for (fs_id id : m.ids) EXPECT_EQ(data_of(id), std::vector<std::uint8_t>(2000, static_cast<std::uint8_t>(m.tag)));
            all.insert(all.end(), m.ids.begin(), m.ids.end());
        }
        std::sort(all.begin(), all.end());
        EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());  // no id twice
    };
    check(false);
    restart();
    check(true);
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
