// Test support of the layout: a device context of fixed metrics (every
// character 6 by 10 pixels with its baseline 8 below the top, Hebrew and
// Arabic letters right to left) that records what is drawn, a view of
// boxes (the box-tree listener of a root box over such a device context,
// which counts refreshes and resets and formats and renders as the phone's
// view does), and short ways to build box trees. No test framework here:
// the fuzz target uses it too.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "rz_image_abstract.h"
#include "rz_lmgr.h"

namespace lt {

constexpr RZ_Int16 kCharWidth = 6;
constexpr RZ_Uint8 kCharHeight = 10;
constexpr RZ_Uint8 kAscent = 8;
// The test device context's display area (document and display coordinates
// agree: the origin is the area's corner).
constexpr RZ_GDI_Rectangle_t kArea = {0, 0, 120, 160};

struct TestFont {
    RZ_GDI_Font_t super;
    RZ_Uint8 style;
    RZ_Uint8 size;
    RZ_Uint16 weight;
    RZ_Uint8 variant;
};

struct TestDC {
    RZ_GDI_DeviceContext_t super;
    RZ_GDI_Font_t* font;
    RZ_Uint32 userValue;
    RZ_Uint32 linePattern;
    RZ_Uint16 lineWidth;
    RZ_Uint32 paintMode;
    RZ_Uint32 textAttribute;
    RZ_GDI_Color_t foreground;
    RZ_GDI_Color_t background;
    RZ_GDI_Point_t origin;
    RZ_GDI_Rectangle_t area;
    RZ_GDI_Rectangle_t clip;  // document coordinates
    std::vector<std::string>* log;  // drawing calls; null: not recorded
    RZ_Uint32 fonts;                // fonts made
    RZ_Uint32 failAfter;            // non-zero: the n-th drawing call fails with 11
    RZ_Uint32 calls;
};
extern const RZ_GDI_DeviceContext_Class_t kTestDCClass;
extern const RZ_GDI_Font_Class_t kTestFontClass;

TestDC* NewTestDC(std::vector<std::string>* log = nullptr);

// ---- The view ----

struct TestView {
    RZ_Object_Core_t core;
    RZ_Object_Core_t listener;  // box-tree listener secondary
    RZ_GDI_DC* dc;              // not owned
    std::vector<RZ_LMgr_Box_t*>* refreshed;
    RZ_Uint32 resets;
    RZ_Uint32 notifications;
    RZ_Uint32 actions;
};
// A listener with every operation; with `partial` one with only the device
// context (the others empty).
TestView* NewTestView(RZ_GDI_DC* dc, bool partial = false);

// A root box over a new test device context and view; the caller deletes
// with DeleteTree.
struct Tree {
    TestDC* dc = nullptr;
    TestView* view = nullptr;
    RZ_LMgr_RootBox_t* root = nullptr;
    std::vector<std::string> drawn;
    std::vector<RZ_LMgr_Box_t*> refreshed;
};
void MakeTree(Tree* tree, bool partialListener = false);
void DeleteTree(Tree* tree);
RZ_LMgr_Box_t* RootOf(Tree* tree);
// The phone view's formatting: the root's frame is the area with height 0,
// Initialize, a new context, operations 13 and 12.
RZ_Status_t Format(Tree* tree);
// A render of the area with the current box, recording what is drawn.
RZ_Status_t Render(Tree* tree, RZ_LMgr_Box_t* currentBox = nullptr);

// ---- Building ----

RZ_Text_Abstract_t* NewText(const std::u16string& text);
RZ_LMgr_Box_t* Text(const std::u16string& text);
RZ_LMgr_Box_t* Flow(std::initializer_list<RZ_LMgr_Box_t*> children = {});
RZ_LMgr_Box_t* Container(std::initializer_list<RZ_LMgr_Box_t*> children = {});
RZ_LMgr_Box_t* Link(std::initializer_list<RZ_LMgr_Box_t*> children, RZ_LMgr_EventHandler_t* handler = nullptr);
RZ_LMgr_Box_t* Break();
RZ_LMgr_Box_t* Empty(RZ_Int32 width, RZ_Int32 height);
// Appends children to a container box.
void Add(RZ_LMgr_Box_t* container, std::initializer_list<RZ_LMgr_Box_t*> children);
RZ_LMgr_ContainerBox_t* AsContainer(RZ_LMgr_Box_t* box);
RZ_LMgr_Box_t* Child(RZ_LMgr_Box_t* container, RZ_Uint16 index);
RZ_Uint16 Count(RZ_LMgr_Box_t* container);

// Property setters that return the box.
RZ_LMgr_Box_t* Px(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_Int32 px);
RZ_LMgr_Box_t* Kw(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_Uint16 keyword);
RZ_LMgr_Box_t* Int(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_Int32 value);
RZ_LMgr_Box_t* Pct(RZ_LMgr_Box_t* box, RZ_Uint16 token, float percentage);
RZ_LMgr_Box_t* Rgb(RZ_LMgr_Box_t* box, RZ_Uint16 token, RZ_Uint32 colour);
RZ_LMgr_Box_t* Block(RZ_LMgr_Box_t* box);

// An event handler that counts the events it gets and absorbs them.
struct CountingHandler {
    RZ_LMgr_EventHandler_t super;
    RZ_Uint32* count;  // not owned; may be null
};
RZ_LMgr_EventHandler_t* NewHandler(RZ_Uint32* count = nullptr);

// An image of a size, drawn as a bitmap record of its size; an animated one
// counts its frames and lowers its loop count when it completes a loop.
struct TestImage {
    RZ_Image_AbstractImage_t super;
    RZ_Int16 width;
    RZ_Int16 height;
    RZ_Uint16 frames;
    RZ_Uint16 frame;
    RZ_Uint32 steps;  // frames advanced
    int* deleted;     // counted at deletion; may be null
};
TestImage* NewTestImage(RZ_Int16 width, RZ_Int16 height, int* deleted = nullptr);
TestImage* NewAnimatedImage(RZ_Int16 width, RZ_Int16 height, RZ_Uint16 frames, RZ_Uint16 delay, RZ_Int16 loops,
                            int* deleted = nullptr);
RZ_Image_AbstractImage_t* ImageOf(TestImage* image);

// The characters a text box shows, trimmed (as UTF-8 of the ASCII range).
std::string Shown(RZ_LMgr_Box_t* textBox);
std::string FrameOf(const RZ_LMgr_Box_t* box);

}  // namespace lt
