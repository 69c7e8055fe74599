// The box model of every box: edge properties with shorthands, `inherit`
// and defaults, inner and visible rectangles, the minimum size, the default
// draw (background, borders with mitred or stepped corners, the focus
// border), the default render and the tree dump.
#include <cstdio>

#include "rz_lmgr_table.h"
#include "rz_lmgr.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"

namespace {

// Resolves the edge properties of a box from its own token, the shorthand, its ancestors and a
// default, and builds rectangles, minimum sizes, borders and the tree dump on the result. The four
// edges of a kind are looked up together and handed out in token order: left, right, top, bottom.
// Rendering settles what lies inside the clip and the viewport, then calls the box's draw
// operation, whose default here fills the background and paints the border over it. Drawing and
// rendering share the device context and save what they change there, to put it back at the end.
constexpr RZ_Int32 kFocusWidening = 2;
// Caps the dump's indentation: at 4 spaces a level, depth 63 gives 252 spaces, and depth 64 would
// give 256 but is held at 254.
constexpr RZ_Uint16 kMaxIndent = 254;

// Ties four consecutive edge tokens to their shorthand and to the value type that counts as an
// answer. The tokens have to stay consecutive, since an edge is found by adding 0 to 3 to the
// first one.
struct EdgeKind {
    RZ_Uint16 first;      // left edge token; right, top, bottom follow
    RZ_Uint16 shorthand;
    RZ_Uint8 type;
};
// The kinds are told apart by address, as in `kind == &kMargin`, so code passes pointers to these
// five constants and not to copies of them.
constexpr EdgeKind kPadding{RZ_CSS_PROP_PADDING_LEFT, RZ_CSS_PROP_PADDING, RZ_CSS_ValueType_Px};
constexpr EdgeKind kMargin{RZ_CSS_PROP_MARGIN_LEFT, RZ_CSS_PROP_MARGIN, RZ_CSS_ValueType_Px};
constexpr EdgeKind kBorderWidth{RZ_CSS_PROP_BORDER_LEFT_WIDTH, RZ_CSS_PROP_BORDER_WIDTH, RZ_CSS_ValueType_Px};
constexpr EdgeKind kBorderColor{RZ_CSS_PROP_BORDER_LEFT_COLOR, RZ_CSS_PROP_BORDER_COLOR, RZ_CSS_ValueType_Color};
constexpr EdgeKind kBorderStyle{RZ_CSS_PROP_BORDER_LEFT_STYLE, RZ_CSS_PROP_BORDER_STYLE, RZ_CSS_ValueType_Token};

// Finds the kind whose four-token range holds the token. A shorthand token is not looked for, so
// unless a token is one of the edges the result is null, which both public lookups answer with 0.
const EdgeKind* KindOf(RZ_Uint16 token) {
    for (const EdgeKind* k : {&kPadding, &kMargin, &kBorderWidth, &kBorderColor, &kBorderStyle})
        if (token >= k->first && token < k->first + 4) return k;
    return nullptr;
}

// The value of an edge that nothing decides: the medium width for borders, the box's own text
// colour for border colours, 0 for padding, margins and styles. The colour needs a property lookup
// of its own, which is why EdgesOf puts this call off until an edge needs it.
RZ_Int32 DefaultOf(RZ_LMgr_Box_t* box, const EdgeKind* kind) {
    if (kind == &kBorderWidth) return RZ_CSS_TokenToInt_GetBorderWidth(&RZ_CSS_TokenToInt, RZ_CSS_KW_MEDIUM);
    if (kind == &kBorderColor) {
        RZ_Uint32 colour = 0;
        RZ_LMgr_Box_GetPropertyValue(box, RZ_CSS_PROP_COLOR, RZ_CSS_ValueType_Color, &colour);
        return static_cast<RZ_Int32>(colour);
    }
    return 0;
}

// Step 1 of an edge lookup for one token: true with the answer when the
// token decides it.
bool LookEdge(RZ_LMgr_Box_t* box, RZ_Uint16 token, const EdgeKind* kind, bool* inherit, RZ_Int32* answer) {
    // A raw lookup is used so that `inherit` can be seen here as a value and be dealt with by the
    // edge rules.
    RZ_LMgr_PropertyValue_t v{};
    if (RZ_LMgr_Box_GetRawProperty(box, token, &v) != RZ_STAT_SUCCESS) return false;
    // The flag is only ever set here, never cleared. A caller can thus pass the same flag for the
    // edge token and then for the shorthand, and learn whether either of them asked to inherit.
    if (v.type == RZ_CSS_ValueType_Token && v.value.bits == RZ_CSS_KW_INHERIT) {
        *inherit = true;
        return false;
    }
    if (v.type == kind->type) {
        // A negative padding or border width counts as not given, so the search goes on to the
        // shorthand and the default. A negative margin is a valid answer.
        if ((kind == &kPadding || kind == &kBorderWidth) && v.value.integer < 0) return false;
        *answer = v.value.integer;
        return true;
    }
    // `auto` is an answer for margins alone. It travels as the marker RZ_LMGR_MARGIN_AUTO among
    // the pixel values until RZ_LMgr_Box_GetMargins turns it into a flag.
    if (kind == &kMargin && v.type == RZ_CSS_ValueType_Token && v.value.bits == RZ_CSS_KW_AUTO) {
        *answer = RZ_LMGR_MARGIN_AUTO;
        return true;
    }
    return false;
}

// The edge lookup of RZ_LMgr_Box_GetEdgeProperty for several edges of one
// kind at once (bit i of `edges` for the token first + i): the box's
// shorthand and default are looked up once for all of them, and the edges
// that inherit go on to the parent together. The same answers as one
// lookup per edge.
void EdgesOf(RZ_LMgr_Box_t* box, const EdgeKind* kind, unsigned edges, RZ_Int32 answers[4]) {
    // A box that holds none of the kind's tokens answers its default for
    // every edge (each lookup would find nothing, nor anything to inherit).
    if (!RZ_LMgr_Box_MayHoldAnyOf(box, kind->first, 4, kind->shorthand)) {
        const RZ_Int32 preset = DefaultOf(box, kind);
        for (unsigned i = 0; i < 4; ++i)
            if (edges & (1u << i)) answers[i] = preset;
        return;
    }
    // The shorthand's result is kept in three parts because it can decide, ask to inherit, or do
    // neither, and each undecided edge needs to know which.
    bool shorthandLooked = false, shorthandDecides = false, shorthandInherits = false;
    RZ_Int32 shorthand = 0;
    bool defaultLooked = false;
    RZ_Int32 preset = 0;
    unsigned inheriting = 0;
    for (unsigned i = 0; i < 4; ++i) {
        if (!(edges & (1u << i))) continue;
        bool inherit = false;
        // The edge's own token comes first. With a left padding of 5 and a shorthand of 3, the
        // left edge answers 5 and the other three answer 3.
        if (LookEdge(box, static_cast<RZ_Uint16>(kind->first + i), kind, &inherit, &answers[i])) continue;
        if (!shorthandLooked) {
            shorthandLooked = true;
            shorthandDecides = LookEdge(box, kind->shorthand, kind, &shorthandInherits, &shorthand);
        }
        // A shorthand that decides goes before inheritance, even for an edge whose own token says
        // `inherit`. With `inherit` on the left edge and a shorthand of 4, the left edge answers
        // 4.
        if (shorthandDecides) {
            answers[i] = shorthand;
            continue;
        }
        // A box without a parent has nothing to inherit from and takes the default below.
        if ((inherit || shorthandInherits) && box->parent) {
            inheriting |= 1u << i;
            continue;
        }
        if (!defaultLooked) {
            defaultLooked = true;
            preset = DefaultOf(box, kind);
        }
        answers[i] = preset;
    }
    // Past this point the box has a parent, because a bit is set in `inheriting` only after that
    // test.
    if (!inheriting) return;
    RZ_LMgr_Box_t* from = &box->parent->super;
    RZ_LMgr_PropertyValue_t anonymous{};
    // An anonymous parent is passed over and its own parent is asked instead. Only one level is
    // skipped this way. If nothing is above the anonymous box, the inheriting edges answer 0 and
    // not the kind's default.
    if (RZ_LMgr_Box_GetStoredProperty(from, RZ_CSS_PROP_ANONYMOUS, &anonymous) == RZ_STAT_SUCCESS) {
        from = from->parent ? &from->parent->super : nullptr;
        if (!from) {
            for (unsigned i = 0; i < 4; ++i)
                if (inheriting & (1u << i)) answers[i] = 0;
            return;
        }
    }
    // Only the edges still open are passed up, and the call writes no others, so the answers found
    // at this level stay as they are.
    EdgesOf(from, kind, inheriting, answers);
}

// Asks for all four edges (mask 0xF) and maps answers 0 to 3 to the fields in token order. The
// edges of RZ_LMgr_Edges_t have to be assigned in this order whatever their order in the struct.
void FourEdges(RZ_LMgr_Box_t* box, const EdgeKind& kind, RZ_LMgr_Edges_t* edges) {
    RZ_Int32 answers[4] = {0, 0, 0, 0};
    EdgesOf(box, &kind, 0xF, answers);
    edges->left = answers[0];
    edges->right = answers[1];
    edges->top = answers[2];
    edges->bottom = answers[3];
}

// Tells the styles that take away an edge's width, and that the focus border replaces with a solid
// one.
bool Invisible(RZ_Int32 style) { return style == RZ_CSS_KW_NONE || style == RZ_CSS_KW_HIDDEN; }

RZ_LMgr_Box_t* ParentOf(RZ_LMgr_Box_t* box) { return box->parent ? &box->parent->super : nullptr; }

// Both helpers give 0 where a division by zero would occur. An edge next to one of width 0
// therefore gets a slope of 0 and is drawn at full length, without a mitre.
float Ratio(RZ_Int32 a, RZ_Int32 b) { return b == 0 ? 0.0f : static_cast<float>(a) / static_cast<float>(b); }
float Inverse(float r) { return r == 0.0f ? 0.0f : 1.0f / r; }
// The product is cut off toward zero, so with a slope of 0.5 the steps 0, 1, 2, 3 give offsets 0,
// 0, 1, 1.
RZ_Int32 Times(RZ_Int32 i, float r) { return static_cast<RZ_Int32>(static_cast<float>(i) * r); }

// Draws one straight line unless it lies outside the clip across its run.
RZ_Status_t Line(RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t& clip, bool horizontal, RZ_Int32 at, RZ_Int32 from,
                 RZ_Int32 to) {
    // Only the position across the line is tested. The two ends are passed on unclipped, so a line
    // that starts outside the clip and runs into it is still drawn.
    if (horizontal ? (at < clip.y || at > clip.y + clip.height) : (at < clip.x || at > clip.x + clip.width))
        return RZ_STAT_SUCCESS;
    RZ_GDI_Point_t points[2];
    if (horizontal) {
        points[0] = {static_cast<RZ_Int16>(from), static_cast<RZ_Int16>(at)};
        points[1] = {static_cast<RZ_Int16>(to), static_cast<RZ_Int16>(at)};
    } else {
        points[0] = {static_cast<RZ_Int16>(at), static_cast<RZ_Int16>(from)};
        points[1] = {static_cast<RZ_Int16>(at), static_cast<RZ_Int16>(to)};
    }
    return RZ_GDI_DeviceContext_DrawPolyline(dc, 2, points, 0);
}

enum Edge { kTop, kLeft, kBottom, kRight };

// Paints one edge as a stack of one-pixel lines, as many as the edge is wide. All four widths are
// needed, since the slope of each corner depends on the neighbouring edge.
RZ_Status_t DrawEdge(RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t& frame, const RZ_GDI_Rectangle_t& clip,
                     const RZ_LMgr_Edges_t& widths, Edge edge, RZ_Int32 style) {
    const RZ_Int32 x = frame.x, y = frame.y, w = frame.width, h = frame.height;
    const RZ_Int32 L = widths.left, R = widths.right, T = widths.top, B = widths.bottom;
    const RZ_Int32 iw = w - L - R, ih = h - T - B;
    // Each corner has two slopes: the name's first letter is the edge whose width is the
    // numerator, so `tl` is top over left. The vertical edges shorten by these ratios, the
    // horizontal ones by the inverses.
    const float tl = Ratio(T, L), bl = Ratio(B, L), tr = Ratio(T, R), br = Ratio(B, R);
    const float lt = Inverse(tl), lb = Inverse(bl), rt = Inverse(tr), rb = Inverse(br);
    const RZ_Int32 width = edge == kTop ? T : edge == kLeft ? L : edge == kBottom ? B : R;
    const bool horizontal = edge == kTop || edge == kBottom;
    for (RZ_Int32 i = 0; i < width; ++i) {
        RZ_Int32 at = 0, from = 0, to = 0;
        // Solid lines are counted from the outer side inward and shortened at both ends to form
        // the mitre. With x 0, width 100, top 2 and left and right 4, `lt` is 2: the outermost
        // line runs from 0 to 99, the next from 2 to 97.
        if (style == RZ_CSS_KW_SOLID) {
            switch (edge) {
                case kTop: at = y + i; from = x + Times(i, lt); to = x + w - Times(i, rt) - 1; break;
                case kLeft: at = x + i; from = y + Times(i, tl); to = y + h - Times(i, bl) - 1; break;
                case kBottom: at = y + h - i - 1; from = x + Times(i, lb); to = x + w - Times(i, rb) - 1; break;
                case kRight: at = x + w - i - 1; from = y + Times(i, tr); to = y + h - Times(i, br) - 1; break;
            }
        } else {
            // Stepped lines are counted from the inner side outward and lose a pixel at each end
            // per step. With width 100 and all edges 4, the innermost top line runs from 4 to 95
            // at y + 3, the outermost from 7 to 92 at y. The test drops the lines that would have
            // shrunk to nothing: an inner width of 10 allows steps 0 to 4, the last one two pixels
            // long.
            if (horizontal ? i >= iw / 2 : i >= ih / 2) continue;
            switch (edge) {
                case kTop: at = y + T - i - 1; from = x + L + i; to = x + w - R - i - 1; break;
                case kLeft: at = x + L - i - 1; from = y + T + i; to = y + h - B - i - 1; break;
                case kBottom: at = y + h - B + i; from = x + L + i; to = x + w - R - i - 1; break;
                case kRight: at = x + w - R + i; from = y + T + i; to = y + h - B - i - 1; break;
            }
        }
        const RZ_Status_t status = Line(dc, clip, horizontal, at, from, to);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    return RZ_STAT_SUCCESS;
}

// The characters a text box shows, line feeds as ">", for the dump.
std::u16string DumpText(RZ_LMgr_AbstractTextBox_t* box) {
    // The length is saved and put back around the call, so that the dump leaves the box's length
    // as it found it.
    const RZ_Uint16 saved = box->length;
    RZ_Text_Abstract_t* text = RZ_LMgr_AbstractTextBox_GetDisplayText(box, false);
    box->length = saved;
    std::u16string out;
    if (!text) return out;
    for (RZ_Text_Length_t i = 0; i < text->characterCount; ++i) {
        const auto c = static_cast<char16_t>(RZ_Text_GetCharacterAt(text, i));
        out.push_back(c == u'\n' ? u'>' : c);
    }
    // The display text belongs to the caller here and has to be deleted once its characters are
    // copied.
    RZ_Object_Delete(text);
    return out;
}

// The first match wins and a test also matches derived classes, so a class has to be tested before
// its superclass. That is why the general container test stands near the end, and why an animated
// image box shows as IMAGE_BOX.
const char* LabelOf(RZ_LMgr_Box_t* box) {
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_AbstractTextBox_Class)) return "TEXT_BOX";
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_ImageBox_Class)) return "IMAGE_BOX";
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_BreakBox_Class)) return "BREAK_BOX";
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_EmptyBox_Class)) return "EMPTY_BOX";
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_RootBox_Class)) return "ROOT_BOX";
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_MarqueeBox_Class)) return "MARQUEE_BOX";
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_StaticTableCellBox_Class)) return "STATIC_TABLE_CELL_BOX";
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_BidiFlowBox_Class)) return "LRFLOW_BOX";
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_StaticTableBox_Class)) return "STATIC_TABLE_BOX";
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_StaticTableRowBox_Class)) return "STATIC_TABLE_ROW_BOX";
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_ActiveBox_Class)) return "FORM_BOX";
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_ActiveContainerBox_Class)) return "ACTIVE_CONTAINER_BOX";
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_ContainerBox_Class)) return "CONTAINER_BOX";
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_RuleBox_Class)) return "RULE_BOX";
    return "OTHER_BOX";
}

