// libFuzzer target: any byte string the host gives as a URL is posted to the
// phone as UCS-2 text. The posted block is never written past the length
// asked for, holds one unit per character or stray byte (so never more
// units than bytes) and ends with its terminator; bytes below 0x80 come
// through as they are.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SimBrowserInterface.h"
#include "SimPhoneServices.h"
#include "SimTrace.h"

namespace {

std::size_t g_asked = 0;
std::string g_text;

void* Alloc(std::size_t length) {
    g_asked = length;
    return std::malloc(length);
}
void Free(void* block) { std::free(block); }
int Post(std::uint16_t, SimWord a1, SimWord, SimWord) {
    const auto* units = reinterpret_cast<const std::uint16_t*>(a1);
    const std::size_t count = g_asked / 2;
    if (count == 0 || g_asked % 2 != 0 || units[count - 1] != 0) std::abort();
    std::size_t n = 0;
    while (units[n] != 0) ++n;
    if (n + 1 != count || n > g_text.size()) std::abort();
    // The ASCII bytes of the text come through in order.
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (units[i] >= 0x80) continue;
        while (at < g_text.size() && static_cast<unsigned char>(g_text[at]) >= 0x80) ++at;
        if (at >= g_text.size() || static_cast<unsigned char>(g_text[at]) != units[i]) std::abort();
        ++at;
    }
    std::free(reinterpret_cast<void*>(a1));
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SimLogEnable(false);
        static SimPhoneServices services{};
        services.uiEventBlockAlloc = Alloc;
        services.uiEventBlockFree = Free;
        services.uiEventPost = Post;
        SimPhoneServicesRegister(&services);
        return true;
    }();
    (void)ready;
    // The host's text ends at its first 0 byte.
    g_text.assign(reinterpret_cast<const char*>(data), ::strnlen(reinterpret_cast<const char*>(data), size));
    if (SimTextMsgPost(g_text.c_str()) != 0) std::abort();
    return 0;
}
