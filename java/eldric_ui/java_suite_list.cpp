// The MIDlet suite list's steps. The suite entry array and the item block
// belong to the explorer; item texts and loaded icons belong to the block
// until the explorer frees them with the list.
#include "java_suite_list.h"

#include <cstring>

#include "fs.h"
#include "jam_jad.h"
#include "java_explorer.h"
#include "jam_jadjar.h"
#include "java_jad_utils.h"
#include "java_ui_helpers.h"
#include "os_mem.h"
#include "text.h"

namespace {

constexpr const char* kTrace = "java_explorer_deleg";
// Results of making a JAD from a JAR.
constexpr int kJadMade = 10, kJadNoMemory = 11;

void Trace(const char* name) { java_sm_trace(kTrace, name); }

// The first direct child of `type` in `folder` (JAVA_SUITE_NO_FILE when
// none); the file services' answer.
std::uint8_t FirstChildOfType(std::uint32_t folder, std::uint32_t type, std::uint32_t* found) {
    const fs_criterion criterion = {FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &type};
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    const std::uint8_t r = fs_folder_list(folder, 0, 1, &criterion, FS_SORT_STORED, nullptr, &count, &ids);
    *found = r == FS_OK && count && ids ? ids[0] : JAVA_SUITE_NO_FILE;
    if (ids) fs_free(ids);
    return r;
}

// Whether the entry record of `file` reads with size 0.
bool ReadsEmpty(std::uint32_t file) {
    if (file == JAVA_SUITE_NO_FILE) return false;
    void* block = nullptr;
    std::uint32_t size = 0;
    const std::uint8_t r = fs_record_read(file, FS_RECORD_ENTRY, &block, &size);
    const bool empty = r == FS_OK && block && size >= sizeof(fs_entry) && static_cast<fs_entry*>(block)->size == 0;
    if (block) fs_free(block);
    return empty;
}

// The file that carries the suite's Java header: its JAD, else its JAR.
std::uint32_t HeaderFile(const JavaSuiteEntry& s) { return s.jad != JAVA_SUITE_NO_FILE ? s.jad : s.jar; }

// Out-of-memory results are checked again at the next listing.
bool Storable(std::uint8_t code) {
    return code != kJadNoMemory && code != JAM_JAD_NO_MEMORY && code != JAM_JAR_NO_MEMORY;
}

void ClearEntry(JavaSuiteEntry& s) { s = JavaSuiteEntry{JAVA_SUITE_NO_FILE, JAVA_SUITE_NO_FILE, JAVA_SUITE_NO_FILE, 0, 0}; }

// Traces the entry record of a child that is no folder.
void TraceNotFolder(std::uint32_t id) {
    void* block = nullptr;
    std::uint32_t size = 0;
    if (fs_record_read(id, FS_RECORD_ENTRY, &block, &size) == FS_OK && block) Trace("not a folder: entry record");
    if (block) fs_free(block);
}

void FreeItem(OptionsListParams* b, unsigned i) {
    if (!b) return;
    if (b->items[i]) os_block_dealloc(const_cast<ucs2_char*>(b->items[i]));
    b->items[i] = nullptr;
    b->icons[i] = 0;
    b->item_flags[i] = 0;
}

void FreeIcon(java_explorer_delegApplication* e, unsigned i) {
    if (e->iconRecords[i]) java_midlet_icon_free(e->iconRecords[i]);
    e->iconRecords[i] = nullptr;
    e->iconPixmaps[i] = GDI_PIXMAP{};
}

// The list shows a loaded icon through a pixmap record of the explorer's.
void ShowIcon(java_explorer_delegApplication* e, OptionsListParams* b, unsigned i) {
    const JavaMidletIcon* icon = e->iconRecords[i];
    e->iconPixmaps[i] = GDI_PIXMAP{icon->type, static_cast<std::int16_t>(icon->width),
                                   static_cast<std::int16_t>(icon->height), icon->pixels};
    b->item_flags[i] = OPT_ITEM_ICON_KIND;
    b->icons[i] = ooc_ptr(&e->iconPixmaps[i]);
}

std::uint32_t Count(const java_explorer_delegApplication* e) {
    return e->header.count < JAVA_SUITE_LIST_MAX ? e->header.count : JAVA_SUITE_LIST_MAX;
}

// The names and icons of the listed entries.
std::uint32_t FormatItems(java_explorer_delegApplication* e, OptionsListParams* b) {
    const std::uint32_t n = Count(e);
    for (std::uint32_t i = 0; i < n; ++i) {
        JavaSuiteEntry& s = e->entries[i];
        ucs2_char* name = nullptr;
        if (s.jad != JAVA_SUITE_NO_FILE) {
            int status = 0;
            name = jam_jad_fetch_attribute(JAM_FILE_JAD, s.jad, "MIDlet-Name", 0, 0, &status);
            if (!name && status == JAM_STATUS_NO_FILE) return JAVA_SUITE_FAILED;
        }
        if (!name) name = jam_suite_default_name(s.folder);
        b->items[i] = name;
        if (s.code == JAVA_LIST_CODE_VALID) {
            JavaMidletIcon* icon = nullptr;
            if (s.iconStatus == 0 || s.iconStatus == 1) {
                int status = 0;
                icon = java_midlet_icon_load(s.jad, s.jar, &status);
                if (s.iconStatus == 0) {
                    s.iconStatus = static_cast<std::uint8_t>(status);
                    java_header_set_fields(HeaderFile(s), s.code, s.iconStatus, 1, e->header.kind);
                }
            }
            FreeIcon(e, i);
            e->iconRecords[i] = icon;
            if (icon) {
                ShowIcon(e, b, i);
            } else {
                b->item_flags[i] = 0;
                b->icons[i] = JAVA_SUITE_IMAGE_NO_ICON;
            }
        } else {
            b->item_flags[i] = 0;
            b->icons[i] = JAVA_SUITE_IMAGE_INVALID;
        }
    }
    return JAVA_SUITE_OK;
}

}  // namespace