std::u16string Wide(const char* s) {
    std::u16string out;
    // The step through unsigned char keeps bytes above 0x7F from being sign-extended where char is
    // signed: 0xE9 becomes 0x00E9 and not 0xFFE9.
    for (; *s; ++s) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
    return out;
}

// The pointer is valid only as long as the string. A temporary passed within a log call lives
// until that call is over, but the pointer must not be kept in a variable beyond it.
const RZ_Ucs2* P(const std::u16string& s) { return reinterpret_cast<const RZ_Ucs2*>(s.c_str()); }

}  // namespace

// ---- Edges ----

RZ_Int32 RZ_LMgr_Box_GetEdgeProperty(RZ_LMgr_Box_t* box, RZ_Uint16 token) {
    const EdgeKind* kind = KindOf(token);
    if (!RZ_CHECK(kind != nullptr)) return 0;
    RZ_Int32 answers[4] = {0, 0, 0, 0};
    const unsigned edge = static_cast<unsigned>(token - kind->first);
    EdgesOf(box, kind, 1u << edge, answers);
    return answers[edge];
}

// Follows the same rules as EdgesOf for a single edge, by plain recursion and without the early
// test for boxes that hold none of the tokens. A change to the order of lookups has to be made in
// both for their answers to agree.
RZ_Int32 RZ_LMgr_Box_GetEdgePropertyOneByOne(RZ_LMgr_Box_t* box, RZ_Uint16 token) {
    const EdgeKind* kind = KindOf(token);
    if (!RZ_CHECK(kind != nullptr)) return 0;
    bool inherit = false;
    RZ_Int32 answer = 0;
    if (LookEdge(box, token, kind, &inherit, &answer)) return answer;
    if (LookEdge(box, kind->shorthand, kind, &inherit, &answer)) return answer;
    if (inherit && box->parent) {
        RZ_LMgr_Box_t* from = ParentOf(box);
        RZ_LMgr_PropertyValue_t anonymous{};
        if (RZ_LMgr_Box_GetStoredProperty(from, RZ_CSS_PROP_ANONYMOUS, &anonymous) == RZ_STAT_SUCCESS) {
            from = ParentOf(from);
            if (!from) return 0;
        }
        return RZ_LMgr_Box_GetEdgePropertyOneByOne(from, token);
    }
    return DefaultOf(box, kind);
}

