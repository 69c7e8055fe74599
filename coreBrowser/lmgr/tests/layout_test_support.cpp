#include "layout_test_support.h"

#include <cstdio>

#include "rzx_mem_ujx.h"

namespace lt {

namespace {

// The cast holds because these functions are reached through kTestDCClass, whose objects are
// created with the size of a TestDC.
TestDC* T(RZ_GDI_DC* dc) { return reinterpret_cast<TestDC*>(dc); }

std::string Rect(const RZ_GDI_Rectangle_t& r) {
    char b[64];
    std::snprintf(b, sizeof b, "(%d,%d %dx%d)", r.x, r.y, r.width, r.height);
    return b;
}

// Only the low 24 bits are shown, always as six digits: 0xFF gives "0000FF".
std::string Hex(RZ_Uint32 c) {
    char b[16];
    std::snprintf(b, sizeof b, "%06X", c & 0xFFFFFF);
    return b;
}

// A drawing call: recorded, and failed when the test asks for it.
RZ_Status_t Record(RZ_GDI_DC* dc, const std::string& what) {
    TestDC* t = T(dc);
    ++t->calls;
    if (t->log) t->log->push_back(what);
    // The call is logged even when it fails. With failAfter 3 the first two calls succeed, and the
    // third and all later ones fail; 0 turns failing off.
    return (t->failAfter && t->calls >= t->failAfter) ? RZ_STAT_UNEXPECTED_ERROR : RZ_STAT_SUCCESS;
}

bool IsRtlLetter(RZ_Uint32 c) { return (c >= 0x05D0 && c <= 0x05EA) || (c >= 0x0620 && c <= 0x064A); }
// Everything from 0xC0 up to the Hebrew block counts as left to right. Digits, spaces and ASCII
// punctuation are in neither group, so they do not settle the direction of a text.
bool IsLtrLetter(RZ_Uint32 c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c < 0x0590); }
// Line feed and soft hyphen take up no room in GetTextExtent.
bool IsZeroWidth(RZ_Uint32 c) { return c == 0x000A || c == 0x00AD; }

std::string Ascii(RZ_Text_Abstract_t* text) {
    std::string out;
    for (RZ_Text_Length_t i = 0; i < text->characterCount; ++i) {
        const RZ_Uint32 c = RZ_Text_GetCharacterAt(text, i);
        // One character in gives one character out, so positions in the logged string match those
        // in the text.
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
}

// The number after # is the bitmap's depth field, which ImageDraw uses to carry the frame index;
// for a test image it is therefore no colour depth.
RZ_Status_t DrawBitmap(RZ_GDI_DC* dc, const RZ_GDI_Point_t* p, RZ_Word, const RZ_GDI_Image_t* image) {
    return Record(dc, "bitmap " + std::to_string(p->x) + "," + std::to_string(p->y) + " " +
                          std::to_string(image->width) + "x" + std::to_string(image->height) + " #" +
                          std::to_string(image->depth));
}
RZ_Status_t DrawPixel(RZ_GDI_DC* dc, const RZ_GDI_Point_t* p) {
    return Record(dc, "pixel " + std::to_string(p->x) + "," + std::to_string(p->y));
}
RZ_Status_t DrawPolyline(RZ_GDI_DC* dc, RZ_Uint16 count, const RZ_GDI_Point_t* points, RZ_Uint8 closed) {
    std::string s = closed ? "polygon" : "line";
    for (RZ_Uint16 i = 0; i < count; ++i) s += " " + std::to_string(points[i].x) + "," + std::to_string(points[i].y);
    return Record(dc, s + " " + Hex(T(dc)->foreground));
}
RZ_Status_t DrawRectangle(RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* r) {
    return Record(dc, "rect " + Rect(*r) + " " + Hex(T(dc)->foreground));
}
RZ_Status_t DrawText(RZ_GDI_DC* dc, const RZ_GDI_Point_t* p, RZ_Text_Abstract_t* text, RZ_Word, RZ_Uint8 underline,
                     RZ_Uint8 rtl) {
    std::string s = "text " + std::to_string(p->x) + "," + std::to_string(p->y) + " \"" + Ascii(text) + "\" " +
                    Hex(T(dc)->foreground) + " mode " + std::to_string(T(dc)->paintMode);
    // Only the lowest bit of underline is looked at, and only the value 1 of rtl is marked; other
    // values leave the line as it is.
    if (underline & 1) s += " underline";
    if (rtl == 1) s += " rtl";
    return Record(dc, s);
}
RZ_Status_t FillRectangle(RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* r) {
    // In the default paint mode a fill takes the background colour, in all others the foreground.
    // A box background therefore shows up in the log in whichever colour the mode selects at the
    // moment of the call.
    const RZ_GDI_Color_t c = T(dc)->paintMode == RZ_GDI_PAINT_DEFAULT ? T(dc)->background : T(dc)->foreground;
    return Record(dc, "fill " + Rect(*r) + " " + Hex(c));
}
RZ_Status_t SetColorPalette(RZ_GDI_DC*, const void*) { return RZ_STAT_SUCCESS; }
RZ_GDI_Color_t GetBackgroundColor(RZ_GDI_DC* dc) { return T(dc)->background; }
RZ_GDI_Rectangle_t GetClipRect(RZ_GDI_DC* dc) { return T(dc)->clip; }
const RZ_GDI_Rectangle_t* GetDisplayBounds(RZ_GDI_DC* dc) { return &T(dc)->area; }
RZ_Uint8 GetColorDepth(RZ_GDI_DC*) { return 16; }
RZ_Uint32 GetUserValue(RZ_GDI_DC* dc) { return T(dc)->userValue; }
// The first letter with a direction decides: digits followed by a Hebrew letter give true, a Latin
// letter before the Hebrew one gives false. A text without such letters, or an empty one, counts
// as left to right.
RZ_Status_t IsRightToLeft(RZ_GDI_DC*, RZ_Text_Abstract_t* text, RZ_Bool* rtl) {
    *rtl = false;
    for (RZ_Text_Length_t i = 0; i < text->characterCount; ++i) {
        const RZ_Uint32 c = RZ_Text_GetCharacterAt(text, i);
        if (IsRtlLetter(c)) {
            *rtl = true;
            break;
        }
        if (IsLtrLetter(c)) break;
    }
    return RZ_STAT_SUCCESS;
}
RZ_GDI_Font_t* GetFont(RZ_GDI_DC* dc) { return T(dc)->font; }
RZ_Status_t GetFontInfo(RZ_GDI_DC*, RZ_Uint8* info) {
    info[0] = kCharHeight;
    info[1] = kAscent;
    return RZ_STAT_SUCCESS;
}
RZ_GDI_Color_t GetForegroundColor(RZ_GDI_DC* dc) { return T(dc)->foreground; }
RZ_Uint32 GetLinePattern(RZ_GDI_DC* dc) { return T(dc)->linePattern; }
RZ_Uint16 GetLineWidth(RZ_GDI_DC* dc) { return T(dc)->lineWidth; }
const RZ_GDI_Point_t* GetOrigin(RZ_GDI_DC* dc) { return &T(dc)->origin; }
RZ_Uint32 GetPaintMode(RZ_GDI_DC* dc) { return T(dc)->paintMode; }
RZ_Uint32 GetTextAttribute(RZ_GDI_DC* dc) { return T(dc)->textAttribute; }
// Each visible character counts one kCharWidth, so two letters with a line feed between them are
// two widths wide. The product is capped at 32767, the largest value the 16-bit width can hold. A
// text with nothing visible has height 0 too, not the height of an empty line.
RZ_Status_t GetTextExtent(RZ_GDI_DC*, RZ_Text_Abstract_t* text, RZ_Word, RZ_Uint8, RZ_GDI_Extent_t* extent) {
    RZ_Int32 n = 0;
    for (RZ_Text_Length_t i = 0; i < text->characterCount; ++i)
        if (!IsZeroWidth(RZ_Text_GetCharacterAt(text, i))) ++n;
    extent->width = static_cast<RZ_Int16>(n * kCharWidth > 32767 ? 32767 : n * kCharWidth);
    extent->height = n > 0 ? kCharHeight : 0;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t Update(RZ_GDI_DC*) { return RZ_STAT_SUCCESS; }
RZ_Status_t Clear(RZ_GDI_DC* dc) {
    const RZ_GDI_Rectangle_t r{T(dc)->origin.x, T(dc)->origin.y, T(dc)->area.width, T(dc)->area.height};
    // Going through FillRectangle makes a clear show up in the log as a fill, and it counts
    // towards failAfter like any other drawing call.
    return FillRectangle(dc, &r);
}
RZ_Status_t SetBackgroundColor(RZ_GDI_DC* dc, RZ_GDI_Color_t c) {
    T(dc)->background = c;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t SetClipRect(RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* r) {
    // A null rectangle opens the clip to the whole area; Render relies on this.
    T(dc)->clip = r ? *r : T(dc)->area;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t SetUserValue(RZ_GDI_DC* dc, RZ_Uint32 v) {
    T(dc)->userValue = v;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t SetFont(RZ_GDI_DC* dc, RZ_GDI_Font_t* f) {
    // The pointer is only stored, and the class has no destructor, so the context never frees a
    // font.
    T(dc)->font = f;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t SetForegroundColor(RZ_GDI_DC* dc, RZ_GDI_Color_t c) {
    T(dc)->foreground = c;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t SetLinePattern(RZ_GDI_DC* dc, RZ_Uint32 p) {
    T(dc)->linePattern = p;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t SetLineWidth(RZ_GDI_DC* dc, RZ_Uint16 w) {
    T(dc)->lineWidth = w;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t SetOrigin(RZ_GDI_DC* dc, const RZ_GDI_Point_t* p) {
    T(dc)->origin = *p;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t SetPaintMode(RZ_GDI_DC* dc, RZ_Uint32 m) {
    T(dc)->paintMode = m;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t SetTextAttribute(RZ_GDI_DC* dc, RZ_Uint32 a) {
    T(dc)->textAttribute = a;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t SetDisplayBounds(RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* r) {
    T(dc)->area = *r;
    // The clip follows the new bounds, so a narrower clip set earlier is lost here.
    T(dc)->clip = *r;
    return RZ_STAT_SUCCESS;
}
// The device-independent fitting: line feeds, words, characters (none when
// not even the first fits).
RZ_Status_t SplitText(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Int16 width, RZ_Word, RZ_Word,
                      RZ_Text_Length_t* count, RZ_Uint8 mode) {
    return RZ_GDI_DeviceContext_FitText(dc, text, width, 0, 0, count, mode);
}
RZ_GDI_Font_t* CreateFont(RZ_GDI_DC* dc, RZ_Text_Abstract_t*, RZ_Uint8 style, RZ_Uint8 size, RZ_Uint16 weight,
                          RZ_Uint8 variant) {
    // The text argument is ignored; the four style values are kept for tests to read. The counter
    // goes up only for a font that was really made.
    auto* f = static_cast<TestFont*>(RZ_Object_New(&kTestFontClass));
    if (!f) return nullptr;
    f->style = style;
    f->size = size;
    f->weight = weight;
    f->variant = variant;
    ++T(dc)->fonts;
    return &f->super;
}

RZ_Status_t DCConstruct(RZ_Object_t* object, va_list*) {
    // Only the values that differ from zero are set. The tests count on the rest starting at zero,
    // such as the foreground that reads black when no colour was set.
    TestDC* t = reinterpret_cast<TestDC*>(object);
    t->lineWidth = 1;
    t->paintMode = RZ_GDI_PAINT_DEFAULT;
    t->background = 0xFFFFFF;
    t->area = kArea;
    t->clip = kArea;
    return RZ_STAT_SUCCESS;
}

// ---- The view ----

TestView* ViewOf(RZ_Object_t* listener) { return reinterpret_cast<TestView*>(RZ_Object_GetPrimary(listener)); }
// The listener is a member inside TestView, not its start, so a plain cast would read the wrong
// fields. ViewOf goes through the primary object, which is found by the offset stored in the
// listener's class table.
RZ_GDI_DC* ViewDC(RZ_Object_t* l) { return ViewOf(l)->dc; }
RZ_Object_t* ViewSelf(RZ_Object_t* l) { return &ViewOf(l)->core; }
void ViewNotify(RZ_Object_t* l, RZ_LMgr_Box_t*) { ++ViewOf(l)->notifications; }
RZ_Status_t ViewAction(RZ_Object_t* l, RZ_LMgr_Action_t*) {
    ++ViewOf(l)->actions;
    return RZ_STAT_SUCCESS;
}
void ViewReset(RZ_Object_t* l) { ++ViewOf(l)->resets; }
// Nothing is redrawn here: the box is only noted, and a test that wants the redraw has to draw it
// itself. A view without a list drops the request.
RZ_Status_t ViewRefresh(RZ_Object_t* l, RZ_LMgr_Box_t* box) {
    if (ViewOf(l)->refreshed) ViewOf(l)->refreshed->push_back(box);
    return RZ_STAT_SUCCESS;
}

// ViewAction fills two neighbouring slots, so the actions counter is the sum of both kinds of
// call.
const RZ_LMgr_IBoxTreeListener_Class_t kFullListener = {
    {{RZ_Class(&RZ_LMgr_IBoxTreeListener_Class), RZ_Object_Core_QuerySecondary}, offsetof(TestView, listener)},
    ViewDC, ViewSelf, ViewNotify, ViewAction, ViewAction, ViewReset, ViewRefresh};
// Only the device context call is present. Code under test that uses another slot without checking
// it for null would crash on this listener.
const RZ_LMgr_IBoxTreeListener_Class_t kPartialListener = {
    {{RZ_Class(&RZ_LMgr_IBoxTreeListener_Class), RZ_Object_Core_QuerySecondary}, offsetof(TestView, listener)},
    ViewDC, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
// The interface lists end with a null entry, which marks the end for the lookup.
const RZ_Object_Class_t* const kFullInterfaces[] = {RZ_Class(&kFullListener), nullptr};
const RZ_Object_Class_t* const kPartialInterfaces[] = {RZ_Class(&kPartialListener), nullptr};
const RZ_Object_DynamicClass_t kFullView = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, kFullInterfaces}, sizeof(TestView), nullptr,
    nullptr};
const RZ_Object_DynamicClass_t kPartialView = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, kPartialInterfaces}, sizeof(TestView),
    nullptr, nullptr};

RZ_Uint8 HandlerProcess(RZ_LMgr_EventHandler_t* handler, RZ_LMgr_Box_t*, RZ_Evt_Event_t*) {
    auto* h = reinterpret_cast<CountingHandler*>(handler);
    // The counter is optional; without one the handler still answers 1 to each event.
    if (h->count) ++*h->count;
    return 1;
}
const RZ_LMgr_EventHandler_Class_t kHandlerClass = {
    {{{RZ_Class(&RZ_LMgr_EventHandler_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(CountingHandler),
     nullptr,
     nullptr},
    HandlerProcess};

TestImage* Img(RZ_Image_AbstractImage_t* image) { return reinterpret_cast<TestImage*>(image); }

RZ_Status_t ImageSize(RZ_Image_AbstractImage_t* image, RZ_Image_Size_t* size) {
    size->width = static_cast<RZ_Uint16>(Img(image)->width);
    size->height = static_cast<RZ_Uint16>(Img(image)->height);
    size->depth = 8;
    return RZ_STAT_SUCCESS;
}
RZ_Status_t ImageDraw(RZ_Image_AbstractImage_t* image, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* rect) {
    // The third value is the depth, used here to carry the current frame so that the log shows
    // which one was drawn.
    const RZ_GDI_Image_t bitmap{static_cast<RZ_Uint16>(Img(image)->width), static_cast<RZ_Uint16>(Img(image)->height),
                                Img(image)->frame, nullptr, 8, 0, nullptr, 0, 0};
    const RZ_GDI_Point_t at{rect->x, rect->y};
    // Only the position of the rectangle is used; the bitmap keeps the image's own size. Drawing
    // through the context gets the call logged and lets failAfter apply to it.
    return RZ_GDI_DeviceContext_DrawBitmap(dc, &at, 0, &bitmap);
}
RZ_Status_t ImageNextFrame(RZ_Image_AbstractImage_t* image) {
    TestImage* t = Img(image);
    ++t->steps;
    // The frame goes back to 0 after the last one, and only then is a loop used up. With 3 frames
    // and 2 loops, steps 3 and 6 wrap and the count goes 2, 1, 0. A negative count is left alone,
    // which makes the animation endless, and a count of 0 stays 0.
    if (++t->frame < t->frames) return RZ_STAT_SUCCESS;
    t->frame = 0;
    if (t->super.loopCount > 0) --t->super.loopCount;
    return RZ_STAT_SUCCESS;
}
void ImageDestruct(RZ_Object_t* object) {
    // The counter belongs to the test and may be null. It is raised once for each destruction, so
    // a value of 2 would show a double delete.
    if (Img(reinterpret_cast<RZ_Image_AbstractImage_t*>(object))->deleted)
        ++*Img(reinterpret_cast<RZ_Image_AbstractImage_t*>(object))->deleted;
}
// Size, drawing and stepping are the test's own. The remaining slots are the library's base
// functions, so loop count, delay and the animated flag come from the image's super part, which
// NewAnimatedImage fills in.
const RZ_Image_AbstractImage_Class_t kTestImageClass = {
    {{{RZ_Class(&RZ_Image_AbstractImage_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(TestImage),
     nullptr,
     ImageDestruct},
    ImageSize,
    ImageDraw,
    ImageNextFrame,
    RZ_Image_AbstractImage_GetLoopCount,
    RZ_Image_AbstractImage_SetLoopCount,
    RZ_Image_AbstractImage_GetDelay,
    RZ_Image_AbstractImage_IsAnimated,
    RZ_Image_AbstractImage_Suspend,
    RZ_Image_AbstractImage_Resume};

}  // namespace

TestImage* NewTestImage(RZ_Int16 width, RZ_Int16 height, int* deleted) {
    auto* image = static_cast<TestImage*>(RZ_Object_New(&kTestImageClass));
    if (!image) return nullptr;
    image->width = width;
    image->height = height;
    // A still image has one frame, so even if it is stepped its index stays 0.
    image->frames = 1;
    image->deleted = deleted;
    return image;
}

TestImage* NewAnimatedImage(RZ_Int16 width, RZ_Int16 height, RZ_Uint16 frames, RZ_Uint16 delay, RZ_Int16 loops,
                            int* deleted) {
    TestImage* image = NewTestImage(width, height, deleted);
    if (!image) return nullptr;
    // Without this flag the image counts as still, whatever its number of frames and its delay.
    image->super.animated = 1;
    image->super.frameDelay = delay;
    image->super.loopCount = loops;
    image->frames = frames;
    return image;
}

// The image must not be null; a caller that may have none, such as a test for an empty image box,
// has to check first.
RZ_Image_AbstractImage_t* ImageOf(TestImage* image) { return &image->super; }

// The functions are matched to the slots by position alone. Several share a signature, such as the
// getters of the foreground and background colour, so swapping two of them would compile and only
// show up as wrong results.
const RZ_GDI_DeviceContext_Class_t kTestDCClass = {
    {{{RZ_Class(&RZ_GDI_DeviceContext_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(TestDC),
     DCConstruct,
     nullptr},
    DrawBitmap,         DrawPixel,      DrawPolyline,       DrawRectangle,    DrawText,
    FillRectangle,      SetColorPalette, GetBackgroundColor, GetClipRect,     GetDisplayBounds,
    GetColorDepth,      GetUserValue,   IsRightToLeft,      GetFont,          GetFontInfo,
    GetForegroundColor, GetLinePattern, GetLineWidth,       GetOrigin,        GetPaintMode,
    GetTextAttribute,   GetTextExtent,  Update,             Clear,            SetBackgroundColor,
    SetClipRect,        SetUserValue,   SetFont,            SetForegroundColor, SetLinePattern,
    SetLineWidth,       SetOrigin,      SetPaintMode,       SetTextAttribute, SetDisplayBounds,
    SplitText,          CreateFont};

const RZ_GDI_Font_Class_t kTestFontClass = {
    {{{RZ_Class(&RZ_GDI_Font_Class), RZ_Object_Core_QuerySecondary}, nullptr}, sizeof(TestFont), nullptr, nullptr}};

TestDC* NewTestDC(std::vector<std::string>* log) {
    auto* dc = static_cast<TestDC*>(RZ_Object_New(&kTestDCClass));
    // The log is borrowed, so it must live at least as long as the context.
    if (dc) dc->log = log;
    return dc;
}

TestView* NewTestView(RZ_GDI_DC* dc, bool partial) {
    auto* v = static_cast<TestView*>(RZ_Object_New(partial ? &kPartialView : &kFullView));
    if (v) v->dc = dc;
    return v;
}

// The context and the view keep pointers to this tree's own lists, so the Tree must not be copied
// or moved while in use. Its old pointers are overwritten without being freed, so it has to be
// empty on entry. If an allocation fails, root stays null and DeleteTree still frees what was
// made.
void MakeTree(Tree* tree, bool partialListener) {
    tree->dc = NewTestDC(&tree->drawn);
    tree->view = tree->dc ? NewTestView(&tree->dc->super, partialListener) : nullptr;
    if (!tree->view) return;  // out of memory: the caller sees no root
    tree->view->refreshed = &tree->refreshed;
    tree->root = RZ_LMgr_RootBox_New(0);
    if (!tree->root) return;  // out of memory: the caller sees no root
    // The root gets the address of the listener member, not of the view itself.
    tree->root->boxTreeListener = &tree->view->listener;
    // Animated images step only while this is set; a test clears it to suspend the document.
    tree->root->blinkEnabled = 1;
}

void DeleteTree(Tree* tree) {
    // The root goes first because it points to the view's listener, and the view goes before the
    // context it points to. Emptying the tree at the end makes a second call harmless and lets
    // MakeTree be used again.
    if (tree->root) RZ_Object_Delete(tree->root);
    if (tree->view) RZ_Object_Delete(tree->view);
    if (tree->dc) RZ_Object_Delete(tree->dc);
    *tree = Tree{};
}

RZ_LMgr_Box_t* RootOf(Tree* tree) { return reinterpret_cast<RZ_LMgr_Box_t*>(tree->root); }

RZ_Status_t Format(Tree* tree) {
    RZ_LMgr_Box_t* root = RootOf(tree);
    // The root takes its position and width from the display area on each call, so a changed width
    // takes effect at the next Format. The height starts again from 0 and not from the last
    // result.
    root->frame = tree->dc->area;
    root->frame.height = 0;
    RZ_Status_t status = RZ_LMgr_RootBox_Initialize(tree->root);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_LMgr_FormatContext_t* context = RZ_LMgr_FormatContext_New();
    if (!context) return RZ_STAT_OUT_OF_MEMORY;
    auto* flow = reinterpret_cast<RZ_LMgr_FlowBox_t*>(root);
    status = RZ_LMgr_FlowBox_InitializeContext(flow, context);
    // Formatting runs only on a context that was set up properly. The context is deleted on both
    // paths, and the status returned is that of the first step that failed.
    if (status == RZ_STAT_SUCCESS)
        status = RZ_LMgr_FormatBox_FormatContainer(&flow->super, &flow->super.super, context);
    RZ_Object_Delete(context);
    return status;
}

RZ_Status_t Render(Tree* tree, RZ_LMgr_Box_t* currentBox) {
    RZ_GDI_DC* dc = &tree->dc->super;
    // An earlier drawing may have left a narrow clip, which would hide boxes from this rendering.
    RZ_GDI_DeviceContext_SetClipRect(dc, nullptr);
    const RZ_GDI_Rectangle_t viewport{tree->dc->origin.x, tree->dc->origin.y, tree->dc->area.width,
                                      tree->dc->area.height};
    return RZ_LMgr_Box_RenderBox(RootOf(tree), dc, &viewport, currentBox, RZ_LMGR_RENDER_RECORD);
}

// ---- Building ----

RZ_Text_Abstract_t* NewText(const std::u16string& text) {
    // One unit more than the text is allocated for the closing zero, which the length passed on
    // does not count. The text takes over the storage, so it must come from the library's
    // allocator and must not be freed here.
    auto* storage = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((text.size() + 1) * sizeof(RZ_Ucs2)));
    if (!storage) return nullptr;
    for (std::size_t i = 0; i < text.size(); ++i) storage[i] = text[i];
    storage[text.size()] = 0;
    return RZ_Text_UCS2_New(storage, static_cast<RZ_Text_Length_t>(text.size()), RZ_TEXT_TAKE_OWNERSHIP);
}

RZ_LMgr_Box_t* Text(const std::u16string& text) {
    RZ_Text_Abstract_t* t = NewText(text);
    if (!t) return nullptr;
    RZ_LMgr_TextBox_t* box = RZ_LMgr_TextBox_New(0, t);
    // The box owns the text only once it exists, so on failure the text has to be deleted here.
    if (!box) RZ_Object_Delete(t);
    return box ? &box->super.super.super : nullptr;
}

RZ_LMgr_ContainerBox_t* AsContainer(RZ_LMgr_Box_t* box) { return reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box); }

void Add(RZ_LMgr_Box_t* container, std::initializer_list<RZ_LMgr_Box_t*> children) {
    // Null children are skipped, so a builder that ran out of memory can be nested in a call
    // without a check. What is added goes away with its container, which is why DeleteTree deletes
    // only the root.
    for (RZ_LMgr_Box_t* child : children)
        if (child) RZ_LMgr_ContainerBox_AddChild(AsContainer(container), child);
}

RZ_LMgr_Box_t* Flow(std::initializer_list<RZ_LMgr_Box_t*> children) {
    RZ_LMgr_BidiFlowBox_t* flow = RZ_LMgr_BidiFlowBox_New(0);
    if (!flow) return nullptr;
    auto* box = reinterpret_cast<RZ_LMgr_Box_t*>(flow);
    Add(box, children);
    return box;
}

RZ_LMgr_Box_t* Container(std::initializer_list<RZ_LMgr_Box_t*> children) {
    RZ_LMgr_ContainerBox_t* c = RZ_LMgr_ContainerBox_New(0);
    if (!c) return nullptr;
    Add(&c->super, children);
    return &c->super;
}

RZ_LMgr_Box_t* Link(std::initializer_list<RZ_LMgr_Box_t*> children, RZ_LMgr_EventHandler_t* handler) {
    // The handler is passed straight on, and null is not checked for here.
    RZ_LMgr_ActiveContainerBox_t* c = RZ_LMgr_ActiveContainerBox_New(0, handler);
    if (!c) return nullptr;
    Add(&c->super.super, children);
    return &c->super.super;
}

RZ_LMgr_Box_t* Break() {
    RZ_LMgr_BreakBox_t* b = RZ_LMgr_BreakBox_New(0);
    return b ? &b->super : nullptr;
}

RZ_LMgr_Box_t* Empty(RZ_Int32 width, RZ_Int32 height) {
    RZ_LMgr_EmptyBox_t* e = RZ_LMgr_EmptyBox_New(0);
    if (!e) return nullptr;
    // The size is given as style properties, so it takes effect through formatting like any other
    // width and height.
    Px(&e->super, RZ_CSS_PROP_WIDTH, width);
    Px(&e->super, RZ_CSS_PROP_HEIGHT, height);
    return &e->super;
}

RZ_LMgr_Box_t* Child(RZ_LMgr_Box_t* container, RZ_Uint16 index) {
    return RZ_LMgr_ContainerBox_GetChild(AsContainer(container), index);
}

RZ_Uint16 Count(RZ_LMgr_Box_t* container) { return RZ_LMgr_ContainerBox_GetChildCount(AsContainer(container)); }

RZ_LMgr_Box_t* Px(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_Int32 px) {
    // Like the other setters here, this passes a null box through untouched and returns the box it
    // was given. Calls can thus be wrapped around a builder, as in Px(Empty(4, 4), token, 2).
    if (box) RZ_LMgr_Box_SetProperty(box, token, RZ_CSS_Value_Px(px));
    return box;
}
RZ_LMgr_Box_t* Kw(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_Uint16 keyword) {
    if (box) RZ_LMgr_Box_SetProperty(box, token, RZ_CSS_Value_Token(keyword));
    return box;
}
RZ_LMgr_Box_t* Int(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_Int32 value) {
    if (box) RZ_LMgr_Box_SetProperty(box, token, RZ_CSS_Value_Integer(value));
    return box;
}
RZ_LMgr_Box_t* Pct(RZ_LMgr_Box_t* box, RZ_Uint16 token, float percentage) {
    if (box) RZ_LMgr_Box_SetProperty(box, token, RZ_CSS_Value_Float(RZ_CSS_ValueType_Percentage, percentage));
    return box;
}
RZ_LMgr_Box_t* Rgb(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_Uint32 colour) {
    if (box) RZ_LMgr_Box_SetProperty(box, token, RZ_CSS_Value_Color(colour));
    return box;
}
RZ_LMgr_Box_t* Block(RZ_LMgr_Box_t* box) { return Kw(box, RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_BLOCK); }

RZ_LMgr_EventHandler_t* NewHandler(RZ_Uint32* count) {
    auto* h = static_cast<CountingHandler*>(RZ_Object_New(&kHandlerClass));
    // The counter is borrowed and must outlive the handler; null is allowed and means no counting.
    if (h) h->count = count;
    return h ? &h->super : nullptr;
}

std::string Shown(RZ_LMgr_Box_t* textBox) {
    auto* box = reinterpret_cast<RZ_LMgr_AbstractTextBox_t*>(textBox);
    RZ_Text_Abstract_t* text = RZ_LMgr_AbstractTextBox_GetDisplayText(box, true);
    // A missing text is kept apart from an empty one, which gives an empty string.
    if (!text) return "<null>";
    const std::string s = Ascii(text);
    // The display text is handed over to the caller, so it is deleted once its characters are
    // copied; otherwise the fixture's memory check would fail.
    RZ_Object_Delete(text);
    return s;
}

// The form is position, then size: a box at 12,0 that is 26 wide and 18 high reads "(12,0 26x18)".
std::string FrameOf(const RZ_LMgr_Box_t* box) { return Rect(box->frame); }

}  // namespace lt
