// libFuzzer target: the URL splitter and resolution. The input is a base URL
// and a reference separated by a line feed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "http_str.h"
#include "http_url.h"

namespace {

// Every part lies in the URL, in order, and a successful split reads back.
void CheckParts(const char* url) {
    HttpUrlParts parts;
    if (!HTTP_Url_Parse(url, &parts)) return;
    const char* end = url + std::strlen(url);
    const HttpUrlPart* all[] = {&parts.scheme,   &parts.opaque, &parts.authority, &parts.userInfo, &parts.host,
                                &parts.port,     &parts.path,   &parts.query,     &parts.fragment};
    for (const HttpUrlPart* p : all) {
        // A null begin marks an absent part. A present one may be empty and may end at the
        // terminator, but not beyond it.
        if (p->begin && (p->begin < url || p->end > end || p->end < p->begin)) std::abort();
    }
    const char* last = url;
    // Only parts that follow one another are compared. User info, host and port lie inside the
    // authority, so they would break the order.
    for (const HttpUrlPart* p : {&parts.scheme, &parts.authority, &parts.path, &parts.query, &parts.fragment}) {
        if (!p->begin) continue;
        if (p->begin < last) std::abort();
        last = p->end;
    }
    char* text = nullptr;
    // Once the split has succeeded, no getter may call the same URL invalid; other results, such
    // as an absent part, are accepted.
    for (auto get : {HTTP_Url_GetScheme, HTTP_Url_GetAuthority, HTTP_Url_GetHost, HTTP_Url_GetQuery,
                     HTTP_Url_GetPortText, HTTP_Url_GetPath, HTTP_Url_GetPathNoParams}) {
        if (get(url, &text) == HTTP_URL_INVALID) std::abort();
        HTTP_Str_Free(&text);
    }
    std::int32_t port;
    // Both calls must succeed for a URL that splits, even one without a port; -1 is the lowest
    // value allowed.
    if (HTTP_Url_GetPort(url, &port) != 1 || port < -1) std::abort();
    std::uint32_t code;
    if (HTTP_Url_GetSchemeCode(url, &code) != 1 || code > HTTP_SCHEME_TEL) std::abort();
    if (parts.host.begin) {
        // The host is not terminated inside the URL, so it is copied for a call that takes a C
        // string.
        const std::string host(parts.host.begin, parts.host.end);
        if (HTTP_Url_HostDomain(host.c_str(), &text) != 1) std::abort();
        HTTP_Str_Free(&text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    http_fuzz::PhoneMemory();
    if (size > 8192) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    // Only the first line feed separates; later ones stay in the reference. Without one, the whole
    // input is the base and the reference is empty.
    const std::size_t split = input.find('\n');
    // Exact-size copies, so that a read past a terminator shows.
    std::vector<char> base(input.begin(), split == std::string::npos ? input.end() : input.begin() + static_cast<long>(split));
    std::vector<char> ref(split == std::string::npos ? input.end() : input.begin() + static_cast<long>(split) + 1, input.end());
    base.push_back(0);
    ref.push_back(0);
    CheckParts(base.data());
    CheckParts(ref.data());
    char* resolved = nullptr;
    const std::uint32_t r = HTTP_Url_Resolve(base.data(), ref.data(), &resolved);
    // Success must give a URL that is itself valid, and failure must leave the result null.
    if (r == 1 && !HTTP_Url_IsValid(resolved)) std::abort();
    if (r != 1 && resolved) std::abort();
    HTTP_Str_Free(&resolved);
    char* merged = nullptr;
    HTTP_Url_MergePath(base.data(), ref.data(), &merged);
    HTTP_Str_Free(&merged);
    return 0;
}
