// Buttons and image buttons: default labels, submit and reset through the
// liaison with failures shown as error notes, the events passed on, labels
// fitted with "..." and shown whole on '#', and image buttons with a
// placeholder and its label, a real picture, and an animation started by
// drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_test_support.h"
#include "fbox_test_liaison.h"
#include "layout_test_support.h"
#include "rz_fbox_button.h"
#include "rz_image_simple.h"
#include "rz_mvc_shell_services.h"
#include "rz_system_timer_ujx.h"
#include "rzx_mem_ujx.h"

namespace button_test {

namespace {

using fboxtest::Id;

// The application services the buttons call, recorded.
std::vector<std::string>* g_services = nullptr;
// The callback object and callback of the latest showText call, kept so that a test can compare
// the first with a skin and call the second itself.
RZ_Word g_textSkin = 0;
RZ_Browser_DialogCallback_f g_textCallback = nullptr;

// Adds " with more" as soon as the context, the callback object or the callback is set, so a test
// that expects plain "error note 148" also checks that all three were empty.
RZ_Status_t RecordErrorNote(void* context, RZ_Uint32 status, RZ_Word callbackObject, RZ_Browser_DialogCallback_f cb) {
    g_services->push_back("error note " + std::to_string(status) + (context || callbackObject || cb ? " with more" : ""));
    return RZ_STAT_SUCCESS;
}
// Keeps the callback instead of calling it, so the test decides when the shown text is closed.
RZ_Status_t RecordShowText(const RZ_Ucs2* text, RZ_Word callbackObject, RZ_Browser_DialogCallback_f callback) {
    g_services->push_back("show text " + bt::S(text));
    g_textSkin = callbackObject;
    g_textCallback = callback;
    return RZ_STAT_SUCCESS;
}
// The braces zero the whole table first: services other than these two stay null, and a button
// must not need them here.
RZ_Browser_AppServices_t MakeServices() {
    RZ_Browser_AppServices_t services{};
    services.errorApi.showErrorNote = RecordErrorNote;
    services.showText = RecordShowText;
    return services;
}
// The buttons are handed this object's address, so it lives at namespace scope and outlasts each
// box a test makes.
const RZ_Browser_AppServices_t kServices = MakeServices();

// Each test gets a fresh tree, liaison and service record. Boxes added to the tree are deleted
// with it in TearDown, while the liaison they point to is still alive as a member.
class Buttons : public bt::BrowserLeakTest {
protected:
    // The recorders write through g_services without a null check, so it is set here, before a
    // test can make a button.
    void SetUp() override {
        bt::BrowserLeakTest::SetUp();
        RZ_System_UJXTimer_ResetForTest();
        RZ_System_UJXTimer_SetNoFrameworkForTest(true);
        lt::MakeTree(&tree_);
        ASSERT_NE(tree_.root, nullptr);
        g_services = &services_;
        g_textSkin = 0;
        g_textCallback = nullptr;
    }
    // The tree goes first, so that boxes and their frame timers end while the timer state still
    // exists. The timer array is deleted before the reset, while its pointer is at hand, and the
    // base's TearDown runs when all of this is gone.
    void TearDown() override {
        lt::DeleteTree(&tree_);
        if (RZ_System_UJXTimer_AppServTimerArray) RZ_DS_Array_Delete(RZ_System_UJXTimer_AppServTimerArray);
        RZ_System_UJXTimer_ResetForTest();
        RZ_System_UJXTimer_SetNoFrameworkForTest(false);
        g_services = nullptr;
        bt::BrowserLeakTest::TearDown();
    }
    // Makes a button and adds it to the root. Type 1 submits and type 2 resets; a null value
    // leaves the label to the box. The control number becomes the id that the liaison records, so
    // control 1 shows up as "submit(1)".
    RZ_FBox_ButtonBox_t* Button(RZ_Uint32 type, const char16_t* value = nullptr, std::uintptr_t control = 1) {
        RZ_FBox_ButtonBox_t* box = RZ_FBox_ButtonBox_New(1, lt::NewHandler(&handled_), Id(control), liaison_.get(),
                                                         type, value ? fboxtest::NewText(value) : nullptr, &kServices);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns one. The caller may therefore get null.
        EXPECT_NE(box, nullptr);
        if (box) lt::Add(lt::RootOf(&tree_), {B(box)});
        return box;
    }
    // All image buttons share control 9, hence "submit(9)" in the records. The image stays the
    // caller's, while the label text is made here for the box.
    RZ_FBox_ImageButtonBox_t* ImageButton(RZ_Image_AbstractImage_t* image, const char16_t* label = nullptr) {
        RZ_FBox_ImageButtonBox_t* box = RZ_FBox_ImageButtonBox_New(
            1, lt::NewHandler(&handled_), Id(9), liaison_.get(), label ? fboxtest::NewText(label) : nullptr,
            &kServices, image);
        EXPECT_NE(box, nullptr);
        if (box) lt::Add(lt::RootOf(&tree_), {B(box)});
        return box;
    }
    // The cast from void* does not adjust the address: it holds only because each box struct
    // passed here starts with its RZ_LMgr_Box_t.
    static RZ_LMgr_Box_t* B(void* box) { return static_cast<RZ_LMgr_Box_t*>(box); }
    // Events enter through the listener interface that the box answers for, as a secondary object.
    // The result is 1 when the event was absorbed.
    static RZ_Uint8 Send(void* box, RZ_Evt_Event_t* event) {
        RZ_Object_t* listener = RZ_Object_QuerySecondary(box, &RZ_LMgr_IEventListener_Class);
        return RZ_LMgr_IEventListener_ProcessEvent(listener, event);
    }
    // Type 0 is a plain activation; the tests use type 1 for one made by a digit key.
    static RZ_Uint8 Activate(void* box, RZ_Uint8 type = 0) {
        RZ_Evt_ActivateEvent_t event;
        RZ_Evt_ActivateEvent_Initialize(&event);
        event.activationType = type;
        return Send(box, &event.super);
    }
    // A held key differs from a pressed one only in flag1.
    static RZ_Uint8 Key(void* box, RZ_Ucs2 character, bool held = false) {
        RZ_Evt_UnicodeKeyEvent_t key;
        RZ_Evt_UnicodeKeyEvent_Initialize(&key, character);
        key.super.flag1 = held ? 1 : 0;
        return Send(box, &key.super.super);
    }
    // The record is cleared first, so the lines returned come from this one draw. They are a copy,
    // which a later draw does not change.
    std::vector<std::string> Drawn(void* box, bool focus = false) {
        tree_.drawn.clear();
        EXPECT_EQ(RZ_LMgr_Box_DrawBox(B(box), &tree_.dc->super, focus), RZ_STAT_SUCCESS);
        return tree_.drawn;
    }
    // The box's inner corner as the drawing record writes it, moved right by dx: 14 is a 12 pixel
    // picture and a gap of 2.
    static std::string At(void* box, int dx = 0) {
        RZ_GDI_Rectangle_t inner{};
        RZ_LMgr_Box_GetInnerRectangle(B(box), &inner);
        return std::to_string(inner.x + dx) + "," + std::to_string(inner.y);
    }
    // handled_ is the counter given to the event handlers: it rises only for events that a box
    // passes on.
    lt::Tree tree_;
    fboxtest::Liaison liaison_;
    std::vector<std::string> services_;
    RZ_Uint32 handled_ = 0;
};

// Types 3 and 7 both give a blank, so the default is not tied to one further type, and the last
// case shows that a given value wins over "Submit".
TEST_F(Buttons, WithoutAValueTheLabelIsSubmitResetOrABlank) {
    struct Case {
        RZ_Uint32 type;
        const char16_t* value;
        std::u16string label;
    };
    for (const Case& c : {Case{1, nullptr, u"Submit"}, Case{2, nullptr, u"Reset"}, Case{3, nullptr, u" "},
                          Case{7, nullptr, u" "}, Case{1, u"Send", u"Send"}}) {
        RZ_FBox_ButtonBox_t* box = Button(c.type, c.value);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(fboxtest::TextOf(box->value), c.label) << c.type;
    }
    ASSERT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
    // The label shows in the box's colour at the inner corner.
    RZ_FBox_ButtonBox_t* box = Button(1);
    lt::Rgb(B(box), RZ_CSS_PROP_COLOR, 0x0000FF);
    lt::Px(B(box), RZ_CSS_PROP_PADDING_LEFT, 2);
    ASSERT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
    // Six characters of 6 pixels each and 2 of padding give 38.
    EXPECT_EQ(B(box)->frame.width, 6 * 6 + 2);
    // A colour that the box does not use: finding it again after the draw proves that the skin
    // puts the context's colour back.
    RZ_GDI_DeviceContext_SetForegroundColor(&tree_.dc->super, 0x123456);
    const std::vector<std::string> drawn = Drawn(box);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), "text " + At(box) + " \"Submit\" 0000FF mode 1");
    EXPECT_EQ(RZ_GDI_DeviceContext_GetForegroundColor(&tree_.dc->super), 0x123456u);
    // The baseline is the font's below the top edges.
    lt::Px(B(box), RZ_CSS_PROP_PADDING_TOP, 3);
    // There is no format between the new padding and this call, so the baseline has to be worked
    // out from the current style.
    EXPECT_EQ(RZ_LMgr_Box_GetBaseline(B(box)), lt::kAscent + 3);
}

