// Persistence: records survive a restart and a process ended right after the
// write call; the image of an earlier build is imported once (a damaged one
// kept aside with every intact record of it recovered); a change the store
// cannot take leaves it as it was; one instance per folder, told apart from a
// folder that cannot be written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "pmm.h"
#include "host/instance.h"
#include "pmm_image.h"
#include "pmm_store.h"
#include "pmm_test_folder.h"

namespace {

using pmmt::file_bytes;
using pmmt::file_write;
using pmmt::named;

constexpr std::uint8_t kGroup = 13;

// The bytes are taken by value, so a test can pass a braced list and data() still gives a writable
// pointer. An empty list becomes a write of size 0.
std::uint8_t put(std::uint16_t record, std::vector<std::uint8_t> bytes) {
    return pmm_record_write(kGroup, record, bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

// Walks the group from PMM_CURSOR_NONE until the call returns something other than PMM_OK. The
// tests compare the result as an ordered list, so they also check that the walk goes up by index.
std::vector<std::uint16_t> stored_records(std::uint8_t group = kGroup) {
    std::vector<std::uint16_t> out;
    std::uint16_t cursor = PMM_CURSOR_NONE;
    while (pmm_record_next(group, &cursor) == PMM_OK) out.push_back(cursor);
    return out;
}

// A failed call gives the single byte 0xEE, which no test here expects as content. A missing or
// still open record therefore cannot pass for an empty one, which gives an empty vector. Length -1
// reads from the offset to the end of the record.
std::vector<std::uint8_t> record_of(std::uint8_t group, std::uint16_t record) {
    std::uint32_t size = 0;
    if (pmm_record_size_get(group, record, &size) != PMM_OK) return {0xEE};
    std::vector<std::uint8_t> bytes(size);
    if (pmm_record_read(group, record, 0, -1, bytes.data()) != PMM_OK) return {0xEE};
    return bytes;
}

int child_exit_code(pid_t pid) {
    int status = 0;
    // A child ended by a signal has no exit code. It gives -1, so a crash cannot be taken for the
    // code 0 the tests wait for.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(PmmImage, RecordsSurviveARestartOverTheSameFolder) {
    PmmTestFolder folder;
    pmm_init();
    ASSERT_EQ(put(0, {1, 2, 3}), PMM_OK);
    ASSERT_EQ(put(9, {}), PMM_OK);  // an empty record is a record
    // A record allocated but not committed. The restart has to keep it open, with room for further
    // pieces, and not drop it or turn it into a finished record.
    std::uint16_t open_index = 0;
    ASSERT_EQ(pmm_record_alloc(51, 64, &open_index), PMM_OK);
    pmm_stop();

    pmm_init();
    EXPECT_EQ(stored_records(), (std::vector<std::uint16_t>{0, 9}));
    std::uint8_t buf[3] = {};
    EXPECT_EQ(pmm_record_read(kGroup, 0, 0, 3, buf), PMM_OK);
    EXPECT_EQ(buf[2], 3);
    // Starts at 1 so that the 0 expected below shows that the call wrote the size.
    std::uint32_t size = 1;
    EXPECT_EQ(pmm_record_size_get(kGroup, 9, &size), PMM_OK);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(pmm_record_size_get(51, open_index, &size), PMM_EMPTY);  // still open
    std::uint8_t part[2] = {7, 8};
    EXPECT_EQ(pmm_record_write_part(51, open_index, part, 2), PMM_OK);
    pmm_stop();
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.path + "/" + PMM_STORE_NAME));
}

TEST(PmmImage, AWriteIsOnDiskWhenTheCallReturns) {
    PmmTestFolder folder;
    // fork copies unwritten stdio buffers into the child. Emptying them first keeps earlier test
    // output from being printed twice.
    std::fflush(stdout);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The manager starts in the child and not in the parent. The parent starts its own only
        // after the child has ended, since two processes cannot hold the folder at once.
        pmm_init();
        std::uint8_t data[4] = {4, 3, 2, 1};
        const std::uint8_t st = pmm_record_write(kGroup, 4, data, 4);
        // _exit runs no destructors and no exit handlers, so neither the folder object nor the
        // manager gets a chance to tidy up. What the parent reads afterwards was stored by the
        // write call itself.
        _exit(st == PMM_OK ? 0 : 1);  // no stop, no flush
    }
    ASSERT_EQ(child_exit_code(pid), 0);
    pmm_init();
    std::uint8_t buf[4] = {};
    EXPECT_EQ(pmm_record_read(kGroup, 4, 0, 4, buf), PMM_OK);
    EXPECT_EQ(buf[0], 4);
    pmm_stop();
}

