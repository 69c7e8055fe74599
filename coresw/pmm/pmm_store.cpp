#include "pmm_store.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "SimTrace.h"
#include "host/thread.h"
#include "pmm_image.h"

namespace {

// The store's format: two tables, and this number as the user version.
constexpr int kFormat = 1;
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS rows(pos INTEGER PRIMARY KEY, flags INTEGER NOT NULL, data BLOB NOT NULL,"
    " crc INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS facts(name TEXT PRIMARY KEY, value BLOB NOT NULL);"
    "PRAGMA user_version=1;";

// How long a checkpoint from another thread waits for a store in use.
constexpr auto kLockWait = std::chrono::seconds(2);
// How long the write-back at the host's end waits: nothing waits on it but
// the end itself, and on a loaded host the log writer's own write-back or a
// phone task's change holds the store past kLockWait (the log was then left
// behind by a shutdown).
constexpr auto kEndWait = std::chrono::seconds(30);

// Writes the log back into the store and empties it. While another
// connection writes the log back (the writer thread's), the checkpoint lock
// is its and the answer is BUSY at once, without the busy handler: tried
// again for up to kLockWait.
int truncate_log(sqlite3* db, std::chrono::steady_clock::duration wait = kLockWait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        if ((rc & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() >= end) return rc;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
// A log this long (in pages) is written back into its store, by a thread of
// its own: the syncs of that never hold up a change.
constexpr int kLogPages = 1000;
// A damaged store is searched for rows past its unreadable stretches; this
// bounds the searching (each probe is one look-up).
constexpr unsigned kProbeLimit = 20000;

std::atomic<unsigned long> g_writes{0};
// Set once the host has written everything back at its end: the phone may
// still store a change after that (its tasks run until the process ends),
// and each is then written back as it is made.
std::atomic<bool> g_write_through{false};

std::int64_t pos_of(std::uint32_t key, std::uint32_t sub) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(key) << 32 | sub);
}

bool exists(const std::string& path, struct stat* st = nullptr) {
    struct stat local{};
    return ::lstat(path.c_str(), st ? st : &local) == 0;
}

// The owner of a handle made by sqlite3_prepare_v2.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

int int_of(sqlite3* db, const char* sql, int* value) {
    Statement s;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s.stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(s.stmt);
    if (rc == SQLITE_ROW) {
        *value = sqlite3_column_int(s.stmt, 0);
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The path as a file URI ("%" escapes for every byte but letters, digits,
// "/", "-", "_", "." and "~").
std::string file_uri(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

}  // namespace

namespace {

std::uint32_t crc_update(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

}  // namespace

std::uint32_t pmm_store_row_crc(std::uint32_t key, std::uint32_t sub, std::uint16_t flags, const void* data,
                                std::size_t length) {
    std::uint8_t head[10];
    for (int i = 0; i < 4; ++i) {
        head[i] = static_cast<std::uint8_t>(key >> (8 * i));
        head[4 + i] = static_cast<std::uint8_t>(sub >> (8 * i));
    }
    head[8] = static_cast<std::uint8_t>(flags);
    head[9] = static_cast<std::uint8_t>(flags >> 8);
    std::uint32_t crc = crc_update(0xFFFFFFFFu, head, sizeof head);
    if (length) crc = crc_update(crc, static_cast<const std::uint8_t*>(data), length);
    return crc ^ 0xFFFFFFFFu;
}

unsigned long pmm_store_writes() { return g_writes.load(); }

// A recursive lock with a bounded wait, on a mutex and a condition variable:
// the library's timed mutexes wait through calls the thread checker cannot
// follow, so it would take every such lock for a wrong unlock.
class RecursiveTimedLock {
public:
    void lock() {
        std::unique_lock<std::mutex> guard(m_);
        if (owner_ == std::this_thread::get_id()) {
            ++depth_;
            return;
        }
        free_.wait(guard, [this] { return depth_ == 0; });
        Take();
    }
    template <typename Rep, typename Period>
    bool try_lock_for(const std::chrono::duration<Rep, Period>& wait) {
        std::unique_lock<std::mutex> guard(m_);
        if (owner_ == std::this_thread::get_id()) {
            ++depth_;
            return true;
        }
        if (!free_.wait_for(guard, wait, [this] { return depth_ == 0; })) return false;
        Take();
        return true;
    }
    void unlock() {
        std::lock_guard<std::mutex> guard(m_);
        if (depth_ == 0 || owner_ != std::this_thread::get_id()) return;
        if (--depth_ == 0) {
            owner_ = std::thread::id{};
            free_.notify_one();
        }
    }

private:
    void Take() {
        owner_ = std::this_thread::get_id();
        depth_ = 1;
    }
    std::mutex m_;
    std::condition_variable free_;
    std::thread::id owner_{};
    unsigned depth_ = 0;
};

struct PmmStore::Impl {
    RecursiveTimedLock lock;
    sqlite3* db = nullptr;
    pid_t pid = 0;  // the process that opened it: a forked child leaves it alone
    std::string path;
    std::string owner;
    bool kept = false;
    bool in_transaction = false;
    bool transaction_failed = false;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* remove_range = nullptr;
    std::atomic<bool> write_back_asked{false};  // the log is long: the writer thread has it

    bool ours() const { return db && pid == ::getpid(); }

    bool exec(const char* sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
        if (rc != SQLITE_OK) SimTrace("*** %s: %s: %s\n", owner.c_str(), sql, error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        return rc == SQLITE_OK;
    }

    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            SimTrace("*** %s: cannot prepare %s: %s\n", owner.c_str(), sql, sqlite3_errmsg(db));
            sqlite3_finalize(stmt);
            return nullptr;
        }
        return stmt;
    }

    // Runs a prepared change once; false (and the transaction failed) when
    // it did not take.
    bool run(sqlite3_stmt* stmt) {
        // Inside a transaction that failed nothing more runs: the database
        // may have rolled it back already, and a change now would stand on
        // its own.
        if (in_transaction && (transaction_failed || sqlite3_get_autocommit(db))) {
            transaction_failed = true;
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            return false;
        }
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        ++g_writes;
        if (rc == SQLITE_DONE) {
            if (!in_transaction) written();
            return true;
        }
        SimTrace("*** %s: a change to %s was not stored: %s\n", owner.c_str(), path.c_str(), sqlite3_errstr(rc));
        if (in_transaction) transaction_failed = true;
        return false;
    }

    // A change stored on its own or a transaction committed. After the
    // write-back at the host's end it goes into the store at once, waiting
    // as long as that write-back does: on a loaded host the log writer's
    // own write-back holds the checkpoint lock past kLockWait, and the change
    // was then left in the log.
    void written() {
        if (!g_write_through.load()) return;
        const int rc = truncate_log(db, kEndWait);
        if (rc != SQLITE_OK) SimTrace("*** %s: a change after the end not written back: %s\n", path.c_str(), sqlite3_errstr(rc));
    }

    void finalize() {
        for (sqlite3_stmt** s : {&put, &remove, &remove_range}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
    }

    // Closes the connection (a forked child only forgets it: the handle and
    // its locks are the parent's). With `checkpoint` the log is written back
    // first; without, the files stay as they are.
    void shut(bool checkpoint) {
        if (db && pid == ::getpid()) {
            finalize();
            if (in_transaction) exec("ROLLBACK");
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, checkpoint ? 0 : 1, nullptr);
            if (checkpoint && kept) truncate_log(db);
            sqlite3_close_v2(db);
        }
        db = nullptr;
        put = remove = remove_range = nullptr;
        kept = false;
        in_transaction = false;
        transaction_failed = false;
    }

    bool connect(int flags) {
        const int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            SimTrace("*** %s: cannot open %s: %s\n", owner.c_str(), path.c_str(), sqlite3_errstr(rc));
            sqlite3_close_v2(db);
            db = nullptr;
            return false;
        }
        pid = ::getpid();
        sqlite3_extended_result_codes(db, 1);
        // Until the store is known to be whole it is only read, and closing
        // it leaves its files as they are.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(db, 2000);
        return true;
    }

    // A read-only connection. Where the database's index cannot be made
    // (a folder that cannot be written), the file is read as it stands.
    bool connect_read_only() {
        if (!connect(SQLITE_OPEN_READONLY)) return false;
        int format = 0;
        const int rc = int_of(db, "PRAGMA user_version", &format) & 0xFF;
        if (rc != SQLITE_READONLY && rc != SQLITE_CANTOPEN) return true;
        shut(false);
        const std::string plain = path;
        path = file_uri(plain) + "?immutable=1";
        const bool ok = connect(SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        path = plain;
        return ok;
    }

    // Makes the open connection ready for changes: the log, the sync level,
    // the tables and the prepared changes.
    bool ready() {
        if (!exec("PRAGMA query_only=0") || !exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=NORMAL") ||
            !exec(kSchema))
            return false;
        // The log is written back by the store's writer thread, not by the
        // change that makes it long.
        sqlite3_wal_autocheckpoint(db, 0);
        sqlite3_wal_hook(db, log_grew, this);
        put = prepare("INSERT OR REPLACE INTO rows(pos, flags, data, crc) VALUES(?1, ?2, ?3, ?4)");
        remove = prepare("DELETE FROM rows WHERE pos = ?1");
        remove_range = prepare("DELETE FROM rows WHERE pos BETWEEN ?1 AND ?2");
        if (!put || !remove || !remove_range) return false;
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        kept = true;
        return true;
    }

    // After each commit, with the log's length in pages.
    static int log_grew(void* arg, sqlite3*, const char*, int pages);
};

namespace {

std::mutex g_registry_lock;
std::vector<std::weak_ptr<PmmStore::Impl>> g_registry;

void registry_add(const std::shared_ptr<PmmStore::Impl>& impl) {
    std::lock_guard<std::mutex> guard(g_registry_lock);
    g_registry.erase(std::remove_if(g_registry.begin(), g_registry.end(),
                                    [&](const auto& w) { return w.expired() || w.lock() == impl; }),
                     g_registry.end());
    g_registry.push_back(impl);
}

// What was found reading a store.
struct Reading {
    std::vector<std::string> damage;  // what is wrong, for the warning
    bool empty = false;               // no tables at all: a new store
    bool readable = true;             // a store of ours was found and searched
};

std::string first_line(const std::string& text) {
    const std::string::size_type end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

// The database's own check; its first complaint, or empty when whole.
std::string quick_check(sqlite3* db) {
    Statement s;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &s.stmt, nullptr);
    std::string found;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
            if (found.empty() && text && std::strcmp(text, "ok") != 0) found = first_line(text);
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK && found.empty()) found = sqlite3_errstr(rc);
    return found;
}

// Whether a look-up at `from` and beyond can be read.
bool probe(sqlite3_stmt* look, std::int64_t from) {
    sqlite3_bind_int64(look, 1, from);
    const int rc = sqlite3_step(look);
    sqlite3_reset(look);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// Reads every row that can be read, in order. An unreadable stretch is
// skipped: the next position from which the rows read again is searched
// (doubling steps, then halving back).
void scan(sqlite3* db, const std::function<bool(const pmm_store_row&)>& accept, std::vector<pmm_store_row>& rows,
          Reading& r) {
    Statement all;
    Statement look;
    if (sqlite3_prepare_v2(db, "SELECT pos, flags, data, crc FROM rows WHERE pos >= ?1 ORDER BY pos", -1, &all.stmt,
                           nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT pos FROM rows WHERE pos >= ?1 ORDER BY pos LIMIT 1", -1, &look.stmt,
                           nullptr) != SQLITE_OK) {
        r.damage.push_back(std::string("cannot be searched (") + sqlite3_errmsg(db) + ")");
        r.readable = false;
        return;
    }
    constexpr std::int64_t kEnd = INT64_MAX;  // keys stay below 2^31
    std::int64_t next = 0;
    unsigned stretches = 0;
    unsigned bad = 0;
    unsigned probes = 0;
    while (next < kEnd) {
        sqlite3_bind_int64(all.stmt, 1, next);
        int rc;
        while ((rc = sqlite3_step(all.stmt)) == SQLITE_ROW) {
            // A damaged tree may hand rows out of order: each position is
            // taken once, going up.
            const std::int64_t pos = sqlite3_column_int64(all.stmt, 0);
            if (pos < next || pos == INT64_MAX) continue;
            next = pos + 1;
            pmm_store_row row;
            row.key = static_cast<std::uint32_t>(static_cast<std::uint64_t>(pos) >> 32);
            row.sub = static_cast<std::uint32_t>(pos);
            const std::int64_t flags = sqlite3_column_int64(all.stmt, 1);
            const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(all.stmt, 2));
            const int length = sqlite3_column_bytes(all.stmt, 2);
            const std::int64_t crc = sqlite3_column_int64(all.stmt, 3);
            if (pos < 0 || row.key >= PMM_STORE_KEY_LIMIT || row.sub >= PMM_STORE_KEY_LIMIT || flags < 0 ||
                flags > 0xFFFF || sqlite3_column_type(all.stmt, 2) != SQLITE_BLOB || length < 0 ||
                static_cast<std::size_t>(length) > PMM_STORE_ROW_BYTES) {
                ++bad;
                continue;
            }
            row.flags = static_cast<std::uint16_t>(flags);
            if (length > 0) row.data.assign(data, data + length);
            if (crc != pmm_store_row_crc(row.key, row.sub, row.flags, row.data.data(), row.data.size()) ||
                (accept && !accept(row))) {
                ++bad;
                continue;
            }
            rows.push_back(std::move(row));
        }
        sqlite3_reset(all.stmt);
        if (rc == SQLITE_DONE) break;
        // An unreadable stretch from `next` on.
        ++stretches;
        std::int64_t failing = next;
        std::int64_t step = 1;
        std::int64_t reads = -1;
        while (step <= kEnd - failing && probes < kProbeLimit) {
            ++probes;
            if (probe(look.stmt, failing + step)) {
                reads = failing + step;
                break;
            }
            failing += step;
            if (step > kEnd / 4) break;
            step *= 2;
        }
        if (reads < 0) break;
        while (reads - failing > 1 && probes < kProbeLimit) {
            ++probes;
            const std::int64_t middle = failing + (reads - failing) / 2;
            if (probe(look.stmt, middle)) {
                reads = middle;
            } else {
                failing = middle;
            }
        }
        next = reads;
    }
    std::string counts;
    if (stretches > 0)
        counts = std::to_string(stretches) + (stretches == 1 ? " unreadable stretch" : " unreadable stretches");
    if (bad > 0)
        counts += (counts.empty() ? "" : " and ") + std::to_string(bad) + (bad == 1 ? " damaged record" : " damaged records");
    if (!counts.empty()) r.damage.push_back("has " + counts);
}

// Reads a store's rows and checks it; the connection is open.
Reading read_store(sqlite3* db, const std::function<bool(const pmm_store_row&)>& accept,
                   std::vector<pmm_store_row>& rows) {
    Reading r;
    sqlite3_exec(db, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
    const std::string check = quick_check(db);
    int tables = 0;
    int ours = 0;
    int format = -1;
    const int rc = int_of(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table'", &tables);
    if (rc == SQLITE_OK) int_of(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'rows'", &ours);
    if (rc == SQLITE_OK) int_of(db, "PRAGMA user_version", &format);
    if (rc == SQLITE_NOTADB) {
        r.damage.push_back("is not a store (file is not a database)");
        r.readable = false;
        return r;
    }
    if (check.empty() && rc == SQLITE_OK && tables == 0 && format == 0) {
        r.empty = true;
        return r;
    }
    if (!check.empty()) r.damage.push_back("fails its check (" + check + ")");
    if (rc == SQLITE_OK && (ours == 0 || format != kFormat)) {
        // Another program's database, or a store of another format.
        if (ours == 0 || format > kFormat || format < 1) {
            r.damage.push_back("is not a store of this emulator");
            r.readable = false;
            return r;
        }
    }
    // A database cut short still holds rows before the cut.
    sqlite3_exec(db, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
    scan(db, accept, rows, r);
    sqlite3_exec(db, "PRAGMA writable_schema=OFF", nullptr, nullptr, nullptr);
    return r;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> read_facts(sqlite3* db) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> facts;
    Statement s;
    if (sqlite3_prepare_v2(db, "SELECT name, value FROM facts", -1, &s.stmt, nullptr) != SQLITE_OK) return facts;
    while (sqlite3_step(s.stmt) == SQLITE_ROW) {
        const char* name = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
        const auto* value = static_cast<const std::uint8_t*>(sqlite3_column_blob(s.stmt, 1));
        const int length = sqlite3_column_bytes(s.stmt, 1);
        if (!name) continue;
        facts.emplace_back(name, std::vector<std::uint8_t>(value, value + std::max(length, 0)));
    }
    return facts;
}

std::string join(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& p : parts) text += (text.empty() ? "" : ", ") + p;
    return text;
}

// Moves a store's database file aside with its log and index beside it; the
// new path of the database, or empty (errno set) when it could not go.
std::string set_aside(const std::string& path) {
    const std::string aside = pmm_set_aside(path);
    if (aside.empty()) return aside;
    for (const char* tail : {"-wal", "-shm"}) {
        if (!exists(path + tail)) continue;
        if (::rename((path + tail).c_str(), (aside + tail).c_str()) != 0) {
            // A log left behind would be read into the new store: both go back.
            const int error = errno;
            ::rename((aside + "-wal").c_str(), (path + "-wal").c_str());
            ::rename(aside.c_str(), path.c_str());
            errno = error;
            return std::string();
        }
    }
    return aside;
}

const char* records(std::size_t n) { return n == 1 ? "record" : "records"; }

}  // namespace

namespace {

// The thread that writes long logs back into their stores, one per process,
// with a connection of its own to each store: a passive checkpoint, beside
// the store's own connection, that leaves changes free to go on. It runs for
// the life of the process (its state is never destroyed).
struct LogWriter {
    std::mutex lock;
    std::condition_variable asked;
    std::deque<std::weak_ptr<PmmStore::Impl>> stores;
    pid_t pid = 0;  // the process whose thread it is (a forked child starts its own)
};

LogWriter& log_writer() {
    static LogWriter* writer = new LogWriter;
    return *writer;
}

void write_log_back(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                        nullptr) == SQLITE_OK) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // A read first: the connection learns the store keeps a log.
        int rc = sqlite3_exec(db, "PRAGMA user_version", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (rc != SQLITE_OK) SimTrace("*** %s not written back: %s\n", path.c_str(), sqlite3_errstr(rc));
    }
    sqlite3_close_v2(db);
}

void log_writer_run() {
    LogWriter& w = log_writer();
    for (;;) {
        std::shared_ptr<PmmStore::Impl> store;
        {
            std::unique_lock<std::mutex> guard(w.lock);
            w.asked.wait(guard, [&] { return !w.stores.empty(); });
            store = w.stores.front().lock();
            w.stores.pop_front();
        }
        if (!store) continue;
        // The path, while the store is open and this process's.
        std::string path;
        {
            std::unique_lock<RecursiveTimedLock> guard(store->lock, std::defer_lock);
            if (guard.try_lock_for(kLockWait) && store->kept && store->ours()) path = store->path;
        }
        if (!path.empty()) write_log_back(path);
        store->write_back_asked = false;
    }
}

void log_writer_ask(const std::shared_ptr<PmmStore::Impl>& store) {
    LogWriter& w = log_writer();
    std::lock_guard<std::mutex> guard(w.lock);
    if (w.pid != ::getpid()) {
        w.stores.clear();
        host::Thread thread;
        if (!thread.start("pmm_log_writer", log_writer_run)) {
            store->write_back_asked = false;
            return;
        }
        thread.detach();
        w.pid = ::getpid();
    }
    w.stores.push_back(store);
    w.asked.notify_one();
}

}  // namespace

int PmmStore::Impl::log_grew(void* arg, sqlite3*, const char*, int pages) {
    auto* impl = static_cast<Impl*>(arg);
    if (pages < kLogPages || impl->write_back_asked.exchange(true)) return SQLITE_OK;
    // The registry holds the store's owner; the writer thread needs one too.
    std::shared_ptr<Impl> store;
    {
        std::lock_guard<std::mutex> guard(g_registry_lock);
        for (const auto& w : g_registry) {
            auto s = w.lock();
            if (s.get() == impl) store = std::move(s);
        }
    }
    if (store) {
        log_writer_ask(store);
    } else {
        impl->write_back_asked = false;
    }
    return SQLITE_OK;
}

PmmStore::PmmStore() : impl_(std::make_shared<Impl>()) {}

PmmStore::~PmmStore() { close(); }

bool PmmStore::kept() const {
    std::lock_guard<RecursiveTimedLock> guard(impl_->lock);
    return impl_->kept && impl_->ours();
}

const std::string& PmmStore::path() const { return impl_->path; }

void PmmStore::close() {
    std::lock_guard<RecursiveTimedLock> guard(impl_->lock);
    impl_->shut(true);
}

pmm_store_opened PmmStore::open(const std::string& path, const char* owner, bool read_only,
                                std::vector<pmm_store_row>& rows,
                                const std::function<bool(const pmm_store_row&)>& accept) {
    std::lock_guard<RecursiveTimedLock> guard(impl_->lock);
    Impl& s = *impl_;
    s.shut(true);
    s.path = path;
    s.owner = owner;
    rows.clear();
    pmm_store_opened result;
    struct stat st{};
    const bool found = exists(path, &st);
    // The log and index the check makes go again when the store is moved aside.
    const bool had_log = exists(path + "-wal");
    const bool had_index = exists(path + "-shm");
    std::vector<std::string> damage;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> facts;
    struct stat log{};
    if (found && !S_ISREG(st.st_mode)) {
        damage.push_back(std::string("cannot be read (") + std::strerror(S_ISDIR(st.st_mode) ? EISDIR : EINVAL) + ")");
    } else if (found && st.st_size == 0 && !(exists(path + "-wal", &log) && log.st_size > 0)) {
        // Nothing of a store is left (a store holds its header from its
        // first moment on).
        damage.push_back("is empty");
    } else if (found) {
        if (exists(path + "-shm") && !exists(path + "-wal"))
            SimWarning("%s: the log %s-wal of %s is missing; changes not yet written back into the store may be lost",
                       owner, path.c_str(), path.c_str());
        if (!(read_only ? s.connect_read_only() : s.connect(SQLITE_OPEN_READWRITE))) {
            damage.push_back("cannot be opened");
        } else {
            Reading r = read_store(s.db, accept, rows);
            if (r.damage.empty()) {
                if (read_only) {
                    // A folder that cannot be written: what is stored is
                    // read, and nothing changes.
                    s.shut(false);
                    return result;
                }
                result.created = r.empty;  // a database file with nothing in it yet
                if (s.ready()) {
                    result.kept = true;
                    registry_add(impl_);
                    return result;
                }
                r.damage.push_back(std::string("cannot be written (") + sqlite3_errmsg(s.db) + ")");
            }
            damage = std::move(r.damage);
            if (r.readable) facts = read_facts(s.db);
            s.shut(false);
            if (!had_log && ::lstat((path + "-wal").c_str(), &log) == 0 && log.st_size == 0)
                ::unlink((path + "-wal").c_str());
            if (!had_index) ::unlink((path + "-shm").c_str());
        }
    } else if (!read_only) {
        // A log without its database belongs to no store: it would be read
        // into the new one.
        for (const char* tail : {"-wal", "-shm"}) {
            if (!exists(path + tail)) continue;
            const std::string aside = pmm_set_aside(path + tail);
            SimWarning("%s: %s%s stands without %s%s%s", owner, path.c_str(), tail, path.c_str(),
                       aside.empty() ? "" : "; it is kept as ", aside.c_str());
            if (aside.empty()) return result;
        }
    }
    if (!damage.empty()) {
        result.damaged = true;
        result.recovered = rows.size();
        const std::string text = join(damage);
        if (read_only) {
            SimWarning("%s: %s %s; %zu %s read from it, it is left as it is in the folder that cannot be written",
                       owner, path.c_str(), text.c_str(), rows.size(), records(rows.size()));
            return result;
        }
        result.aside = set_aside(path);
        if (result.aside.empty()) {
            SimWarning("%s: %s %s and cannot be moved aside (%s); it is left as it is and nothing is stored this run",
                       owner, path.c_str(), text.c_str(), std::strerror(errno));
            return result;
        }
        SimWarning("%s: %s %s; %zu %s recovered from it, the damaged file is kept as %s", owner, path.c_str(),
                   text.c_str(), rows.size(), records(rows.size()), result.aside.c_str());
    } else if (found || read_only) {
        return result;
    } else {
        result.created = true;
    }
    // A new store, with every row that could be read and the facts.
    if (!s.connect(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) || !s.ready()) {
        SimWarning("%s: cannot make the store %s; nothing is stored this run", owner, path.c_str());
        s.shut(false);
        return result;
    }
    bool stored = true;
    if (!rows.empty() || !facts.empty()) {
        stored = s.exec("BEGIN IMMEDIATE");
        for (std::size_t i = 0; stored && i < rows.size(); ++i)
            stored = put(rows[i].key, rows[i].sub, rows[i].flags, rows[i].data.data(), rows[i].data.size());
        for (std::size_t i = 0; stored && i < facts.size(); ++i) stored = fact_set(facts[i].first, facts[i].second);
        stored = stored && s.exec("COMMIT");
    }
    if (!stored) {
        s.exec("ROLLBACK");
        SimWarning("%s: the records recovered from %s cannot be stored in a new %s; nothing is stored this run",
                   owner, result.aside.c_str(), path.c_str());
        s.shut(false);
        return result;
    }
    result.kept = true;
    registry_add(impl_);
    return result;
}

bool PmmStore::put(std::uint32_t key, std::uint32_t sub, std::uint16_t flags, const void* data, std::size_t length) {
    std::lock_guard<RecursiveTimedLock> guard(impl_->lock);
    Impl& s = *impl_;
    if (!s.kept || !s.ours() || key >= PMM_STORE_KEY_LIMIT || sub >= PMM_STORE_KEY_LIMIT ||
        length > PMM_STORE_ROW_BYTES || (length > 0 && !data)) {
        if (s.in_transaction) s.transaction_failed = true;
        return false;
    }
    sqlite3_bind_int64(s.put, 1, pos_of(key, sub));
    sqlite3_bind_int(s.put, 2, flags);
    if (length > 0) {
        sqlite3_bind_blob(s.put, 3, data, static_cast<int>(length), SQLITE_STATIC);
    } else {
        sqlite3_bind_zeroblob(s.put, 3, 0);
    }
    sqlite3_bind_int64(s.put, 4, pmm_store_row_crc(key, sub, flags, data, length));
    return s.run(s.put);
}

bool PmmStore::remove(std::uint32_t key, std::uint32_t sub) {
    std::lock_guard<RecursiveTimedLock> guard(impl_->lock);
    Impl& s = *impl_;
    if (!s.kept || !s.ours() || key >= PMM_STORE_KEY_LIMIT || sub >= PMM_STORE_KEY_LIMIT) {
        if (s.in_transaction) s.transaction_failed = true;
        return false;
    }
    sqlite3_bind_int64(s.remove, 1, pos_of(key, sub));
    return s.run(s.remove);
}

bool PmmStore::remove_range(std::uint32_t key, std::uint32_t first, std::uint32_t last) {
    std::lock_guard<RecursiveTimedLock> guard(impl_->lock);
    Impl& s = *impl_;
    if (!s.kept || !s.ours() || key >= PMM_STORE_KEY_LIMIT) {
        if (s.in_transaction) s.transaction_failed = true;
        return false;
    }
    first = std::min(first, PMM_STORE_KEY_LIMIT - 1);
    last = std::min(last, PMM_STORE_KEY_LIMIT - 1);
    sqlite3_bind_int64(s.remove_range, 1, pos_of(key, first));
    sqlite3_bind_int64(s.remove_range, 2, pos_of(key, last));
    return s.run(s.remove_range);
}

bool PmmStore::fact_set(const std::string& name, const std::vector<std::uint8_t>& value) {
    std::lock_guard<RecursiveTimedLock> guard(impl_->lock);
    Impl& s = *impl_;
    Statement st;
    if (!s.kept || !s.ours() ||
        sqlite3_prepare_v2(s.db, "INSERT OR REPLACE INTO facts(name, value) VALUES(?1, ?2)", -1, &st.stmt, nullptr) !=
            SQLITE_OK) {
        if (s.in_transaction) s.transaction_failed = true;
        return false;
    }
    sqlite3_bind_text(st.stmt, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_STATIC);
    if (value.empty()) {
        sqlite3_bind_zeroblob(st.stmt, 2, 0);
    } else {
        sqlite3_bind_blob(st.stmt, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    }
    const bool ok = s.run(st.stmt);
    return ok;
}

std::vector<std::uint8_t> PmmStore::fact(const std::string& name) const {
    std::lock_guard<RecursiveTimedLock> guard(impl_->lock);
    Impl& s = *impl_;
    std::vector<std::uint8_t> value;
    Statement st;
    if (!s.ours() ||
        sqlite3_prepare_v2(s.db, "SELECT value FROM facts WHERE name = ?1", -1, &st.stmt, nullptr) != SQLITE_OK)
        return value;
    sqlite3_bind_text(st.stmt, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_STATIC);
    if (sqlite3_step(st.stmt) == SQLITE_ROW) {
        const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(st.stmt, 0));
        const int length = sqlite3_column_bytes(st.stmt, 0);
        if (bytes && length > 0) value.assign(bytes, bytes + length);
    }
    return value;
}

bool PmmStore::begin() {
    impl_->lock.lock();  // held until the commit or the rollback
    Impl& s = *impl_;
    if (s.in_transaction || !s.kept || !s.ours() || !s.exec("BEGIN IMMEDIATE")) {
        // A failed begin leaves the transaction failed: every change inside
        // and the commit answer false.
        s.transaction_failed = true;
        s.in_transaction = true;
        return false;
    }
    s.in_transaction = true;
    s.transaction_failed = false;
    return true;
}

bool PmmStore::commit() {
    Impl& s = *impl_;
    bool ok = false;
    if (s.in_transaction) {
        if (!s.transaction_failed && s.ours() && s.kept) ok = s.exec("COMMIT");
        if (!ok && s.ours() && sqlite3_get_autocommit(s.db) == 0) s.exec("ROLLBACK");
        s.in_transaction = false;
        s.transaction_failed = false;
        if (ok) s.written();
    }
    impl_->lock.unlock();
    return ok;
}

void PmmStore::rollback() {
    Impl& s = *impl_;
    if (s.in_transaction && s.ours() && sqlite3_get_autocommit(s.db) == 0) s.exec("ROLLBACK");
    s.in_transaction = false;
    s.transaction_failed = false;
    impl_->lock.unlock();
}

bool PmmStore::checkpoint() {
    std::unique_lock<RecursiveTimedLock> guard(impl_->lock, std::defer_lock);
    if (!guard.try_lock_for(kLockWait)) {
        SimTrace("*** %s: %s is in use; not written back now\n", impl_->owner.c_str(), impl_->path.c_str());
        return false;
    }
    Impl& s = *impl_;
    if (!s.kept || !s.ours()) return true;
    if (s.in_transaction) return false;
    const int rc = truncate_log(s.db);
    if (rc != SQLITE_OK)
        SimTrace("*** %s: %s not written back: %s\n", s.owner.c_str(), s.path.c_str(), sqlite3_errstr(rc));
    return rc == SQLITE_OK;
}

namespace {

bool checkpoint_all(std::chrono::steady_clock::duration wait) {
    std::vector<std::shared_ptr<PmmStore::Impl>> stores;
    {
        std::lock_guard<std::mutex> guard(g_registry_lock);
        for (const auto& w : g_registry)
            if (auto s = w.lock()) stores.push_back(std::move(s));
    }
    bool ok = true;
    for (const auto& impl : stores) {
        std::unique_lock<RecursiveTimedLock> guard(impl->lock, std::defer_lock);
        if (!guard.try_lock_for(wait)) {
            ok = false;
            continue;
        }
        if (!impl->kept || !impl->ours() || impl->in_transaction) continue;
        ok = truncate_log(impl->db, wait) == SQLITE_OK && ok;
    }
    return ok;
}

}  // namespace

bool pmm_store_write_back_at_end() {
    g_write_through.store(true);
    return checkpoint_all(kEndWait);
}

void pmm_store_write_through_end() { g_write_through.store(false); }

bool pmm_store_checkpoint_all() { return checkpoint_all(kLockWait); }