// Each button has its own control number, so the liaison's record tells which one acted.
TEST_F(Buttons, SubmitAndResetGoToTheLiaisonAndAPlainButtonPassesActivationOn) {
    RZ_FBox_ButtonBox_t* submit = Button(1, nullptr, 1);
    RZ_FBox_ButtonBox_t* reset = Button(2, nullptr, 2);
    RZ_FBox_ButtonBox_t* plain = Button(3, u"Go", 3);
    EXPECT_EQ(Activate(submit), 1);
    EXPECT_EQ(Activate(reset), 1);
    // An access key does the same as an activation, which is why submit(1) is recorded twice.
    // Reset names no control, so its entry has empty parentheses.
    RZ_Evt_AccessKeyEvent_t access;
    RZ_Evt_AccessKeyEvent_Initialize(&access);
    EXPECT_EQ(Send(submit, &access.super.super), 1);
    EXPECT_EQ(liaison_.calls, (std::vector<std::string>{"submit(1)", "reset()", "submit(1)"}));
    EXPECT_EQ(handled_, 0u);
    // A plain button neither submits nor resets: its event handler decides.
    liaison_.calls.clear();
    EXPECT_EQ(Activate(plain), 1);
    EXPECT_EQ(handled_, 1u);
    // A digit key activating a button is not taken.
    EXPECT_EQ(Activate(submit, 1), 0);
    EXPECT_EQ(Activate(plain, 1), 0);
    // The button absorbs focus itself: neither the liaison nor the event handler hears of it, and
    // the count stays at 1.
    RZ_Evt_FocusEvent_t focus;
    RZ_Evt_FocusEvent_Initialize(&focus, 0);
    EXPECT_EQ(Send(reset, &focus.super), 1);
    EXPECT_TRUE(liaison_.calls.empty());
    EXPECT_EQ(handled_, 1u);
    EXPECT_TRUE(services_.empty());

    // A failure is shown as an error note; the event stays absorbed.
    liaison_.submitStatus = RZ_STAT_FBOX_INVALID_INPUT;
    liaison_.resetStatus = RZ_STAT_OUT_OF_MEMORY;
    // The result is still 1, so the caller cannot learn of the failure from it. The notes carry
    // the status numbers, 148 for the refused input and 10 for the lack of memory, in the order of
    // the activations.
    EXPECT_EQ(Activate(submit), 1);
    EXPECT_EQ(Activate(reset), 1);
    EXPECT_EQ(services_, (std::vector<std::string>{"error note 148", "error note 10"}));
}