void RZ_LMgr_Box_GetPadding(RZ_LMgr_Box_t* box, RZ_LMgr_Edges_t* edges) { FourEdges(box, kPadding, edges); }
void RZ_LMgr_Box_GetBorderStyle(RZ_LMgr_Box_t* box, RZ_LMgr_Edges_t* edges) { FourEdges(box, kBorderStyle, edges); }
void RZ_LMgr_Box_GetBorderColor(RZ_LMgr_Box_t* box, RZ_LMgr_Edges_t* edges) { FourEdges(box, kBorderColor, edges); }

// A border whose style is none or hidden takes no room, so its width is set to 0 after the lookup.
// Without this the medium default would count in every size worked out from these widths.
void RZ_LMgr_Box_GetBorderWidth(RZ_LMgr_Box_t* box, RZ_LMgr_Edges_t* edges) {
    FourEdges(box, kBorderWidth, edges);
    RZ_LMgr_Edges_t styles{};
    RZ_LMgr_Box_GetBorderStyle(box, &styles);
    if (Invisible(styles.left)) edges->left = 0;
    if (Invisible(styles.right)) edges->right = 0;
    if (Invisible(styles.top)) edges->top = 0;
    if (Invisible(styles.bottom)) edges->bottom = 0;
}

// Turns each `auto` margin into 0 plus a flag, so that the results can be added up as plain
// numbers. A caller with no interest in `auto` passes null for the flags and still gets the zeros.
void RZ_LMgr_Box_GetMargins(RZ_LMgr_Box_t* box, RZ_LMgr_Edges_t* edges, RZ_LMgr_MarginAuto_t* autoFlags) {
    if (autoFlags) *autoFlags = RZ_LMgr_MarginAuto_t{};
    FourEdges(box, kMargin, edges);
    const auto take = [](RZ_Int32* edge, RZ_Uint32* flag) {
        if (*edge != RZ_LMGR_MARGIN_AUTO) return;
        *edge = 0;
        if (flag) *flag = 1;
    };
    take(&edges->left, autoFlags ? &autoFlags->left : nullptr);
    take(&edges->right, autoFlags ? &autoFlags->right : nullptr);
    take(&edges->top, autoFlags ? &autoFlags->top : nullptr);
    take(&edges->bottom, autoFlags ? &autoFlags->bottom : nullptr);
}

