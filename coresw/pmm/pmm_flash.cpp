#include "pmm_flash.h"

#include <cstring>
#include <vector>

#include "pmm_groups.h"

namespace {

constexpr std::uint32_t kAreaSize = PMM_FLASH_PAGE_SIZE * PMM_FLASH_PAGES;
constexpr std::uint32_t kAreaStride = 0x01000000;

struct Tables {
    std::vector<std::uint8_t> areas[PMM_CATEGORY_COUNT];
    std::vector<std::uint16_t> location[256];
    std::vector<std::uint16_t> place[256];
    pmm_handle handles[PMM_HANDLES]{};
    bool built = false;
};

Tables& tables() {
    static Tables t;
    if (!t.built) {
        t.built = true;
        for (auto& area : t.areas) area.assign(kAreaSize, 0xFF);
        for (std::uint8_t i = 0; i < pmm_group_count(); ++i) {
            const pmm_group_def* g = pmm_group_at(i);
            if (g->id == PMM_INTERNAL_GROUP) continue;
            t.location[i].assign(g->max_records, 0);
            t.place[i].assign(g->max_records, 0);
        }
    }
    return t;
}

bool area_of(std::uint32_t address, std::uint8_t* category, std::uint32_t* offset) {
    for (std::uint8_t c = 0; c < PMM_CATEGORY_COUNT; ++c) {
        const std::uint32_t base = pmm_flash_area_base(c);
        if (address >= base && address - base < kAreaSize) {
            *category = c;
            *offset = address - base;
            return true;
        }
    }
    return false;
}

}  // namespace

std::uint32_t pmm_flash_area_base(std::uint8_t category) { return kAreaStride * (category + 1u); }

std::uint8_t* pmm_flash_at(std::uint32_t address, std::uint32_t length) {
    std::uint8_t category = 0;
    std::uint32_t offset = 0;
    if (!area_of(address, &category, &offset) || length > kAreaSize - offset) return nullptr;
    return tables().areas[category].data() + offset;
}

bool pmm_flash_program(std::uint32_t address, const void* data, std::uint32_t length) {
    std::uint8_t* p = pmm_flash_at(address, length);
    if (!p) return false;
    const auto* src = static_cast<const std::uint8_t*>(data);
    for (std::uint32_t i = 0; i < length; ++i) p[i] &= src[i];
    return true;
}

void pmm_flash_page_erase(std::uint8_t category, std::uint32_t page) {
    if (category >= PMM_CATEGORY_COUNT || page >= PMM_FLASH_PAGES) return;
    std::memset(tables().areas[category].data() + page * PMM_FLASH_PAGE_SIZE, 0xFF, PMM_FLASH_PAGE_SIZE);
}

void pmm_flash_reset() {
    Tables& t = tables();
    for (auto& area : t.areas) std::fill(area.begin(), area.end(), 0xFF);
    for (unsigned i = 0; i < 256; ++i) {
        std::fill(t.location[i].begin(), t.location[i].end(), 0);
        std::fill(t.place[i].begin(), t.place[i].end(), 0);
    }
    for (pmm_handle& h : t.handles) h = {};
}

std::uint8_t* pmm_header_read(std::uint32_t address, std::uint8_t* header) {
    const std::uint8_t* p = pmm_flash_at(address, 12);
    if (p) {
        std::memcpy(header, p, 12);
    } else {
        std::memset(header, 0xFF, 12);
    }
    if (header[1] != PMM_GROUP_INDEX_NONE) header[1] = pmm_group_index(header[1]);
    return header;
}

std::uint8_t pmm_header_state(const std::uint8_t* header) {
    for (int bit = 7; bit >= 0; --bit) {
        if (!(header[0] & (1u << bit))) return static_cast<std::uint8_t>(1u << bit);
    }
    return 0;
}

bool pmm_location_words_get(std::uint8_t group_index, std::uint16_t record, std::uint16_t* location,
                            std::uint16_t* place) {
    Tables& t = tables();
    if (record >= t.location[group_index].size()) return false;
    *location = t.location[group_index][record];
    *place = t.place[group_index][record];
    return true;
}

bool pmm_location_words_set(std::uint8_t group_index, std::uint16_t record, std::uint16_t location,
                            std::uint16_t place) {
    Tables& t = tables();
    if (record >= t.location[group_index].size()) return false;
    t.location[group_index][record] = location;
    t.place[group_index][record] = place;
    return true;
}

pmm_handle* pmm_handle_get(std::uint8_t handle) { return handle < PMM_HANDLES ? &tables().handles[handle] : nullptr; }

std::uint8_t pmm_record_location_get(std::uint8_t group_index, std::uint16_t record, std::uint32_t* address) {
    *address = PMM_ADDRESS_NONE;
    std::uint16_t location = 0;
    std::uint16_t place = 0;
    if (!pmm_location_words_get(group_index, record, &location, &place)) return PMM_LOC_NONE;
    const std::uint8_t type = location & PMM_LOC_TYPE_MASK;
    switch (type) {
        case 0:
        case 6:
        case 7:
            break;
        case PMM_LOC_HANDLE:
            if (const pmm_handle* h = pmm_handle_get(static_cast<std::uint8_t>(place))) *address = h->a;
            break;
        default: {
            const pmm_group_def* g = pmm_group_at(group_index);
            *address = pmm_flash_area_base(g->category) + (location >> 8) * PMM_FLASH_PAGE_SIZE + place;
            break;
        }
    }
    return type;
}

void pmm_record_location_set(std::uint8_t group_index, std::uint16_t record, std::uint32_t address) {
    std::uint16_t location = 0;
    std::uint16_t place = 0;
    if (!pmm_location_words_get(group_index, record, &location, &place)) return;
    const pmm_group_def* g = pmm_group_at(group_index);
    std::uint32_t offset = 0;
    if (address != PMM_ADDRESS_NONE) {
        std::uint8_t category = 0;
        if (!area_of(address, &category, &offset) || category != g->category) return;  // another category's area
    }
    place = static_cast<std::uint16_t>(offset % PMM_FLASH_PAGE_SIZE);
    location = static_cast<std::uint16_t>(((offset / PMM_FLASH_PAGE_SIZE) << 8) | (location & PMM_LOC_TYPE_MASK));
    pmm_location_words_set(group_index, record, location, place);
}

void pmm_cleanup_record_move(std::uint8_t category, std::uint32_t old_address, std::uint32_t new_address) {
    const std::uint8_t* old_header = pmm_flash_at(old_address, 12);
    if (!old_header) return;
    const std::uint32_t length = static_cast<std::uint32_t>(old_header[6] | old_header[7] << 8);
    const std::uint32_t total = old_header[6] == 0xFF && old_header[7] == 0xFF ? 12 : 12 + length;
    const std::uint8_t* src = pmm_flash_at(old_address, total);
    if (!src) src = old_header;
    std::vector<std::uint8_t> copy(src, src + (src == old_header ? 12 : total));
    // The copy does not carry the moving mark.
    copy[0] |= PMM_STATE_MOVING;
    if (!pmm_flash_program(new_address, copy.data(), static_cast<std::uint32_t>(copy.size()))) return;
    if (pmm_header_state(old_header) == PMM_STATE_MOVING) pmm_cleanup_relocate(category, old_address, new_address);
}
