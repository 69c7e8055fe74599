// LevelWidget.
#include "wgt_level.h"

#include <vector>

#include "anim_format.h"
#include "panel.h"
#include "uilayout.h"

namespace {

// Keeps the level, its maximum and the picture pairs of the chosen animation in step, and draws
// the level as a strip of pictures. Attribute writes and language changes go to PixmapDrawer first
// and then run Reload, which finds the element list, measures it when it is a different one, and
// lowers maximum and level to what the list can show. Draw parses the same list again and relies
// on the sizes Reload stored. The step events write the level through the attribute setter, so
// they take the same path.
const AttrWord kDefaults[] = {
    8,
    attr_short(ATTR_LEVEL, 0), attr_short(ATTR_LEVEL_MAX, 255), attr_long(ATTR_LEVEL_ANIMATION), 0,
    attr_short(ATTR_LEVEL_ORIENTATION, 2), attr_short(ATTR_PIX_H_ALIGN, 1), attr_short(ATTR_PIX_V_ALIGN, 2),
};
// The first word is the length of the list in words, itself included: 1 + 5 short attributes + 2
// words for the long one = 8.
static_assert(sizeof kDefaults / sizeof(AttrWord) == 8);

LevelWidget* L(void* o) { return static_cast<LevelWidget*>(o); }

struct Frame {
    const void* pixmap;
    const void* mask;
};

// The frame records of an element list, up to its end record.
std::vector<Frame> Frames(const std::uint8_t* records) {
    std::vector<Frame> frames;
    // A null list gives no frames, and the record limit ends the walk even if no end record turns
    // up.
    for (unsigned i = 0; records && i < anim_format::kMaxRecords; ++i) {
        const std::uint8_t* r = records + i * anim_format::kRecordSize;
        // Fields are 16-bit, low byte first: bytes 0x34 0x12 read as 0x1234.
        const auto word = [r](int k) { return static_cast<std::uint16_t>(r[2 * k] | r[2 * k + 1] << 8); };
        if (word(0) == anim_format::kOpEnd) break;
        if (word(0) != anim_format::kOpFrame) continue;
        const std::uint16_t pixmap = word(1), mask = word(2);
        // Offsets count from the start of the record itself, not of the list, so the frames point
        // into the list's memory and are valid only as long as it is.
        frames.push_back({pixmap == anim_format::kNone ? nullptr : r + pixmap, mask == anim_format::kNone ? nullptr : r + mask});
    }
    return frames;
}

// Writes through PixmapDrawer's setter, without this class's reload.
void WriteQuiet(void* o, std::uint16_t id, std::uint32_t value) {
    ooc_send_super(&LevelWidget_Class.base, o, WGT_SET_ATTRIBUTE, id, value, 0);
}

std::uint32_t Attr(void* o, std::uint16_t id) { return CoreWidget_GetAttribute(o, id); }

void Reload(LevelWidget* w, bool mark_dirty) {
    const OocWord id = CoreWidget_GetWord(w, ATTR_LEVEL_ANIMATION);
    const std::uint8_t* records = nullptr;
    std::uint8_t table = 0;
    // Without a list the stored sizes stay as they were; the null animation stops Draw from using
    // them and makes the next list found count as a different one.
    if (id == 0 || id == ATTR_MISSING || !uilayout_find_animation(&records, static_cast<std::uint32_t>(id), &table)) {
        w->frame_count = 0;
        w->animation = nullptr;
        return;
    }
    std::uint32_t max = Attr(w, ATTR_LEVEL_MAX);
    const std::vector<Frame> frames = Frames(records);
    // The first half of the frames is the lit set and the second half the unlit one, so 10 frames
    // make 5 steps.
    const std::uint32_t n = static_cast<std::uint32_t>(frames.size()) / 2;
    // Measuring runs only for a list other than the stored one. The pointer is stored before any
    // message goes out, so a nested Reload does not measure again.
    if (records != w->animation) {
        w->animation = records;
        w->frame_count = static_cast<std::uint8_t>(frames.size());
        // A maximum of 255, the default, takes the number of steps the list offers.
        if (max == 255) {
            WriteQuiet(w, ATTR_LEVEL_MAX, n);
            max = n;
        }
        if (mark_dirty) ooc_send1(w, WGT_SET_DIRTY, 1);
        w->total_height = w->total_width = w->lit_width = 0;
        const WIDGET_RECT room{0, 0, 255, 255};
        for (std::uint32_t i = 0; i < n; ++i) {
            const PIXMAP_DRAW_RECORD rec{frames[i].pixmap, frames[i].mask, nullptr};
            const auto* d = reinterpret_cast<const WIDGET_RECT*>(
                ooc_send(w, PIXMAP_PLACE, ooc_ptr(&room), ooc_ptr(&room), ooc_ptr(&rec)));
            w->total_height = static_cast<std::uint16_t>(w->total_height + d->height);
            w->total_width = static_cast<std::uint16_t>(w->total_width + d->width);
            // With 5 pictures of width 10 and a maximum of 3, total_width becomes 50 and lit_width
            // 30.
            if (i < max) w->lit_width = static_cast<std::uint16_t>(w->lit_width + d->width);
        }
    }
    const std::uint32_t level = Attr(w, ATTR_LEVEL);
    // This write comes back through SetAttribute into a nested Reload, which finds the maximum
    // equal to n and so does not write it again. With n 5, maximum 10 and level 8, the nested call
    // lowers the level to 5; the outer one still holds 8 and writes 5 once more.
    if (n < max) {
        ooc_send2(w, WGT_SET_ATTRIBUTE, ATTR_LEVEL_MAX, n);
        max = Attr(w, ATTR_LEVEL_MAX);
    }
    if (max < level) ooc_send2(w, WGT_SET_ATTRIBUTE, ATTR_LEVEL, max);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    LevelWidget* w = L(o);
    // Cleared before the parent constructs, so a Reload set off by an attribute write in there
    // compares against null.
    w->animation = nullptr;
    w->frame_count = 0;
    ooc_send_super(&LevelWidget_Class.base, o, id, a1, a2, a3);
    w->base.source_kind = PIXMAP_SOURCE_RESOURCE;
    w->animation = nullptr;  // measured again now that the pictures are resources
    Reload(w, false);
    return ooc_ptr(o);
}

OocWord Draw(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    LevelWidget* w = L(o);
    const auto* rect = reinterpret_cast<const WIDGET_RECT*>(a1);
    if (!w->animation) return a1;
    const std::vector<Frame> frames = Frames(w->animation);
    const int n = static_cast<int>(frames.size()) / 2;
    const int max = static_cast<int>(Attr(o, ATTR_LEVEL_MAX));
    const int level = static_cast<int>(Attr(o, ATTR_LEVEL));
    const bool horizontal = Attr(o, ATTR_LEVEL_ORIENTATION) == 2;
    int x = rect->x, y = rect->y, width = rect->width, height = rect->height, gap = 0;
    if (horizontal) {
        x = rect->x + (rect->width - w->lit_width) / 2;
        // True from n = 2 on, which keeps the divisor n - 1 above zero. A width of 100 with
        // pictures totalling 60 and n 5 gives a gap of 40 / 4 = 10.
        if (2 * n > 3) gap = (rect->width - w->total_width) / (n - 1);
    } else if (2 * n > 3) {
        gap = (rect->height - w->total_height) / (n - 1);
    }
    for (int i = 0; i < max && i < n; ++i) {
        // With n 5 and level 3 the frames drawn are 0, 1, 2, 8 and 9.
        const Frame& f = frames[static_cast<std::size_t>(i < level ? i : i + n)];
        // A negative remainder is passed as 0, since the unsigned casts would turn it into a large
        // size.
        const WIDGET_RECT area{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                               static_cast<std::uint16_t>(width < 0 ? 0 : width), static_cast<std::uint8_t>(height < 0 ? 0 : height)};
        const PIXMAP_DRAW_RECORD rec{f.pixmap, f.mask, nullptr};
        // Called directly because a WGT_DRAW message to this widget would enter Draw again.
        const WIDGET_RECT d = *reinterpret_cast<const WIDGET_RECT*>(PixmapDrawer_Draw(o, WGT_DRAW, ooc_ptr(&area), a2, ooc_ptr(&rec)));
        if (horizontal) {
            if (width < gap + d.width) break;
            // x moves on only if the picture was placed at the left edge of the area. If it was
            // placed at the right edge, x stays and the shrinking width makes the next picture
            // land to its left.
            if (d.x == x) x += gap + d.width;
            width -= d.width + gap;
        } else {
            if (height < gap + d.height) break;
            if (d.y == y) y += gap + d.height;
            height -= d.height + gap;
        }
    }
    return a1;
}

OocWord SetAttribute(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The parent stores the value first, as Reload reads the attributes back.
    const OocWord r = ooc_send_super(&LevelWidget_Class.base, o, id, a1, a2, a3);
    Reload(L(o), true);
    return r;
}

OocWord Language(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&LevelWidget_Class.base, o, id, a1, a2, a3);
    // The same animation id is looked up again, and a different list is then measured afresh.
    Reload(L(o), false);
    return r;
}