// The folder an earlier build left: its image is read once, the records are
// the manager's from then on, and the image is kept as it was.
TEST(PmmImage, TheImageOfAnEarlierBuildIsImportedOnce) {
    PmmTestFolder folder;
    // The test works on a copy, because the import renames the image it reads and the original is
    // needed again further down.
    const std::string old = pmmt::old_folder() + "/" + PMM_IMAGE_NAME;
    std::filesystem::copy_file(old, folder.image());
    // Run once right after the import and once after a restart, so the same expectations hold for
    // the imported records and for those loaded from the store.
    auto check = [] {
        EXPECT_EQ(record_of(kGroup, 0), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
        EXPECT_EQ(record_of(kGroup, 9), std::vector<std::uint8_t>{});
        std::vector<std::uint8_t> big(300);
        // The pattern wraps at 256: byte 85 is 255 and byte 86 is 258 - 256 = 2. With 300 bytes
        // the record is also longer than a one-byte length could express.
        for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 3);
        EXPECT_EQ(record_of(4, 2), big);
        EXPECT_EQ(record_of(230, 256), (std::vector<std::uint8_t>{0xAA, 0xBB}));
        std::uint32_t size = 0;
        EXPECT_EQ(pmm_record_size_get(51, 0, &size), PMM_EMPTY);  // still open, 64 bytes reserved
        std::uint32_t free_bytes = 0;
        EXPECT_EQ(pmm_group_free_get(51, &free_bytes), PMM_OK);
        // An open record is charged with its whole reserve and a header, not with the bytes
        // written so far. Here three bytes have arrived, yet 64 are taken from the group.
        EXPECT_EQ(free_bytes, 65536u - 64 - PMM_HEADER_SIZE);
    };
    ::testing::internal::CaptureStderr();
    pmm_init();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(pmm_started());
    check();
    EXPECT_FALSE(std::filesystem::exists(folder.image()));
    // The import renames the image and does not rewrite it, so the copy set aside must match the
    // original byte for byte.
    EXPECT_EQ(file_bytes(folder.image() + ".imported"), file_bytes(old));
    pmm_stop();

    // From the store now; the open record goes on where it was.
    pmm_init();
    check();
    std::uint8_t part[2] = {10, 11};
    EXPECT_EQ(pmm_record_write_part(51, 0, part, 2), PMM_OK);
    EXPECT_EQ(pmm_record_commit(51, 0), PMM_OK);
    // 7, 8 and 9 came with the image and 10 and 11 were added after the restart, so the write
    // position of the open record was kept as well.
    EXPECT_EQ(record_of(51, 0), (std::vector<std::uint8_t>{7, 8, 9, 10, 11}));
    // Makes the store differ from the image. If the image were imported a second time, record 0
    // would go back to {1, 2, 3, 4, 5}, and the check for {9} below would fail.
    ASSERT_EQ(put(0, {9}), PMM_OK);
    pmm_stop();

    // The same image again (an import cut short before the file was moved) is
    // only moved; another image beside the store is left with a warning.
    std::filesystem::copy_file(old, folder.image());
    ::testing::internal::CaptureStderr();
    pmm_init();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(record_of(kGroup, 0), (std::vector<std::uint8_t>{9}));
    // Both copies of the image are kept: the second move must not replace the file left by the
    // first.
    EXPECT_EQ(named(folder.path, std::string(PMM_IMAGE_NAME) + ".imported").size(), 2u);
    pmm_stop();
    // A well-formed image whose content is not the one imported before. The store already holds
    // records, so it wins: record 0 stays {9}, and the image stays under its own name, unchanged.
    const std::vector<std::uint8_t> other = pmmt::image_of("R740PMM1", {{kGroup, 0, 0, {6, 6}}});
    file_write(folder.image(), other);
    ::testing::internal::CaptureStderr();
    pmm_init();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("warning: permanent memory: " + folder.image() + " is not imported"), std::string::npos) << err;
    EXPECT_EQ(record_of(kGroup, 0), (std::vector<std::uint8_t>{9}));
    EXPECT_EQ(file_bytes(folder.image()), other);
    pmm_stop();
}

