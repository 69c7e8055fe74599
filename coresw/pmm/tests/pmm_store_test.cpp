// The store under the permanent memory and the flash drive: rows and
// transactions, damage found at the open (moved aside, every readable row
// recovered), the log deleted while stopped, a folder that cannot be written,
// the checkpoint, and the writes a record write costs.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pmm.h"
#include "pmm_store.h"
#include "pmm_test_folder.h"
#include "seed_replay.h"
#include "write_override.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using pmmt::file_bytes;
using pmmt::file_write;
using pmmt::named;

constexpr const char* kOwner = "test store";
constexpr std::uint32_t kRows = 300;

// Row `sub` of key 1: 100 bytes that name it.
std::vector<std::uint8_t> bytes_of(std::uint32_t sub) {
    std::vector<std::uint8_t> b(100);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i % 2 ? sub : sub >> 8) ^ 0x5A;
    b[0] = 0xC3;
    return b;
}

std::vector<std::uint32_t> subs_of(const std::vector<pmm_store_row>& rows) {
    std::vector<std::uint32_t> out;
    for (const pmm_store_row& r : rows) out.push_back(r.sub);
    return out;
}

// A store of kRows rows, closed (its log written back).
void make_store(const std::string& path) {
    PmmStore store;
    std::vector<pmm_store_row> rows;
    ASSERT_TRUE(store.open(path, kOwner, false, rows).kept);
    ASSERT_TRUE(store.begin());
    for (std::uint32_t sub = 0; sub < kRows; ++sub) {
        const std::vector<std::uint8_t> b = bytes_of(sub);
        store.put(1, sub, 0, b.data(), b.size());
    }
    ASSERT_TRUE(store.commit());
}

