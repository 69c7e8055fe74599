// upfApplication: the tone list of the profile menus, the previews of the
// highlighted tone, volume level, message tone or tone level, and the
// writes of the ringing tone and the message alert tone.
#include <cstring>
#include <iterator>

#include "srvtone.h"
#include "text.h"
#include "upf_app.h"

namespace upf {
namespace {

constexpr std::uint8_t kRingingTones = 0, kVolume = 1, kMessageTones = 2, kLevels = 3, kMessageFromList = 4;
constexpr std::uint8_t kKindTone = 12, kKindLevel = 25, kBuiltIn = 7;
constexpr std::uint16_t kFirstToneItem = 553, kLastToneItem = 617;

std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

void MenuHidden(upfApplication* a, std::uint16_t item, bool hidden) {
    Send(a, UPF_RES_MENU, {0, 5, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item),
                           static_cast<std::uint8_t>(hidden ? 1 : 0)});
}

bool RingingSilent(const upfApplication* a) { return a->values[2] == 3 || a->values[2] == 5; }

std::uint16_t RingingFlags(const upfApplication* a) {
    switch (a->values[2]) {
        case 1: return 0x0002;
        case 3: return 0x0008;
        case 5: return 0x0001;
        default: return 0;
    }
}

void Stop(upfApplication* a) {
    if (a->list_kind == kLevels || a->preview_tone == 0xFFFF) return;
    if (a->preview_file) {
        Send(a, UPF_RES_TONE, {0, 0x1E, static_cast<std::uint8_t>(a->play_handle >> 8),
                               static_cast<std::uint8_t>(a->play_handle), 12, 0, 0, 0});
    } else {
        Send(a, UPF_RES_TONE, {0, 0x04, static_cast<std::uint8_t>(a->preview_tone >> 8),
                               static_cast<std::uint8_t>(a->preview_tone), a->preview_kind, 0, 0, 0});
    }
    a->preview_tone = 0xFFFF;
}

void Play(upfApplication* a) {
    if (a->preview_volume == 0) return;
    const bool vibrate = a->values[6] == 1;
    if (a->list_kind == kVolume && a->ringing_file != 0) {
        std::uint16_t flags = a->values[2] == 1 ? 0x40B2 : a->values[2] == 3 ? 0x40B8 : a->values[2] == 5 ? 0x40B1 : 0x40B0;
        if (vibrate) flags |= 0x0400;
        const std::uint32_t f = a->ringing_file;
        Send(a, UPF_RES_TONE, {0, 0x1A, 0, 1, static_cast<std::uint8_t>(f >> 24), static_cast<std::uint8_t>(f >> 16),
                               static_cast<std::uint8_t>(f >> 8), static_cast<std::uint8_t>(f), 0, 0, 12, 1,
                               static_cast<std::uint8_t>(flags >> 8), static_cast<std::uint8_t>(flags),
                               a->preview_volume, 0, 0, 0, 0, 0});
        a->play_handle = 0;
        a->preview_file = 1;
        a->preview_tone = 0;
        return;
    }
    const bool levels = a->list_kind == kLevels;
    std::uint16_t flags = vibrate && !levels ? 0x44B0 : 0x40B0;
    if (a->list_kind == kRingingTones || a->list_kind == kVolume || a->list_kind == kMessageFromList)
        flags |= a->list_kind == kMessageFromList ? 0 : RingingFlags(a);
    if (a->list_kind == kMessageTones) flags |= a->preview_tone == 42 ? 0x0008 : a->preview_tone == 43 ? 0x0002 : 0;
    a->preview_file = 0;
    Send(a, UPF_RES_TONE, {0, 0x01, static_cast<std::uint8_t>(a->preview_tone >> 8),
                           static_cast<std::uint8_t>(a->preview_tone), a->preview_kind, 0,
                           static_cast<std::uint8_t>(flags >> 8), static_cast<std::uint8_t>(flags), a->preview_volume,
                           0, 0, static_cast<std::uint8_t>(levels ? 4 : 0), 0, 0, 0, 0, 0, 0, 0, 0});
}

std::uint16_t RingingToneItem(const upfApplication* a) {
    if (a->ringing_file) return a->file_tone_item;
    for (unsigned n = 0; n < a->tone_count_loaded; ++n)
        if (a->tone_ids[n] == a->ringing_tone) return static_cast<std::uint16_t>(kFirstToneItem + n);
    return 0;
}

void RingingToneCurrent(upfApplication* a) {
    if (const std::uint16_t item = RingingToneItem(a)) MenuCurrent(a, item, 0);
}

void ToneWrite(upfApplication* a, std::uint8_t setting, std::uint32_t value, std::uint32_t kind) {
    a->written_setting = setting;
    a->tone_write_file = kind != kBuiltIn ? 1 : 0;
    a->state = setting == 3 ? 18 : 22;
    Send(a, UPF_RES_PROFILES, {0, 0x03, 1, 1, 3, 16, setting, a->profile, static_cast<std::uint8_t>(setting == 3 ? 1 : 0),
                               0, 0, 8, static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                               static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value),
                               static_cast<std::uint8_t>(kind >> 24), static_cast<std::uint8_t>(kind >> 16),
                               static_cast<std::uint8_t>(kind >> 8), static_cast<std::uint8_t>(kind)});
}

