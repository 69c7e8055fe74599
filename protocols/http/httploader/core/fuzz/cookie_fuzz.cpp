// libFuzzer target: one cookie of a response header. The first byte picks
// the header kind, the text up to the first line end is the request URL and
// the rest the cookie; the whole input is also read as a header line.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "http_cookie.h"
#include "http_str.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    http_fuzz::PhoneMemory();
    if (size < 1 || size > 20000) return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::string lineCopy = input;
    HTTP_Buffer line{reinterpret_cast<std::uint8_t*>(lineCopy.data()), static_cast<std::uint32_t>(lineCopy.size()), 0};
    std::uint32_t kind = 99;
    const std::uint32_t status = HTTP_Cookie_HeaderKind(&line, &kind);
    if (status > 3 || kind > 3) std::abort();

    const std::size_t nl = input.find('\n');
    const std::string url = nl == std::string::npos ? "http://www.example.com/a/b" : input.substr(0, nl);
    const std::string text = nl == std::string::npos ? input : input.substr(nl + 1);
    // Strings end at their first NUL, as the loader's do.
    HTTP_Cookie* c = HTTP_Cookie_Parse(data[0] % 4u, text.c_str(), url.c_str());
    if (!c) return 0;
    if (!c->nameValue || !c->path || !c->domain || !c->port || !std::strchr(c->nameValue, '=')) std::abort();
    if (HTTP_Cookie_Validate(c, url.c_str()) != 1 || c->version == 3) std::abort();
    if (std::strlen(c->nameValue) > HTTP_COOKIE_MAX_NAME_VALUE) std::abort();
    if (!c->transient && c->expiry > HTTP_COOKIE_LATEST_EXPIRY) std::abort();
    std::uint32_t slashes = 0;
    for (const char* p = c->path; *p; ++p) slashes += *p == '/';
    if (static_cast<std::uint16_t>(slashes) != c->pathDepth) std::abort();
    if (!HTTP_Cookie_Overrides(c, c)) std::abort();
    HTTP_Buffer request{nullptr, 0, 1};
    if (HTTP_Cookie_AppendText(c, &request) != 1) std::abort();
    const std::size_t n = std::strlen(c->nameValue);
    if (request.length < n + 2 || std::memcmp(request.data, c->nameValue, n) != 0) std::abort();
    HTTP_Mem_Free(&request.data);
    HTTP_Cookie_IsExpired(c);
    HTTP_Cookie_Delete(c);
    return 0;
}
