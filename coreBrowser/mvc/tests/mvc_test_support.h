// What the view's tests share: the phone's view over a fresh browser state
// with the fonts of the run folder, what the view sends the options list
// (recorded), the browser application's focus (a flag of the test's own),
// a view listener that records its statuses, and short ways to build pages
// of links of known sizes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_test_support.h"
#include "layout_test_support.h"
#include "rz_mvc_ujxview.h"

namespace mvt {

// The browser application's focus as the view's application services
// table gives it; true at every set-up.
extern bool g_browserFocused;

// One event to the options list: an item (0x4291) or a change (0x4293).
struct OptionEvent {
    bool add = false;
    std::u16string label;   // add: the label's characters (a text id as "#<id>")
    RZ_Int32 id = 0;        // add
    RZ_Uint8 flag = 0;      // add
    RZ_Uint16 position = 0; // change
    RZ_Uint16 field = 0;    // change
    RZ_Word value = 0;      // change (a label as for add in `label`)
};
// The text of a label: a text id as "#<hex id>", else its characters.
std::u16string LabelText(const RZ_Ucs2* label);

// A view listener that records the statuses it is told.
struct StatusListener {
    RZ_Object_Core_t core;  // the listener secondary's class word
    std::vector<RZ_Status_t> statuses;
};
void InitStatusListener(StatusListener* listener);

class ViewTest : public bt::BrowserLeakTest {
protected:
    void SetUp() override;
    void TearDown() override;
    RZ_MVC_View_t* view() { return &view_->super; }
    RZ_GDI_DC* dc() { return view_->super.deviceContext; }
    RZ_GDI_Point_t Origin() { return *RZ_GDI_DeviceContext_GetOrigin(dc()); }
    // A box tree of the test's own (deleted at the tear-down).
    RZ_LMgr_Box_t* Page(std::initializer_list<RZ_LMgr_Box_t*> blocks);
    // Shows the page; the status of SetBoxTree.
    RZ_Status_t Show(RZ_LMgr_Box_t* page);
    // A control key (2 left, 3 right, 4 up, 5 down) through ProcessEvent.
    RZ_Bool Key(RZ_Int32 code);
    std::vector<OptionEvent> TakeOptions();
    // The changes of one item since the last take: (field, value) pairs.
    RZ_LMgr_Box_t* TabEntry(RZ_Uint16 index);
    RZ_Uint16 TabCount();

    RZ_MVC_UJXView_t* view_ = nullptr;
    std::vector<RZ_LMgr_Box_t*> pages_;
};

// A block (a flow of its own) holding the boxes.
RZ_LMgr_Box_t* Line(std::initializer_list<RZ_LMgr_Box_t*> children);
// A link around an empty box of that size, with a handler that takes
// focus, activate, access-key and timer events and counts all but the first.
RZ_LMgr_Box_t* LinkOf(RZ_Int32 width, RZ_Int32 height, RZ_Uint32* count = nullptr);
// A link around the boxes (which the layout may split over lines).
RZ_LMgr_Box_t* LinkAround(std::initializer_list<RZ_LMgr_Box_t*> children, RZ_Uint32* count = nullptr);
// A block spacer of that size.
RZ_LMgr_Box_t* Spacer(RZ_Int32 width, RZ_Int32 height);
// The box with an access key of the character and the label.
RZ_LMgr_Box_t* Keyed(RZ_LMgr_Box_t* box, RZ_Ucs2 key, const std::u16string& label);

}  // namespace mvt