TEST_F(Buttons, ALabelWiderThanTheBoxIsCutAndHashShowsItWhole) {
    const std::u16string label = u"abcdefghijklmnopqrstuvwxyz0123";  // 30 characters, 180 pixels
    RZ_FBox_ButtonBox_t* box = Button(1, label.c_str());
    ASSERT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
    EXPECT_EQ(B(box)->frame.width, 120);  // at most the display's width
    // 21 characters overflow 120: back to 18, and 19 with "..." do not fit.
    const std::vector<std::string> drawn = Drawn(box);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), "text " + At(box) + " \"abcdefghijklmnopqr...\" 000000 mode 1");

    EXPECT_EQ(Key(box, '#'), 1);
    EXPECT_EQ(services_, (std::vector<std::string>{"show text " + bt::S(label)}));
    // The skin, and not the box, is the callback object.
    EXPECT_EQ(g_textSkin, reinterpret_cast<RZ_Word>(box->super.skin));
    ASSERT_NE(g_textCallback, nullptr);
    // Closing the text must leave the button alone. The value still holds all 30 characters
    // afterwards, so the cut was made for drawing only.
    EXPECT_EQ(g_textCallback(0, 0, 0, 0), RZ_STAT_SUCCESS);
    EXPECT_EQ(fboxtest::TextOf(box->value), label);
    // Held, '#' goes to the event handler; other keys too.
    services_.clear();
    // Held, the key no longer belongs to the button: both keys here raise the handler's count and
    // no text is shown.
    EXPECT_EQ(Key(box, '#', true), 1);
    EXPECT_EQ(Key(box, '5'), 1);
    EXPECT_EQ(handled_, 2u);
    EXPECT_TRUE(services_.empty());
}

