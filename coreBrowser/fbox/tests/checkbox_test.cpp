// Check boxes and radio buttons: activation toggles through the liaison,
// the events they take and pass on, and the phone skin's bitmap by focus
// and state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_test_support.h"
#include "fbox_test_liaison.h"
#include "layout_test_support.h"
#include "rz_fbox_checkbox.h"
#include "rz_fbox_utils.h"
#include "rz_image_simple.h"

namespace checkbox_test {

namespace {

using fboxtest::Id;

// The pixels of the last bitmap drawn, beside the layout tests' record.
const RZ_Uint8* g_lastBitmap = nullptr;
// Notes the pixels and hands the call on to the layout tests' own method, so tree_.drawn still
// gets its line. That line has no pixel address, which is what tells one 10 x 10 bitmap from
// another.
RZ_Status_t RecordBitmap(RZ_GDI_DC* dc, const RZ_GDI_Point_t* p, RZ_Word ignored, const RZ_GDI_Image_t* image) {
    g_lastBitmap = image->data;
    return lt::kTestDCClass.drawBitmap(dc, p, ignored, image);
}
// A copy of the test context's class with one slot replaced, so the rest behaves as before. It is
// static because the context keeps pointing to it.
const RZ_GDI_DeviceContext_Class_t* BitmapDCClass() {
    static const RZ_GDI_DeviceContext_Class_t cls = [] {
        RZ_GDI_DeviceContext_Class_t c = lt::kTestDCClass;
        c.drawBitmap = RecordBitmap;
        return c;
    }();
    return &cls;
}

// The boxes ask the liaison for their state, so a test sets up a control by its number and then
// looks at the box, the liaison's calls or handled_.
class CheckBoxes : public bt::BrowserLeakTest {
protected:
    void SetUp() override {
        bt::BrowserLeakTest::SetUp();
        lt::MakeTree(&tree_);
        ASSERT_NE(tree_.root, nullptr);
        // The context is made by MakeTree, so its class can be exchanged only after that.
        tree_.dc->super.core.objClass = RZ_Class(BitmapDCClass());
        g_lastBitmap = nullptr;
    }
    void TearDown() override {
        lt::DeleteTree(&tree_);
        bt::BrowserLeakTest::TearDown();
    }
    // Adds the box to the root, which deletes it with the tree. The liaison need not know the
    // control number: a box can be made for one without an entry.
    RZ_FBox_FormBox_t* Add(bool radio, std::uintptr_t control) {
        auto* box = reinterpret_cast<RZ_FBox_FormBox_t*>(
            radio ? RZ_FBox_RadioBox_New(1, lt::NewHandler(&handled_), Id(control), liaison_.get())
                  : RZ_FBox_CheckBox_New(1, lt::NewHandler(&handled_), Id(control), liaison_.get()));
        EXPECT_NE(box, nullptr);
        if (box) lt::Add(lt::RootOf(&tree_), {&box->super.super});
        return box;
    }
    static RZ_Uint8 Send(RZ_FBox_FormBox_t* box, RZ_Evt_Event_t* event) {
        RZ_Object_t* listener = RZ_Object_QuerySecondary(box, &RZ_LMgr_IEventListener_Class);
        return RZ_LMgr_IEventListener_ProcessEvent(listener, event);
    }
    // Sets a digit in the event and checks after sending that it is still there, whichever type
    // was sent.
    static RZ_Uint8 Activate(RZ_FBox_FormBox_t* box, RZ_Uint8 type = 0) {
        RZ_Evt_ActivateEvent_t event;
        RZ_Evt_ActivateEvent_Initialize(&event);
        event.activationType = type;
        event.value = 5;
        const RZ_Uint8 absorbed = Send(box, &event.super);
        EXPECT_EQ(event.value, 5u);  // a check box never takes the digit
        return absorbed;
    }
    // The expected pixels, compared by address: the images are constants, so the same picture
    // always has the same data. The box must be a check box or radio box, since others give a null
    // image.
    static const RZ_Uint8* Pixels(RZ_Uint8 focus, RZ_Uint8 checked, RZ_FBox_FormBox_t* box) {
        return reinterpret_cast<const RZ_Image_Simple_t*>(
                   RZ_FBox_FormImages_GetImage(&RZ_FBox_UJXFormImages, focus, checked, box))
            ->data;
    }
    lt::Tree tree_;
    fboxtest::Liaison liaison_;
    RZ_Uint32 handled_ = 0;
};

TEST_F(CheckBoxes, ActivationTogglesTheStateAndADigitKeyIsNotTaken) {
    // Indexing creates the control. Without an entry the liaison would answer the toggle with a
    // failure and the state would stay 0.
    liaison_[1].initialBool = false;
    RZ_FBox_FormBox_t* box = Add(false, 1);
    EXPECT_EQ(RZ_FBox_CheckBox_GetState(box), 0);
    EXPECT_EQ(Activate(box), 1);
    EXPECT_EQ(RZ_FBox_CheckBox_GetState(box), 1);
    EXPECT_EQ(Activate(box), 1);
    EXPECT_EQ(RZ_FBox_CheckBox_GetState(box), 0);
    // A digit key activating the box is neither absorbed nor passed on.
    liaison_.calls.clear();
    // The result 0 leaves the digit to whoever sent the event, and neither the liaison nor the
    // handler is troubled.
    EXPECT_EQ(Activate(box, 1), 0);
    EXPECT_TRUE(liaison_.calls.empty());
    EXPECT_EQ(handled_, 0u);
    // Its access key toggles it.
    RZ_Evt_AccessKeyEvent_t access;
    RZ_Evt_AccessKeyEvent_Initialize(&access);
    EXPECT_EQ(Send(box, &access.super.super), 1);
    EXPECT_EQ(RZ_FBox_CheckBox_GetState(box), 1);
    EXPECT_EQ(handled_, 0u);
}

TEST_F(CheckBoxes, FocusIsAbsorbedAndOtherEventsGoToTheEventHandler) {
    RZ_FBox_FormBox_t* box = Add(false, 1);
    // Drops whatever was recorded while the box was made, so the empty list below speaks for the
    // events alone.
    liaison_.calls.clear();
    RZ_Evt_FocusEvent_t focus;
    RZ_Evt_FocusEvent_Initialize(&focus, 1);
    EXPECT_EQ(Send(box, &focus.super), 1);
    EXPECT_TRUE(liaison_.calls.empty());
    EXPECT_EQ(handled_, 0u);
    RZ_Evt_UnicodeKeyEvent_t key;
    RZ_Evt_UnicodeKeyEvent_Initialize(&key, '#');
    EXPECT_EQ(Send(box, &key.super.super), 1);  // the counting handler absorbs
    RZ_Evt_TabEvent_t tab;
    RZ_Evt_TabEvent_Initialize(&tab, 1);
    EXPECT_EQ(Send(box, &tab.super), 1);
    // One for the key and one for the tab; the focus event is not among them.
    EXPECT_EQ(handled_, 2u);
    EXPECT_TRUE(liaison_.calls.empty());
}

// Both controls are in group 7 and refuse to become unchecked. The check can therefore move only
// by checking the other one.
TEST_F(CheckBoxes, ACheckedRadioButtonStaysCheckedAndAnotherOfItsGroupTakesTheCheck) {
    for (std::uintptr_t n : {1, 2}) {
        liaison_[n].group = 7;
        liaison_[n].refuseFalse = true;
    }
    liaison_[1].initialBool = true;
    RZ_FBox_FormBox_t* first = Add(true, 1);
    RZ_FBox_FormBox_t* second = Add(true, 2);
    // The toggle would turn 1 into 0, which refuseFalse makes a failure, so the state stays.
    EXPECT_EQ(Activate(first), 1);  // absorbed whatever the liaison answers
    EXPECT_EQ(RZ_FBox_CheckBox_GetState(first), 1);
    // Here the toggle goes from 0 to 1, and the liaison's SetBool takes the check from the first
    // control.
    EXPECT_EQ(Activate(second), 1);
    EXPECT_EQ(RZ_FBox_CheckBox_GetState(second), 1);
    EXPECT_EQ(RZ_FBox_CheckBox_GetState(first), 0);
}

TEST_F(CheckBoxes, AStateTheLiaisonCannotGiveReadsAsNotChecked) {
    liaison_[3].isString = true;  // answers getBoolValue with a failure
    // Control 99 has no entry and control 3 is a string. Both make getBoolValue fail without
    // writing a value, so the 0 must come from GetState itself.
    RZ_FBox_FormBox_t* unknown = Add(false, 99);
    RZ_FBox_FormBox_t* other = Add(false, 3);
    EXPECT_EQ(RZ_FBox_CheckBox_GetState(unknown), 0);
    EXPECT_EQ(RZ_FBox_CheckBox_GetState(other), 0);
}

TEST_F(CheckBoxes, TheSkinDrawsTheBitmapOfFocusAndStateAtTheInnerCornerInInkMode) {
    RZ_FBox_FormBox_t* check = Add(false, 1);
    RZ_FBox_FormBox_t* radio = Add(true, 2);
    RZ_LMgr_Box_t* b = &check->super.super;
    lt::Px(b, RZ_CSS_PROP_BORDER_WIDTH, 1);
    lt::Kw(b, RZ_CSS_PROP_BORDER_STYLE, RZ_CSS_KW_SOLID);
    lt::Px(b, RZ_CSS_PROP_PADDING_LEFT, 2);
    lt::Rgb(b, RZ_CSS_PROP_BACKGROUND_COLOR, 0x00FF00);
    ASSERT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
    // Its size is the bitmap's inside its edges.
    EXPECT_EQ(b->frame.width, 10 + 1 + 1 + 2);
    EXPECT_EQ(b->frame.height, 10 + 1 + 1);

    struct DrawCase {
        RZ_FBox_FormBox_t* box;
        bool focus;
        bool checked;
    };
    for (const DrawCase& c : {DrawCase{check, true, false}, DrawCase{check, false, true}, DrawCase{check, true, true},
                              DrawCase{radio, true, false}, DrawCase{radio, false, false}}) {
        // Sets the state in the liaison and not in the box, which shows that drawing asks for it
        // anew. It also creates the control, which had no entry while the tree was formatted.
        liaison_.SetBool(reinterpret_cast<std::uintptr_t>(c.box->formControlId), c.checked);
        tree_.drawn.clear();
        // Starts in another mode, so finding ink mode after the draw shows that the skin set it.
        RZ_GDI_DeviceContext_SetPaintMode(&tree_.dc->super, 1);
        ASSERT_EQ(RZ_LMgr_Box_DrawBox(&c.box->super.super, &tree_.dc->super, c.focus), RZ_STAT_SUCCESS);
        // Only the bitmap: neither background nor border.
        ASSERT_EQ(tree_.drawn.size(), 1u);
        const RZ_LMgr_Box_t* box = &c.box->super.super;
        // The check box has a border of 1 and a left padding of 2, so its bitmap starts 3 to the
        // right and 1 down. The radio button has no edges.
        const int inset = c.box == check ? 1 + 2 : 0;
        const int top = c.box == check ? 1 : 0;
        EXPECT_EQ(tree_.drawn[0], "bitmap " + std::to_string(box->frame.x + inset) + "," +
                                      std::to_string(box->frame.y + top) + " 10x10 #1");
        EXPECT_EQ(g_lastBitmap, Pixels(c.focus, c.checked, c.box));
        EXPECT_EQ(RZ_GDI_DeviceContext_GetPaintMode(&tree_.dc->super), RZ_GDI_PAINT_INK);
    }
    // The focused unchecked radio button shows the third radio picture.
    const auto* cls = RZ_ClassOf<RZ_FBox_UJXFormImages_Class_t>(&RZ_FBox_UJXFormImages);
    liaison_.SetBool(2, false);
    ASSERT_EQ(RZ_LMgr_Box_DrawBox(&radio->super.super, &tree_.dc->super, true), RZ_STAT_SUCCESS);
    // Goes to the table directly, because Pixels uses the same lookup as the skin and would agree
    // with it even if the lookup chose the wrong entry.
    EXPECT_EQ(g_lastBitmap, reinterpret_cast<const RZ_Image_Simple_t*>(cls->radioButtons.entries[2].image)->data);
}

// The state is set after the box was made and the tree is never formatted: the size comes from the
// query alone, with one question to the liaison.
TEST_F(CheckBoxes, TheSizeIsTheUnfocusedBitmapsOfTheState) {
    RZ_FBox_FormBox_t* box = Add(false, 1);
    liaison_[1].initialBool = true;
    RZ_LMgr_Size_t size{};
    liaison_.calls.clear();
    ASSERT_EQ(RZ_LMgr_Box_GetMinimumContentSize(&box->super.super, &size), RZ_STAT_SUCCESS);
    EXPECT_EQ(size.width, 10);
    EXPECT_EQ(size.height, 10);
    // The state is asked each time.
    EXPECT_EQ(liaison_.calls, (std::vector<std::string>{"getBoolValue(1)"}));
}

}  // namespace

}  // namespace checkbox_test
