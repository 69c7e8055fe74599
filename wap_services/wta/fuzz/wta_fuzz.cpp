/*
 * Runs arbitrary bytes through the WTA URI parser and the script argument reader and aborts when a
 * result could not have come from its input. Both runs copy the input into a buffer of their own,
 * measure the returned strings against the input's size, then free them. A refused input must
 * leave nothing to free, so a caller can compare the live block count before and after a run to
 * find leaks.
 */
#include "wta_fuzz.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "os_mem.h"
#include "os_mem_ready.h"
#include "wta_server.h"
#include "wta_sm.h"

namespace {

std::size_t Length(const ucs2_char* s) {
    std::size_t n = 0;
    while (s[n]) ++n;
    return n;
}

}  // namespace

void wta_fuzz_memory_start() { os_mem_ready_once_with_heap_b(); }

std::uint32_t wta_fuzz_live_blocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

unsigned wta_fuzz_uri(const std::uint8_t* data, std::size_t size) {
    // The extra zeroed unit guarantees a terminator even when the input holds no zero pair.
    std::vector<ucs2_char> uri(size / 2 + 1, 0);
    if (size >= 2) std::memcpy(uri.data(), data, size / 2 * 2);
    const std::size_t length = Length(uri.data());
    ucs2_char* name = nullptr;
    ucs2_char** list = wtai_uri_parse(uri.data(), &name);
    if (!list) {
        if (name) std::abort();
        return 0;
    }
    // Components and name are pieces of the URI: none longer than it.
    std::size_t total = 0, count = 0;
    for (ucs2_char** at = list; *at; ++at, ++count) total += Length(*at);
    if (count < 1 || total > length) std::abort();
    if (name && Length(name) > length) std::abort();
    wtai_string_list_free(list);
    if (name) os_block_dealloc(name);
    return 1;
}

unsigned wta_fuzz_script(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> payload(WTAI_SCRIPT_REQ_LIST_OFFSET + size, 0);
    payload[1] = WTA_MSG_WTAI_SCRIPT_REQ;
    if (size) std::memcpy(payload.data() + WTAI_SCRIPT_REQ_LIST_OFFSET, data, size);
    ucs2_char** args = wtai_script_args_read(payload.data(), payload.size());
    if (!args) return 0;
    // The strings with their terminators and the count fit the list.
    std::size_t bytes = 2;
    for (ucs2_char** at = args; *at; ++at) bytes += 2 * (Length(*at) + 1);
    if (bytes > size) std::abort();
    // The input holds at least 2 bytes here, because the size check above starts from 2.
    std::uint16_t count;
    std::memcpy(&count, data, sizeof count);
    if (wtai_string_list_count(args) != count) std::abort();
    wtai_string_list_free(args);
    return 1;
}