// Takes border and padding off the frame, but not margins, which lie outside it. A frame at x 10
// of width 100 with borders of 2 and paddings of 5 gives x 17 and width 86. The result is not held
// at 0, so a frame narrower than its edges gives a negative width.
void RZ_LMgr_Box_GetInnerRectangle(RZ_LMgr_Box_t* box, RZ_GDI_Rectangle_t* rectangle) {
    RZ_LMgr_Edges_t border{}, padding{};
    RZ_LMgr_Box_GetBorderWidth(box, &border);
    RZ_LMgr_Box_GetPadding(box, &padding);
    const RZ_GDI_Rectangle_t& f = box->frame;
    rectangle->x = static_cast<RZ_Int16>(f.x + border.left + padding.left);
    rectangle->y = static_cast<RZ_Int16>(f.y + border.top + padding.top);
    rectangle->width = static_cast<RZ_Int16>(f.width - border.left - border.right - padding.left - padding.right);
    rectangle->height = static_cast<RZ_Int16>(f.height - border.top - border.bottom - padding.top - padding.bottom);
}

// Asks the box's class for the content size and adds border and padding on both sides; margins are
// left to the caller. If the content size fails, nothing is added and the status is passed on.
RZ_Status_t RZ_LMgr_Box_GetMinimumSize(RZ_LMgr_Box_t* box, RZ_LMgr_Size_t* size) {
    const RZ_Status_t status = RZ_LMgr_Box_GetMinimumContentSize(box, size);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_LMgr_Edges_t border{}, padding{};
    RZ_LMgr_Box_GetBorderWidth(box, &border);
    RZ_LMgr_Box_GetPadding(box, &padding);
    size->width = static_cast<RZ_Int16>(size->width + padding.left + padding.right + border.left + border.right);
    size->height = static_cast<RZ_Int16>(size->height + padding.top + padding.bottom + border.top + border.bottom);
    return RZ_STAT_SUCCESS;
}