std::uint8_t java_suite_entry_fetch(JavaSuiteEntry* s) {
    std::uint8_t r = FirstChildOfType(s->folder, FS_TYPE_JAD, &s->jad);
    if (r != FS_OK) return r;
    r = FirstChildOfType(s->folder, FS_TYPE_JAR, &s->jar);
    return r == FS_NOT_FOLDER ? FS_FAILED : r;
}

std::uint32_t java_suite_entry_validate(JavaSuiteEntry* s, std::uint8_t kind) {
    if (s->jar == JAVA_SUITE_NO_FILE) {
        s->code = s->jad == JAVA_SUITE_NO_FILE ? JAVA_LIST_CODE_NO_FILES : JAVA_LIST_CODE_NO_JAR;
        return JAVA_SUITE_OK;
    }
    int status = 0;
    if (std::uint8_t* h = java_header_read(HeaderFile(*s), &status)) {
        s->code = h[0];
        s->iconStatus = h[1];
        os_block_dealloc(h);
        return JAVA_SUITE_OK;
    }
    if (status != JAM_STATUS_NO_HEADER) return JAVA_SUITE_FAILED;
    if (ReadsEmpty(s->jar) || ReadsEmpty(s->jad)) {
        s->code = JAVA_LIST_CODE_EMPTY;
        return JAVA_SUITE_OK;
    }
    if (s->jad == JAVA_SUITE_NO_FILE) {
        std::uint32_t made = JAVA_SUITE_NO_FILE;
        const int r = jam_jad_from_jar(s->jar, s->folder, nullptr, &made);
        if (r == kJadMade) s->jad = made;
        else s->code = static_cast<std::uint8_t>(r);
    }
    if (s->jad != JAVA_SUITE_NO_FILE) {
        const int jad = jam_jad_validate(s->jad, nullptr);
        if (jad == JAM_JAD_VALID) {
            const int jar = jam_jar_validate(s->jad, s->jar, nullptr);
            if (jar == JAM_JAR_VALID) s->code = JAVA_LIST_CODE_VALID;
            else if (jar != JAM_JAR_MISMATCH) s->code = static_cast<std::uint8_t>(jar);
        } else {
            s->code = static_cast<std::uint8_t>(jad);
        }
    }
    if (Storable(s->code)) {
        s->iconStatus = 0;
        java_header_set_fields(HeaderFile(*s), s->code, 0, 1, kind);
    }
    return JAVA_SUITE_OK;
}