void FileNameRequest(upfApplication* a, std::uint32_t file) {
    a->state = 31;
    Send(a, UPF_RES_FILES, {0, 0x14, 1, 0, static_cast<std::uint8_t>(file >> 24), static_cast<std::uint8_t>(file >> 16),
                            static_cast<std::uint8_t>(file >> 8), static_cast<std::uint8_t>(file)});
}

}  // namespace

std::uint8_t upf_preview_volume(std::uint8_t index) {
    static const std::uint8_t kVolumes[5] = {1, 2, 4, 6, 9};
    return index < 5 ? kVolumes[index] : 0;
}

void LoadTones(upfApplication* a, std::uint16_t point) {
    Push(a, point);
    if (a->tones_loaded) {
        Step(a, 302);
        return;
    }
    a->state = 30;
    Send(a, UPF_RES_TONE, {0, 0x07, 0, 0, 1, 0, 0, 0});
}

// Trigger 302: the tone table from the tone server's list, the tone
// items labelled, the unused ones hidden, the file-tone item behind them.
void ToneListAnswer(upfApplication* a, const std::uint8_t* p, std::uint32_t length) {
    ToneListResp list{};
    a->tone_count_loaded = 0;
    if (length >= 4 && srvtone_kmf_tone_list_unpack_array(p, &list)) {
        const unsigned count = list.count < 65 ? list.count : 65;
        for (unsigned n = 0; n < count; ++n) {
            const ToneListNode& e = list.entries[n];
            a->tone_ids[n] = e.tone_id;
            std::size_t k = 0;
            for (; e.name && e.name[k] && k < e.name_length && k + 1 < std::size(a->tone_names[n]); ++k)
                a->tone_names[n][k] = e.name[k];
            a->tone_names[n][k] = 0;
        }
        a->tone_count_loaded = static_cast<std::uint8_t>(count);
        srvtone_tone_list_array_free(list.entries, list.count);
    }
    const unsigned count = a->tone_count_loaded;
    for (std::uint16_t item = kFirstToneItem; item <= kLastToneItem; ++item) MenuHidden(a, item, item > 552 + count);
    for (unsigned n = 0; n < count; ++n)
        upf_ports()->send_item_text(a, static_cast<std::uint16_t>(kFirstToneItem + n), 0, a->tone_names[n], 1);
    a->file_tone_item = static_cast<std::uint16_t>(kFirstToneItem + count);
    MenuHidden(a, a->file_tone_item, false);
    upf_ports()->send_item_text(a, a->file_tone_item, 0, TEXT_ID(827), 1);
    Step(a, 302);
}

// Menu message 2 with kind 1 on 552, 623, 633, 640 and 4: the list with
// previews. False for another item.
bool OpenList(upfApplication* a) {
    std::uint8_t kind;
    switch (a->chosen_item) {
        case 552: kind = kRingingTones; break;
        case 623: kind = kVolume; break;
        case 633: case 4: kind = kMessageTones; break;
        case 640: kind = kLevels; break;
        default: return false;
    }
    a->preview_step = 0;
    a->list_kind = kind;
    a->preview_tone = 0xFFFF;
    if (kind == kMessageTones) {
        const std::uint16_t item = a->message_file ? 639 : static_cast<std::uint16_t>(634 + (a->values[5] <= 4 ? a->values[5] : 5));
        MenuCurrent(a, item, 639);
    }
    if (kind == kLevels) {
        a->state = 8;
        OpenPanel(a, &upf_background_panel, 0, 8);
        return true;
    }
    a->state = 9;
    a->menu_owner = 9;
    return true;
}