// The width is fixed when the content has a fixed size or when `width` is given in pixels. A width
// of another type, such as `auto`, does not count.
RZ_Bool RZ_LMgr_Box_HasFixedWidth(RZ_LMgr_Box_t* box) {
    if (RZ_LMgr_Box_HasFixedContentSize(box)) return true;
    RZ_LMgr_PropertyValue_t width = RZ_CSS_Value_Token(RZ_CSS_KW_AUTO);
    return RZ_LMgr_Box_GetProperty(box, RZ_CSS_PROP_WIDTH, &width) == RZ_STAT_SUCCESS &&
           width.type == RZ_CSS_ValueType_Px;
}

// Cuts the frame down by every ancestor that hides its overflow. On false the box is cut away
// entirely and `rectangle` is left unwritten; a caller that needs only the yes or no can pass
// null.
RZ_Bool RZ_LMgr_Box_GetVisibleRectangle(RZ_LMgr_Box_t* box, RZ_GDI_Rectangle_t* rectangle) {
    RZ_GDI_Rectangle_t visible = box->frame;
    for (RZ_LMgr_Box_t* a = ParentOf(box); a; a = ParentOf(a)) {
        // The class has to match exactly: a class derived from one of these three does not clip
        // here, whatever its `overflow` says.
        if (!RZ_LMgr_Box_IsExactly(a, &RZ_LMgr_BidiFlowBox_Class) &&
            !RZ_LMgr_Box_IsExactly(a, &RZ_LMgr_StaticTableBox_Class) &&
            !RZ_LMgr_Box_IsExactly(a, &RZ_LMgr_StaticTableCellBox_Class))
            continue;
        if (RZ_LMgr_Box_GetKeyword(a, RZ_CSS_PROP_OVERFLOW, RZ_CSS_KW_VISIBLE) != RZ_CSS_KW_HIDDEN) continue;
        if (!RZ_GDI_Rectangle_Intersect(&visible, &a->frame, &visible)) return false;
    }
    if (rectangle) *rectangle = visible;
    return true;
}