// Two widths matter: drawing cuts at 254 pixels, while '#' shows the text only when it is wider
// than the box inside. A label of 300 pixels in a box of 300 meets the first and not the second.
TEST_F(Buttons, ALabelBetweenTheDrawingLimitAndTheInnerWidthIsCutButNotShown) {
    // The wider display must be set before formatting, or the box would be held to 120 and '#'
    // would show the label.
    tree_.dc->area.width = 400;
    const std::u16string label(50, u'x');  // 300 pixels: more than 254, less than the box
    RZ_FBox_ButtonBox_t* box = Button(1, label.c_str());
    RZ_FBox_ButtonBox_t* fits = Button(1, u"OK", 2);
    ASSERT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
    EXPECT_EQ(B(box)->frame.width, 300);
    // 43 characters overflow 254: back to 40, 41 with "..." do not fit.
    const std::vector<std::string> drawn = Drawn(box);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), "text " + At(box) + " \"" + std::string(40, 'x') + "...\" 000000 mode 1");
    // '#' is absorbed even with nothing to show, for the cut label as for "OK", and does not fall
    // through to the event handler.
    EXPECT_EQ(Key(box, '#'), 1);
    EXPECT_EQ(Key(fits, '#'), 1);
    EXPECT_TRUE(services_.empty());
    EXPECT_EQ(handled_, 0u);
}

