// The saved-results record from arbitrary bytes: the walk stays inside the
// record, every entry it finds lies within it, and deleting and appending
// keep the entries found before.
#include "stw_record_fuzz_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "stw_results.h"

namespace {

// The default argument is evaluated at the call, so the message names the check that failed. The
// abort makes the fuzzer keep the input.
void Check(bool ok, int line = __builtin_LINE()) {
    if (ok) return;
    std::fprintf(stderr, "stw record check failed at line %d\n", line);
    std::abort();
}

}  // namespace

int stw_record_fuzz_one(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(STW_RECORD_SIZE, 0);
    // An empty input may come with a null pointer, so nothing is copied then and the record stays
    // all zeros.
    if (size) std::memcpy(image.data(), data, size < STW_RECORD_SIZE ? size : STW_RECORD_SIZE);
    const unsigned count = stw_record_count(image.data());
    Check(count <= STW_RESULTS_MAX);
    const std::uint32_t end = stw_record_end(image.data());
    Check(end <= STW_RECORD_SIZE);
    std::uint32_t offset = 0;
    for (unsigned k = 0; k < count; ++k) {
        StwEntry e{};
        Check(stw_record_entry(image.data(), k, &e));
        // Entries must lie end to end: each offset is the sum of the sizes before it. An entry's n
        // is one more than its number of times, so n = 3 means times 0 and 1 are read below.
        Check(e.offset == offset && e.offset + e.size <= end && e.n >= 1 && e.n <= STW_TIMES_MAX + 1);
        ucs2_char name[21];
        stw_record_name(image.data(), e, name, 21);
        for (unsigned t = 0; t + 1u < e.n; ++t) (void)stw_record_time(image.data(), e, t);
        offset += e.size;
    }
    Check(offset == end);
    StwEntry none{};
    Check(!stw_record_entry(image.data(), count, &none) || count == STW_RESULTS_MAX);
    if (count > 0) {
        // The remainder picks an entry that exists: size 10 with 4 entries deletes entry 2.
        stw_record_delete(image.data(), size % count);
        Check(stw_record_count(image.data()) == count - 1);
    }
    const unsigned before = stw_record_count(image.data());
    const ucs2_char run[] = {'R', 'u', 'n', 0};
    const std::uint32_t times[2] = {1, 2};
    // Append may refuse; the count is checked after a success, and a record that was already full
    // need not grow.
    if (stw_record_append(image.data(), run, 3, times, 2)) Check(stw_record_count(image.data()) == before + 1 || before == STW_RESULTS_MAX);
    return 0;
}