// ---- Drawing ----

RZ_Status_t RZ_LMgr_Box_Draw(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus) {
    const RZ_Uint16 lineWidth = RZ_GDI_DeviceContext_GetLineWidth(dc);
    const RZ_GDI_Color_t foreground = RZ_GDI_DeviceContext_GetForegroundColor(dc);
    const RZ_GDI_Color_t background = RZ_GDI_DeviceContext_GetBackgroundColor(dc);
    const RZ_Uint32 paintMode = RZ_GDI_DeviceContext_GetPaintMode(dc);
    // Nothing on the device context has been changed yet, so this return needs no restoring.
    if (RZ_LMgr_Box_GetKeyword(box, RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_INLINE) == RZ_CSS_KW_NONE) return RZ_STAT_SUCCESS;
    RZ_LMgr_Edges_t widths{}, colours{}, styles{};
    RZ_LMgr_Box_GetBorderWidth(box, &widths);
    RZ_LMgr_Box_GetBorderColor(box, &colours);
    RZ_LMgr_Box_GetBorderStyle(box, &styles);
    RZ_Status_t status = RZ_GDI_DeviceContext_SetPaintMode(dc, RZ_GDI_PAINT_DEFAULT);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_LMgr_PropertyValue_t fill = RZ_CSS_Value_Token(RZ_CSS_KW_TRANSPARENT);
    RZ_LMgr_Box_GetProperty(box, RZ_CSS_PROP_BACKGROUND_COLOR, &fill);
    if (fill.type == RZ_CSS_ValueType_Color) {
        if ((status = RZ_GDI_DeviceContext_SetBackgroundColor(dc, fill.value.bits)) != RZ_STAT_SUCCESS) return status;
        const RZ_GDI_Rectangle_t& f = box->frame;
        // The fill covers the area inside the border and includes the padding. It is worked out
        // before the focus widening below, so it has the same size with and without focus.
        const RZ_GDI_Rectangle_t inner{static_cast<RZ_Int16>(f.x + widths.left), static_cast<RZ_Int16>(f.y + widths.top),
                                       static_cast<RZ_Int16>(f.width - widths.left - widths.right),
                                       static_cast<RZ_Int16>(f.height - widths.top - widths.bottom)};
        if ((status = RZ_GDI_DeviceContext_FillRectangle(dc, &inner)) != RZ_STAT_SUCCESS) return status;
    }
    if (hasFocus && RZ_LMgr_Box_GetKeyword(box, RZ_CSS_PROP_XYZ_FOCUS_BEHAVIOR, 0) == RZ_CSS_KW_FOCUS_BORDER) {
        // The focus border grows inward within the frame and paints over the fill, so the layout
        // does not move. An edge of width 1 is drawn 3 wide, and an edge without a border becomes
        // a solid one of width 2.
        for (RZ_Int32* w : {&widths.left, &widths.right, &widths.top, &widths.bottom}) *w += kFocusWidening;
        for (RZ_Int32* s : {&styles.left, &styles.right, &styles.top, &styles.bottom})
            if (Invisible(*s)) *s = RZ_CSS_KW_SOLID;
    }
    if ((status = RZ_LMgr_Box_DrawBorder(box, dc, &widths, &styles, &colours)) != RZ_STAT_SUCCESS) return status;
    if ((status = RZ_GDI_DeviceContext_SetLineWidth(dc, lineWidth)) != RZ_STAT_SUCCESS) return status;
    if ((status = RZ_GDI_DeviceContext_SetForegroundColor(dc, foreground)) != RZ_STAT_SUCCESS) return status;
    if ((status = RZ_GDI_DeviceContext_SetBackgroundColor(dc, background)) != RZ_STAT_SUCCESS) return status;
    return RZ_GDI_DeviceContext_SetPaintMode(dc, paintMode);
}

