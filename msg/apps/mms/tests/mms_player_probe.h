// The media player as the MMS viewer's tests meet it on the UI task: its
// panel (the content its media widget was given, its title), its options
// list (the entries shown, the focus) and the choice of an entry by keys.
#pragma once

#include <string>
#include <vector>

#include "cm_source.h"
#include "dialog_harness.h"
#include "mm_player_deleg.h"
#include "opt_app.h"
#include "panel_app.h"
#include "text.h"
#include "wgt_core.h"
#include "wgt_media.h"
#include "wgt_phonenum.h"

namespace mms_player_probe {

inline std::u16string Str(const ucs2_char* t) {
    std::u16string s;
    for (; t && *t; ++t) s += static_cast<char16_t>(*t);
    return s;
}

// The running player, none: null (call in the UI task).
inline void* PlayerInUi() { return dialog_test::DialogOfClass(&mm_player_delegApplication_Class); }

inline bool NoPlayer() {
    bool none = true;
    dialog_test::InUi([&] { none = PlayerInUi() == nullptr; });
    return none;
}

inline opt_delegApplication* ListInUi() {
    return static_cast<opt_delegApplication*>(dialog_test::DialogOfClass(&opt_delegApplication_Class));
}

// The player's options list is open and takes keys.
inline bool ListUp() {
    bool up = false;
    dialog_test::InUi([&] {
        opt_delegApplication* l = PlayerInUi() ? ListInUi() : nullptr;
        up = l && l->work && l->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE;
    });
    return up;
}

// The player's panel is up: its media widget holds an object and no
// options list is open over it.
inline bool PlayerUp() {
    bool up = false;
    dialog_test::InUi([&] {
        void* p = PlayerInUi();
        auto* m = p ? static_cast<MediaWidget*>(dialog_test::ChildOf(p, MMP_CHILD_MEDIA)) : nullptr;
        up = m && m->object && !ListInUi();
    });
    return up;
}

struct PlayerView {
    bool source = false;  // the media widget was given a content
    std::string bytes;    // what that content holds
    std::u16string title;
};

// What the player's panel shows: the content its media widget was given,
// read from a source of its own, and the title.
inline PlayerView PlayerShows() {
    PlayerView s;
    dialog_test::InUi([&] {
        void* p = PlayerInUi();
        if (!p) return;
        if (void* m = dialog_test::ChildOf(p, MMP_CHILD_MEDIA)) {
            const OocWord v = CoreWidget_GetWord(m, ATTR_MEDIA_SOURCE);
            if (v != ATTR_MISSING && v) {
                s.source = true;
                const CM_SourceId id = *reinterpret_cast<const CM_SourceId*>(v);
                if (CM_Source* src = CM_Source_Create(&id)) {
                    char buffer[512];
                    while (std::uint32_t n = CM_Source_Read(src, buffer, sizeof buffer)) s.bytes.append(buffer, n);
                    ooc_send0(src, OOC_DELETE);
                }
            }
        }
        if (void* t = dialog_test::ChildOf(p, MMP_CHILD_TITLE)) {
            const OocWord v = CoreWidget_GetWord(t, ATTR_TEXT);
            if (v != ATTR_MISSING && v)
                s.title = Str(text_get(reinterpret_cast<const ucs2_char*>(v), text_current_language));
        }
    });
    return s;
}

// The entries of the player's options list and the focused one.
inline std::vector<std::u16string> ListItems(int* focus = nullptr) {
    std::vector<std::u16string> items;
    dialog_test::InUi([&] {
        opt_delegApplication* l = ListInUi();
        if (!l || !l->work) return;
        for (unsigned i = 0; i < l->item_count; ++i)
            items.push_back(Str(text_get(l->work->items[i], text_current_language)));
        if (focus) *focus = l->selected;
    });
    return items;
}

inline std::u16string FocusedItem() {
    int focus = -1;
    const std::vector<std::u16string> items = ListItems(&focus);
    return focus >= 0 && static_cast<std::size_t>(focus) < items.size() ? items[focus] : u"(none)";
}

// Opens the player's options list by its key unless it is open, moves the
// focus to the first entry that reads `entry` by the up and down keys and
// chooses it. False when the list does not show the entry. The viewer's
// entries come before the verbs of a media object without a default verb
// (an unsupported part's own "Details" follows the viewer's).
inline bool Choose(const std::u16string& entry) {
    if (!ListUp()) {
        dialog_test::Key(0xE003);
        if (!dialog_test::SettleUntil(ListUp)) return false;
    }
    int focus = 0;
    const std::vector<std::u16string> items = ListItems(&focus);
    int at = -1;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (at < 0 && items[i] == entry) at = static_cast<int>(i);
    if (at < 0) return false;
    for (; focus < at; ++focus) dialog_test::Key(0xE008);
    for (; focus > at; --focus) dialog_test::Key(0xE007);
    dialog_test::Key(0xE003);
    return true;
}

// Sends the player's panel notification (code, a, b) as the panel does.
inline void PanelReports(std::uint16_t code, OocWord a, OocWord b) {
    dialog_test::InUi([&] {
        if (void* p = PlayerInUi()) ooc_send(p, PANELAPP_NOTIFIED, code, a, b);
    });
}

}  // namespace mms_player_probe
