/*
 * Formats trace text, gathers it into lines and writes them to the debug output with secret header
 * values masked. HTTP_Trace drops text by level and by the runtime's switch, and Emit adds the
 * rest to one pending line that all callers share under g_lock. A line end, or a line grown too
 * long, makes WriteLineLocked mask and write it. The category functions build their lines from
 * several HTTP_Trace calls. The random error guard keeps its rates in a small table with a lock of
 * its own.
 */
#include "http_trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>

#include "SimTrace.h"

namespace {

constexpr std::size_t kFormatBytes = 2048;
// A line longer than this is written in pieces.
constexpr std::size_t kLineMax = 2 * kFormatBytes;

// Read on every trace call without the lock; relaxed order is enough because no other data depends
// on it.
std::atomic<int> g_level{0};
std::mutex g_lock;
std::string g_pending;  // text of the line not ended yet

// Headers whose values never reach the log.
constexpr const char* kSecretHeaders[] = {"Proxy-Authorization", "Authorization", "Set-Cookie2", "Set-Cookie",
                                          "Cookie2", "Cookie"};

// The loader's own messages that hold a secret header's name and a colon
// without being that header ("Rejected cookie: Path matching failed"); what
// follows them is still masked where it holds a header.
constexpr const char* kOwnPhrases[] = {"Rejected cookie:"};

bool TokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// At `at`: the length of a secret header's name followed by blanks and a
// colon (the length counts up to and including the colon); 0 when none.
std::size_t SecretHeaderAt(const std::string& text, std::size_t at) {
    // A name character in front means that this is the tail of a longer name: the "Cookie" in
    // "X-Cookie:" is no match.
    if (at > 0 && TokenChar(text[at - 1])) return 0;
    for (const char* name : kSecretHeaders) {
        const std::size_t n = std::strlen(name);
        if (text.size() - at < n || ::strncasecmp(text.c_str() + at, name, n) != 0) continue;
        std::size_t i = at + n;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        // Without a colon the next name is tried, so "Set-Cookie" does not claim "Set-Cookie2:".
        // For "Cookie : a" the result is 8: six letters, the blank and the colon.
        if (i < text.size() && text[i] == ':') return i + 1 - at;
    }
    return 0;
}

// The line with every secret header value replaced by its length.
std::string MaskHeaders(const std::string& line) {
    std::string out;
    out.reserve(line.size());
    std::size_t i = 0;
    while (i < line.size()) {
        bool own = false;
        for (const char* phrase : kOwnPhrases) {
            const std::size_t n = std::strlen(phrase);
            // The phrase ends in "cookie:", which would pass for a header. Copying it whole steps
            // over that name, and the scan then goes on behind it.
            if (line.compare(i, n, phrase) == 0) {
                out.append(phrase);
                i += n;
                own = true;
                break;
            }
        }
        if (own) continue;
        const std::size_t name = SecretHeaderAt(line, i);
        if (name == 0) {
            out += line[i++];
            continue;
        }
        out.append(line, i, name);
        // Blanks before the value are skipped and not counted, so "Cookie: a=b" becomes "Cookie:
        // <3 bytes>". The value runs to the next CR or LF, or to the end of the line.
        i += name;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t end = i;
        while (end < line.size() && line[end] != '\r' && line[end] != '\n') ++end;
        out += " <" + std::to_string(end - i) + " bytes>";
        i = end;
    }
    return out;
}

// The caller must hold g_lock, since this reads and empties the shared line.
void WriteLineLocked() {
    // Text with CRLF ends leaves its CR here, as Emit splits at the LF alone.
    if (!g_pending.empty() && g_pending.back() == '\r') g_pending.pop_back();
    SimDebugOutput(MaskHeaders(g_pending).c_str());
    g_pending.clear();
}

// Adds text to the pending line; every line end writes the line.
void Emit(const char* text) {
    // Held for the whole text, so the pieces of one call stay together.
    std::lock_guard<std::mutex> lock(g_lock);
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            WriteLineLocked();
            continue;
        }
        g_pending += *p;
        if (g_pending.size() >= kLineMax) WriteLineLocked();
    }
}

// An empty category marks a free slot.
struct ErrorRate {
    char category[24];
    std::uint32_t rate;
};
ErrorRate g_rates[8];
std::mutex g_rateLock;

std::uint32_t RateOf(const char* category) {
    std::lock_guard<std::mutex> lock(g_rateLock);
    for (const ErrorRate& r : g_rates) {
        if (r.category[0] && std::strcmp(r.category, category) == 0) return r.rate;
    }
    return 0;
}

}  // namespace