bool java_suite_entries_list(java_explorer_delegApplication* e, std::uint32_t folder) {
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    if (fs_folder_list_sorted(folder, FS_SORT_NEWEST, nullptr, &count, &ids) != FS_OK || !count || !ids) {
        if (ids) fs_free(ids);
        return false;
    }
    ACT_DeallocateFmanIdList(e);
    e->entries = static_cast<JavaSuiteEntry*>(os_block_alloc(count * sizeof(JavaSuiteEntry)));
    if (!e->entries) {
        fs_free(ids);
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) e->entries[i] = JavaSuiteEntry{ids[i], JAVA_SUITE_NO_FILE, JAVA_SUITE_NO_FILE, 0, 0};
    fs_free(ids);
    e->entryCount = count;
    return true;
}

std::uint32_t java_explorer_deleg_ACT_QueryMidletFolders(java_explorer_delegApplication* e) {
    e->header = JavaSuiteListHeader{};
    std::uint32_t folder = 0;
    switch (e->startParam) {
        case JAVA_EXPLORER_APPLICATIONS: folder = FS_APPLICATIONS; e->header.kind = 0; break;
        case JAVA_EXPLORER_GAMES: folder = FS_GAMES; e->header.kind = 1; break;
        default: Trace("ERROR: Wrong start parameter"); return JAVA_SUITE_NONE;
    }
    if (!java_suite_entries_list(e, folder)) return JAVA_SUITE_NONE;
    const std::uint32_t count = e->entryCount;
    e->header.count = count < JAVA_SUITE_LIST_MAX ? count : JAVA_SUITE_LIST_MAX;
    return JAVA_SUITE_FOUND;
}

std::uint32_t java_explorer_deleg_ACT_FetchJadAndJar(java_explorer_delegApplication* e) {
    std::uint32_t i = 0;
    while (i < e->header.count) {
        JavaSuiteEntry& s = e->entries[i];
        const std::uint8_t r = java_suite_entry_fetch(&s);
        if (r == FS_NOT_FOLDER) {
            TraceNotFolder(s.folder);
            for (std::uint32_t k = i; k + 1 < e->entryCount; ++k) e->entries[k] = e->entries[k + 1];
            ClearEntry(e->entries[e->entryCount - 1]);
            --e->header.count;
            continue;
        }
        if (r != FS_OK) return JAVA_SUITE_FAILED;
        ++i;
    }
    return e->header.count > 0 ? JAVA_SUITE_OK : JAVA_SUITE_FAILED;
}

std::uint32_t java_explorer_deleg_ACT_ValidateMidlet(java_explorer_delegApplication* e) {
    if (e->pApplicationsList) std::memset(static_cast<void*>(e->pApplicationsList), 0, sizeof(OptionsListParams));
    for (std::uint32_t i = 0; i < Count(e); ++i)
        if (java_suite_entry_validate(&e->entries[i], e->header.kind) != JAVA_SUITE_OK) return JAVA_SUITE_FAILED;
    return JAVA_SUITE_OK;
}

std::uint32_t java_explorer_deleg_ACT_FormatApplicationsList(java_explorer_delegApplication* e) {
    OptionsListParams* b = e->pApplicationsList;
    if (!b) return JAVA_SUITE_FAILED;
    b->title = TEXT_ID(e->startParam == JAVA_EXPLORER_GAMES ? JAVA_SUITE_TEXT_GAMES : JAVA_SUITE_TEXT_APPLICATIONS);
    b->texts[0] = TEXT_ID(JAVA_SUITE_TEXT_LABEL_1);
    b->texts[1] = TEXT_ID(JAVA_SUITE_TEXT_LABEL_2);
    b->flags = JAVA_SUITE_LIST_FLAGS;
    b->count = static_cast<std::uint8_t>(Count(e));
    b->selected = b->first_row = e->header.selected;
    return FormatItems(e, b);
}

std::uint32_t java_explorer_deleg_ACT_FormatEmptyList(java_explorer_delegApplication* e) {
    OptionsListParams* b = e->pApplicationsList;
    if (!b) return JAVA_SUITE_OK;
    std::memset(static_cast<void*>(b), 0, sizeof *b);
    b->icons[0] = 1;
    b->items[0] = TEXT_ID(JAVA_SUITE_TEXT_EMPTY);
    b->title = TEXT_ID(e->startParam == JAVA_EXPLORER_GAMES ? JAVA_SUITE_TEXT_GAMES : JAVA_SUITE_TEXT_APPLICATIONS);
    b->texts[1] = TEXT_ID(JAVA_SUITE_TEXT_LABEL_2);
    b->flags = JAVA_SUITE_EMPTY_FLAGS;
    b->item_flags[0] = OPT_ITEM_STYLE;
    b->count = 1;
    return JAVA_SUITE_OK;
}