RZ_Status_t RZ_LMgr_Box_DrawBorder(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, const RZ_LMgr_Edges_t* widths,
                                   const RZ_LMgr_Edges_t* styles, const RZ_LMgr_Edges_t* colours) {
    const RZ_GDI_Color_t saved = RZ_GDI_DeviceContext_GetForegroundColor(dc);
    const RZ_GDI_Rectangle_t clip = RZ_GDI_DeviceContext_GetClipRect(dc);
    RZ_Status_t status = RZ_STAT_SUCCESS;
    // Solid edges share pixels along their mitred corners, and the edge painted later keeps them.
    // With different colours, this order decides which one shows there.
    const Edge order[] = {kTop, kLeft, kBottom, kRight};
    for (Edge edge : order) {
        const RZ_Int32 width = edge == kTop ? widths->top : edge == kLeft ? widths->left
                               : edge == kBottom ? widths->bottom : widths->right;
        const RZ_Int32 style = edge == kTop ? styles->top : edge == kLeft ? styles->left
                               : edge == kBottom ? styles->bottom : styles->right;
        const RZ_Int32 colour = edge == kTop ? colours->top : edge == kLeft ? colours->left
                                : edge == kBottom ? colours->bottom : colours->right;
        if (width <= 0) continue;
        status = RZ_GDI_DeviceContext_SetForegroundColor(dc, static_cast<RZ_GDI_Color_t>(colour));
        if (status != RZ_STAT_SUCCESS) break;
        // Only these two styles are drawn. Another style keeps its width in the layout but paints
        // nothing.
        if (style != RZ_CSS_KW_SOLID && style != RZ_CSS_KW_STEPPED) continue;
        status = DrawEdge(dc, box->frame, clip, *widths, edge, style);
        if (status != RZ_STAT_SUCCESS) break;
    }
    // The colour is put back after a failure too, and the first error takes precedence over the
    // result of restoring.
    const RZ_Status_t restored = RZ_GDI_DeviceContext_SetForegroundColor(dc, saved);
    return status != RZ_STAT_SUCCESS ? status : restored;
}

