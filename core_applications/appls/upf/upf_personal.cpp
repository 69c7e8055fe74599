// upfApplication: the personal settings of a profile: reading them into
// the value texts and current items of the profile menus, writing a
// chosen value and confirming it with a note, the loudest volume's query.
#include <cstring>
#include <iterator>

#include "confq_deleg.h"
#include "ooc.h"
#include "text.h"
#include "upf_app.h"

namespace upf {
namespace {

// Value-text items in the order of the instance's value texts, with their
// settings.
constexpr std::uint16_t kValueItems[6] = {539, 546, 623, 629, 640, 645};
constexpr std::uint8_t kValueSettings[6] = {8, 2, 4, 6, 0, 7};
constexpr std::uint8_t kRead[6] = {8, 2, 7, 4, 6, 0};
constexpr std::uint16_t kGeneralText = 2266, kActiveProfileText = 824;

void Copy(std::uint16_t* dst, std::size_t room, const std::uint16_t* src) {
    std::size_t n = 0;
    while (src && src[n] && n + 1 < room) {
        dst[n] = src[n];
        ++n;
    }
    dst[n] = 0;
}

// A text id formatted with a number, into `dst`.
void Formatted(std::uint16_t* dst, std::size_t room, std::uint16_t text, unsigned number) {
    Copy(dst, room, text_format(text_get(TEXT_ID(text), 0xFF), number));
}

// Request 13: the profile submenu's title, a text reference (pointer-sized,
// host order) from byte 4.
void SubmenuTitle(upfApplication* a, const void* text) {
    std::uint8_t title[4 + sizeof(OocWord)] = {0, 13, static_cast<std::uint8_t>(UPF_ITEM_SUBMENU_TITLE >> 8),
                                               static_cast<std::uint8_t>(UPF_ITEM_SUBMENU_TITLE)};
    const OocWord reference = ooc_ptr(text);
    std::memcpy(title + 4, &reference, sizeof reference);
    SendBytes(a, UPF_RES_MENU, title, sizeof title);
}

void SetValueText(upfApplication* a, unsigned index, std::uint8_t value) {
    const std::uint8_t setting = kValueSettings[index];
    bool formatted = false;
    const std::uint16_t text = setting == 8 ? upf_alert_for_text(value) : ValueText(setting, value, &formatted);
    if (text == 0) return;
    std::uint16_t* buffer = a->value_texts[index];
    const std::uint16_t* group_text = nullptr;
    if (setting == 8)
        for (unsigned g = 0; g < UPF_GROUP_COUNT; ++g)
            if (value == (1u << g)) group_text = upf_group_label(a, g);
    if (formatted) Formatted(buffer, std::size(a->value_texts[index]), text, setting == 4 ? value + 1u : value);
    else if (group_text && !text_is_id(group_text)) Copy(buffer, std::size(a->value_texts[index]), group_text);
    else Copy(buffer, std::size(a->value_texts[index]), text_get(TEXT_ID(text), 0xFF));
    upf_ports()->send_item_text(a, kValueItems[index], 9, buffer, setting == 8 ? 2 : 1);
}

std::uint16_t CurrentItem(std::uint8_t setting, std::uint8_t value) {
    switch (setting) {
        case 2: return value == 5 ? 551 : value <= 3 ? static_cast<std::uint16_t>(547 + value) : 0;
        case 4: return value <= 4 ? static_cast<std::uint16_t>(624 + value) : 0;
        case 6: return value <= 2 ? static_cast<std::uint16_t>(630 + value) : 0;
        case 0: return value <= 3 ? static_cast<std::uint16_t>(641 + value) : 0;
        case 7: return value <= 1 ? static_cast<std::uint16_t>(646 + value) : 0;
        default: return 0;
    }
}

void Write(upfApplication* a, std::uint8_t setting, std::uint8_t value, std::uint8_t state) {
    a->written_setting = setting;
    a->written_value = value;
    a->state = state;
    Send(a, UPF_RES_PROFILES, {0, 0x03, 1, 1, 3, 9, setting, a->profile, 1, 0, 0, 1, value});
}

}  // namespace

std::uint16_t ValueText(std::uint8_t setting, std::uint8_t value, bool* formatted) {
    *formatted = false;
    switch (setting) {
        case 2: {
            static const std::uint16_t kTypes[6] = {2453, 2449, 2452, 2450, 0, 2451};
            return value < 6 ? kTypes[value] : 0;
        }
        case 4: *formatted = true; return value <= 4 ? 2460 : 0;
        case 6: return value == 0 ? 2961 : value == 1 ? 2960 : 0;
        case 7: return value == 0 ? 2986 : value == 1 ? 2988 : 0;
        case 0:
            if (value == 0) return 2170;
            *formatted = true;
            return value <= 3 ? 2169 : 0;
        default: return 0;
    }
}

std::uint16_t ConfirmText(std::uint8_t setting, std::uint8_t value) {
    switch (setting) {
        case 2: return value == 5 ? 1188 : 2455;
        case 4: return 2461;
        case 6: return value == 0 ? 2962 : value == 1 ? 2963 : 0;
        case 7: return value == 0 ? 2987 : 2989;
        case 0: return value == 0 ? 1189 : 2168;
        case 8: return value == 0 ? 2256 : 2257;
        default: return 0;
    }
}

// Trigger 174 for the profile items: the profile chosen from the list.
void ChooseProfile(upfApplication* a) {
    const std::uint16_t item = a->chosen_item;
    if (item >= 734 && item <= 738) {
        a->profile = static_cast<std::uint8_t>(item - 733);
        a->chosen_how = 4;
        Send(a, UPF_RES_MENU, {0, 5, static_cast<std::uint8_t>(UPF_ITEM_NAME >> 8), static_cast<std::uint8_t>(UPF_ITEM_NAME),
                               static_cast<std::uint8_t>(a->profile == 1 ? 1 : 0)});
        SubmenuTitle(a, a->profile == 1 ? TEXT_ID(kGeneralText) : static_cast<const void*>(a->names[a->profile - 2]));
    } else if (item == UPF_ITEM_PERSONALISE_ACTIVE) {
        a->profile = a->active;
        a->chosen_how = 5;
        SubmenuTitle(a, TEXT_ID(kActiveProfileText));
    } else {
        return;
    }
    ReadSettings(a);
}

// Menu events of kind 9 (focused) in menu idle: the active profile's
// personal settings (757, 758) count as chosen through 757, without the
// name's row (triggers 173 and 192); items 618 to 622 lock the labels the
// read would set, have the tone list and the active profile's settings
// (trigger 170).
void ActiveFocused(upfApplication* a) {
    a->profile = a->active;
    a->chosen_how = 5;
    Send(a, UPF_RES_MENU, {0, 5, static_cast<std::uint8_t>(UPF_ITEM_NAME >> 8), static_cast<std::uint8_t>(UPF_ITEM_NAME), 1});
}
void TextLockFocused(upfApplication* a) {
    a->text_lock = 1;
    a->profile = a->active;
    if (a->tones_loaded)
        ReadSettings(a);
    else
        LoadTones(a, UPF_POINT_READ_SETTINGS);
}

// The read of the handled profile's settings, when they are not cached.
void ReadSettings(upfApplication* a) {
    if (a->cached_profile == a->profile) return;
    // The level labels, then the read of settings 8, 2, 7, 4, 6 and 0.
    for (unsigned n = 0; n < 5; ++n) {
        Formatted(a->level_labels[n], std::size(a->level_labels[n]), 2460, n + 1);
        upf_ports()->send_item_text(a, static_cast<std::uint16_t>(624 + n), 0, a->level_labels[n], 1);
    }
    if (!a->text_lock) {
        for (unsigned n = 0; n < 3; ++n) {
            Formatted(a->level_labels[5 + n], std::size(a->level_labels[5 + n]), 2169, n + 1);
            upf_ports()->send_item_text(a, static_cast<std::uint16_t>(642 + n), 0, a->level_labels[5 + n], 1);
        }
    }
    std::uint8_t m[4 + 6 * 4] = {0, 0x01, 1, 6};
    for (unsigned n = 0; n < 6; ++n) {
        m[4 + 4 * n] = 1;
        m[5 + 4 * n] = 4;
        m[6 + 4 * n] = a->profile;
        m[7 + 4 * n] = kRead[n];
    }
    a->state = 12;
    SendBytes(a, UPF_RES_PROFILES, m, sizeof m);
}

// Trigger 114: the value texts and current items, then settings 5 and 3.
void SettingsAnswer(upfApplication* a, const std::uint8_t* p, std::uint32_t length) {
    for (unsigned n = 0; n < 6; ++n) {
        std::uint8_t v = 0;
        if (!upf_setting_value(p, length, kValueSettings[n], &v)) continue;
        a->values[kValueSettings[n]] = v;
        SetValueText(a, n, v);
        if (const std::uint16_t item = CurrentItem(kValueSettings[n], v)) MenuCurrent(a, item, 0);
    }
    a->state = 33;
    Send(a, UPF_RES_PROFILES, {0, 0x01, 1, 2, 1, 4, a->profile, 5, 1, 4, a->profile, 3});
}

// The end of reading a profile's settings (after the tone settings): the
// message tone's one-byte value when `p` holds one, the name's value
// text, the cache, menu idle.
void SettingsTail(upfApplication* a, const std::uint8_t* p, std::uint32_t length) {
    std::uint8_t v = 0, status = 0, data = 0;
    if (upf_setting_value(p, length, 5, &v, &status, &data) && data == 1) {
        static const std::uint16_t kTones[5] = {2712, 2715, 2714, 2710, 2711};
        a->values[5] = v;
        upf_ports()->send_item_text(a, 633, 9, TEXT_ID(v <= 4 ? kTones[v] : 1045), 1);
        MenuCurrent(a, static_cast<std::uint16_t>(v <= 4 ? 634 + v : 639), 0);
    }
    if (a->profile >= 2 && a->profile <= 5)
        upf_ports()->send_item_text(a, UPF_ITEM_NAME, 9, a->names[a->profile - 2], 2);
    a->cached_profile = a->profile;
    MenuIdle(a);
}

// Trigger 181 for the value items; false for another item.
bool ChooseValue(upfApplication* a) {
    const std::uint16_t item = a->chosen_item;
    if (item >= 547 && item <= 551) {
        Write(a, 2, static_cast<std::uint8_t>(item == 551 ? 5 : item - 547), 13);
    } else if (item >= 624 && item <= 627) {
        Write(a, 4, static_cast<std::uint8_t>(item - 624), 19);
    } else if (item == 628) {
        a->query = upf_ports()->query_create ? upf_ports()->query_create(a) : nullptr;
        if (!a->query) {
            MenuIdle(a);
            return true;
        }
        static ConfqDelegQuestion question;
        question = ConfqDelegQuestion{};
        question.question = TEXT_ID(2448);
        a->state = 20;
        ooc_send(a->query, CONFQ_DELEG_QUESTION, ooc_ptr(&question), 0, 0);
    } else if (item >= 630 && item <= 632) {
        Write(a, 6, static_cast<std::uint8_t>(item - 630), 23);
    } else if (item >= 641 && item <= 644) {
        Write(a, 0, static_cast<std::uint8_t>(item - 641), 15);
    } else if (item == 646 || item == 647) {
        Write(a, 7, static_cast<std::uint8_t>(item - 646), 24);
    } else {
        return false;
    }
    return true;
}

// Trigger 197: the loudest volume's query answered.
void QueryAnswer(upfApplication* a, std::uint8_t answer) {
    a->query = nullptr;
    if (answer == 1) {
        Send(a, UPF_RES_MENU, {0, 0x1D, 12, 1});
        Write(a, 4, 4, 19);
    } else if (answer == 5) {
        Refresh(a, 11);
    } else {
        // Declined: the stored level stays current.
        if (const std::uint16_t item = CurrentItem(4, a->values[4])) MenuCurrent(a, item, 0);
        MenuIdle(a);
    }
}

// The answer 0x04 of a one-byte write: the value text from the written
// value, then the confirmation note (none for the vibrating alert's 2).
void WriteAnswer(upfApplication* a) {
    const std::uint8_t setting = a->written_setting, value = a->written_value;
    a->values[setting] = value;
    for (unsigned n = 0; n < 6; ++n)
        if (kValueSettings[n] == setting) SetValueText(a, n, value);
    const std::uint16_t text = ConfirmText(setting, value);
    if (text == 0) {
        MenuIdle(a);
        return;
    }
    a->confirm_text = text;
    a->vibrate_note = setting == 6 && value == 1 ? 1 : 0;
    Push(a, 0);
    a->state = 2;
    a->menu_owner = 0;
    if (a->profile == 1 || a->chosen_how == 4) {
        Note(a, TEXT_ID(text), true);
    } else {
        Copy(a->note_text, std::size(a->note_text),
             text_format(text_get(TEXT_ID(UPF_TXT_SAVED_FOR), 0xFF), ProfileName(a, a->profile, false)));
        Note(a, a->note_text, false);
    }
    a->vibrate_note = 0;
}

// ---- Renaming (item 754) ----

// Trigger 158: the name editor with the profile's own name, or empty.
void Rename(upfApplication* a) {
    if (a->profile < 2 || a->profile > 5) return;
    std::memset(a->edit_name, 0, sizeof a->edit_name);
    if (a->own_names & (1u << (a->profile - 2))) Copy(a->edit_name, std::size(a->edit_name), a->names[a->profile - 2]);
    a->editor_params[0] = 3;
    a->editor_params[1] = attr_long(0x3004);
    a->editor_params[2] = static_cast<AttrWord>(reinterpret_cast<std::uintptr_t>(ProfileName(a, a->profile, false)));
    a->state = 16;
    a->menu_owner = 0;
    OpenPanel(a, &upf_name_editor_panel, 0, 16);
}

// The editor panel open: title, attribute list, mode, maximum length,
// prompt, the name, mode.
void RenameOpened(upfApplication* a) {
    const UpfPorts* ports = upf_ports();
    ports->panel_command(a, 246, ooc_ptr(TEXT_ID(902)), 0, 0);
    ports->panel_command(a, 340, ooc_ptr(a->editor_params), 0, 0);
    ports->panel_command(a, 247, 2, 0, 0);
    ports->panel_command(a, 253, 16, 0, 0);
    ports->panel_command(a, 245, ooc_ptr(TEXT_ID(2765)), 0, 0);
    ports->panel_command(a, 249, ooc_ptr(a->edit_name), 0, 0);
    ports->panel_command(a, 248, 2, 0, 0);
}

// Notifications 255 (accepted, with the text), 254 (back) and 244 (left).
void RenameNotified(upfApplication* a, std::uint16_t type, OocWord text) {
    ReleasePanel(a);
    if (type == 254) {
        MenuIdle(a);
        return;
    }
    if (type == 244) {
        Send(a, UPF_RES_MENU, {0, 6, 0, 0});
        Refresh(a, 32);
        return;
    }
    // 255: the edited text, at most 16 characters, then the write of
    // setting 12 with its terminator (host byte order).
    std::memset(a->new_name, 0, sizeof a->new_name);
    Copy(a->new_name, std::size(a->new_name), reinterpret_cast<const std::uint16_t*>(text));
    std::size_t units = 0;
    while (a->new_name[units]) ++units;
    const auto bytes = static_cast<std::uint8_t>(2 * (units + 1));
    std::uint8_t m[12 + sizeof a->new_name] = {0, 0x03, 1, 1, 3, static_cast<std::uint8_t>(bytes + 8), 12, a->profile,
                                               1, 0, 0, bytes};
    std::memcpy(m + 12, a->new_name, bytes);
    a->state = 26;
    SendBytes(a, UPF_RES_PROFILES, m, 12u + bytes);
}

// Trigger 215: the names read again, the new name shown, note 2260.
void RenameWritten(upfApplication* a) {
    upf_ports()->send_item_text(a, UPF_ITEM_NAME, 9, a->new_name, 2);
    SubmenuTitle(a, a->new_name);
    Push(a, 71);
    ReadNames(a);
}

// ---- The alert-for groups (item 539) ----

namespace {
void CheckLabel(upfApplication* a, std::uint16_t item, bool marked) {
    upf_ports()->send_item_text(a, item, 1, TEXT_ID(marked ? 2792 : 2757), 1);
}
}  // namespace

// Trigger 174 for item 539: the submenu's check items from the stored
// value.
void GroupsPrepare(upfApplication* a) {
    const std::uint8_t stored = a->values[8];
    if (stored == 0xFF) {
        CheckLabel(a, 540, true);
        for (unsigned g = 0; g < 5; ++g)
            if (a->edited_mask & (1u << g)) CheckLabel(a, static_cast<std::uint16_t>(541 + g), false);
        a->edited_mask = 0;
        a->all_flag = 1;
    } else {
        CheckLabel(a, 540, false);
        for (unsigned g = 0; g < 5; ++g) {
            const bool bit = (stored >> g) & 1u;
            if (bit != (((a->edited_mask >> g) & 1u) != 0)) CheckLabel(a, static_cast<std::uint16_t>(541 + g), bit);
        }
        a->edited_mask = stored;
        a->all_flag = 0;
    }
    a->saved_all_flag = a->all_flag;
    for (unsigned g = 0; g < UPF_GROUP_COUNT; ++g)
        upf_ports()->send_item_text(a, static_cast<std::uint16_t>(541 + g), 0, upf_group_label(a, g), 2);
    a->state = 21;
    a->menu_owner = 21;
}

// Trigger 291: a toggle (kinds 1 and 3) or the end of the editing (2).
void GroupsChoice(upfApplication* a, std::uint8_t kind) {
    const std::uint16_t item = a->chosen_item;
    if (kind == 1 || kind == 3) {
        if (item == 540) {
            a->all_flag ^= 1;
            CheckLabel(a, 540, a->all_flag != 0);
        } else if (item >= 541 && item <= 545) {
            a->edited_mask ^= static_cast<std::uint8_t>(1u << (item - 541));
            CheckLabel(a, item, (a->edited_mask >> (item - 541)) & 1u);
        }
        return;
    }
    if (kind != 2) return;
    const std::uint8_t stored = a->values[8];
    const bool unchanged = a->all_flag == a->saved_all_flag && (stored == 0xFF ? a->edited_mask == 0 : a->edited_mask == stored);
    if (unchanged) {
        MenuIdle(a);
        return;
    }
    a->query = upf_ports()->query_create ? upf_ports()->query_create(a) : nullptr;
    if (!a->query) {
        MenuIdle(a);
        return;
    }
    static ConfqDelegQuestion question;
    question = ConfqDelegQuestion{};
    question.question = TEXT_ID(1789);
    question.first = TEXT_ID(2763);
    question.second = TEXT_ID(2795);
    a->state = 29;
    ooc_send(a->query, CONFQ_DELEG_QUESTION, ooc_ptr(&question), 0, 0);
}

// Trigger 297.
void GroupsQueryAnswer(upfApplication* a, std::uint8_t answer) {
    a->query = nullptr;
    if (answer == 1) {
        if (a->edited_mask == 31) a->all_flag = 1;
        const std::uint8_t value = a->all_flag ? 0xFF : a->edited_mask;
        Write(a, 8, value, 28);
    } else if (answer == 5) {
        Send(a, UPF_RES_MENU, {0, 6, 0, 0});
        Refresh(a, 11);
    } else {
        a->all_flag = a->saved_all_flag;
        MenuIdle(a);
    }
}

}  // namespace upf

std::uint16_t upf_alert_for_text(std::uint8_t value) {
    static const std::uint16_t kGroups[5] = {1749, 1752, 1750, 1748, 1751};
    if (value == 0xFF) return 2253;
    if (value == 0) return 2255;
    for (unsigned g = 0; g < 5; ++g)
        if (value == (1u << g)) return kGroups[g];
    return 2254;
}
