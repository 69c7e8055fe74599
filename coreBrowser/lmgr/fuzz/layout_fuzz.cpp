// Box trees from bytes. The bytes are a program: each opcode opens or
// closes a container (flows, spans, links, list items, marquees, tables,
// rows and cells), adds a leaf (texts, breaks, empty boxes, images, rules)
// or sets a property of any of a few dozen style tokens to a value of any
// type on the open container or the last box. The tree is then formatted,
// rendered, stepped by its timers, formatted again and deleted. Bounded:
// at most 300 boxes, 2,000 opcodes and 64 timer steps. Containers nest as
// deep as the boxes allow: the layout has no nesting limit of its own.
#include "layout_fuzz.h"

#include <iterator>
#include <vector>

#include "rz_lmgr_table.h"
#include "layout_test_support.h"
#include "rz_system_timer_ujx.h"

namespace {

using namespace lt;

// Put counts a box even if its container refuses it, so this limits attempts, not just boxes in
// the tree. The root is not counted.
constexpr std::size_t kMaxBoxes = 300;
constexpr std::size_t kMaxOps = 2000;

// Picked by a byte modulo the size. The table has fewer than 256 entries, so one byte reaches them
// all. Adding or moving entries changes what a saved input does.
const RZ_Uint16 kTokens[] = {
    RZ_CSS_PROP_BORDER_COLOR,     RZ_CSS_PROP_BORDER_STYLE,       RZ_CSS_PROP_FLOAT,
    RZ_CSS_PROP_OVERFLOW,         RZ_CSS_PROP_PADDING,            RZ_CSS_PROP_PADDING_LEFT,
    RZ_CSS_PROP_PADDING_RIGHT,    RZ_CSS_PROP_PADDING_TOP,        RZ_CSS_PROP_PADDING_BOTTOM,
    RZ_CSS_PROP_MARGIN,           RZ_CSS_PROP_MARGIN_LEFT,        RZ_CSS_PROP_MARGIN_RIGHT,
    RZ_CSS_PROP_MARGIN_TOP,       RZ_CSS_PROP_MARGIN_BOTTOM,      RZ_CSS_PROP_DISPLAY,
    RZ_CSS_PROP_HEIGHT,           RZ_CSS_PROP_WIDTH,              RZ_CSS_PROP_BACKGROUND_COLOR,
    RZ_CSS_PROP_CLEAR,            RZ_CSS_PROP_BORDER_WIDTH,       RZ_CSS_PROP_BORDER_LEFT_WIDTH,
    RZ_CSS_PROP_BORDER_TOP_WIDTH, RZ_CSS_PROP_BORDER_LEFT_STYLE,  RZ_CSS_PROP_BORDER_BOTTOM_STYLE,
    RZ_CSS_PROP_BORDER_TOP_COLOR, RZ_CSS_PROP_LIST_VALUE,         RZ_CSS_PROP_WAP_MARQUEE_STYLE,
    RZ_CSS_PROP_WAP_MARQUEE_LOOP, RZ_CSS_PROP_WAP_MARQUEE_DIR,    RZ_CSS_PROP_WAP_MARQUEE_SPEED,
    RZ_CSS_PROP_XYZ_MARQUEE_AMOUNT, RZ_CSS_PROP_XYZ_NOSHADE,      RZ_CSS_PROP_XYZ_IS_BODY,
    RZ_CSS_PROP_FONT_SIZE,        RZ_CSS_PROP_FONT_STYLE,         RZ_CSS_PROP_FONT_WEIGHT,
    RZ_CSS_PROP_LIST_STYLE_TYPE,  RZ_CSS_PROP_TEXT_ALIGN,         RZ_CSS_PROP_TEXT_INDENT,
    RZ_CSS_PROP_COLOR,            RZ_CSS_PROP_FONT_VARIANT,       RZ_CSS_PROP_TEXT_TRANSFORM,
    RZ_CSS_PROP_WHITE_SPACE,      RZ_CSS_PROP_VISIBILITY,         RZ_CSS_PROP_LIST_STYLE_POSITION,
    RZ_CSS_PROP_LINE_HEIGHT,      RZ_CSS_PROP_VERTICAL_ALIGN,     RZ_CSS_PROP_TEXT_DECORATION,
    RZ_CSS_PROP_DIRECTION,
};

// Not matched to the properties above: any keyword can meet any property, so the layout also gets
// values that make no sense for it.
const RZ_Uint16 kKeywords[] = {
    RZ_CSS_KW_NONE,        RZ_CSS_KW_LEFT,         RZ_CSS_KW_RIGHT,      RZ_CSS_KW_BOTH,       RZ_CSS_KW_AUTO,
    RZ_CSS_KW_INLINE,      RZ_CSS_KW_BLOCK,        RZ_CSS_KW_LIST_ITEM,  RZ_CSS_KW_CENTER,     RZ_CSS_KW_PRE,
    RZ_CSS_KW_NOWRAP,      RZ_CSS_KW_NORMAL,       RZ_CSS_KW_HIDDEN,     RZ_CSS_KW_VISIBLE,    RZ_CSS_KW_SOLID,
    RZ_CSS_KW_STEPPED,     RZ_CSS_KW_TOP,          RZ_CSS_KW_BOTTOM,     RZ_CSS_KW_MIDDLE,     RZ_CSS_KW_BASELINE,
    RZ_CSS_KW_SUB,         RZ_CSS_KW_SUPER,        RZ_CSS_KW_DISC,       RZ_CSS_KW_CIRCLE,     RZ_CSS_KW_SQUARE,
    RZ_CSS_KW_DECIMAL,     RZ_CSS_KW_LOWER_ROMAN,  RZ_CSS_KW_UPPER_ALPHA, RZ_CSS_KW_INSIDE,    RZ_CSS_KW_OUTSIDE,
    RZ_CSS_KW_RTL,         RZ_CSS_KW_LTR,          RZ_CSS_KW_SCROLL,     RZ_CSS_KW_SLIDE,      RZ_CSS_KW_ALTERNATE,
    RZ_CSS_KW_INFINITE,    RZ_CSS_KW_SLOW,         RZ_CSS_KW_FAST,       RZ_CSS_KW_TRUE,       RZ_CSS_KW_FALSE,
    RZ_CSS_KW_INHERIT,     RZ_CSS_KW_ITALIC,       RZ_CSS_KW_BOLD,       RZ_CSS_KW_SMALL_CAPS, RZ_CSS_KW_UNDERLINE,
    RZ_CSS_KW_FOCUS_BORDER,
};

// Characters of texts: letters of both directions, spaces, line feeds,
// tabs, soft hyphens, digits and punctuation.
const char16_t kCharacters[] = {u'a', u'b', u'W', u' ', u' ', u'\n', u'\t', u'\u00AD', u'1', u'.',
                                u'\u05D0', u'\u05D1', u'\u0627', u'\u0644', u'-', u'x'};

// Hands out the input byte by byte. Past the end it gives zeros instead of failing, so operands
// need no length checks; loops that depend on the input must ask More.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool More() const { return at_ < size_; }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // The byte is taken as two's complement: 0xFF gives -1, and the range is -128 to 127.
    std::int32_t Signed() { return static_cast<std::int8_t>(Byte()); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// State of the program while it runs. The tree owns the boxes; the other pointers are borrowed and
// can go stale once formatting has dissolved boxes, which is why layout_fuzz_one sorts them out
// after each Format.
struct Builder {
    Tree tree;
    std::vector<RZ_LMgr_Box_t*> open;  // open containers, the root first
    // The last box a container accepted, or null before the first one. It is the target of
    // property opcodes and later the focused box.
    RZ_LMgr_Box_t* last = nullptr;
    std::vector<RZ_LMgr_MarqueeBox_t*> marquees;
    std::vector<RZ_LMgr_Box_t*> animated;
    std::size_t boxes = 0;

    bool Room() const { return boxes < kMaxBoxes; }
    // Needs a container in open. A null box, from a failed allocation, is skipped without being
    // counted.
    void Put(RZ_LMgr_Box_t* box) {
        if (!box) return;
        ++boxes;
        if (RZ_LMgr_ContainerBox_AddChild(AsContainer(open.back()), box) != RZ_STAT_SUCCESS) {
            // The container did not take the box, so it is still ours to delete.
            RZ_Object_Delete(box);
            return;
        }
        last = box;
    }
    void Open(RZ_LMgr_Box_t* box) {
        if (!box) return;
        Put(box);
        // Put returns nothing, so last tells whether the box was accepted. A refused box is
        // deleted by now and must not become the open container.
        if (last == box) open.push_back(box);
    }
};

// Reads a kind byte and then one or two operand bytes. For example 7, 8, 0xF8: 7 % 8 picks the
// default case, 8 % 7 = 1 picks Ex, and 0xF8 is -8, so the value is -2.0 ex.
RZ_LMgr_PropertyValue_t Value(Reader& in) {
    switch (in.Byte() % 8) {
        case 0: return RZ_CSS_Value_Px(in.Signed());
        // Large lengths, from -8192 to 8128 pixels, well beyond any width set below.
        case 1: return RZ_CSS_Value_Px(in.Signed() * 64);
        case 2: return RZ_CSS_Value_Token(kKeywords[in.Byte() % std::size(kKeywords)]);
        case 3: return RZ_CSS_Value_Integer(in.Signed());
        case 4: return RZ_CSS_Value_Float(RZ_CSS_ValueType_Percentage, static_cast<float>(in.Byte()));
        case 5: return RZ_CSS_Value_Float(RZ_CSS_ValueType_Number, static_cast<float>(in.Signed()) / 8.0f);
        // The factor spreads one byte over the colour so that its parts differ: 2 gives 0x020406.
        case 6: return RZ_CSS_Value_Color(static_cast<RZ_Uint32>(in.Byte()) * 0x010203u);
        default: {
            // The unit is read in a statement of its own, so it comes before the number whatever
            // order the call evaluates its arguments in.
            const std::uint8_t type = in.Byte();
            const RZ_Uint8 lengths[] = {RZ_CSS_ValueType_Em, RZ_CSS_ValueType_Ex, RZ_CSS_ValueType_In,
                                        RZ_CSS_ValueType_Cm, RZ_CSS_ValueType_Mm, RZ_CSS_ValueType_Pt,
                                        RZ_CSS_ValueType_Pc};
            return RZ_CSS_Value_Float(lengths[type % std::size(lengths)], static_cast<float>(in.Signed()) / 4.0f);
        }
    }
}

// The first byte gives the length. For example 3, 0, 3, 10 gives three characters: an a, a space
// and U+05D0.
std::u16string Characters(Reader& in) {
    std::u16string s;
    const std::size_t n = in.Byte() % 64;
    // The largest remainder is set aside for a run of one repeated character, 150 to 405 long.
    if (n == 63) {
        // Now and then a long one, which is cut into pieces.
        s.assign(150 + in.Byte(), kCharacters[in.Byte() % std::size(kCharacters)]);
        return s;
    }
    // Stops with the input; otherwise the zeros read past the end would fill the text up with the
    // letter a.
    for (std::size_t i = 0; i < n && in.More(); ++i) s.push_back(kCharacters[in.Byte() % std::size(kCharacters)]);
    return s;
}

// Takes a void pointer to accept any box type. Nothing is checked: the base box must be at the
// start of the struct.
RZ_LMgr_Box_t* AsBox(void* box) { return static_cast<RZ_LMgr_Box_t*>(box); }

// Runs the opcodes until the input or the limit ends. An opcode adds at most one box, so one check
// of Room before the switch is enough.
void Build(Builder& b, Reader& in) {
    for (std::size_t ops = 0; in.More() && ops < kMaxOps; ++ops) {
        const std::uint8_t op = in.Byte() % 20;
        // Handled before the room check, like closing a container, so a full tree can still be
        // restyled. While nothing has been added, 15 and 16 fall back to the open container.
        if (op >= 14 && op <= 16) {
            // A property on the open container (14) or the last box.
            RZ_LMgr_Box_t* target = op == 14 || !b.last ? b.open.back() : b.last;
            // Read in its own statement so that the token byte comes before the bytes of the
            // value.
            const RZ_Uint16 token = kTokens[in.Byte() % std::size(kTokens)];
            RZ_LMgr_Box_SetProperty(target, token, Value(in));
            continue;
        }
        if (op == 3) {
            // The root stays open, since Put and the property opcodes use the back of the list
            // without checking for an empty one.
            if (b.open.size() > 1) b.open.pop_back();
            continue;
        }
        // Just the opcode byte is used up; bytes that would have been its operands are then read
        // as opcodes.
        if (!b.Room()) continue;
        switch (op) {
            case 0: b.Open(Flow()); break;
            case 1: b.Open(Container()); break;
            case 2: b.Open(Link({}, NewHandler())); break;
            // Three of the twenty opcodes add text, so texts are more frequent than other leaves.
            case 4:
            case 17:
            case 18: b.Put(Text(Characters(in))); break;
            case 5: b.Put(Break()); break;
            case 6: b.Put(Empty(in.Byte() % 80, in.Byte() % 40)); break;
            case 7: {
                const RZ_Int16 w = static_cast<RZ_Int16>(in.Byte() % 60), h = static_cast<RZ_Int16>(in.Byte() % 60);
                // The low bit of the next byte chooses an animated or a still image. Sides run
                // from 0 to 59, so images without area occur too.
                if (in.Byte() & 1) {
                    TestImage* image = NewAnimatedImage(w, h, static_cast<RZ_Uint16>(1 + in.Byte() % 4),
                                                        static_cast<RZ_Uint16>(in.Byte()), static_cast<RZ_Int16>(in.Signed() % 3));
                    RZ_LMgr_Box_t* box = AsBox(RZ_LMgr_AnimatedImageBox_New(0, ImageOf(image)));
                    // Without a box nobody has taken the image over, so it is deleted here.
                    if (!box) RZ_Object_Delete(image);
                    b.Put(box);
                    if (b.last == box) b.animated.push_back(box);
                } else {
                    // A clear bit gives an image box without an image, which the layout has to
                    // cope with as well.
                    TestImage* image = in.Byte() & 1 ? NewTestImage(w, h) : nullptr;
                    RZ_LMgr_Box_t* box = AsBox(RZ_LMgr_ImageBox_New(0, image ? ImageOf(image) : nullptr));
                    if (!box && image) RZ_Object_Delete(image);
                    b.Put(box);
                }
                break;
            }
            case 8: b.Put(AsBox(RZ_LMgr_RuleBox_New())); break;
            case 9: {
                RZ_LMgr_MarqueeBox_t* m = RZ_LMgr_MarqueeBox_New(0);
                b.Open(AsBox(m));
                // Kept for stepping only if the tree accepted it; a refused marquee has been
                // deleted in Put.
                if (m && b.last == AsBox(m)) b.marquees.push_back(m);
                break;
            }
            case 10: b.Open(Kw(Flow(), RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_LIST_ITEM)); break;
            case 11: b.Open(AsBox(RZ_LMgr_StaticTableBox_New(0))); break;
            case 12: b.Open(AsBox(RZ_LMgr_StaticTableRowBox_New(0))); break;
            case 13: b.Open(AsBox(RZ_LMgr_StaticTableCellBox_New(0))); break;
            // Reached by 19 alone, as the other remainders are handled above.
            default: b.Open(Block(Flow())); break;
        }
    }
}

// The marquees and animations still in the tree (formatting may have
// dissolved some boxes).
bool InTree(RZ_LMgr_Box_t* root, RZ_LMgr_Box_t* box) {
    // The box is compared by address and not read, because it may already be freed. If the visitor
    // cannot start, the box counts as gone and the caller drops it, which costs a little coverage
    // but avoids using a stale pointer.
    RZ_LMgr_BoxVisitor_t visitor{};
    if (RZ_LMgr_BoxVisitor_Initialize(&visitor, root) != RZ_STAT_SUCCESS) return false;
    bool found = false;
    for (RZ_LMgr_Box_t* b; !found && (b = RZ_LMgr_BoxVisitor_NextBox(&visitor, nullptr));) found = b == box;
    RZ_Object_Terminate(&visitor);
    return found;
}

}  // namespace

void layout_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // Set before any box exists. The timers are driven by hand in the loop below.
    RZ_System_UJXTimer_SetNoFrameworkForTest(true);
    Reader in(data, size);
    Builder b;
    MakeTree(&b.tree);
    if (!b.tree.root) return;
    // Bit 0 asks for a failure while drawing and bit 1 for a reset after each round. The failure
    // point uses all bits above bit 0, so it overlaps with bit 1.
    const std::uint8_t setup = in.Byte();
    // The width starts between 8 and 207. For the second round it becomes 8 plus two thirds of
    // itself: 207 gives 146, while a width below 24 grows, as 8 gives 13.
    b.tree.dc->area.width = static_cast<RZ_Int16>(8 + in.Byte() % 200);
    // Must come before Build, which adds to the back of this list from the first opcode on.
    b.open.push_back(RootOf(&b.tree));
    Build(b, in);
    RZ_LMgr_Box_t* root = RootOf(&b.tree);
    b.tree.dc->log = nullptr;  // drawing is not recorded: long trees draw much
    // A failed Format ends the rounds, but the tree is still deleted after the loop.
    for (int round = 0; round < 2; ++round) {
        if (Format(&b.tree) != RZ_STAT_SUCCESS) break;
        // Formatting may dissolve boxes: only those still in the tree are
        // drawn focused or stepped.
        std::vector<RZ_LMgr_MarqueeBox_t*> marquees;
        // The lists are filtered before anything reads their boxes, and again in round two, since
        // each Format can dissolve more of them.
        for (RZ_LMgr_MarqueeBox_t* m : b.marquees)
            if (InTree(root, reinterpret_cast<RZ_LMgr_Box_t*>(m))) marquees.push_back(m);
        b.marquees.swap(marquees);
        std::vector<RZ_LMgr_Box_t*> animated;
        for (RZ_LMgr_Box_t* box : b.animated)
            if (InTree(root, box)) animated.push_back(box);
        b.animated.swap(animated);
        // Render gets this pointer as the focused box, so it must not outlive its box. Null draws
        // without focus.
        if (b.last && !InTree(root, b.last)) b.last = nullptr;
        // Places the failure 1 to 40 calls after those already made. With setup 11, bit 0 is set
        // and 11 >> 1 is 5, so it is set to calls + 6.
        if (setup & 1) b.tree.dc->failAfter = b.tree.dc->calls + 1 + (setup >> 1) % 40;
        Render(&b.tree, b.last);
        // Cleared at once, so the failure can hit just the one Render above; the next one draws
        // the same tree after a drawing that was cut short.
        b.tree.dc->failAfter = 0;
        Render(&b.tree);
        RZ_LMgr_Size_t extent{};
        // The extents are not checked; the call is here to run the code on this tree.
        RZ_LMgr_RootBox_GetExtents(b.tree.root, &extent);
        for (int step = 0; step < 64; ++step) {
            // The timer field is tested again at each step because a callback may end its own
            // timer, and a box without one must not be stepped.
            for (RZ_LMgr_MarqueeBox_t* m : b.marquees)
                if (m->marqueeTimer) RZ_LMgr_MarqueeBox_TimerCallback(m);
            for (RZ_LMgr_Box_t* box : b.animated) {
                auto* a = reinterpret_cast<RZ_LMgr_AnimatedImageBox_t*>(box);
                if (a->aggregate.frameTimer) RZ_LMgr_AnimatedImageAggregate_TimerCallback(&a->aggregate);
            }
            // Read from the root at each step, so blinking that stops midway is no longer called.
            if (b.tree.root->blinkTimer) RZ_LMgr_RootBox_BlinkTimerCallback(b.tree.root);
            // Draws after steps 15, 31, 47 and 63, so moved marquees and changed frames are drawn
            // four times a round.
            if (step % 16 == 15) Render(&b.tree, b.last);
        }
        // Walks the whole tree once more after the timers have changed it.
        RZ_LMgr_Box_DumpTree(root);
        // With bit 1 set the second Format starts from a reset root; otherwise it works on what
        // the first round left.
        if (setup & 2) RZ_LMgr_RootBox_Reset(b.tree.root);
        // The second round formats the same tree again, narrower.
        b.tree.dc->area.width = static_cast<RZ_Int16>(8 + (b.tree.dc->area.width * 2) / 3);
    }
    // Frees the boxes along with the tree. The lists in the builder hold borrowed pointers and
    // delete nothing.
    DeleteTree(&b.tree);
}
