// The HTTP loader's persistent storage and cache on the real permanent
// memory: stream write and read throughput beside plain record writes and
// reads of the same bytes in 128-byte records, and a stored resource served
// from the cache beside plain record reads of its bytes, all in the same
// run. Bytes per second; the ratios are what to read.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "http_cache_mgr.h"
#include "http_list.h"
#include "http_ps.h"
#include "pmm.h"

namespace {

// Times 16 KiB through three paths over the same storage group: record by record, as one stream,
// and as a resource served by the cache manager. Ready sets up the storage once for the process,
// and the benchmarks call it first, because everything after it needs the initialized memory.
// Bytes supplies the one pattern that they all write. The library may call a benchmark function
// several times, so each removes what it stored before the next run.
constexpr std::uint32_t kBytes = 16 * 1024;
constexpr std::uint32_t kRecord = HTTP_PS_BLOCK_SIZE;

// The static initializer runs its body on the first call only, so later benchmarks find the
// storage ready. The folder property has to be set before pmm_init runs. mkdtemp rewrites the X
// characters in place, which is why the path is a mutable string.
void Ready() {
    [[maybe_unused]] static const bool ready = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "r740-store-bench-XXXXXX").string();
        if (!::mkdtemp(folder.data())) std::abort();
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, folder.c_str(), 0);
        pmm_init();
        HTTP_PS_EntryExists(0, "");  // formats the group once
        return true;
    }();
}

// Byte i is i * 7 cut to eight bits, so index 37 holds 259 - 256 = 3, and the pattern repeats
// every 256 bytes.
const std::vector<std::uint8_t>& Bytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(kBytes);
        for (std::uint32_t i = 0; i < kBytes; ++i) b[i] = static_cast<std::uint8_t>(i * 7);
        return b;
    }();
    return bytes;
}

// Writes all of the pattern as one stream under the key. A failed open aborts the process, since
// no figure would mean anything without the entry.
void PutStream(const char* key) {
    HTTP_PS_Stream* s = nullptr;
    if (HTTP_PS_OpenStream(0, key, HTTP_PS_MODE_WRITE, &s) != 1) std::abort();
    HTTP_PS_Stream_Write(s, Bytes().data(), kBytes);
    HTTP_PS_CloseStream(s);
}

void StreamWrite(benchmark::State& state) {
    Ready();
    for (auto _ : state) {
        PutStream("bench");
        state.PauseTiming();
        // The same key is used in every round, so the entry is deleted with the clock stopped and
        // the next write starts without it.
        HTTP_PS_DeleteEntry(0, "bench");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBytes);
}

void StreamRead(benchmark::State& state) {
    Ready();
    PutStream("bench");
    std::vector<std::uint8_t> out(kBytes);
    for (auto _ : state) {
        HTTP_PS_Stream* s = nullptr;
        HTTP_PS_OpenStream(0, "bench", HTTP_PS_MODE_READ, &s);
        // The length goes in by address, so it is set to the full size again in every round.
        // Opening and closing the stream are part of the measured time.
        std::uint32_t n = kBytes;
        HTTP_PS_Stream_Read(s, out.data(), &n);
        HTTP_PS_CloseStream(s);
        benchmark::DoNotOptimize(out.data());
    }
    HTTP_PS_DeleteEntry(0, "bench");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBytes);
}

// Cuts the pattern into blocks of kRecord bytes, 16384 / 128 = 128 records, each filled from its
// own heap block. The indexes are returned in the order of the data, so a reader can rebuild it
// and the caller can delete each record.
std::vector<std::uint16_t> PutRecords() {
    std::vector<std::uint16_t> records;
    for (std::uint32_t at = 0; at < kBytes; at += kRecord) {
        auto* copy = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(kRecord));
        std::memcpy(copy, Bytes().data() + at, kRecord);
        std::uint16_t index = 0;
        pmm_record_create(HTTP_PS_GROUP, copy, kRecord, &index);
        records.push_back(index);
    }
    return records;
}

void PlainRecordWrite(benchmark::State& state) {
    Ready();
    for (auto _ : state) {
        // The timed part includes allocating and copying each block, not just creating the record.
        const std::vector<std::uint16_t> records = PutRecords();
        state.PauseTiming();
        for (std::uint16_t r : records) pmm_record_delete(HTTP_PS_GROUP, r);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBytes);
}

void PlainRecordRead(benchmark::State& state) {
    Ready();
    const std::vector<std::uint16_t> records = PutRecords();
    std::vector<std::uint8_t> out(kBytes);
    for (auto _ : state) {
        std::uint32_t at = 0;
        for (std::uint16_t r : records) {
            // Each record lands at its own offset, so one round rebuilds the full 16 KiB in out.
            pmm_record_read(HTTP_PS_GROUP, r, 0, kRecord, out.data() + at);
            at += kRecord;
        }
        benchmark::DoNotOptimize(out.data());
    }
    for (std::uint16_t r : records) pmm_record_delete(HTTP_PS_GROUP, r);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBytes);
}

// A 16 KiB resource in 4 KiB chunks, looked up and read to its end.
void CacheServe(benchmark::State& state) {
    Ready();
    HTTP_CacheMgr_Create();
    HTTP_CacheMgr* m = HTTP_CacheMgr_Get();
    // Only the addresses of these two are used: they tell the cache manager the storing client
    // from the reading one.
    static int writer, reader;
    const char* url = "http://bench.example.com/page";
    HTTP_Headers* stored = HTTP_List_New();
    HTTP_Headers_AddField(stored, "Cache-Control", "max-age=100000", nullptr);
    HTTP_CacheMgr_ResourceArrived(m, &writer, 200, url, 3, stored, "OK");
    for (std::uint32_t at = 0; at < kBytes; at += 4096) {
        // The buffer points straight into the shared pattern without a copy; four chunks of 4096
        // make up the resource.
        HTTP_Buffer chunk{const_cast<std::uint8_t*>(Bytes().data()) + at, 4096, 0};
        HTTP_CacheMgr_AddChunk(m, &writer, &chunk);
    }
    HTTP_CacheMgr_Complete(m, &writer, 1);
    HTTP_Headers_Delete(stored);
    for (auto _ : state) {
        HTTP_Headers* request = HTTP_List_New();
        HTTP_Headers* headers = nullptr;
        // Any result but 3 aborts, so the loop measures only lookups that gave this answer.
        if (HTTP_CacheMgr_Lookup(m, &reader, url, 3, request, 1, &headers) != 3) std::abort();
        for (std::uint8_t done = 0; !done;) {
            HTTP_Buffer* chunk = nullptr;
            if (HTTP_CacheMgr_ReadChunk(m, &reader, &chunk, &done) != 1) break;
            benchmark::DoNotOptimize(chunk->data);
            // Each chunk read is released here by the reader, and the headers from the lookup are
            // released after ReadDone.
            HTTP_Buffer_Delete(chunk);
        }
        HTTP_CacheMgr_ReadDone(m, &reader);
        HTTP_Headers_Delete(headers);
        HTTP_Headers_Delete(request);
    }
    // Entries are cleared while the manager still exists; destroying it then lets a repeated call
    // of this function create it afresh.
    HTTP_CacheMgr_Clear(m);
    HTTP_CacheMgr_Destroy();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBytes);
}

}  // namespace

// Benchmarks run in registration order by default, so each stream figure is printed right after
// its plain record counterpart.
BENCHMARK(PlainRecordWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(StreamWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainRecordRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(StreamRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(CacheServe)->Unit(benchmark::kMicrosecond);
