// Shared pieces of the cell broadcast library's sources: the checks of
// programming errors, the trace of dropped input and string helpers.
#pragma once

#include <cstdint>
#include <cstdio>

#include "SimTrace.h"
#include "host/fatal.h"
#include "ucs2.h"

// Reports a failed precondition under the module's path and yields false.
#define CB_CHECK(expr, path) ((expr) ? true : (::host::assert_report(#expr, path, __LINE__), false))
#define CB_LIB_CHECK(expr) CB_CHECK(expr, "msg/sms/cb/cb_lib")
#define CB_MM_CHECK(expr) CB_CHECK(expr, "msg/sms/cb/cb_mm")

// Input dropped: one folded line kind in the simulation's log.
#define CB_TRACE(...) SimTraceWriteFoldedf("Cell broadcast library", __VA_ARGS__)

namespace cb_detail {

// A new string of the `n` characters at `text` (null: none).
ucs2_char* string_of(const ucs2_char* text, std::uint32_t n);
// A new copy of the text of a text id or string in the current language.
ucs2_char* text_copy(const ucs2_char* text);
// The topics' sequence counter back to "not yet known" (power-on).
void topic_counter_forget();

}  // namespace cb_detail
