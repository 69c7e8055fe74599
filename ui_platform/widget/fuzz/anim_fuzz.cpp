/*
 * Wraps the input bytes in a chunk header, installs the table if the loader's check accepts it,
 * and builds, stops and deletes a widget for each of up to four animations. The table lies in the
 * local chunk, so it is uninstalled before the function returns and the chunk is freed.
 */
#include "anim_fuzz.h"

#include <vector>

#include "anim_format.h"
#include "os_mem.h"
#include "panel.h"
#include "uilayout.h"
#include "wgt_anim.h"

namespace {

std::uint32_t U32(const std::uint8_t* p) {
    // The top byte is widened before its shift, since 0x80 << 24 does not fit an int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void PhoneMemoryOnce() {
    static const bool done = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)done;
}

}  // namespace

unsigned anim_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    PhoneMemoryOnce();
    // The chunk: tag and length, then the data.
    std::vector<std::uint8_t> chunk(8 + size);
    const auto length = static_cast<std::uint32_t>(chunk.size());
    for (int i = 0; i < 4; ++i) {
        // Both fields are stored low byte first, and the length counts the 8 header bytes: 24
        // bytes of data give 32, stored as 20 00 00 00 in hex.
        chunk[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(anim_format::kCommonTag >> (8 * i));
        chunk[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    std::copy(data, data + size, chunk.begin() + 8);
    if (!uilayout_animation_table_sound(chunk.data())) return 0;
    const std::uint8_t* table = chunk.data() + 8;
    uilayout_animation_test_table_set(table);
    const std::uint32_t count = U32(table);
    unsigned ran = 0;
    for (std::uint32_t i = 0; i < count && i < 4; ++i) {
        // Entries follow the 4-byte count and begin with their id, so the id of entry 1 is read at
        // 4 + kEntrySize.
        const AttrWord attributes[] = {3, attr_long(ATTR_ANIM_ID), U32(table + 4 + i * anim_format::kEntrySize)};
        const PANEL_CHILD_ENTRY entry{1, 0, &AnimationWidget_Class.base, 0, 0, attributes, nullptr, 0};
        const PANEL_CREATION creation{nullptr, nullptr, 0, 0, 0};
        void* w = ooc_new(&AnimationWidget_Class.base, nullptr, ooc_ptr(&entry), ooc_ptr(&creation));
        ooc_send0(w, ANIM_STOP);
        ooc_send0(w, OOC_DELETE);
        ++ran;
    }
    uilayout_animation_test_table_set(nullptr);
    return ran;
}
