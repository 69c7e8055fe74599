// libFuzzer target: UTF-8 and UTF-16 storage of documents as text objects,
// counted and uncounted, walked forwards and backwards and converted to
// UCS-2; the two walks must agree.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "browser_fuzz_support.h"
#include "rz_text.h"
#include "rzx_mem_ujx.h"

namespace {

std::vector<RZ_Uint32> Walk(RZ_Text_Abstract_t* text, RZ_Int32 direction, bool* complete) {
    std::vector<RZ_Uint32> out;
    RZ_Text_Iterator_t* it = nullptr;
    *complete = false;
    if (RZ_Text_CreateIterator(text, direction, &it) != RZ_STAT_SUCCESS) return out;
    RZ_Uint32 c = 0;
    RZ_Status_t status;
    while ((status = RZ_Text_Iterator_GetNext(it, &c)) == RZ_STAT_SUCCESS) {
        out.push_back(c);
        if (out.size() > 70000) std::abort();
    }
    *complete = status == RZ_STAT_ITERATE_DONE;
    RZ_Object_Delete(it);
    return out;
}

}  // namespace

// Walks, converts and copies a text; the checks abort on an inconsistency.
void Exercise(RZ_Text_Abstract_t* text) {
    bool forwardComplete = false, backwardComplete = false;
    const std::vector<RZ_Uint32> forward = Walk(text, 1, &forwardComplete);
    const std::vector<RZ_Uint32> backward = Walk(text, -1, &backwardComplete);
    if (!forwardComplete || forward.size() != text->characterCount) std::abort();
    if (backwardComplete && !std::equal(forward.rbegin(), forward.rend(), backward.begin(), backward.end()))
        std::abort();
    RZ_Text_Length_t units = 0;
    RZ_Bool mustFree = false;
    RZ_Ucs2* buffer = RZ_Text_GetUCS2Buffer(text, RZ_TEXT_BUFFER_COMPRESS, &units, &mustFree);
    if (buffer && units > text->characterCount) std::abort();
    if (mustFree) RZ_Mem_Free(buffer);
    RZ_Text_Abstract_t* copy = RZ_Text_Abstract_Copy(text, true);
    if (copy && RZ_Text_Abstract_Compare(copy, text) != 0) std::abort();
    RZ_Object_Delete(copy);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    browser_fuzz::Start();
    if (size < 2 || size > 4096) return 0;
    const RZ_Uint32 mib = (data[0] & 1) ? RZ_TEXT_MIB_UTF16 : RZ_TEXT_MIB_UTF8;
    // The document bytes with a terminator behind them (four zero bytes).
    auto* storage = static_cast<std::uint8_t*>(RZ_Mem_Malloc(size - 2 + 4));
    if (!storage) return 0;
    std::memcpy(storage, data + 2, size - 2);
    std::memset(storage + size - 2, 0, 4);
    // Counted up to the terminator, then with a count within what was found.
    RZ_Text_Abstract_t* text = RZ_Text_New(mib, storage, 0, 0);
    if (text) {
        const RZ_Text_Length_t found = text->characterCount;
        Exercise(text);
        RZ_Object_Delete(text);
        const auto count = static_cast<RZ_Text_Length_t>(data[1] % (found + 1));
        if (count > 0) {
            text = RZ_Text_New(mib, storage, count, 0);
            if (!text) std::abort();  // the characters decoded before
            Exercise(text);
            RZ_Object_Delete(text);
        }
    }
    RZ_Mem_Free(storage);
    return 0;
}
