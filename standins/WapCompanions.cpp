#include "WapCompanions.h"

#include <cstring>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "pmm.h"
#include "pmm_defrec.h"
#include "text.h"
#include "wutappl_app.h"

namespace {

constexpr std::uint8_t kDefault[1] = {1};
constexpr pmm_defrec_default kDefaults[1] = {{kDefault, sizeof kDefault}};
const pmm_defrec_set kSetting = {0, nullptr, kDefaults, 1, PMM_DEFREC_NO_MARKER, WUTAPPL_SETTING_GROUP, 0, 0, 0, 0,
                                 {0, 0}};
WutapplCompanionCalls g_calls = {};

}  // namespace

std::uint8_t wutappl_setting_read() {
    std::uint8_t value = 1;
    if (pmm_defrec_read(&kSetting, 0, -1, 1, &value) != PMM_OK) value = 1;
    return value;
}

void wutappl_item_show(wutapplApplication* app) {
    ++g_calls.shows;
    const bool on = wutappl_setting_read() == 1;
    const std::uint16_t item = on ? WUTAPPL_ITEM_FIRST : WUTAPPL_ITEM_SECOND;
    if (std::uint8_t* m = CM_KMFMes_Alloc(6)) {
        const std::uint8_t bytes[6] = {0, MENU_REQ_CURRENT, static_cast<std::uint8_t>(item >> 8),
                                       static_cast<std::uint8_t>(item), WUTAPPL_ITEM_LIST >> 8,
                                       WUTAPPL_ITEM_LIST & 0xFF};
        std::memcpy(m, bytes, sizeof bytes);
        CM_ComMgr_SendToResource(MENU_SERVER_RESOURCE, app, m);
    }
    app->text = TEXT_ID(on ? WUTAPPL_TEXT_ON : WUTAPPL_TEXT_OFF);
}

void wutappl_item_toggle(wutapplApplication* app) {
    ++g_calls.toggles;
    const bool first = app->choice == WUTAPPL_CHOICE_FIRST;
    app->text = TEXT_ID(first ? WUTAPPL_TEXT_ON : WUTAPPL_TEXT_OFF);
    std::uint8_t value = first ? 1 : 0;
    pmm_defrec_write(&kSetting, 0, -1, 1, &value);
}

WutapplCompanionCalls wutappl_companion_calls() { return g_calls; }
void wutappl_companion_reset() {
    g_calls = {};
    pmm_defrec_delete(&kSetting, 0);
}

// The picture viewer's image list.

#include <cstddef>

#include "os_mem.h"

namespace {

PicviewBlockHeader* PicviewCopy(PicviewImageList* list, const PicviewImage* source) {
    if (!source || !source->data || source->length == 0) return nullptr;
    if (list->converted >= PICVIEW_COPIES_MAX) return nullptr;
    if (source->length > PICVIEW_BLOCK_MAX - sizeof(PicviewBlockHeader)) return nullptr;
    auto* block = static_cast<PicviewBlockHeader*>(
        os_block_alloc(static_cast<std::uint32_t>(sizeof(PicviewBlockHeader) + source->length)));
    if (!block) return nullptr;
    *block = PicviewBlockHeader{8, 2, 0x3019, block, source->length, {0, 0, 0}};
    std::memcpy(block + 1, source->data, source->length);
    ++list->converted;
    return block;
}

}  // namespace

std::uint16_t picview_add_image(PicviewImageList* list, const PicviewImage* source) {
    if (!list) return 0;
    if (list->count == list->capacity) {
        if (list->capacity >= 0xFFF0) return list->count;
        const std::uint16_t capacity = static_cast<std::uint16_t>(list->capacity ? list->capacity * 2 : 8);
        auto* grown = static_cast<PicviewEntry*>(os_block_alloc(capacity * sizeof(PicviewEntry)));
        if (!grown) return list->count;
        if (list->entries) {
            std::memcpy(grown, list->entries, list->count * sizeof(PicviewEntry));
            os_block_dealloc(list->entries);
        }
        list->entries = grown;
        list->capacity = capacity;
    }
    PicviewEntry& e = list->entries[list->count];
    e.zero = 0;
    e.block = PicviewCopy(list, source);
    e.converted = e.block ? 1 : 0;
    e.number = static_cast<std::uint8_t>(list->count + 1);
    return ++list->count;
}

PicviewImageTable* picview_image_list_new(const PicviewImageList* list) {
    std::uint16_t n = 0;
    for (std::uint16_t i = 0; list && i < list->count; ++i)
        if (list->entries[i].converted) ++n;
    if (n == 0) return nullptr;
    const std::uint32_t size = static_cast<std::uint32_t>(offsetof(PicviewImageTable, slots) + n * sizeof(PicviewSlot));
    auto* table = static_cast<PicviewImageTable*>(os_block_alloc(size));
    if (!table) return nullptr;
    std::memset(table, 0, size);
    table->count = n;
    std::uint16_t at = 0;
    for (std::uint16_t i = 0; i < list->count; ++i)
        if (list->entries[i].converted) table->slots[at++].image = list->entries[i].block;
    return table;
}

void picview_images_free(PicviewImageList* list) {
    if (!list) return;
    for (std::uint16_t i = 0; i < list->count; ++i)
        if (list->entries[i].block) os_block_dealloc(list->entries[i].block);
    if (list->entries) os_block_dealloc(list->entries);
    *list = PicviewImageList{nullptr, 0, 0, 0};
}