TEST(PmmImage, ADamagedImageIsKeptAsideAndItsIntactRecordsRecovered) {
    // Each case damages a good image in one way and lists the records that must still be found.
    // Damage is meant to cost only the record it touches: one flipped bit in record 2 leaves 1 and
    // 3, so the reader has to find record 3 behind a bad one. A wrong magic or version loses no
    // record, while a cut within the file header leaves none.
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
             // Record 1 is copied out first, because a vector may not insert a range of its own
             // elements: growing it would invalidate the iterators being read.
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
        std::vector<pmm_image_record> records;
        for (std::uint16_t r : {1, 2, 3})
            records.push_back({kGroup, r, 0, std::vector<std::uint8_t>(40, static_cast<std::uint8_t>(r))});
        std::vector<std::uint8_t> image = pmmt::image_of("R740PMM1", records);
        const std::size_t record = PMM_IMAGE_RECORD_HEADER + 40;
        // Guards the offsets handed to the damage functions. If the image were laid out in another
        // way, the cases would hit other bytes than their names say.
        ASSERT_EQ(image.size(), PMM_IMAGE_FILE_HEADER + 3 * record);
        // Record 2 starts one whole record (its header and 40 data bytes) after the file header,
        // and record 3 one more after that.
        c.damage(image, PMM_IMAGE_FILE_HEADER + record, PMM_IMAGE_FILE_HEADER + 2 * record);
        file_write(folder.image(), image);

        ::testing::internal::CaptureStderr();
        pmm_init();
        const std::string err = ::testing::internal::GetCapturedStderr();
        // Damage to the image must not keep the manager from starting. The records that were
        // recovered are usable at once, and the lost ones are simply absent.
        ASSERT_TRUE(pmm_started());
        EXPECT_EQ(stored_records(), c.kept);
        // Each record is filled with its own number, so data recovered under the wrong index would
        // show here.
        for (std::uint16_t r : c.kept) EXPECT_EQ(record_of(kGroup, r), std::vector<std::uint8_t>(40, r));
        // The damaged image is kept byte for byte, and the user is told.
        const std::vector<std::string> aside = named(folder.path, std::string(PMM_IMAGE_NAME) + ".damaged-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(file_bytes(aside[0]), image);
        EXPECT_NE(err.find("warning: permanent memory: " + folder.image()), std::string::npos) << err;
        // The warning has to name the file the image was moved to, so that the user can find it.
        EXPECT_NE(err.find(aside[0]), std::string::npos) << err;
        EXPECT_NE(folder.log_text().find("*** Warning: permanent memory: " + folder.image()), std::string::npos);
        // The store holds what was recovered, and writing goes on.
        EXPECT_EQ(put(5, {5}), PMM_OK);
        pmm_stop();
        ::testing::internal::CaptureStderr();
        pmm_init();
        // The second start is silent because the damaged image no longer lies under the name that
        // the import looks for.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        std::vector<std::uint16_t> now = c.kept;
        // Appending keeps the list sorted, since 5 is higher than each recovered index.
        now.push_back(5);
        EXPECT_EQ(stored_records(), now);
        // Still one file: the restart made no further copy. The next check makes sure that the
        // store built from the recovered records is not itself taken for damaged.
        EXPECT_EQ(named(folder.path, std::string(PMM_IMAGE_NAME) + ".damaged-").size(), 1u);
        EXPECT_TRUE(named(folder.path, std::string(PMM_STORE_NAME) + ".damaged-").empty());
        pmm_stop();
    }
}

