// The fuzz entry of MemSaveApplication's translation
// (msave_wrapper_fuzz_entry.h).
#include "msave_wrapper_fuzz_entry.h"

#include <cstring>

#include "kmf_params.h"
#include "msave_dlg_app.h"
#include "msave_wrapper.h"
#include "os_mem.h"
#include "pb_field.h"

namespace {

// Copies whole units only, so an odd last byte is dropped: 7 bytes give 3 units and a 4-unit
// block. The block ends right at the terminator, so a read past it leaves the allocation. Null
// when the allocation fails, which the record then shows as an absent text.
ucs2_char* Text(const std::uint8_t* from, std::size_t bytes) {
    const std::size_t units = bytes / 2;
    auto* t = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((units + 1) * 2)));
    if (!t) return nullptr;
    if (units) std::memcpy(t, from, units * 2);
    t[units] = 0;
    return t;
}

std::size_t Length(const ucs2_char* t) {
    std::size_t n = 0;
    while (t[n]) ++n;
    return n;
}

}  // namespace

int msave_wrapper_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // Bytes 0 to 9 are read unconditionally below, hence the minimum of 10.
    if (size < 10 || size > 4096) return 0;
    MemSaveParams p{};
    p.kind = data[0], p.sub_type = data[1], p.field_index = data[2], p.memory = data[3], p.entry_header = data[4];
    std::memcpy(&p.location, data + 5, 2);
    const std::uint8_t has = data[7];
    const std::uint8_t* rest = data + 10;
    const std::size_t n = size - 10;
    // Each cut is a 255th share of what is left, so the cuts stay ordered and within n. With n =
    // 100 and both bytes 51, cut1 is 20 and cut2 is 20 + 80 * 51 / 255 = 36, giving texts of 20,
    // 16 and 64 bytes.
    const std::size_t cut1 = n * data[8] / 255, cut2 = cut1 + (n - cut1) * data[9] / 255;
    if (has & 1) p.other_text = Text(rest, cut1);
    if (has & 2) p.name = Text(rest + cut1, cut2 - cut1);
    if (has & 4) p.number = Text(rest + cut2, n - cut2);
    MsaveStart request{};
    void* requester = nullptr;
    if (msave_wrapper_translate(&p, &request, &requester) && request.fields) {
        unsigned count = 0;
        for (kmf_sb_node* f = kmf_sb_seq_first(request.fields); f; f = f->next, ++count) {
            ucs2_char t[MSAVE_OTHER_UNITS];
            msave_field_text(f, t, MSAVE_OTHER_UNITS);
            // The limit follows the field's id; an id other than name or number gets the limit of
            // the other text.
            const std::size_t max = kmf_sb_id(f) == PB_FT_NAME     ? MEMSAVE_APP_NAME_MAX
                                    : kmf_sb_id(f) == PB_FT_NUMBER ? MEMSAVE_APP_NUMBER_MAX
                                                                   : MEMSAVE_APP_OTHER_MAX;
            if (Length(t) > max) __builtin_trap();
        }
        // The record carries three texts, so more than three fields would mean one was made
        // without a source.
        if (count > 3) __builtin_trap();
        kmf_sb_seq_free(request.fields);
    }
    // The record is copied into a block of its own because the free function is given an allocated
    // record. The copy shares p's text pointers, so exactly one of the two branches may release
    // them.
    auto* owned = static_cast<MemSaveParams*>(os_block_alloc(sizeof(MemSaveParams)));
    if (owned) {
        *owned = p;
        msave_wrapper_free_params(owned);
    } else {
        if (p.name) os_block_dealloc(p.name);
        if (p.number) os_block_dealloc(p.number);
        if (p.other_text) os_block_dealloc(p.other_text);
    }
    return 0;
}