RZ_Status_t RZ_LMgr_Box_Render(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* clip,
                               RZ_LMgr_Box_t* currentBox, RZ_Uint8 flags) {
    RZ_LMgr_RootBox_t* root = RZ_LMgr_Box_GetRootBox(box);
    const RZ_GDI_Rectangle_t savedClip = RZ_GDI_DeviceContext_GetClipRect(dc);
    // Floats are passed over unless the caller asks for them with RZ_LMGR_RENDER_FLOATS.
    if (!(flags & RZ_LMGR_RENDER_FLOATS) &&
        RZ_LMgr_Box_GetKeyword(box, RZ_CSS_PROP_FLOAT, RZ_CSS_KW_NONE) != RZ_CSS_KW_NONE)
        return RZ_STAT_SUCCESS;
    const RZ_GDI_Point_t* origin = RZ_GDI_DeviceContext_GetOrigin(dc);
    const RZ_GDI_Rectangle_t* bounds = RZ_GDI_DeviceContext_GetDisplayBounds(dc);
    const RZ_GDI_Rectangle_t viewport{origin->x, origin->y, bounds->width, bounds->height};
    RZ_GDI_Rectangle_t visible{};
    if (!RZ_GDI_Rectangle_Intersect(clip, &box->frame, &visible)) return RZ_STAT_SUCCESS;
    // The extent grows before the viewport is considered, so boxes scrolled out of view count
    // toward it as well. Hidden boxes also count, as visibility is tested only later.
    if (root) RZ_LMgr_RootBox_GrowExtent(root, &visible);
    RZ_GDI_Rectangle_t drawClip{};
    // The first test asks whether the visible part of the box reaches the viewport. The clip for
    // drawing is then the caller's clip within the viewport, not narrowed to the box's frame.
    if (!RZ_GDI_Rectangle_Intersect(&visible, &viewport, nullptr) ||
        !RZ_GDI_Rectangle_Intersect(clip, &viewport, &drawClip))
        return RZ_STAT_SUCCESS;
    RZ_Status_t status = RZ_GDI_DeviceContext_SetClipRect(dc, &drawClip);
    if (status == RZ_STAT_SUCCESS) {
        const RZ_Uint16 visibility = RZ_LMgr_Box_GetKeyword(box, RZ_CSS_PROP_VISIBILITY, RZ_CSS_KW_VISIBLE);
        if (visibility != RZ_CSS_KW_HIDDEN && visibility != RZ_CSS_KW_COLLAPSE) {
            bool focus = false;
            // A box is drawn with focus when it is the current box or lies anywhere inside it.
            // Without a current box the loop does not run.
            for (RZ_LMgr_Box_t* b = box; b && currentBox; b = ParentOf(b))
                if (b == currentBox) focus = true;
            status = RZ_LMgr_Box_DrawBox(box, dc, focus);
            // A box that had nothing to draw (a rule without width) does
            // not end the render of the page.
            if (status == RZ_STAT_FAILURE) status = RZ_STAT_SUCCESS;
            // Recording comes after a successful draw and needs a root box, so boxes that are
            // hidden or whose draw failed with another error are not recorded.
            if (status == RZ_STAT_SUCCESS && (flags & RZ_LMGR_RENDER_RECORD) && root)
                status = RZ_LMgr_RootBox_RecordRendered(root, box, &drawClip);
        }
    }
    // Reached with or without an error, so the caller's clip is back in place on every path that
    // changed it.
    RZ_GDI_DeviceContext_SetClipRect(dc, &savedClip);
    return status;
}

// ---- The dump ----

void RZ_LMgr_Box_DumpTree(RZ_LMgr_Box_t* rootBox) {
    // Every line is of level 3: below it the log takes none of them, and the
    // walk (labels, texts, a visitor) is not made.
    if (RZ_Logger_GetLevel() < 3) return;
    RZ_Logger_Log(3, "Printing the box tree...");
    RZ_Logger_Log(3, "N.B.:  The displayed class names could be names of superclasses!");
    RZ_LMgr_BoxVisitor_t visitor{};
    if (RZ_LMgr_BoxVisitor_Initialize(&visitor, rootBox) != RZ_STAT_SUCCESS) return;
    for (RZ_LMgr_Box_t* box; (box = RZ_LMgr_BoxVisitor_NextBox(&visitor, nullptr)) != nullptr;) {
        // The depth comes from the visitor and belongs to the box just returned, so it has to be
        // read before the next step of the walk.
        const std::u16string indent(std::min<RZ_Uint32>(4u * visitor.depth, kMaxIndent), u' ');
        const std::u16string label = Wide(LabelOf(box));
        const RZ_GDI_Rectangle_t& f = box->frame;
        if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_AbstractTextBox_Class)) {
            const std::u16string text = DumpText(reinterpret_cast<RZ_LMgr_AbstractTextBox_t*>(box));
            // The second pair is width and height, not the opposite corner: a box at (10,20) of
            // 100 by 30 prints as (10,20)-(100,30).
            RZ_Logger_Log(3, "%s%s [(%d,%d)-(%d,%d), \"%s\"]", P(indent), P(label), f.x, f.y, f.width, f.height,
                          P(text));
        } else if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_StaticTableBox_Class)) {
            RZ_Uint16 spans = 0, borders = 0, horizontal = 0, vertical = 0;
            RZ_LMgr_StaticTableBox_GetContextCounts(box, &spans, &borders, &horizontal, &vertical);
            char counts[64];
            // Four 16-bit counts take at most 5 digits each, so the text needs 28 characters with
            // its end and fits the buffer.
            std::snprintf(counts, sizeof counts, "S%u:B%u:H%u:V%u", spans, borders, horizontal, vertical);
            RZ_Logger_Log(3, "%s%s [(%d,%d)-(%d,%d), %s]", P(indent), P(label), f.x, f.y, f.width, f.height,
                          P(Wide(counts)));
        } else {
            char address[32];
            // The address tells apart boxes that have the same label and frame.
            std::snprintf(address, sizeof address, "%lX", static_cast<unsigned long>(reinterpret_cast<RZ_Word>(box)));
            RZ_Logger_Log(3, "%s%s [(%d,%d)-(%d,%d), %s]", P(indent), P(label), f.x, f.y, f.width, f.height,
                          P(Wide(address)));
        }
    }
    // The visitor lives on the stack, so it is terminated and not deleted.
    RZ_Object_Terminate(&visitor);
}