// Menu message 2 with kind 9 in states 9 and 10.
void Focus(upfApplication* a, std::uint16_t item) {
    if (a->state == 10) TimerStop(a);
    else Stop(a);
    a->state = 9;
    a->menu_owner = 9;
    if (a->preview_step == 6) {
        a->preview_step = 0;
        return;
    }
    if (a->preview_step == 0) {
        a->file_tone_flag = item == a->file_tone_item ? 1 : 0;
        a->preview_step = 1;
        return;
    }
    a->preview_kind = kKindTone;
    switch (a->list_kind) {
        case kRingingTones:
        case kMessageFromList:
            if (item == a->file_tone_item) {
                a->file_tone_flag = 1;
                return;
            }
            a->file_tone_flag = 0;
            if (a->list_kind == kRingingTones && RingingSilent(a)) return;
            if (item < kFirstToneItem || item >= kFirstToneItem + a->tone_count_loaded) return;
            a->preview_tone = a->tone_ids[item - kFirstToneItem];
            a->preview_volume = upf_preview_volume(a->values[4]);
            break;
        case kVolume:
            if (RingingSilent(a) || item < 624 || item > 628) return;
            a->preview_tone = a->ringing_tone;
            a->preview_volume = upf_preview_volume(static_cast<std::uint8_t>(item - 624));
            break;
        case kMessageTones:
            if (item < 635 || item > 638) return;
            a->preview_tone = static_cast<std::uint16_t>(40 + item - 635);
            a->preview_volume = upf_preview_volume(a->values[4]);
            break;
        case kLevels: {
            static const std::uint8_t kLevelVolumes[4] = {0, 1, 6, 9};
            if (item < 641 || item > 644) return;
            a->preview_tone = 0;
            a->preview_kind = kKindLevel;
            a->preview_volume = kLevelVolumes[item - 641];
            Play(a);
            return;
        }
        default: return;
    }
    a->state = 10;
    TimerStart(a, 200, 10);
}

// Trigger 66: the second of waiting is over.
void PreviewTimer(upfApplication* a) {
    a->state = 9;
    Play(a);
}

// Menu message 0 in states 9 and 10.
void ListChoice(upfApplication* a, std::uint8_t kind) {
    if (a->state == 10) TimerStop(a);
    else Stop(a);
    if (kind == 2) {
        if (a->list_kind == kMessageFromList) {
            a->list_kind = kMessageTones;
            a->preview_step = 0;
            a->state = 9;
            return;
        }
        if (a->list_kind == kMessageTones) RingingToneCurrent(a);
        ReleasePanel(a);
        MenuIdle(a);
        return;
    }
    if (a->list_kind != kRingingTones) RingingToneCurrent(a);
    ReleasePanel(a);
    const std::uint16_t item = a->chosen_item;
    switch (a->list_kind) {
        case kRingingTones:
            if (item < kFirstToneItem || item >= kFirstToneItem + a->tone_count_loaded) {
                MenuIdle(a);
                return;
            }
            a->ringing_file = 0;
            Send(a, UPF_RES_MENU, {0, 0x1D, 12, 1});
            a->ringing_tone = a->tone_ids[item - kFirstToneItem];
            ToneWrite(a, 3, a->ringing_tone, kBuiltIn);
            break;
        case kVolume:
        case kMessageTones:
        case kLevels:
            a->state = 11;
            a->menu_owner = 11;
            if (a->list_kind == kMessageTones && item >= 634 && item <= 638) {
                a->message_file = 0;
                a->written_setting = 5;
                a->written_value = static_cast<std::uint8_t>(item - 634);
                a->tone_write_file = 0;
                a->state = 22;
                Send(a, UPF_RES_PROFILES, {0, 0x03, 1, 1, 3, 9, 5, a->profile, 0, 0, 0, 1, a->written_value});
            } else if (!ChooseValue(a)) {
                MenuIdle(a);
            }
            break;
        case kMessageFromList:
            if (item < kFirstToneItem || item >= kFirstToneItem + a->tone_count_loaded) {
                MenuIdle(a);
                return;
            }
            a->message_file = 0;
            Send(a, UPF_RES_MENU, {0, 0x1D, 12, 2});
            ToneWrite(a, 5, a->tone_ids[item - kFirstToneItem], kBuiltIn);
            break;
        default: MenuIdle(a); break;
    }
}

// Menu message 2 with kind 8 in states 9 and 10.
void ListClosed(upfApplication* a) {
    if (a->state == 10) TimerStop(a);
    else Stop(a);
    ReleasePanel(a);
    Refresh(a, 11);
}

// Triggers 384 and 397: the value text of the written tone, the note.
void ToneWriteAnswer(upfApplication* a) {
    if (a->written_setting == 3) {
        for (unsigned n = 0; n < a->tone_count_loaded; ++n)
            if (a->tone_ids[n] == a->ringing_tone && !a->text_lock)
                upf_ports()->send_item_text(a, 552, 9, a->tone_names[n], 1);
        a->confirm_text = 2458;
    } else {
        static const std::uint16_t kTones[5] = {2712, 2715, 2714, 2710, 2711};
        const std::uint8_t v = a->written_value;
        a->values[5] = v;
        if (!a->text_lock) upf_ports()->send_item_text(a, 633, 9, TEXT_ID(v <= 4 ? kTones[v] : 1045), 1);
        a->confirm_text = v == 0 ? 1050 : 2713;
    }
    Push(a, 0);
    a->state = 2;
    a->menu_owner = 0;
    Note(a, TEXT_ID(a->confirm_text), true);
}