void HTTP_Trace(int level, const char* format, ...) {
    // The level is tested first, so a trace that is switched off costs no formatting.
    if (!format || level > g_level.load(std::memory_order_relaxed) || !SimDebugOutputEnabled()) return;
    char text[kFormatBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Emit(text);
}

void HTTP_Trace_SetLevel(int level) { g_level.store(level, std::memory_order_relaxed); }
int HTTP_Trace_GetLevel() { return g_level.load(std::memory_order_relaxed); }

char* HTTP_Trace_MaskSecret(const char* secret, char* out, std::size_t size) {
    if (!out || size == 0) return out;
    std::snprintf(out, size, "<%zu bytes>", secret ? std::strlen(secret) : std::size_t{0});
    return out;
}

char* HTTP_Trace_MaskCookie(const char* text, char* out, std::size_t size) {
    if (!out || size == 0) return out;
    std::string masked;
    const char* p = text ? text : "";
    while (*p) {
        const char* end = std::strchr(p, ';');
        if (!end) end = p + std::strlen(p);
        // The search stops at the end of this pair, so a pair without "=" does not pick up the
        // sign of the next one.
        const char* eq = static_cast<const char*>(std::memchr(p, '=', static_cast<std::size_t>(end - p)));
        if (eq) {
            masked.append(p, static_cast<std::size_t>(eq + 1 - p));
            // The first "=" splits the pair and later ones count as value: "a=1=2; b" becomes
            // "a=<3 bytes>; b". A piece without "=" is copied as it is.
            masked += "<" + std::to_string(end - eq - 1) + " bytes>";
        } else {
            masked.append(p, static_cast<std::size_t>(end - p));
        }
        p = end;
        if (*p == ';') masked += *p++;
    }
    std::snprintf(out, size, "%s", masked.c_str());
    return out;
}

std::uint32_t HTTP_Debug_Log(const char* category, const char* text) {
    if (!category) return 1;
    // Ends without a line feed; when there is no text, this prefix waits in the pending line for
    // the next output.
    HTTP_Trace(0, "[%s]  ", category);
    if (text) HTTP_Trace(0, "%s\n", text);
    return 1;
}

std::uint32_t HTTP_Debug_Log2(const char* category, const char* text, const char* text2) {
    if (!category) return 1;
    HTTP_Trace(0, "[%s]  ", category);
    if (text && text2) HTTP_Trace(0, "%s%s\n", text, text2);
    return 1;
}

std::uint32_t HTTP_Debug_LogError(const char* category, std::uint32_t status, const char* text) {
    if (!category || status == 1) return 1;
    HTTP_Trace(0, "[%s-ERROR %d]  ", category, static_cast<int>(status));
    if (text) HTTP_Trace(0, "%s\n", text);
    return 1;
}

std::uint32_t HTTP_Debug_LogBuffer(const char* category, const HTTP_Buffer* buffer, const char* label) {
    if (!category) return 1;
    HTTP_Trace(0, "[%s]  ", category);
    if (label) HTTP_Trace(0, "%s: ", label);
    // UINT32_MAX is refused because the NUL added below would wrap the size to 0. The prefix and
    // the label are already out at this point.
    if (!buffer || (!buffer->data && buffer->length) || buffer->length == UINT32_MAX) return 1;
    auto* copy = static_cast<char*>(HTTP_Mem_Alloc(buffer->length + 1));
    if (!copy) return 1;
    if (buffer->length) std::memcpy(copy, buffer->data, buffer->length);
    // The copy is printed as a C string, so a NUL inside the buffer ends the output early.
    copy[buffer->length] = 0;
    HTTP_Trace(0, "%s\n", copy);
    HTTP_Mem_Free(&copy);
    return 1;
}

int HTTP_Debug_RandomError(const char* category) {
    if (!category) return 0;
    const std::uint32_t rate = RateOf(category);
    // Testing the rate first avoids a modulo by 0. With a rate of 3 the guard fires when the
    // random number is a multiple of 3.
    if (rate < 1 || static_cast<std::uint32_t>(std::rand()) % rate != 0) return 0;
    HTTP_Debug_Log(category, "*** Random debug error");
    return 1;
}

void HTTP_Debug_SetErrorRateForTest(const char* category, std::uint32_t rate) {
    if (!category) return;
    std::lock_guard<std::mutex> lock(g_rateLock);
    // The walk remembers the first free slot but goes on looking for the category, so that one
    // category does not take two slots. With all slots taken by others, the call changes nothing.
    ErrorRate* free = nullptr;
    for (ErrorRate& r : g_rates) {
        if (r.category[0] && std::strcmp(r.category, category) == 0) {
            r.rate = rate;
            return;
        }
        if (!r.category[0] && !free) free = &r;
    }
    if (free) {
        std::snprintf(free->category, sizeof free->category, "%s", category);
        free->rate = rate;
    }
}