// Opens the store at `path` in a child process and runs `body` on it; the
// child ends as soon as the body returns, closing nothing (the store's log
// and index stay, as after a crash). Whether the body returned true.
bool in_child_left_open(const std::string& path, const std::function<bool(PmmStore&)>& body) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        PmmStore store;
        std::vector<pmm_store_row> rows;
        store.open(path, kOwner, false, rows);
        std::_Exit(body(store) ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs `sql` on the closed store at `path` as another program would,
// leaving the rows' checks as they were.
void sql_on(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    EXPECT_EQ(sqlite3_changes(db), 1) << sql;
    sqlite3_close(db);
}

std::size_t find(const std::vector<std::uint8_t>& hay, const std::vector<std::uint8_t>& needle) {
    const auto at = std::search(hay.begin(), hay.end(), needle.begin(), needle.end());
    return at == hay.end() ? std::string::npos : static_cast<std::size_t>(at - hay.begin());
}

TEST(PmmStore, RowsComeBackInOrderAndATransactionIsAllOrNothing) {
    PmmTestFolder folder;
    const std::string path = folder.path + "/x.db";
    const std::vector<std::uint8_t> big(1u << 20, 0x42);
    {
        PmmStore store;
        std::vector<pmm_store_row> rows;
        const pmm_store_opened opened = store.open(path, kOwner, false, rows);
        EXPECT_TRUE(opened.created);
        EXPECT_TRUE(opened.kept);
        EXPECT_FALSE(opened.damaged);
        std::uint8_t three[3] = {1, 2, 3};
        EXPECT_TRUE(store.put(7, 2, 0x8001, three, 3));
        EXPECT_TRUE(store.put(7, 1, 0, nullptr, 0));  // no bytes is a row
        EXPECT_TRUE(store.put(2, 0x7FFFFFFF, 0, big.data(), big.size()));
        EXPECT_TRUE(store.put(9, 0, 0, three, 1));
        EXPECT_TRUE(store.put(9, 5, 0, three, 1));
        EXPECT_TRUE(store.put(9, 6, 0, three, 1));
        EXPECT_TRUE(store.remove_range(9, 5, 6));
        EXPECT_TRUE(store.remove(7, 1));
        EXPECT_TRUE(store.put(7, 1, 0, three, 2));
        // Outside the keys: refused.
        EXPECT_FALSE(store.put(PMM_STORE_KEY_LIMIT, 0, 0, three, 1));
        EXPECT_FALSE(store.put(1, PMM_STORE_KEY_LIMIT, 0, three, 1));
        // A transaction with a refused change stores nothing of it.
        EXPECT_TRUE(store.begin());
        EXPECT_TRUE(store.put(3, 3, 0, three, 3));
        EXPECT_FALSE(store.put(PMM_STORE_KEY_LIMIT, 3, 0, three, 3));
        EXPECT_FALSE(store.commit());
        EXPECT_TRUE(store.begin());
        EXPECT_TRUE(store.put(4, 4, 0, three, 3));
        store.rollback();
        EXPECT_TRUE(store.fact_set("name", {1, 2}));
    }
    PmmStore store;
    std::vector<pmm_store_row> rows;
    const pmm_store_opened opened = store.open(path, kOwner, false, rows);
    EXPECT_FALSE(opened.created);
    EXPECT_FALSE(opened.damaged);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].key, 2u);
    EXPECT_EQ(rows[0].sub, 0x7FFFFFFFu);
    EXPECT_EQ(rows[0].data, big);
    EXPECT_EQ(rows[1].key, 7u);
    EXPECT_EQ(rows[1].sub, 1u);
    EXPECT_EQ(rows[1].data, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(rows[2].sub, 2u);
    EXPECT_EQ(rows[2].flags, 0x8001);
    EXPECT_EQ(rows[3].key, 9u);
    EXPECT_EQ(rows[3].sub, 0u);
    EXPECT_EQ(store.fact("name"), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_TRUE(store.fact("other").empty());
}

// The store damaged in the ways a user meets: moved aside byte for byte,
// with a warning naming it, and every row that still reads is in the new
// store at the path.
TEST(PmmStore, ADamagedStoreIsMovedAsideAndItsReadableRowsRecovered) {
    struct Case {
        const char* name;
        void (*damage)(const std::string& path);
        std::size_t at_least;  // rows recovered
        std::size_t at_most;
        bool (*accept)(const pmm_store_row&);
    };
    const Case cases[] = {
        {"one byte flipped inside a page of rows",
         [](const std::string& path) {
             std::vector<std::uint8_t> b = file_bytes(path);
             const std::size_t at = find(b, bytes_of(150));
             ASSERT_NE(at, std::string::npos);
             b[at + 50] ^= 0x10;
             file_write(path, b);
         },
         kRows - 1, kRows - 1, nullptr},
        {"cut in half",
         [](const std::string& path) { std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2); },
         1, kRows - 1, nullptr},
        {"zero-filled",
         [](const std::string& path) {
             file_write(path, std::vector<std::uint8_t>(std::filesystem::file_size(path), 0));
         },
         0, 0, nullptr},
        {"cut to nothing", [](const std::string& path) { std::filesystem::resize_file(path, 0); }, 0, 0, nullptr},
        {"random bytes",
         [](const std::string& path) {
             std::mt19937 random(60);
             std::vector<std::uint8_t> b(std::filesystem::file_size(path));
             for (auto& x : b) x = static_cast<std::uint8_t>(random());
             file_write(path, b);
         },
         0, 0, nullptr},
        {"a folder in its place",
         [](const std::string& path) {
             std::filesystem::remove(path);
             std::filesystem::create_directory(path);
             file_write(path + "/keep", {1});
         },
         0, 0, nullptr},
        {"another program's database",
         [](const std::string& path) {
             std::filesystem::remove(path);
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
             sqlite3_exec(db, "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('mine')", nullptr, nullptr,
                          nullptr);
             sqlite3_close(db);
         },
         0, 0, nullptr},
        {"a row its owner refuses", [](const std::string&) {}, kRows - 1, kRows - 1,
         [](const pmm_store_row& r) { return r.sub != 7; }},
        // Each field the row's check covers, changed in row 7 of key 1 (its
        // position 2^32 + 7) without its check: that row alone is damaged.
        {"a row's sub-key changed", [](const std::string& path) { sql_on(path, "UPDATE rows SET pos = 4294967296 + 1000 WHERE pos = 4294967303"); },
         kRows - 1, kRows - 1, nullptr},
        {"a row's key changed", [](const std::string& path) { sql_on(path, "UPDATE rows SET pos = 8589934592 + 7 WHERE pos = 4294967303"); },
         kRows - 1, kRows - 1, nullptr},
        {"a row's flags changed", [](const std::string& path) { sql_on(path, "UPDATE rows SET flags = 1 WHERE pos = 4294967303"); },
         kRows - 1, kRows - 1, nullptr},
        {"a row's data changed", [](const std::string& path) { sql_on(path, "UPDATE rows SET data = zeroblob(100) WHERE pos = 4294967303"); },
         kRows - 1, kRows - 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PmmTestFolder folder;
        const std::string path = folder.path + "/x.db";
        make_store(path);
        c.damage(path);
        const bool is_folder = std::filesystem::is_directory(path);
        const std::vector<std::uint8_t> damaged = file_bytes(path);

        ::testing::internal::CaptureStderr();
        std::vector<pmm_store_row> rows;
        {
            PmmStore store;
            const pmm_store_opened opened = store.open(path, kOwner, false, rows, c.accept);
            const std::string err = ::testing::internal::GetCapturedStderr();
            EXPECT_TRUE(opened.damaged);
            EXPECT_TRUE(opened.kept);
            EXPECT_GE(rows.size(), c.at_least);
            EXPECT_LE(rows.size(), c.at_most);
            EXPECT_EQ(opened.recovered, rows.size());
            for (const pmm_store_row& r : rows) EXPECT_EQ(r.data, bytes_of(r.sub)) << r.sub;
            const std::vector<std::string> aside = named(folder.path, "x.db.damaged-");
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(opened.aside, aside[0]);
            if (is_folder) {
                EXPECT_EQ(file_bytes(aside[0] + "/keep"), std::vector<std::uint8_t>{1});
            } else {
                EXPECT_EQ(file_bytes(aside[0]), damaged);
            }
            EXPECT_NE(err.find(std::string("warning: ") + kOwner + ": " + path), std::string::npos) << err;
            EXPECT_NE(err.find(std::to_string(rows.size()) + (rows.size() == 1 ? " record" : " records") +
                               " recovered from it, the damaged file is kept as " + aside[0]),
                      std::string::npos)
                << err;
            EXPECT_NE(folder.log_text().find(std::string("*** Warning: ") + kOwner + ": " + path), std::string::npos);
            std::uint8_t one = 1;
            EXPECT_TRUE(store.put(2, 0, 0, &one, 1));
        }
        // The new store holds what was recovered, whole.
        std::vector<pmm_store_row> again;
        ::testing::internal::CaptureStderr();
        PmmStore store;
        const pmm_store_opened opened = store.open(path, kOwner, false, again, c.accept);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(opened.damaged);
        ASSERT_EQ(again.size(), rows.size() + 1);
        again.pop_back();
        EXPECT_EQ(subs_of(again), subs_of(rows));
    }
}

// A child writes, checkpoints, writes more and is gone without closing: all
// of it is there; with its log deleted, what was written back is.
TEST(PmmStore, TheLogDeletedWhileStoppedLosesOnlyWhatWasNotWrittenBack) {
    for (const bool delete_log : {false, true}) {
        SCOPED_TRACE(delete_log ? "log deleted" : "log kept");
        PmmTestFolder folder;
        const std::string path = folder.path + "/x.db";
        ASSERT_TRUE(in_child_left_open(path, [](PmmStore& store) {
            bool ok = true;
            for (std::uint32_t sub = 0; sub < 20; ++sub) {
                if (sub == 10) ok = store.checkpoint() && ok;
                const std::vector<std::uint8_t> b = bytes_of(sub);
                ok = store.put(1, sub, 0, b.data(), b.size()) && ok;
            }
            return ok;
        }));
        ASSERT_TRUE(std::filesystem::exists(path + "-wal"));
        if (delete_log) std::filesystem::remove(path + "-wal");
        ::testing::internal::CaptureStderr();
        PmmStore store;
        std::vector<pmm_store_row> rows;
        const pmm_store_opened opened = store.open(path, kOwner, false, rows);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(opened.damaged);
        EXPECT_TRUE(opened.kept);
        EXPECT_EQ(rows.size(), delete_log ? 10u : 20u);
        if (delete_log) {
            EXPECT_NE(err.find(std::string("warning: ") + kOwner + ": the log " + path + "-wal of " + path +
                               " is missing"),
                      std::string::npos)
                << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
}

TEST(PmmStore, ALogWithoutItsStoreIsKeptAsideNotRead) {
    PmmTestFolder folder;
    const std::string path = folder.path + "/x.db";
    file_write(path + "-wal", {1, 2, 3});
    ::testing::internal::CaptureStderr();
    PmmStore store;
    std::vector<pmm_store_row> rows;
    const pmm_store_opened opened = store.open(path, kOwner, false, rows);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(opened.created);
    EXPECT_TRUE(opened.kept);
    EXPECT_NE(err.find(path + "-wal stands without " + path), std::string::npos) << err;
    const std::vector<std::string> aside = named(folder.path, "x.db-wal.damaged-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(file_bytes(aside[0]), (std::vector<std::uint8_t>{1, 2, 3}));
}

// In a folder that cannot be written (as any user; root loses its override
// on the opening thread) the store is read where it is and nothing in the
// folder changes, damaged or not.
TEST(PmmStore, AFolderThatCannotBeWrittenIsReadWhereItIs) {
    struct Case {
        const char* name;
        bool leave_log;  // a child ends without closing: the log and index stay
        bool damage;
    };
    for (const Case& c : {Case{"closed", false, false}, Case{"log left", true, false}, Case{"damaged", false, true}}) {
        SCOPED_TRACE(c.name);
        PmmTestFolder base;
        const std::string folder = base.path + "/ro";
        std::filesystem::create_directory(folder);
        const std::string path = folder + "/x.db";
        make_store(path);
        if (c.leave_log) {
            ASSERT_TRUE(in_child_left_open(path, [](PmmStore& store) {
                std::uint8_t one = 1;
                return store.put(2, 0, 0, &one, 1);
            }));
            ASSERT_TRUE(std::filesystem::exists(path + "-wal"));
        }
        if (c.damage) std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
        std::vector<std::string> before;
        for (const auto& e : std::filesystem::directory_iterator(folder)) before.push_back(e.path().string());
        std::sort(before.begin(), before.end());
        const std::vector<std::uint8_t> bytes = file_bytes(path);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);

        bool dropped = false;
        bool writable = true;
        pmm_store_opened opened;
        std::vector<pmm_store_row> rows;
        ::testing::internal::CaptureStderr();
        std::thread plain([&] {
            dropped = test_drop_write_override();
            writable = ::access(folder.c_str(), W_OK) == 0;
            PmmStore store;
            opened = store.open(path, kOwner, true, rows);
            std::uint8_t one = 1;
            EXPECT_FALSE(store.put(3, 0, 0, &one, 1));
        });
        plain.join();
        const std::string err = ::testing::internal::GetCapturedStderr();
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        ASSERT_TRUE(dropped);
        ASSERT_FALSE(writable) << "the folder stayed writable";
        EXPECT_FALSE(opened.kept);
        EXPECT_EQ(opened.damaged, c.damage);
        if (c.damage) {
            EXPECT_GT(rows.size(), 0u);
            EXPECT_LT(rows.size(), kRows);
            EXPECT_NE(err.find("it is left as it is in the folder that cannot be written"), std::string::npos) << err;
        } else {
            EXPECT_EQ(rows.size(), kRows + (c.leave_log ? 1 : 0));
            EXPECT_EQ(err, "");
        }
        std::vector<std::string> after;
        for (const auto& e : std::filesystem::directory_iterator(folder)) after.push_back(e.path().string());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before);
        EXPECT_EQ(file_bytes(path), bytes);
    }
}

TEST(PmmStore, ACheckpointWritesTheLogBack) {
    PmmTestFolder folder;
    const std::string path = folder.path + "/x.db";
    PmmStore store;
    std::vector<pmm_store_row> rows;
    ASSERT_TRUE(store.open(path, kOwner, false, rows).kept);
    const std::vector<std::uint8_t> b = bytes_of(1);
    ASSERT_TRUE(store.put(1, 1, 0, b.data(), b.size()));
    EXPECT_GT(pmmt::file_size(path + "-wal"), 0u);
    EXPECT_TRUE(store.checkpoint());
    EXPECT_EQ(pmmt::file_size(path + "-wal"), 0u);
    EXPECT_NE(find(file_bytes(path), b), std::string::npos);
    ASSERT_TRUE(store.put(1, 2, 0, b.data(), b.size()));
    EXPECT_GT(pmmt::file_size(path + "-wal"), 0u);
    EXPECT_TRUE(pmm_store_checkpoint_all());
    EXPECT_EQ(pmmt::file_size(path + "-wal"), 0u);
}

// A checkpoint while another connection writes the log back (as the
// writer thread does) waits for it: every checkpoint empties the log.
TEST(PmmStore, ACheckpointWaitsForAnotherWriteBack) {
    PmmTestFolder folder;
    const std::string path = folder.path + "/x.db";
    PmmStore store;
    std::vector<pmm_store_row> rows;
    ASSERT_TRUE(store.open(path, kOwner, false, rows).kept);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // A read first: the connection learns that the store keeps a log.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA user_version", nullptr, nullptr, nullptr), SQLITE_OK);
    std::atomic<bool> stop{false};
    std::atomic<int> writeBacks{0};
    std::thread writer([&] {
        while (!stop.load()) {
            if (sqlite3_wal_checkpoint_v2(other, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK)
                ++writeBacks;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    const std::vector<std::uint8_t> b = bytes_of(1);
    int emptied = 0;
    for (std::uint32_t round = 0; round < 100; ++round) {
        for (std::uint32_t sub = 0; sub < 50; ++sub) ASSERT_TRUE(store.put(1, round * 50 + sub, 0, b.data(), b.size()));
        if (store.checkpoint() && pmmt::file_size(path + "-wal") == 0) ++emptied;
    }
    stop.store(true);
    writer.join();
    sqlite3_close_v2(other);
    EXPECT_GT(writeBacks.load(), 0);
    EXPECT_EQ(emptied, 100);
}

// A long log is written back into the store by a thread of its own: the
// store file takes the rows without a checkpoint of the writer's.
TEST(PmmStore, ALongLogIsWrittenBackWithoutTheWriter) {
    PmmTestFolder folder;
    const std::string path = folder.path + "/x.db";
    PmmStore store;
    std::vector<pmm_store_row> rows;
    ASSERT_TRUE(store.open(path, kOwner, false, rows).kept);
    const std::uintmax_t empty = pmmt::file_size(path);
    for (std::uint32_t sub = 0; sub < 1500; ++sub) {
        const std::vector<std::uint8_t> b = bytes_of(sub);
        ASSERT_TRUE(store.put(1, sub, 0, b.data(), b.size()));
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (find(file_bytes(path), bytes_of(10)) == std::string::npos && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(find(file_bytes(path), bytes_of(10)), std::string::npos);
    EXPECT_GT(pmmt::file_size(path), empty);
    store.close();
    store.open(path, kOwner, false, rows);
    EXPECT_EQ(rows.size(), 1500u);
}

// A record write is one row written; reading, and writing the bytes a record
// holds already, write nothing.
TEST(PmmStore, ARecordWriteCostsOneRowAndReadsCostNone) {
    PmmTestFolder folder;
    ASSERT_TRUE(pmm_test_start());
    std::vector<std::uint8_t> bytes(100, 7);
    unsigned long before = pmm_store_writes();
    ASSERT_EQ(pmm_record_write(13, 1, bytes.data(), 100), PMM_OK);
    EXPECT_EQ(pmm_store_writes() - before, 1u);
    before = pmm_store_writes();
    std::vector<std::uint8_t> out(100);
    EXPECT_EQ(pmm_record_read(13, 1, 0, 100, out.data()), PMM_OK);
    std::uint16_t cursor = PMM_CURSOR_NONE;
    EXPECT_EQ(pmm_record_next(13, &cursor), PMM_OK);
    EXPECT_EQ(pmm_record_write(13, 1, bytes.data(), 100), PMM_OK);
    EXPECT_EQ(pmm_store_writes(), before);
    bytes[99] = 8;
    EXPECT_EQ(pmm_record_write(13, 1, bytes.data(), 100), PMM_OK);
    EXPECT_EQ(pmm_store_writes() - before, 1u);
    // The host's write-back at its end writes the log back; a change the
    // phone stores after it is written back at once, until the next start.
    const std::string log = folder.path + "/" + PMM_STORE_NAME + "-wal";
    EXPECT_GT(pmmt::file_size(log), 0u);
    EXPECT_TRUE(pmm_checkpoint());
    EXPECT_EQ(pmmt::file_size(log), 0u);
    bytes[99] = 9;
    EXPECT_EQ(pmm_record_write(13, 1, bytes.data(), 100), PMM_OK);
    EXPECT_EQ(pmmt::file_size(log), 0u);
    EXPECT_EQ(pmm_record_delete(13, 1), PMM_OK);
    EXPECT_EQ(pmmt::file_size(log), 0u);
    pmm_stop();
    ASSERT_TRUE(pmm_test_start());
    ASSERT_EQ(pmm_record_write(13, 2, bytes.data(), 100), PMM_OK);
    EXPECT_GT(pmmt::file_size(log), 0u);
    std::vector<std::uint8_t> back(100);
    EXPECT_EQ(pmm_record_read(13, 2, 0, 100, back.data()), PMM_OK);
    EXPECT_EQ(back, bytes);
    pmm_stop();
}

// After the host's write-back at its end, a change made while another
// connection keeps the log in use for longer than a checkpoint from another
// thread waits (2 s: on a loaded host the log writer's own write-back does
// so) still goes into the store once the log is free.
TEST(PmmStore, AChangeAfterTheEndWaitsForTheLogInUse) {
    PmmTestFolder folder;
    ASSERT_TRUE(pmm_test_start());
    std::vector<std::uint8_t> bytes(100, 3);
    ASSERT_EQ(pmm_record_write(13, 1, bytes.data(), 100), PMM_OK);
    ASSERT_TRUE(pmm_checkpoint());
    const std::string path = folder.path + "/" + PMM_STORE_NAME;
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr), SQLITE_OK);
    std::atomic<bool> stored{false};
    std::thread writer([&] {
        bytes[0] = 4;
        EXPECT_EQ(pmm_record_write(13, 1, bytes.data(), 100), PMM_OK);
        stored.store(true);
    });
    // The reader lets go only after longer than the plain wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    writer.join();
    EXPECT_TRUE(stored.load());
    EXPECT_EQ(pmmt::file_size(path + "-wal"), 0u) << "the change was left in the log";
    pmm_stop();
}

// A folder that cannot be written keeps what is stored there readable; the
// run's changes are not stored.
TEST(PmmStore, ThePermanentMemoryInAFolderThatCannotBeWritten) {
    PmmTestFolder folder;
    ASSERT_TRUE(pmm_test_start());
    std::vector<std::uint8_t> bytes(10, 4);
    ASSERT_EQ(pmm_record_write(13, 2, bytes.data(), 10), PMM_OK);
    pmm_stop();
    std::filesystem::permissions(folder.path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    bool dropped = false;
    std::string err;
    std::thread plain([&] {
        dropped = test_drop_write_override();
        ::testing::internal::CaptureStderr();
        pmm_init();
        err = ::testing::internal::GetCapturedStderr();
    });
    plain.join();
    std::filesystem::permissions(folder.path, std::filesystem::perms::owner_all);
    ASSERT_TRUE(dropped);
    EXPECT_NE(err.find("cannot write the data folder " + folder.path + " (Permission denied)"), std::string::npos)
        << err;
    ASSERT_TRUE(pmm_started());
    EXPECT_TRUE(pmm_data_folder_read_only());
    std::vector<std::uint8_t> out(10);
    EXPECT_EQ(pmm_record_read(13, 2, 0, 10, out.data()), PMM_OK);
    EXPECT_EQ(out, bytes);
    std::uint8_t one = 1;
    EXPECT_EQ(pmm_record_write(13, 3, &one, 1), PMM_OK);  // for this run
    pmm_stop();
    pmm_init();
    EXPECT_FALSE(pmm_data_folder_read_only());
    std::uint32_t size = 0;
    EXPECT_EQ(pmm_record_size_get(13, 3, &size), PMM_MISSING);
    EXPECT_EQ(pmm_record_read(13, 2, 0, 10, out.data()), PMM_OK);
    pmm_stop();
}

// The fuzz target's seeds: a whole store, the store damaged and cut, and
// the inputs the fuzzer found faults with (beside the target).
TEST(PmmStore, FuzzSeedsReplay) {
    PmmTestFolder folder;
    const std::string path = folder.path + "/x.db";
    make_store(path);
    const std::vector<std::uint8_t> whole = file_bytes(path);
    std::vector<std::vector<std::uint8_t>> seeds = {whole, {}, std::vector<std::uint8_t>(4096, 0)};
    for (std::size_t cut : {100u, 4096u, 8192u, 12000u}) seeds.emplace_back(whole.begin(), whole.begin() + cut);
    for (const std::size_t at : std::vector<std::size_t>{20, 28, 100, 4096 + 8, 8192 + 3, whole.size() - 50}) {
        std::vector<std::uint8_t> b = whole;
        b[at] ^= 0xFF;
        seeds.push_back(b);
    }
    for (const auto& e : std::filesystem::directory_iterator(R740_PMM_FUZZ_SEEDS)) seeds.push_back(file_bytes(e.path()));
    EXPECT_EQ(fuzz_seeds_replay(seeds, "store", LLVMFuzzerTestOneInput), 0u);
}

}  // namespace
