/*
 * Gives the browser tests a known starting state, a count of memory in use, string conversions and
 * a capture of the debugger output. The reset and the capture work on process-wide state of the
 * phone OS, the browser library and the trace runtime, so what a test changes there lasts until
 * the next reset.
 */
#include "browser_test_support.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "SimTrace.h"
#include "os_mem.h"
#include "rzx_ctx_ujx.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_memseg_ujx.h"

namespace bt {

void ResetBrowserState() {
    // The normal host heap comes back first, so a refusing one left by a test cannot disturb the
    // set-up of the blocks and heaps that follows.
    os_mem_host_heap_set(nullptr);
    os_block_init(os_block_set_table);
    os_heap_init();
    os_heap_b_init();
    RZ_Mem_SetFreeBytesReaderForTest(nullptr);
    RZ_Mem_ResetForTest();
    RZ_Ctx_ResetForTest();
    RZ_MemSeg_ResetForTest();
    RZ_Logger_SetLevel(0);
    RZ_Logger_SetPersistentForTest(false, 1);
}

std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

// Expects well-formed UTF-8. The lead byte gives the length n and the top bits; each further byte
// adds six bits. C3 A9 gives 3 << 6 | 0x29 = 0xE9.
std::u16string U(const std::string& utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        char32_t c;
        int n;
        if (b < 0x80) { c = b; n = 1; }
        else if (b < 0xE0) { c = b & 0x1F; n = 2; }
        else if (b < 0xF0) { c = b & 0x0F; n = 3; }
        else { c = b & 0x07; n = 4; }
        for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600 here, which splits into 0xD83D and 0xDE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string S(const RZ_Ucs2* text) {
    if (!text) return "<null>";
    std::string out;
    RZ_Logger_AppendUtf8(out, text);
    return out;
}

std::string S(const std::u16string& text) { return S(P(text)); }

DebugOutputCapture::DebugOutputCapture() {
    char name[] = "/tmp/browser_log_XXXXXX";
    const int fd = ::mkstemp(name);
    // Only the unique name is needed, as the log is given a path and not this descriptor.
    if (fd >= 0) ::close(fd);
    path_ = name;
    SimLogSetFilePath(path_);
    SimLogEnable(true);
    SimDebugOutputSetEnabled(true);
}

DebugOutputCapture::~DebugOutputCapture() {
    // The trace is reset before its file is removed.
    SimTraceResetForTest();
    std::remove(path_.c_str());
}

std::string DebugOutputCapture::Text() const {
    // The file is opened anew on each call, so a test can read the log several times while it
    // grows.
    std::ifstream file(path_);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace bt
