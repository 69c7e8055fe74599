// The HTTP loader's debug trace, the category lines of the cache, cookie and
// persistent-storage code on top of it, and the random error injection of
// the cache and cookie storage operations.
//
// Trace lines are the phone's debugger output: they go to the runtime's log
// while its DebugOutput switch is on (off by default). Text written without
// a line end waits for the rest of its line. Before a line is written, the
// value of every Cookie, Cookie2, Set-Cookie, Set-Cookie2, Authorization and
// Proxy-Authorization header in it is replaced by its length; callers that
// trace a cookie's name=value text or a password pass it through
// HTTP_Trace_MaskCookie or HTTP_Trace_MaskSecret first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "http_mem.h"

// Categories of the debug lines.
inline constexpr const char* HTTP_CACHE_DEBUG = "Cache-Debug";
inline constexpr const char* HTTP_COOKIE_DEBUG = "Cookie-Debug";
inline constexpr const char* HTTP_PS_TRACE_ENTER = "HTTP_PS_TRACE_ENTER";
inline constexpr const char* HTTP_PS_TRACE_LEAVE = "HTTP_PS_TRACE_LEAVE";

// Formats like printf into 2048 bytes (longer output is cut) and writes the
// text when `level` is not above the trace threshold.
void HTTP_Trace(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The threshold; it starts at 0.
void HTTP_Trace_SetLevel(int level);
int HTTP_Trace_GetLevel();

// "<n bytes>" for a secret of n bytes (none: "<0 bytes>"), in `out` of
// `size` bytes; returns out.
char* HTTP_Trace_MaskSecret(const char* secret, char* out, std::size_t size);
// A cookie text ("name=value", pairs separated by ";") with every value
// replaced by "<n bytes>", in `out` of `size` bytes (cut to fit); returns out.
char* HTTP_Trace_MaskCookie(const char* text, char* out, std::size_t size);

// The four category functions; all return 1 and write nothing without a
// category.
// "[category]  " then the text and a line end, when there is a text.
std::uint32_t HTTP_Debug_Log(const char* category, const char* text);
// "[category]  " then both texts and a line end, when both are given.
std::uint32_t HTTP_Debug_Log2(const char* category, const char* text, const char* text2);
// Nothing for status 1; else "[category-ERROR status]  " then the text and a
// line end, when there is a text.
std::uint32_t HTTP_Debug_LogError(const char* category, std::uint32_t status, const char* text);
// "[category]  ", "label: " when there is a label, then the buffer's bytes
// as text and a line end (nothing of the buffer when its copy fails).
std::uint32_t HTTP_Debug_LogBuffer(const char* category, const HTTP_Buffer* buffer, const char* label);

// The guard at the start of the cache and cookie storage operations and of
// the network interface's host lookups: 1 when
// the operation must fail now (after writing "*** Random debug error" under
// the category). The rate of every category is 0, so the guard never fires
// unless a test sets a rate N >= 1: then it fires when the process's
// pseudo-random number modulo N is 0 (always for N = 1).
int HTTP_Debug_RandomError(const char* category);
// Test hook: the rate of one category (0 switches the guard off again).
void HTTP_Debug_SetErrorRateForTest(const char* category, std::uint32_t rate);