TEST(PmmImage, AnImageThatCannotBeReadIsMovedAsideNotReplaced) {
    PmmTestFolder folder;
    // A folder where the image should be, with something in it.
    ASSERT_TRUE(std::filesystem::create_directory(folder.image()));
    // The file makes the folder non-empty, so a plain remove would fail on it. Finding it again
    // below the new name shows that the folder was moved whole, with its content.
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
    // With the obstacle moved away, the manager works as in a new folder and takes writes.
    EXPECT_EQ(put(0, {1}), PMM_OK);
    pmm_stop();
}

TEST(PmmImage, AFreshFolderStartsEmptyWithoutAWarning) {
    PmmTestFolder folder;
    ::testing::internal::CaptureStderr();
    pmm_init();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(pmm_started());
    EXPECT_FALSE(pmm_data_folder_read_only());
    EXPECT_TRUE(stored_records().empty());
    EXPECT_EQ(put(0, {1}), PMM_OK);
    pmm_stop();
    EXPECT_TRUE(named(folder.path, std::string(PMM_STORE_NAME) + ".damaged-").empty());
    // Records go to the store alone; the image format is read for import, and no image is written.
    EXPECT_FALSE(std::filesystem::exists(folder.image()));
}

TEST(PmmImage, ASecondInstanceOnTheSameFolderStaysStopped) {
    PmmTestFolder folder;
    pmm_init();
    ASSERT_TRUE(pmm_started());
    EXPECT_EQ(pmm_data_folder(), folder.path);
    ASSERT_EQ(put(0, {1}), PMM_OK);
    std::fflush(stdout);
    // Both streams are emptied before the fork. The child sends its stderr into the pipe, and text
    // left over in the buffer would end up among the messages that the parent searches.
    std::fflush(stderr);
    int err_pipe[2];
    ASSERT_EQ(::pipe(err_pipe), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(err_pipe[1], STDERR_FILENO);
        // The child begins with a copy of the parent's memory, in which the manager is running.
        // The start that fails must therefore also leave that inherited state stopped.
        pmm_init();  // the parent still holds the folder
        std::uint8_t byte = 0;
        // The code is 0 only if the manager is not started and a read says so too. Record 0 exists
        // in the folder, so PMM_STOPPED cannot be mixed up with a missing record.
        _exit(!pmm_started() && pmm_record_read(kGroup, 0, 0, 1, &byte) == PMM_STOPPED ? 0 : 1);
    }
    ::close(err_pipe[1]);
    std::string err;
    char chunk[256];
    // read returns 0 only when no write end is open any more, which is why the parent closes its
    // own first. Reading comes before waitpid, as a child blocked on a full pipe would never exit.
    for (ssize_t n; (n = ::read(err_pipe[0], chunk, sizeof chunk)) > 0;) err.append(chunk, static_cast<std::size_t>(n));
    ::close(err_pipe[0]);
    EXPECT_EQ(child_exit_code(pid), 0);
    EXPECT_NE(err.find("the data folder " + folder.path + " is in use by another emulator"), std::string::npos) << err;
    // A folder in use and a folder that cannot be written must give different messages. The next
    // test checks the opposite pair.
    EXPECT_EQ(err.find("cannot write"), std::string::npos) << err;
    // The child's start left the parent's store alone.
    ASSERT_EQ(put(1, {2}), PMM_OK);
    pmm_stop();
    pmm_init();
    EXPECT_EQ(stored_records(), (std::vector<std::uint16_t>{0, 1}));
    pmm_stop();
}

