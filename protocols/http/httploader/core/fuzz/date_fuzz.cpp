// libFuzzer target: the date parser on any text.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "http_str.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    http_fuzz::PhoneMemory();
    if (size > 4096) return 0;
    std::vector<char> text(data, data + size);
    // The input has no terminator of its own; a zero byte inside it ends the text sooner.
    text.push_back(0);
    const std::int32_t seconds = HTTP_Date_Parse(text.data());
    if (seconds != HTTP_DATE_INVALID && seconds < 0) std::abort();
    const int month = HTTP_Date_MonthIndex(text.data());
    // -1 is accepted beside the indexes 0 to 11, as arbitrary text need not name a month.
    if (month < -1 || month > 11) std::abort();
    return 0;
}