// Trigger 355: settings 5 and 3 of the profile being personalised.
void ToneSettings(upfApplication* a, const std::uint8_t* p, std::uint32_t length) {
    static const std::uint16_t kTones[5] = {2712, 2715, 2714, 2710, 2711};
    const std::uint8_t* d = nullptr;
    std::uint8_t n = 0;
    a->message_file = 0;
    if (upf_setting_data(p, length, 5, &d, &n)) {
        std::uint32_t value = n >= 1 ? d[0] : 0;
        if (n >= 8) {
            value = Be32(d);
            if (Be32(d + 4) != kBuiltIn) {
                a->message_file = value ? value : 0xFFFFFFFF;
                upf_ports()->send_item_text(a, 633, 9, TEXT_ID(1045), 1);
                MenuCurrent(a, 639, 0);
            }
        }
        if (!a->message_file) {
            a->values[5] = static_cast<std::uint8_t>(value);
            upf_ports()->send_item_text(a, 633, 9, TEXT_ID(value <= 4 ? kTones[value] : 1045), 1);
            MenuCurrent(a, static_cast<std::uint16_t>(value <= 4 ? 634 + value : 639), 0);
        }
    }
    a->ringing_file = 0;
    if (upf_setting_data(p, length, 3, &d, &n)) {
        std::uint32_t id = n >= 1 ? d[0] : 0;
        if (n >= 8) {
            id = Be32(d);
            if (Be32(d + 4) != kBuiltIn) {
                a->ringing_file = id ? id : 0xFFFFFFFF;
                MenuCurrent(a, a->file_tone_item, 0);
            }
        }
        if (!a->ringing_file) {
            // A stored id below 99 is shown as 99.
            a->ringing_tone = static_cast<std::uint16_t>(id < 99 ? 99 : id);
            if (!a->text_lock && a->tone_count_loaded)
                upf_ports()->send_item_text(a, 552, 9, a->tone_names[0], 1);
            for (unsigned k = 0; k < a->tone_count_loaded; ++k) {
                if (a->tone_ids[k] != a->ringing_tone) continue;
                upf_ports()->send_item_text(a, 552, 9, a->tone_names[k], 1);
                MenuCurrent(a, static_cast<std::uint16_t>(kFirstToneItem + k), 0);
            }
        }
    }
    // The files' names, the message tone's first.
    if (a->message_file) {
        a->answer_kind = 5;
        FileNameRequest(a, a->message_file);
        return;
    }
    if (a->ringing_file) {
        a->answer_kind = 3;
        FileNameRequest(a, a->ringing_file);
        return;
    }
    SettingsTail(a, nullptr, 0);
}

// Trigger 315: a file's name; a file that is gone makes its setting go
// back to its default and the two settings be read again.
void FileName(upfApplication* a, const std::uint8_t* p, std::uint32_t length) {
    const std::uint8_t setting = static_cast<std::uint8_t>(a->answer_kind);
    if (length < 3 || p[2] != 1) {
        Send(a, UPF_RES_PROFILES, {0, 0x0C, a->profile, setting});
        a->state = 33;
        Send(a, UPF_RES_PROFILES, {0, 0x01, 1, 2, 1, 4, a->profile, 5, 1, 4, a->profile, 3});
        return;
    }
    // The name from byte 8, big-endian UCS-2, at most 100 characters.
    static std::uint16_t names[2][101];
    std::uint16_t* name = names[setting == 5 ? 0 : 1];
    unsigned k = 0;
    for (std::uint32_t at = 8; at + 1 < length && k < 100; at += 2) {
        const std::uint16_t c = static_cast<std::uint16_t>(p[at] << 8 | p[at + 1]);
        if (c == 0) break;
        name[k++] = c;
    }
    name[k] = 0;
    upf_ports()->send_item_text(a, setting == 5 ? 633 : 552, 9, name, 1);
    if (setting == 5) MenuCurrent(a, 639, 0);
    if (setting == 5 && a->ringing_file) {
        a->answer_kind = 3;
        FileNameRequest(a, a->ringing_file);
        return;
    }
    SettingsTail(a, nullptr, 0);
}

// The tone server's 0x1C (a file play started, its handle) and 0x1D (it
// ended).
void FilePlayReported(upfApplication* a, const std::uint8_t* p, std::uint32_t length, bool started) {
    if (length < 4) return;
    const auto handle = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
    if (a->state == 9 || a->state == 10) {
        a->play_handle = started ? handle : 0;
        return;
    }
    if (started) {
        Send(a, UPF_RES_TONE, {0, 0x1E, p[2], p[3], 12, 0, 0, 0});
        a->play_handle = 0;
    }
}

}  // namespace upf