TEST_F(Buttons, AnImageButtonShowsThePlaceholderWithItsLabelBesideIt) {
    RZ_Image_AbstractImage_t* placeholder = RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, RZ_IMAGE_CANNED_PLACEHOLDER);
    RZ_FBox_ImageButtonBox_t* box = ImageButton(placeholder, u"Search the whole web now");
    RZ_FBox_ImageButtonBox_t* unlabelled = ImageButton(placeholder);
    ASSERT_TRUE(box && unlabelled);
    // A missing label becomes an empty text and not a null one. It also takes no gap, so that box
    // is just 12 wide.
    EXPECT_EQ(fboxtest::TextOf(unlabelled->label), u"");
    ASSERT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
    // 12 + 2 + 24 characters, at most the display's width.
    EXPECT_EQ(B(box)->frame.width, 120);
    EXPECT_EQ(B(box)->frame.height, 12);
    EXPECT_EQ(B(unlabelled)->frame.width, 12);
    EXPECT_EQ(RZ_LMgr_Box_GetBaseline(B(box)), 12);  // a picture stands on the line
    // The label gets the 106 pixels right of the picture: 18 overflow, so 15
    // with "..." fit and 16 do not.
    const std::vector<std::string> drawn = Drawn(box);
    ASSERT_GE(drawn.size(), 2u);
    // The picture is drawn before the label, so the two are the last lines of the record.
    EXPECT_EQ(drawn[drawn.size() - 2], "bitmap " + At(box) + " 12x12 #1");
    EXPECT_EQ(drawn.back(), "text " + At(box, 14) + " \"Search the whol...\" 000000 mode 1");
    // '#' shows the label that did not fit beside the picture.
    EXPECT_EQ(Key(box, '#'), 1);
    EXPECT_EQ(services_, (std::vector<std::string>{"show text Search the whole web now"}));
    EXPECT_EQ(g_textSkin, reinterpret_cast<RZ_Word>(box->super.skin));
    // Activation submits; the status is not the image button's to show.
    liaison_.submitStatus = RZ_STAT_FAILURE;
    services_.clear();
    // The failing submit is absorbed without an error note, unlike that of a plain button. The
    // digit key after it returns 0 and submits nothing, so the record holds a single entry.
    EXPECT_EQ(Activate(box), 1);
    EXPECT_EQ(Activate(box, 1), 0);
    EXPECT_EQ(liaison_.calls, (std::vector<std::string>{"submit(9)"}));
    EXPECT_TRUE(services_.empty());
}

// The timer is null after formatting and set after drawing, so it is the draw that starts the
// animation.
TEST_F(Buttons, ARealPictureShowsNoLabelAndAnAnimatedOneStartsWhenDrawn) {
    // Counts deletions of the picture, so it has to outlive the picture.
    int deleted = 0;
    lt::TestImage* picture = lt::NewAnimatedImage(20, 14, 3, 100, -1, &deleted);
    RZ_FBox_ImageButtonBox_t* box = ImageButton(lt::ImageOf(picture), u"A label that is never shown");
    ASSERT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
    EXPECT_EQ(B(box)->frame.width, 20);
    EXPECT_EQ(B(box)->frame.height, 14);
    EXPECT_EQ(box->aggregate.frameTimer, nullptr);
    const std::vector<std::string> drawn = Drawn(box);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), "bitmap " + At(box) + " 20x14 #0");
    for (const std::string& line : drawn) EXPECT_EQ(line.find("text "), std::string::npos) << line;
    // The aggregate animates the picture: its frame timer runs.
    EXPECT_NE(box->aggregate.frameTimer, nullptr);
    EXPECT_EQ(box->aggregate.animating, 1);
    EXPECT_EQ(RZ_FBox_ImageButtonBox_GetImage(&box->aggregate), lt::ImageOf(picture));
    // The picture is the content handler's: it outlives the box.
    RZ_LMgr_ContainerBox_RemoveChild(lt::AsContainer(lt::RootOf(&tree_)), B(box));
    // The box is out of the tree by now, or TearDown would delete it a second time. The picture
    // goes after it, because the box still refers to it until then.
    RZ_Object_Delete(box);
    EXPECT_EQ(deleted, 0);
    RZ_Object_Delete(picture);
}