TEST(PmmImage, AFolderThatCannotBeWrittenIsNotCalledInUse) {
    // Ways a folder fails whoever runs the test (root included).
    struct Case {
        const char* name;
        // Sets up the obstacle below base and gives back the path to configure, which need not
        // exist.
        void (*prepare)(const std::string& base, std::string* folder);
        const char* reason;
    };
    // The reasons are the system's texts for ENOTDIR and EISDIR. Removing write permission would
    // not do as a case, since root is not held back by it.
    const Case cases[] = {
        {"a file on the folder's path",
         [](const std::string& base, std::string* folder) {
             // A regular file stands where a parent folder is needed, so the data folder below it
             // cannot be created.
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
             // A folder already has the lock file's name. The data folder itself is fine, but
             // opening the lock for writing fails.
             std::filesystem::create_directories(*folder + "/" + host::kFolderLockName);
         },
         "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PmmTestFolder base;
        std::string folder;
        c.prepare(base.path, &folder);
        // Points the manager at the blocked path, while the log is still read through base.
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, folder.c_str(), 0);
        ::testing::internal::CaptureStderr();
        pmm_init();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(pmm_started());
        EXPECT_EQ(pmm_data_folder(), "");
        EXPECT_NE(err.find("cannot write the data folder " + folder + " (" + c.reason + ")"), std::string::npos) << err;
        EXPECT_EQ(err.find("in use"), std::string::npos) << err;
        EXPECT_NE(base.log_text().find("cannot write the data folder " + folder), std::string::npos);
        // Stopping after a start that failed has to be harmless, and the next case begins from a
        // stopped manager.
        pmm_stop();
    }
}

// Changes the store cannot take (here: its log may not grow past the file
// size limit) are undone and reported, and leave the store as it was.
TEST(PmmImage, AChangeTheStoreCannotTakeIsUndoneAndReported) {
    PmmTestFolder folder;
    pmm_init();
    for (std::uint16_t r : {0, 1, 2}) ASSERT_EQ(put(r, std::vector<std::uint8_t>(100, static_cast<std::uint8_t>(r))), PMM_OK);
    std::uint16_t open_index = 0;
    ASSERT_EQ(pmm_record_alloc(51, 64, &open_index), PMM_OK);
    std::uint8_t part[4] = {1, 2, 3, 4};
    ASSERT_EQ(pmm_record_write_part(51, open_index, part, 4), PMM_OK);
    const std::string log = folder.path + "/" + PMM_STORE_NAME + "-wal";
    // The size is taken after the set-up writes, so the limit set from it leaves the log no room
    // to grow by even one byte.
    const std::uintmax_t log_size = pmmt::file_size(log);
    ASSERT_GT(log_size, 0u);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the store can report.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit cut = old;
    // Only the soft limit is lowered. A process without privileges could not raise the hard limit
    // again afterwards.
    cut.rlim_cur = log_size;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cut), 0);
    // The results are kept and compared later, because the limit holds for each file this process
    // writes, including one that test output may go to. No expectation runs until it is lifted.
    const std::uint8_t write = put(3, std::vector<std::uint8_t>(4000, 3));
    // The new content is shorter than the old, and the change is still refused: replacing 100
    // bytes by one needs room in the log too.
    const std::uint8_t replace = put(1, {9});
    const std::uint8_t removed = pmm_record_delete(kGroup, 0);
    const std::uint8_t cleared = pmm_group_clear(kGroup);
    const std::uint8_t piece = pmm_record_write_part(51, open_index, part, 4);
    const std::uint8_t committed = pmm_record_commit(51, open_index);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(write, PMM_NO_SPACE);
    EXPECT_EQ(replace, PMM_NO_SPACE);
    EXPECT_EQ(removed, PMM_DELETE_FAILED);
    EXPECT_EQ(cleared, PMM_DELETE_FAILED);
    EXPECT_EQ(piece, PMM_NO_SPACE);
    EXPECT_EQ(committed, PMM_COUNT_BUSY);
    auto check = [&] {
        EXPECT_EQ(stored_records(), (std::vector<std::uint16_t>{0, 1, 2}));
        EXPECT_EQ(record_of(kGroup, 1), std::vector<std::uint8_t>(100, 1));
        std::uint32_t size = 0;
        // PMM_EMPTY means that the record is still open, so the failed commit was taken back and
        // can be tried again.
        EXPECT_EQ(pmm_record_size_get(51, open_index, &size), PMM_EMPTY);
    };
    check();
    // Writing goes on once the store can grow again.
    EXPECT_EQ(pmm_record_write_part(51, open_index, part, 4), PMM_OK);
    pmm_stop();
    ::testing::internal::CaptureStderr();
    pmm_init();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    check();
    EXPECT_EQ(pmm_record_commit(51, open_index), PMM_OK);
    // The first piece and the one written after the limit was lifted. Had the refused piece stayed
    // in memory, there would be 12 bytes instead of 8.
    EXPECT_EQ(record_of(51, open_index), (std::vector<std::uint8_t>{1, 2, 3, 4, 1, 2, 3, 4}));
    pmm_stop();
}

