// The response parser over a 1 MiB body, framed by Content-Length and by
// chunks of 4 KiB, in body bytes per second beside a plain memcpy of the
// same bytes in the same run. Body parts are pointers into the blocks being
// parsed, so the parser should come close to the copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "http_resp_parser.h"

namespace {

constexpr std::size_t kBody = 1 << 20;
constexpr std::size_t kChunk = 4096;

std::uint64_t g_sink = 0;

std::uint32_t OnBody(HttpCoreTrans*, std::uint8_t* data, std::uint32_t length) {
    if (length) g_sink += data[length - 1];
    return 1;
}
std::uint32_t OnHeaders(HttpCoreTrans*, HTTP_List* headers) {
    HTTP_Headers_Delete(headers);
    return 1;
}
std::uint32_t OnStatus(HttpCoreTrans*, std::uint32_t, char* reason, char* version) {
    HTTP_Mem_Free(&reason);
    HTTP_Mem_Free(&version);
    return 1;
}
int g_completes = 0;
std::uint32_t OnComplete(HttpCoreTrans*) {
    ++g_completes;
    return 1;
}
const HttpRespHandlers kHandlers{nullptr, OnStatus, OnHeaders, OnBody, OnComplete, nullptr, nullptr};

std::vector<std::uint8_t> Body() {
    std::vector<std::uint8_t> body(kBody);
    for (std::size_t i = 0; i < kBody; ++i) body[i] = static_cast<std::uint8_t>('a' + i % 26);
    return body;
}

// Parses the response fed as the given blocks, which it leaves unchanged.
void ParseBlocks(benchmark::State& state, std::vector<std::vector<std::uint8_t>>& blocks) {
    static char key;
    auto* trans = reinterpret_cast<HttpCoreTrans*>(&key);
    HttpRespParser* parser = HTTP_RespParser_New(&kHandlers, nullptr);
    g_completes = 0;
    for (auto _ : state) {
        for (auto& block : blocks) {
            HTTP_Buffer b{block.data(), static_cast<std::uint32_t>(block.size()), 0};
            HTTP_BufferReader r{&b, 0};
            HTTP_RespParser_Feed(parser, trans, &r);
        }
    }
    HTTP_RespParser_Delete(parser);
    if (g_completes != static_cast<int>(state.iterations())) state.SkipWithError("a response did not complete");
    benchmark::DoNotOptimize(g_sink);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBody));
}

// The baseline: the body's bytes copied once.
void BM_Memcpy(benchmark::State& state) {
    const std::vector<std::uint8_t> body = Body();
    std::vector<std::uint8_t> copy(kBody);
    // Both buffers' addresses escape, so the clobber keeps each copy.
    std::uint8_t* to = copy.data();
    const std::uint8_t* from = body.data();
    benchmark::DoNotOptimize(to);
    benchmark::DoNotOptimize(from);
    for (auto _ : state) {
        std::memcpy(to, from, kBody);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBody));
}
BENCHMARK(BM_Memcpy);

// Content-Length framing, fed in 16 KiB blocks.
void BM_ParseContentLength(benchmark::State& state) {
    const std::vector<std::uint8_t> body = Body();
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(kBody) +
                       "\r\n\r\n";
    std::vector<std::uint8_t> bytes(head.begin(), head.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
    std::vector<std::vector<std::uint8_t>> blocks;
    for (std::size_t at = 0; at < bytes.size(); at += 16384) {
        blocks.emplace_back(bytes.begin() + static_cast<long>(at),
                            bytes.begin() + static_cast<long>(std::min(at + 16384, bytes.size())));
    }
    ParseBlocks(state, blocks);
}
BENCHMARK(BM_ParseContentLength);

// Chunked coding in 4 KiB chunks, each chunk with its framing in a block of
// its own (a block holding parts of two chunks would be compacted in place,
// and the next round could not read it again).
void BM_ParseChunked(benchmark::State& state) {
    const std::vector<std::uint8_t> body = Body();
    std::vector<std::vector<std::uint8_t>> blocks;
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n";
    blocks.emplace_back(head.begin(), head.end());
    for (std::size_t at = 0; at < kBody; at += kChunk) {
        std::vector<std::uint8_t> block = {'1', '0', '0', '0', '\r', '\n'};
        block.insert(block.end(), body.begin() + static_cast<long>(at), body.begin() + static_cast<long>(at + kChunk));
        block.push_back('\r');
        block.push_back('\n');
        blocks.push_back(std::move(block));
    }
    const std::string last = "0\r\n\r\n";
    blocks.emplace_back(last.begin(), last.end());
    ParseBlocks(state, blocks);
}
BENCHMARK(BM_ParseChunked);

}  // namespace