TEST_F(Buttons, TheCommonSkinsDrawTheLabelWholeAndWithoutAGap) {
    RZ_FBox_ButtonBox_t* button = Button(1, u"A rather long label for a button");
    RZ_Image_AbstractImage_t* placeholder = RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, RZ_IMAGE_CANNED_PLACEHOLDER);
    RZ_FBox_ImageButtonBox_t* image = ImageButton(placeholder, u"Go");
    RZ_FBox_ImageButtonBox_t* none = ImageButton(nullptr, u"Go");
    // Without a font the baseline is the frame's bottom.
    B(button)->frame.height = 17;
    EXPECT_EQ(RZ_LMgr_Box_GetBaseline(B(button)), 17);
    ASSERT_EQ(lt::Format(&tree_), RZ_STAT_SUCCESS);
    // Exchanges the class of the existing skins, so the same objects now draw through the common
    // methods. This follows the format, so the frames keep the sizes they already had.
    button->super.skin->core.objClass = RZ_Class(&RZ_FBox_ButtonBoxSkin_Class);
    image->super.skin->core.objClass = RZ_Class(&RZ_FBox_ImageButtonBoxSkin_Class);
    std::vector<std::string> drawn = Drawn(button);
    ASSERT_FALSE(drawn.empty());
    // 32 characters take 192 pixels, more than the 120 of the display, and still nothing is cut.
    EXPECT_EQ(drawn.back(), "text " + At(button) + " \"A rather long label for a button\" 000000 mode 1");
    drawn = Drawn(image);
    ASSERT_FALSE(drawn.empty());
    // The label starts right at the picture's edge: 12, where the other skin has 14.
    EXPECT_EQ(drawn.back(), "text " + At(image, 12) + " \"Go\" 000000 mode 1");
    // Without a picture an image button has no size, and its baseline is
    // the font's.
    EXPECT_EQ(B(none)->frame.width, 0);
    EXPECT_EQ(B(none)->frame.height, 0);
    // The frame's height is 0, so the baseline can only come from the font that formatting
    // supplied.
    EXPECT_EQ(RZ_LMgr_Box_GetBaseline(B(none)), lt::kAscent);
}

// The browser heap gives `g_budget` bytes once, then nothing more.
RZ_Int32 g_budget = 0;
bool g_budgetRead = false;
// The first call after g_budgetRead is cleared offers the reserve and the budget, each later one
// the reserve alone. A budget of 16 gives 40016 and then 40000, so the heap cannot grow a second
// time.
RZ_Uint32 OnceBudget() {
    constexpr RZ_Uint32 kReserve = 40000;  // what the heap always leaves to the phone
    if (g_budgetRead) return kReserve;
    g_budgetRead = true;
    return kReserve + static_cast<RZ_Uint32>(g_budget);
}

// Raises the budget by 8 bytes a round until a button can be made. Each smaller budget must give
// null, never a button without its label.
TEST_F(Buttons, AButtonIsMadeWithItsLabelOrNotAtAll) {
    int failures = 0;
    RZ_FBox_ButtonBox_t* box = nullptr;
    for (g_budget = 0; g_budget < 8192 && !box; g_budget += 8) {
        // Cleared in each round, or the heap would see no budget at all after the first one.
        g_budgetRead = false;
        RZ_Mem_ResetForTest();
        RZ_Mem_SetFreeBytesReaderForTest(OnceBudget);
        box = RZ_FBox_ButtonBox_New(1, nullptr, Id(1), liaison_.get(), 2, nullptr, &kServices);
        // The limit is lifted before anything else allocates, so only the making of the button
        // runs short.
        RZ_Mem_SetFreeBytesReaderForTest(nullptr);
        RZ_Mem_ResetForTest();
        if (!box) ++failures;
    }
    ASSERT_NE(box, nullptr);
    // Without a single failure the budget would not have limited anything, and the test would
    // prove nothing.
    EXPECT_GT(failures, 0);
    EXPECT_EQ(fboxtest::TextOf(box->value), u"Reset");
    // This box was never added to the tree, so TearDown would not delete it.
    RZ_Object_Delete(box);
}

}  // namespace

}  // namespace button_test