// A batch: its changes are seen at once, stored together at its end (no
// row before), and survive a restart; nested batches store at the outer end.
TEST(PmmImage, ABatchIsStoredAtItsEndInOneGo) {
    PmmTestFolder folder;
    ASSERT_TRUE(pmm_test_start());
    ASSERT_EQ(put(0, {1}), PMM_OK);
    ASSERT_EQ(put(1, {2}), PMM_OK);
    ASSERT_EQ(pmm_record_write(51, 0, std::vector<std::uint8_t>{5}.data(), 1), PMM_OK);
    // The base for counting: the three writes above were stored one by one, before the batch.
    const unsigned long before = pmm_store_writes();
    ASSERT_EQ(pmm_batch_begin(), PMM_OK);
    EXPECT_EQ(put(0, {7, 7}), PMM_OK);
    EXPECT_EQ(put(5, {8}), PMM_OK);
    EXPECT_EQ(pmm_record_delete(kGroup, 1), PMM_OK);
    std::uint16_t created = 0;
    std::uint8_t data[2] = {9, 9};
    EXPECT_EQ(pmm_record_create(kGroup, data, 2, &created), PMM_OK);
    EXPECT_EQ(created, 1);  // the deleted index is free again inside the batch
    EXPECT_EQ(pmm_group_clear(51), PMM_OK);
    {
        // The inner batch ends with this scope. It must leave the outer one open, which the
        // unchanged write count below confirms.
        PmmBatch inner;
        EXPECT_EQ(inner.status(), PMM_OK);
        EXPECT_EQ(put(6, {6}), PMM_OK);
    }
    EXPECT_EQ(record_of(kGroup, 0), (std::vector<std::uint8_t>{7, 7}));
    // Reads inside the batch see its changes: 0 replaced, 1 deleted and created again, 5 and 6
    // new.
    EXPECT_EQ(stored_records(), (std::vector<std::uint16_t>{0, 1, 5, 6}));
    EXPECT_EQ(stored_records(51), (std::vector<std::uint16_t>{}));
    std::uint16_t count = 0;
    EXPECT_EQ(pmm_group_record_count_get(kGroup, &count), PMM_OK);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(pmm_store_writes(), before) << "nothing stored while the batch is open";
    EXPECT_EQ(pmm_batch_end(), PMM_OK);
    // Records 0, 1, 5, 6 of the group and record 0 of group 51.
    EXPECT_EQ(pmm_store_writes() - before, 5u);
    // The nested batch and the outer one have each been ended, so no level is left over.
    EXPECT_EQ(pmm_batch_end(), PMM_NOT_OPEN);
    pmm_stop();
    EXPECT_EQ(pmm_batch_begin(), PMM_STOPPED);

    ASSERT_TRUE(pmm_test_start());
    EXPECT_EQ(stored_records(), (std::vector<std::uint16_t>{0, 1, 5, 6}));
    EXPECT_EQ(record_of(kGroup, 1), (std::vector<std::uint8_t>{9, 9}));
    EXPECT_EQ(stored_records(51), (std::vector<std::uint16_t>{}));
    pmm_stop();
}