std::uint32_t java_explorer_deleg_ACT_DeallocateApplicationsListItems(java_explorer_delegApplication* e) {
    if (e->header.count && e->pApplicationsList)
        for (unsigned i = 0; i < JAVA_SUITE_LIST_MAX; ++i) FreeItem(e->pApplicationsList, i);
    for (unsigned i = 0; i < JAVA_SUITE_LIST_MAX; ++i) FreeIcon(e, i);
    return JAVA_SUITE_OK;
}

void ACT_DeallocateFmanIdList(java_explorer_delegApplication* e) {
    if (e->entries) os_block_dealloc(e->entries);
    e->entries = nullptr;
    e->entryCount = 0;
}

std::uint32_t java_explorer_deleg_ACT_CheckApplicationSelected(java_explorer_delegApplication* e, std::uint8_t index,
                                                               std::uint8_t key, std::uint8_t first) {
    OptionsListParams* b = e->pApplicationsList;
    e->chosenIndex = index;
    e->chosenKey = key;
    e->reportedFirst = first;
    e->rememberedCount = b ? b->count : 0;
    e->header.selected = index;
    if (b) b->selected = index;
    e->chosenFolder = e->entries && index < e->entryCount ? e->entries[index].folder : JAVA_SUITE_NO_FILE;
    e->gamesFlag = e->header.kind != 0 ? 1 : 0;
    if (key == OPT_DELEG_SOFTKEY_A) {
        e->keyFlag = 0;
        return JAVA_SUITE_OPTIONS_KEY;
    }
    if (key == OPT_DELEG_SEND_KEY) {
        e->keyFlag = 1;
        return JAVA_SUITE_SEND_KEY;
    }
    return JAVA_SUITE_FAILED;
}

void ACT_CheckFirstItemInList(java_explorer_delegApplication* e) {
    OptionsListParams* b = e->pApplicationsList;
    if (!b) return;
    const unsigned n = b->count, m = e->rememberedCount, s = b->selected, t = e->reportedFirst;
    if (n != m && n > 0 && s == n - 1) {
        if (t == s + 1) {
            b->selected = 0;
            b->first_row = 0;
        } else if (t == 0) {
            b->selected = static_cast<std::uint8_t>(n - 1);
            b->first_row = 0;
        } else {
            b->selected = 0;
            b->first_row = static_cast<std::uint8_t>(t);
        }
        e->header.selected = b->selected;
        return;
    }
    b->first_row = static_cast<std::uint8_t>(t);
}

std::uint32_t java_explorer_deleg_ACT_ReformatList(java_explorer_delegApplication* e) {
    OptionsListParams* b = e->pApplicationsList;
    const unsigned sel = e->header.selected;
    if (e->header.count) --e->header.count;
    FreeItem(b, sel);
    FreeIcon(e, sel);
    if (e->header.count == 0) return JAVA_SUITE_NONE;
    for (unsigned k = sel; k + 1 < e->entryCount; ++k) e->entries[k] = e->entries[k + 1];
    if (e->entryCount) ClearEntry(e->entries[e->entryCount - 1]);
    if (b) {
        for (unsigned k = sel; k + 1 < JAVA_SUITE_LIST_MAX; ++k) {
            b->items[k] = b->items[k + 1];
            b->icons[k] = b->icons[k + 1];
            b->item_flags[k] = b->item_flags[k + 1];
            e->iconRecords[k] = e->iconRecords[k + 1];
            e->iconPixmaps[k] = e->iconPixmaps[k + 1];
            if (b->item_flags[k] & OPT_ITEM_ICON_KIND) b->icons[k] = ooc_ptr(&e->iconPixmaps[k]);
        }
        b->items[JAVA_SUITE_LIST_MAX - 1] = nullptr;
        b->icons[JAVA_SUITE_LIST_MAX - 1] = 0;
        b->item_flags[JAVA_SUITE_LIST_MAX - 1] = 0;
        e->iconRecords[JAVA_SUITE_LIST_MAX - 1] = nullptr;
        e->iconPixmaps[JAVA_SUITE_LIST_MAX - 1] = GDI_PIXMAP{};
        if (b->count) --b->count;
        if (b->selected >= b->count) b->selected = static_cast<std::uint8_t>(b->count - 1);
        e->header.selected = b->selected;
    }
    return JAVA_SUITE_FOUND;
}
