// Persistence: records survive a restart and a process ended right after the
// write call; a damaged image is kept aside and every intact record of it
// recovered; a write cut short leaves the stored image whole; one instance
// per folder, told apart from a folder that cannot be written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <vector>

#include "pmm.h"
#include "host/instance.h"
#include "pmm_image.h"
#include "pmm_test_folder.h"

namespace {

constexpr std::uint8_t kGroup = 13;

std::uint8_t put(std::uint16_t record, std::vector<std::uint8_t> bytes) {
    return pmm_record_write(kGroup, record, bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

std::vector<std::uint16_t> stored_records() {
    std::vector<std::uint16_t> out;
    std::uint16_t cursor = PMM_CURSOR_NONE;
    while (pmm_record_next(kGroup, &cursor) == PMM_OK) out.push_back(cursor);
    return out;
}

std::vector<std::uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void file_write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int child_exit_code(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(PmmImage, RecordsSurviveARestartOverTheSameFolder) {
    PmmTestFolder folder;
    pmm_init();
    ASSERT_EQ(put(0, {1, 2, 3}), PMM_OK);
    ASSERT_EQ(put(9, {}), PMM_OK);  // an empty record is a record
    std::uint16_t open_index = 0;
    ASSERT_EQ(pmm_record_alloc(51, 64, &open_index), PMM_OK);
    pmm_stop();

    pmm_init();
    EXPECT_EQ(stored_records(), (std::vector<std::uint16_t>{0, 9}));
    std::uint8_t buf[3] = {};
    EXPECT_EQ(pmm_record_read(kGroup, 0, 0, 3, buf), PMM_OK);
    EXPECT_EQ(buf[2], 3);
    std::uint32_t size = 1;
    EXPECT_EQ(pmm_record_size_get(kGroup, 9, &size), PMM_OK);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(pmm_record_size_get(51, open_index, &size), PMM_EMPTY);  // still open
    std::uint8_t part[2] = {7, 8};
    EXPECT_EQ(pmm_record_write_part(51, open_index, part, 2), PMM_OK);
    pmm_stop();
}

TEST(PmmImage, AWriteIsOnDiskWhenTheCallReturns) {
    PmmTestFolder folder;
    std::fflush(stdout);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        pmm_init();
        std::uint8_t data[4] = {4, 3, 2, 1};
        const std::uint8_t st = pmm_record_write(kGroup, 4, data, 4);
        _exit(st == PMM_OK ? 0 : 1);  // no stop, no flush
    }
    ASSERT_EQ(child_exit_code(pid), 0);
    pmm_init();
    std::uint8_t buf[4] = {};
    EXPECT_EQ(pmm_record_read(kGroup, 4, 0, 4, buf), PMM_OK);
    EXPECT_EQ(buf[0], 4);
    pmm_stop();
}

// The paths in `folder` whose names start with `prefix`.
std::vector<std::string> named(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().string());
    return out;
}

TEST(PmmImage, ADamagedImageIsKeptAsideAndItsIntactRecordsRecovered) {
    struct Case {
        const char* name;
        void (*damage)(std::vector<std::uint8_t>& image, std::size_t second, std::size_t third);
        std::vector<std::uint16_t> kept;
    };
    // Records 1, 2 and 3 of 40 bytes each; `second`/`third` are where their
    // record headers start.
    const Case cases[] = {
        {"cut in the middle of the last record",
         [](std::vector<std::uint8_t>& b, std::size_t, std::size_t third) { b.resize(third + 30); },
         {1, 2}},
        {"cut in the middle of a record header",
         [](std::vector<std::uint8_t>& b, std::size_t, std::size_t third) { b.resize(third + 10); },
         {1, 2}},
        {"one byte of the middle record's data changed",
         [](std::vector<std::uint8_t>& b, std::size_t second, std::size_t) { b[second + 24 + 5] ^= 0x01; },
         {1, 3}},
        {"one byte of the middle record's header changed",
         [](std::vector<std::uint8_t>& b, std::size_t second, std::size_t) { b[second + 12] ^= 0x40; },
         {1, 3}},
        {"one byte of the magic changed", [](std::vector<std::uint8_t>& b, std::size_t, std::size_t) { b[3] ^= 0x01; },
         {1, 2, 3}},
        {"version 2", [](std::vector<std::uint8_t>& b, std::size_t, std::size_t) { b[8] = 2; }, {1, 2, 3}},
        {"cut inside the file header", [](std::vector<std::uint8_t>& b, std::size_t, std::size_t) { b.resize(10); },
         {}},
        {"empty", [](std::vector<std::uint8_t>& b, std::size_t, std::size_t) { b.clear(); }, {}},
        {"a record stored twice",
         [](std::vector<std::uint8_t>& b, std::size_t second, std::size_t) {
             const std::vector<std::uint8_t> first(b.begin() + PMM_IMAGE_FILE_HEADER, b.begin() + second);
             b.insert(b.end(), first.begin(), first.end());
         },
         {1, 2, 3}},
        {"bytes after the last record",
         [](std::vector<std::uint8_t>& b, std::size_t, std::size_t) { b.insert(b.end(), 7, 0xEE); },
         {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PmmTestFolder folder;
        pmm_init();
        for (std::uint16_t r : {1, 2, 3}) ASSERT_EQ(put(r, std::vector<std::uint8_t>(40, static_cast<std::uint8_t>(r))), PMM_OK);
        pmm_stop();
        std::vector<std::uint8_t> image = file_bytes(folder.image());
        const std::size_t record = PMM_IMAGE_RECORD_HEADER + 40;
        ASSERT_EQ(image.size(), PMM_IMAGE_FILE_HEADER + 3 * record);
        c.damage(image, PMM_IMAGE_FILE_HEADER + record, PMM_IMAGE_FILE_HEADER + 2 * record);
        file_write(folder.image(), image);

        ::testing::internal::CaptureStderr();
        pmm_init();
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(pmm_started());
        EXPECT_EQ(stored_records(), c.kept);
        for (std::uint16_t r : c.kept) {
            std::uint8_t buf[40] = {};
            EXPECT_EQ(pmm_record_read(kGroup, r, 0, 40, buf), PMM_OK);
            EXPECT_EQ(buf[39], r);
        }
        // The damaged image is kept byte for byte, and the user is told.
        const std::vector<std::string> aside = named(folder.path, std::string(PMM_IMAGE_NAME) + ".damaged-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(file_bytes(aside[0]), image);
        EXPECT_NE(err.find("warning: permanent memory: " + folder.image()), std::string::npos) << err;
        EXPECT_NE(err.find(aside[0]), std::string::npos) << err;
        EXPECT_NE(folder.log_text().find("*** Warning: permanent memory: " + folder.image()), std::string::npos);
        // The new image holds what was recovered, and writing goes on.
        EXPECT_EQ(put(5, {5}), PMM_OK);
        pmm_stop();
        ::testing::internal::CaptureStderr();
        pmm_init();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        std::vector<std::uint16_t> now = c.kept;
        now.push_back(5);
        EXPECT_EQ(stored_records(), now);
        EXPECT_EQ(named(folder.path, std::string(PMM_IMAGE_NAME) + ".damaged-").size(), 1u);
        pmm_stop();
    }
}

TEST(PmmImage, AnImageThatCannotBeReadIsMovedAsideNotReplaced) {
    PmmTestFolder folder;
    // A folder where the image should be, with something in it.
    ASSERT_TRUE(std::filesystem::create_directory(folder.image()));
    file_write(folder.image() + "/keep", {1, 2, 3});
    ::testing::internal::CaptureStderr();
    pmm_init();
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(pmm_started());
    EXPECT_TRUE(stored_records().empty());
    EXPECT_NE(err.find("cannot be read"), std::string::npos) << err;
    const std::vector<std::string> aside = named(folder.path, std::string(PMM_IMAGE_NAME) + ".damaged-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(file_bytes(aside[0] + "/keep"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(put(0, {1}), PMM_OK);
    pmm_stop();
}

TEST(PmmImage, MissingImageStartsEmptyWithoutAWarning) {
    PmmTestFolder folder;
    ::testing::internal::CaptureStderr();
    pmm_init();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(pmm_started());
    EXPECT_TRUE(stored_records().empty());
    EXPECT_EQ(put(0, {1}), PMM_OK);
    pmm_stop();
    EXPECT_TRUE(named(folder.path, std::string(PMM_IMAGE_NAME) + ".damaged-").empty());
}

TEST(PmmImage, ASecondInstanceOnTheSameFolderStaysStopped) {
    PmmTestFolder folder;
    pmm_init();
    ASSERT_TRUE(pmm_started());
    EXPECT_EQ(pmm_data_folder(), folder.path);
    std::fflush(stdout);
    std::fflush(stderr);
    int err_pipe[2];
    ASSERT_EQ(::pipe(err_pipe), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(err_pipe[1], STDERR_FILENO);
        pmm_init();  // the parent still holds the folder
        std::uint8_t byte = 0;
        _exit(!pmm_started() && pmm_record_read(kGroup, 0, 0, 1, &byte) == PMM_STOPPED ? 0 : 1);
    }
    ::close(err_pipe[1]);
    std::string err;
    char chunk[256];
    for (ssize_t n; (n = ::read(err_pipe[0], chunk, sizeof chunk)) > 0;) err.append(chunk, static_cast<std::size_t>(n));
    ::close(err_pipe[0]);
    EXPECT_EQ(child_exit_code(pid), 0);
    EXPECT_NE(err.find("the data folder " + folder.path + " is in use by another emulator"), std::string::npos) << err;
    EXPECT_EQ(err.find("cannot write"), std::string::npos) << err;
    pmm_stop();
}

TEST(PmmImage, AFolderThatCannotBeWrittenIsNotCalledInUse) {
    // Ways a folder fails whoever runs the test (root included).
    struct Case {
        const char* name;
        void (*prepare)(const std::string& base, std::string* folder);
        const char* reason;
    };
    const Case cases[] = {
        {"a file on the folder's path",
         [](const std::string& base, std::string* folder) {
             file_write(base + "/file", {1});
             *folder = base + "/file/data";
         },
         "Not a directory"},
        {"the folder is a file",
         [](const std::string& base, std::string* folder) {
             file_write(base + "/data", {1});
             *folder = base + "/data";
         },
         "Not a directory"},
        {"a folder where the lock file goes",
         [](const std::string& base, std::string* folder) {
             *folder = base + "/data";
             std::filesystem::create_directories(*folder + "/" + host::kFolderLockName);
         },
         "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PmmTestFolder base;
        std::string folder;
        c.prepare(base.path, &folder);
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, folder.c_str(), 0);
        ::testing::internal::CaptureStderr();
        pmm_init();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(pmm_started());
        EXPECT_EQ(pmm_data_folder(), "");
        EXPECT_NE(err.find("cannot write the data folder " + folder + " (" + c.reason + ")"), std::string::npos) << err;
        EXPECT_EQ(err.find("in use"), std::string::npos) << err;
        EXPECT_NE(base.log_text().find("cannot write the data folder " + folder), std::string::npos);
        pmm_stop();
    }
}

// A write that fails part-way (here: the file size limit) must leave the
// stored image as it was: the new image is written in full before it
// replaces the old one.
TEST(PmmImage, AWriteCutShortLeavesTheStoredImageAsItWas) {
    PmmTestFolder folder;
    pmm_init();
    for (std::uint16_t r : {0, 1, 2}) ASSERT_EQ(put(r, std::vector<std::uint8_t>(100, static_cast<std::uint8_t>(r))), PMM_OK);
    const std::vector<std::uint8_t> before = file_bytes(folder.image());
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit cut = old;
    cut.rlim_cur = before.size() + 1000;  // the next image needs more
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cut), 0);
    const std::uint8_t st = put(3, std::vector<std::uint8_t>(4000, 3));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(st, PMM_NO_SPACE);
    EXPECT_EQ(file_bytes(folder.image()), before);
    EXPECT_EQ(stored_records(), (std::vector<std::uint16_t>{0, 1, 2}));
    pmm_stop();
    pmm_init();
    EXPECT_EQ(stored_records(), (std::vector<std::uint16_t>{0, 1, 2}));
    EXPECT_TRUE(named(folder.path, std::string(PMM_IMAGE_NAME) + ".damaged-").empty());
    pmm_stop();
}

}  // namespace

namespace {

TEST(PmmImage, WithoutThePropertyTheFolderIsTheInstancesOwn) {
    PmmTestFolder base;
    SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, "", 0);
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", base.path.c_str(), 1);
    host::instance_id_set(42);
    pmm_init();
    EXPECT_EQ(pmm_data_folder(), base.path + "/r740/42");
    EXPECT_EQ(put(0, {1}), PMM_OK);
    EXPECT_TRUE(std::filesystem::exists(base.path + "/r740/42/" + PMM_IMAGE_NAME));
    pmm_stop();
    host::instance_id_set(0);
    if (old) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

}  // namespace

namespace {

TEST(PmmImage, AChangeThatCannotBeStoredIsUndoneAndReported) {
    PmmTestFolder folder;
    pmm_init();
    ASSERT_EQ(put(0, {1}), PMM_OK);
    // A folder in the way of the new image makes every image write fail.
    ASSERT_TRUE(std::filesystem::create_directory(folder.image() + ".new"));
    EXPECT_EQ(put(1, {2}), PMM_NO_SPACE);
    EXPECT_EQ(pmm_record_delete(kGroup, 0), PMM_DELETE_FAILED);
    EXPECT_EQ(pmm_group_clear(kGroup), PMM_DELETE_FAILED);
    EXPECT_EQ(stored_records(), (std::vector<std::uint16_t>{0}));
    std::filesystem::remove(folder.image() + ".new");
    EXPECT_EQ(put(1, {2}), PMM_OK);
    pmm_stop();
    pmm_init();
    EXPECT_EQ(stored_records(), (std::vector<std::uint16_t>{0, 1}));
    pmm_stop();
}

}  // namespace