// A batch the store cannot take is undone whole, in memory and on disk; a
// record another thread changed meanwhile was stored with that change and
// stays; another thread's batch waits for none (busy).
TEST(PmmImage, ABatchTheStoreCannotTakeIsUndoneWhole) {
    PmmTestFolder folder;
    ASSERT_TRUE(pmm_test_start());
    for (std::uint16_t r : {0, 1, 2}) ASSERT_EQ(put(r, std::vector<std::uint8_t>(100, static_cast<std::uint8_t>(r))), PMM_OK);
    ASSERT_EQ(pmm_batch_begin(), PMM_OK);
    EXPECT_EQ(put(1, {9}), PMM_OK);
    EXPECT_EQ(put(2, {9}), PMM_OK);
    EXPECT_EQ(pmm_record_delete(kGroup, 0), PMM_OK);
    // Thirty records of 400 bytes, 12000 bytes in all, so that storing the batch has to make the
    // log grow and thus meets the limit.
    for (std::uint16_t r = 10; r < 40; ++r) EXPECT_EQ(put(r, std::vector<std::uint8_t>(400, 4)), PMM_OK);
    // Neither call is expected to return 0xEE, so a value left unset would show up.
    std::uint8_t other_begin = 0xEE, other_write = 0xEE;
    std::thread other([&] {
        other_begin = pmm_batch_begin();
        // Record 2 already holds {9} from the open batch. This write comes from outside it and is
        // stored at once, so the later undo must leave {5, 5} and not bring back the old 100
        // bytes.
        other_write = put(2, {5, 5});
    });
    other.join();
    EXPECT_EQ(other_begin, PMM_BUSY);
    EXPECT_EQ(other_write, PMM_OK);
    const std::string log = folder.path + "/" + PMM_STORE_NAME + "-wal";
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit cut = old;
    // Measured after the other thread has finished, because its write was logged as well. An
    // earlier size would be out of date.
    cut.rlim_cur = pmmt::file_size(log);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cut), 0);
    const std::uint8_t ended = pmm_batch_end();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(ended, PMM_NO_SPACE);
    auto check = [&] {
        EXPECT_EQ(stored_records(), (std::vector<std::uint16_t>{0, 1, 2}));
        EXPECT_EQ(record_of(kGroup, 0), std::vector<std::uint8_t>(100, 0));
        EXPECT_EQ(record_of(kGroup, 1), std::vector<std::uint8_t>(100, 1));
        EXPECT_EQ(record_of(kGroup, 2), (std::vector<std::uint8_t>{5, 5}));
        std::uint32_t free_bytes = 0, reserved = 0;
        EXPECT_EQ(pmm_group_free_get(kGroup, &free_bytes), PMM_OK);
        EXPECT_EQ(pmm_group_reserved_get(kGroup, &reserved), PMM_OK);
        // The space in use must return to three records: three headers and 100 + 100 + 2 data
        // bytes. A leftover from records 10 to 39 would make it larger.
        EXPECT_EQ(reserved - free_bytes, 3 * PMM_HEADER_SIZE + 202);
    };
    check();
    pmm_stop();
    ASSERT_TRUE(pmm_test_start());
    check();
    pmm_stop();
}

TEST(PmmImage, WithoutThePropertyTheFolderIsTheInstancesOwn) {
    PmmTestFolder base;
    SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, "", 0);
    const char* old = std::getenv("XDG_DATA_HOME");
    // The text is copied because setenv may invalidate the pointer from getenv. Afterwards old
    // only tells whether the variable was set.
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", base.path.c_str(), 1);
    host::instance_id_set(42);
    pmm_init();
    // The instance number 42 becomes the last part of the path, so each instance gets a folder of
    // its own.
    EXPECT_EQ(pmm_data_folder(), base.path + "/r740/42");
    EXPECT_EQ(put(0, {1}), PMM_OK);
    EXPECT_TRUE(std::filesystem::exists(base.path + "/r740/42/" + PMM_STORE_NAME));
    pmm_stop();
    // The instance number and the environment belong to the whole process, so both are put back
    // for the tests that follow. A variable that was not set is removed again and not left empty.
    host::instance_id_set(0);
    if (old) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

}  // namespace
