// libFuzzer target: the response parser. The bytes after a 3-byte prefix are
// a stream of responses that the server's close ends, read once as one block
// and once cut into blocks of pseudo-random sizes (each block its own
// allocation, so that a read past it shows); both readings must give the same
// status lines, headers, body bytes and endings. Then the stream is cut short
// by the close at every byte (at most 2048 places spread over it): what came
// before the cut reads as in the whole stream, and a response that the whole
// stream completes is cut short by a close inside it, never whole. Prefix:
// flags (bit 0: the transaction is a HEAD request) and a 16-bit seed of the
// cuts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "http_trans.h"
#include "fuzz_support.h"
#include "http_core_ctx.h"
#include "http_resp_parser.h"
#include "http_str.h"

namespace {

struct Response {
    std::uint32_t code = 0;
    std::string reason, version;
    std::vector<std::string> headers;
    std::string body;
    // "complete", "error N"; at the close "closed whole" (a body until the
    // close) or "cut short"; "open" when the parser could not go on.
    std::string ending;
    // Body bytes gathered in the call that fails are not delivered, so a
    // failed response may have given fewer of them when read in one piece.
    bool operator==(const Response& o) const {
        const bool sameBody = ending.rfind("error", 0) == 0
                                  ? body.compare(0, o.body.size(), o.body) == 0 || o.body.compare(0, body.size(), body) == 0
                                  : body == o.body;
        return code == o.code && reason == o.reason && version == o.version && headers == o.headers &&
               ending == o.ending && sameBody;
    }
};

std::vector<Response>* g_out = nullptr;
const std::uint8_t* g_blockStart = nullptr;
const std::uint8_t* g_blockEnd = nullptr;

Response& Current() {
    if (g_out->empty() || !g_out->back().ending.empty()) g_out->emplace_back();
    return g_out->back();
}

std::uint32_t OnStatus(HttpCoreTrans*, std::uint32_t code, char* reason, char* version) {
    Response& r = Current();
    r.code = code;
    r.reason = reason;
    r.version = version;
    HTTP_Str_Free(&reason);
    HTTP_Str_Free(&version);
    return 1;
}
std::uint32_t OnHeaders(HttpCoreTrans*, HTTP_List* headers) {
    for (HTTP_ListNode* n = HTTP_List_Head(headers); n; n = n->next) {
        const auto* line = static_cast<const HTTP_Buffer*>(n->item);
        Current().headers.emplace_back(reinterpret_cast<const char*>(line->data), line->length);
    }
    HTTP_Headers_Delete(headers);
    return 1;
}
std::uint32_t OnBody(HttpCoreTrans*, std::uint8_t* data, std::uint32_t length) {
    if (length && (data < g_blockStart || data + length > g_blockEnd)) std::abort();
    if (length) Current().body.append(reinterpret_cast<const char*>(data), length);
    return 1;
}
std::uint32_t OnComplete(HttpCoreTrans*) {
    Current().ending = "complete";
    return 1;
}
std::uint32_t OnError(HttpCoreTrans*, std::uint32_t code) {
    Current().ending = "error " + std::to_string(code);
    return 1;
}

const HttpRespHandlers kHandlers{nullptr, OnStatus, OnHeaders, OnBody, OnComplete, nullptr, OnError};

// Reads the stream in blocks cut at `cuts`; feeds each block until it is
// used up, a new response starting after each complete one.
std::vector<Response> Read(HttpCoreTrans* trans, const std::uint8_t* data, const std::vector<std::size_t>& cuts) {
    std::vector<Response> out;
    g_out = &out;
    HttpRespParser* parser = HTTP_RespParser_New(&kHandlers, nullptr);
    if (!parser) std::abort();
    std::size_t at = 0;
    bool failed = false;
    for (std::size_t cut : cuts) {
        std::vector<std::uint8_t> block(data + at, data + cut);
        HTTP_Buffer b{block.data(), static_cast<std::uint32_t>(block.size()), 0};
        HTTP_BufferReader r{&b, 0};
        g_blockStart = block.data();
        g_blockEnd = block.data() + block.size();
        while (!failed && r.position < b.length) {
            const std::uint32_t before = r.position;
            const std::uint32_t result = HTTP_RespParser_Feed(parser, trans, &r);
            if (r.position > b.length) std::abort();
            if (result != 1) failed = true;
            else if (r.position == before) std::abort();  // no progress
        }
        at = cut;
        if (failed) break;
    }
    if (!out.empty() && out.back().ending.empty()) {
        out.back().ending = failed                                                 ? "open"
                            : HTTP_RespParser_WholeAtClose(parser->states, trans) ? "closed whole"
                                                                                   : "cut short";
    }
    HTTP_RespParser_Delete(parser);
    g_out = nullptr;
    return out;
}

void Dump(const char* name, const std::vector<Response>& reading) {
    std::fprintf(stderr, "%s:\n", name);
    for (const Response& r : reading) {
        std::fprintf(stderr, "  %u [%s] [%s] %zu headers, %zu body bytes, %s\n", r.code, r.version.c_str(),
                     r.reason.c_str(), r.headers.size(), r.body.size(), r.ending.c_str());
    }
}

bool Ended(const Response& r) { return r.ending == "complete" || r.ending.rfind("error", 0) == 0; }

// The stream cut short at `at`: the responses before the last read as in the
// whole stream; the last one, when the cut leaves it unfinished, holds a part
// of what the whole stream gives and is cut short unless its body runs until
// the close there too.
bool CutAgrees(const std::vector<Response>& cut, const std::vector<Response>& whole) {
    if (cut.size() > whole.size()) return false;
    for (std::size_t i = 0; i + 1 < cut.size(); ++i) {
        if (!(cut[i] == whole[i])) return false;
    }
    if (cut.empty()) return true;
    const Response& last = cut.back();
    const Response& full = whole[cut.size() - 1];
    if (Ended(last)) return last == full;
    if (last.code != full.code || last.reason != full.reason || last.version != full.version) return false;
    if (!last.headers.empty() && last.headers != full.headers) return false;
    // A failing call delivers none of the body bytes it gathered: the whole
    // stream may have given fewer of them than the cut one.
    const bool failed = full.ending.rfind("error", 0) == 0;
    if (full.body.compare(0, last.body.size(), last.body) != 0 &&
        !(failed && last.body.compare(0, full.body.size(), full.body) == 0)) {
        return false;
    }
    if (full.ending == "complete") return last.ending == "cut short";
    if (last.ending == "closed whole") return full.ending == "closed whole";
    return true;
}

HttpCoreTrans* HeadTransaction() {
    static HttpCoreTrans* trans = [] {
        auto* settings = static_cast<HttpCoreCtxSettings*>(HTTP_Mem_Alloc(sizeof(HttpCoreCtxSettings)));
        *settings = HttpCoreCtxSettings{};
        HttpCoreTrans* t = HTTP_Core_Trans_Create(HTTP_Core_Ctx_Create(settings, 0, 0));
        t->method = HTTP_CORE_METHOD_HEAD;
        return t;
    }();
    return trans;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    http_fuzz::PhoneMemory();
    if (size < 3 || size > 300000) return 0;
    static char key;
    HttpCoreTrans* trans = (data[0] & 1) ? HeadTransaction() : reinterpret_cast<HttpCoreTrans*>(&key);
    std::uint32_t seed = data[1] | (data[2] << 8) | 1u;
    const std::uint8_t* stream = data + 3;
    const std::size_t n = size - 3;

    std::vector<std::size_t> cuts;
    for (std::size_t at = 0; at < n;) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t r = (seed >> 16) & 0x7FFF;
        at += 1 + (r % 8 == 0 ? r % 2048 : r % 16);
        cuts.push_back(std::min(at, n));
    }
    const std::vector<Response> whole = Read(trans, stream, {n});
    const std::vector<Response> pieces = Read(trans, stream, cuts);
    if (!(whole == pieces)) {
        Dump("whole", whole);
        Dump("in pieces", pieces);
        std::abort();
    }
    if (n > 65536) return 0;
    const std::size_t step = n > 2048 ? n / 2048 : 1;
    for (std::size_t at = 0; at < n; at += step) {
        const std::vector<Response> cut = Read(trans, stream, {at});
        if (!CutAgrees(cut, whole)) {
            std::fprintf(stderr, "closed after %zu of %zu bytes\n", at, n);
            Dump("whole", whole);
            Dump("cut short", cut);
            std::abort();
        }
    }
    return 0;
}