OocWord Increase(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    const std::uint32_t level = Attr(o, ATTR_LEVEL);
    if (level < Attr(o, ATTR_LEVEL_MAX)) {
        ooc_send2(o, WGT_SET_ATTRIBUTE, ATTR_LEVEL, level + 1);
        // Reload marks the widget dirty only for a different list, so a change of level has to do
        // it here.
        ooc_send1(o, WGT_SET_DIRTY, 1);
    }
    return 0;
}

OocWord Decrease(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    const std::uint32_t level = Attr(o, ATTR_LEVEL);
    if (level > 0) {
        ooc_send2(o, WGT_SET_ATTRIBUTE, ATTR_LEVEL, level - 1);
        ooc_send1(o, WGT_SET_DIRTY, 1);
    }
    return 0;
}

OocWord SetLevel(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // A level above the maximum is ignored, not lowered: with a maximum of 5, 5 is accepted and 6
    // changes nothing.
    if (a1 <= Attr(o, ATTR_LEVEL_MAX)) {
        ooc_send2(o, WGT_SET_ATTRIBUTE, ATTR_LEVEL, a1);
        ooc_send1(o, WGT_SET_DIRTY, 1);
    }
    return 0;
}

OocWord GetLevel(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return Attr(o, ATTR_LEVEL); }

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct},      {WGT_DRAW, Draw},
                            {LEVEL_INCREASE, Increase},      {LEVEL_DECREASE, Decrease},
                            {LEVEL_SET, SetLevel},           {LEVEL_GET, GetLevel},
                            {WGT_SET_ATTRIBUTES, SetAttribute}, {WGT_SET_ATTRIBUTE, SetAttribute},
                            {WGT_LANGUAGE, Language},        {0, nullptr}};

}  // namespace

// The 9 counts the rows of kEvents without the closing null row and has to follow the table.
const WidgetClass LevelWidget_Class = {
    {&LevelWidget_Class.base, &PixmapDrawer_Class.base, kEvents, 9, sizeof(LevelWidget), "LevelWidget"},
    kDefaults, Draw, 0, 4, DrawableWidget_styles};
