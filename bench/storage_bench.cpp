// The stores under the permanent memory and the flash drive, each beside a
// bare baseline in the same run:
//   - 2,000 single-record writes through the permanent memory beside the same
//     count of pwrite calls of the same bytes to a plain file without a sync
//     (counter plain_ratio: how many times the plain writes' time);
//   - a 64 KiB file written in 4 KiB pieces through the file services (its
//     data in rows of the flash drive's store) beside the same pieces written
//     to a temporary file renamed over the data file after each piece, without
//     a sync (the other way the flash drive's data could be kept);
//   - a 16 KiB stream read of the HTTP loader's cache store, counting the
//     store's writes it makes (counter store_writes, per read).
// Run by hand; the ratios and the count are what to read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "bench_fs_folder.h"
#include "fs.h"
#include "http_ps.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_store.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWrites = 2000;
constexpr std::uint8_t kGroup = 140;  // 256 records, 64 KiB
constexpr std::uint16_t kRecords = 256;
constexpr std::size_t kRecordBytes = 100;

const std::string& Folder() { return bench_fs_folder("r740-storage-bench"); }

// The bytes of write `i`: each write changes the record.
void Fill(std::uint8_t* bytes, std::uint32_t i) {
    for (std::size_t k = 0; k < kRecordBytes; ++k) bytes[k] = static_cast<std::uint8_t>(i * 7 + k);
    std::memcpy(bytes, &i, sizeof i);
}

// kWrites writes of 100 bytes an iteration through `write` (given the number
// of the write and its bytes; false: it failed), each changing the record;
// the mean seconds of an iteration.
template <typename Write>
double TimedWrites(benchmark::State& state, const char* failure, Write write) {
    std::uint8_t bytes[kRecordBytes];
    std::uint32_t n = 0;
    double total = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kWrites; ++i, ++n) {
            Fill(bytes, n);
            if (!write(n, bytes)) state.SkipWithError(failure);
        }
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    return total / static_cast<double>(state.iterations());
}

double g_plain_seconds = 0;  // per iteration, from the baseline

void BM_PlainPwrites(benchmark::State& state) {
    const std::string path = Folder() + "/plain.bin";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        state.SkipWithError("cannot make the plain file");
        return;
    }
    g_plain_seconds = TimedWrites(state, "pwrite failed", [fd](std::uint32_t n, std::uint8_t* bytes) {
        return ::pwrite(fd, bytes, kRecordBytes, static_cast<off_t>(n % kRecords) * kRecordBytes) ==
               static_cast<ssize_t>(kRecordBytes);
    });
    ::close(fd);
    state.SetItemsProcessed(state.iterations() * kWrites);
    state.SetLabel("items = writes of 100 bytes");
}
BENCHMARK(BM_PlainPwrites)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecordWrites(benchmark::State& state) {
    Folder();
    const double seconds = TimedWrites(state, "a record write failed", [](std::uint32_t n, std::uint8_t* bytes) {
        return pmm_record_write(kGroup, static_cast<std::uint16_t>(n % kRecords), bytes, kRecordBytes) == PMM_OK;
    });
    if (g_plain_seconds > 0) state.counters["plain_ratio"] = seconds / g_plain_seconds;
    state.SetItemsProcessed(state.iterations() * kWrites);
    state.SetLabel("items = record writes of 100 bytes");
}
BENCHMARK(BM_RecordWrites)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr std::size_t kFileBytes = 64 * 1024;
constexpr std::size_t kPiece = 4096;

std::vector<std::uint8_t> Piece(std::size_t n) {
    std::vector<std::uint8_t> b(kPiece);
    for (std::size_t k = 0; k < kPiece; ++k) b[k] = static_cast<std::uint8_t>(n * 13 + k);
    return b;
}

double g_file_seconds = 0;

// The data file replaced whole after each piece: written to a new name and
// renamed over the old one, no sync.
void BM_PlainFileReplaces(benchmark::State& state) {
    const std::string path = Folder() + "/plain.dat";
    const std::string temp = path + ".new";
    std::vector<std::uint8_t> data;
    double total = 0;
    for (auto _ : state) {
        data.clear();
        const Clock::time_point start = Clock::now();
        for (std::size_t n = 0; n < kFileBytes / kPiece; ++n) {
            const std::vector<std::uint8_t> piece = Piece(n);
            data.insert(data.end(), piece.begin(), piece.end());
            const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const bool ok = fd >= 0 && ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
            if (fd >= 0) ::close(fd);
            if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) state.SkipWithError("the plain file failed");
        }
        total += std::chrono::duration<double>(Clock::now() - start).count();
        ::unlink(path.c_str());
    }
    g_file_seconds = total / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFileBytes));
    state.SetLabel("a 64 KiB file in 4 KiB pieces");
}
BENCHMARK(BM_PlainFileReplaces)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FlashDriveFileWrites(benchmark::State& state) {
    Folder();
    double total = 0;
    int made = 0;
    for (auto _ : state) {
        fs_entry e{};
        const std::string name = "bench" + std::to_string(made++);
        for (std::size_t i = 0; i < name.size(); ++i) e.name[i] = static_cast<std::uint8_t>(name[i]);
        e.type = 0x80001;
        const Clock::time_point start = Clock::now();
        fs_id id = FS_NO_FILE;
        if (fs_file_create(&id, FS_RECEIVED, &e, 0, nullptr) != FS_OK) state.SkipWithError("the create failed");
        for (std::size_t n = 0; n < kFileBytes / kPiece; ++n) {
            std::vector<std::uint8_t> piece = Piece(n);
            if (fs_file_data_set(id, kPiece, piece.data()) != FS_OK) state.SkipWithError("a piece failed");
        }
        total += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        fs_entry_delete(id);
        state.ResumeTiming();
    }
    const double seconds = total / static_cast<double>(state.iterations());
    if (g_file_seconds > 0) state.counters["plain_ratio"] = seconds / g_file_seconds;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFileBytes));
    state.SetLabel("a 64 KiB file in 4 KiB pieces");
}
BENCHMARK(BM_FlashDriveFileWrites)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr std::uint32_t kStreamBytes = 16 * 1024;

void BM_CacheStreamRead(benchmark::State& state) {
    Folder();
    std::vector<std::uint8_t> bytes(kStreamBytes);
    for (std::uint32_t i = 0; i < kStreamBytes; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    HTTP_PS_Stream* w = nullptr;
    if (HTTP_PS_OpenStream(0, "bench", HTTP_PS_MODE_WRITE, &w) != 1) {
        state.SkipWithError("the stream cannot be written");
        return;
    }
    HTTP_PS_Stream_Write(w, bytes.data(), kStreamBytes);
    HTTP_PS_CloseStream(w);
    std::vector<std::uint8_t> out(kStreamBytes);
    unsigned long writes = 0;
    for (auto _ : state) {
        const unsigned long before = pmm_store_writes();
        HTTP_PS_Stream* s = nullptr;
        HTTP_PS_OpenStream(0, "bench", HTTP_PS_MODE_READ, &s);
        std::uint32_t n = kStreamBytes;
        HTTP_PS_Stream_Read(s, out.data(), &n);
        HTTP_PS_CloseStream(s);
        writes += pmm_store_writes() - before;
        benchmark::DoNotOptimize(out.data());
    }
    HTTP_PS_DeleteEntry(0, "bench");
    if (out != bytes) state.SkipWithError("the stream read back other bytes");
    state.counters["store_writes"] =
        benchmark::Counter(static_cast<double>(writes), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kStreamBytes));
}
BENCHMARK(BM_CacheStreamRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench_fs_main(argc, argv, Folder); }
