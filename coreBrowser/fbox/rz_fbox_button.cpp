// Buttons and image buttons, and the button skin that the input and select
// skins build on. A button submits or resets its form through the liaison;
// an image button submits it and shows its picture, with the label beside a
// placeholder; '#' shows a label the box is too narrow for.
#include "rz_fbox_button.h"

#include <cstddef>

#include "rz_fbox_utils.h"
#include "rz_image_simple.h"
#include "rz_lmgr_root.h"
#include "rz_mvc_shell_services.h"
#include "rzx_mem_ujx.h"

namespace {

// Defines two form controls as class records of function pointers, together with the skins that
// draw and measure them. An event reaches ProcessEvent through the box's listener interface, which
// sends activation to the form liaison, '#' to the skin's showFullValue slot, and the rest to the
// active box's handler. Drawing goes from box to skin, whose draw lays down the box itself and
// then calls drawContent, the slot in which common and phone skins differ. The root box's device
// context is shared by measuring and drawing, so code that sets its font puts the old one back
// before returning. Size, drawing and the '#' test work from the same label gap and have to stay
// in step.
RZ_FBox_ButtonBox_t* ButtonOf(void* box) { return static_cast<RZ_FBox_ButtonBox_t*>(box); }
RZ_FBox_ImageButtonBox_t* ImageButtonOf(void* box) { return static_cast<RZ_FBox_ImageButtonBox_t*>(box); }
RZ_LMgr_Box_t* BoxOf(void* box) { return static_cast<RZ_LMgr_Box_t*>(box); }
// Construction arguments come off the list one word at a time and are cast by the caller. The
// sequence of calls therefore has to match the order in which the New functions pass them.
RZ_Word NextWord(va_list* args) { return va_arg(*args, RZ_Word); }

// These labels end in zero because the constructor hands them to RZ_Text_UCS2_New with a length of
// 0.
const RZ_Ucs2 kSubmit[] = {'S', 'u', 'b', 'm', 'i', 't', 0};
const RZ_Ucs2 kReset[] = {'R', 'e', 's', 'e', 't', 0};
const RZ_Ucs2 kBlank[] = {' ', 0};
// Carries no terminator: DrawShortened copies exactly these three characters and writes the
// closing zero itself.
const RZ_Ucs2 kEllipsis[] = {'.', '.', '.'};
// Upper limit in pixels for the room a phone label is fitted to while drawing. An inner width of
// 300 gives 254, one of 90 stays 90.
constexpr RZ_Int32 kMaxLabelRoom = 254;
// The gap enters three calculations: where the phone skin puts an image button's label, the width
// GetSize asks for, and the room that decides whether '#' has anything to show. The common skin
// draws without it.
constexpr RZ_Int32 kLabelGap = 2;

// Compares class pointers for identity, so an event of a derived class does not match and falls
// through to the active box's handler.
bool IsExactly(const void* event, const RZ_Object_DynamicClass_t* cls) {
    return static_cast<const RZ_Object_t*>(event)->objClass == RZ_Class(cls);
}

const RZ_Browser_AppServices_t* Services(const void* appServices) {
    return static_cast<const RZ_Browser_AppServices_t*>(appServices);
}

// Without services, or without the showErrorNote entry, the error is dropped silently.
void ShowErrorNote(const void* appServices, RZ_Status_t status) {
    const RZ_Browser_AppServices_t* services = Services(appServices);
    if (services && services->errorApi.showErrorNote) services->errorApi.showErrorNote(nullptr, status, 0, nullptr);
}

// Gives code that runs outside a draw call a context to measure with. It belongs to the root box
// and not to the caller, so a font set on it must be restored. The box has to be attached to a
// root that has a context already.
RZ_GDI_DC* DeviceContextOf(RZ_LMgr_Box_t* box) {
    RZ_LMgr_RootBox_t* root = RZ_LMgr_Box_GetRootBox(box);
    RZ_ASSERT(root != nullptr);
    RZ_GDI_DC* dc = RZ_LMgr_RootBox_GetDeviceContext(root);
    RZ_ASSERT(dc != nullptr);
    return dc;
}

// A null text counts as empty, which lets callers test the length alone.
RZ_Text_Length_t LengthOf(RZ_Text_Abstract_t* text) { return text ? text->characterCount : 0; }

// The first `count` characters of the text followed by "...", drawn as a
// text of its own; 10 when it cannot be made.
RZ_Status_t DrawShortened(RZ_GDI_DC* dc, const RZ_GDI_Point_t* origin, RZ_Text_Abstract_t* text, RZ_Uint16 count) {
    // Room for the characters, three dots and a terminator. With count 5 that is 9 units: text in
    // 0 to 4, dots in 5 to 7, zero in 8.
    auto* chars = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((static_cast<std::size_t>(count) + 4) * sizeof(RZ_Ucs2)));
    if (!chars) return RZ_STAT_OUT_OF_MEMORY;
    for (RZ_Uint16 i = 0; i < count; ++i) chars[i] = static_cast<RZ_Ucs2>(RZ_Text_GetCharacterAt(text, i));
    for (int i = 0; i < 3; ++i) chars[count + i] = kEllipsis[i];
    chars[count + 3] = 0;
    // The length passed leaves out the terminator, 8 for a count of 5. The new text takes over the
    // buffer, so it is not freed separately after a successful creation.
    RZ_Text_Abstract_t* shown =
        RZ_Text_UCS2_New(chars, static_cast<RZ_Text_Length_t>(count + 3), RZ_TEXT_TAKE_OWNERSHIP);
    if (!shown) return RZ_STAT_OUT_OF_MEMORY;
    RZ_GDI_DeviceContext_DrawText(dc, origin, shown, 0, 0, 0);
    // Deleting the temporary text releases the character buffer along with it.
    RZ_Object_Delete(shown);
    return RZ_STAT_SUCCESS;
}

// The text whole when it fits the room, else as many characters as fit
// with "..."; a text that could not be measured is not drawn.
RZ_Status_t DrawFitted(RZ_GDI_DC* dc, const RZ_GDI_Point_t* origin, RZ_Text_Abstract_t* text, RZ_Int16 room) {
    const RZ_Text_Length_t length = LengthOf(text);
    // An empty label is a success with nothing drawn, and skips the measuring.
    if (length == 0) return RZ_STAT_SUCCESS;
    RZ_Uint16 count = 0;
    const RZ_Status_t status = RZ_FBox_FormBoxUtils_TruncateText(dc, text, length, room, &count, 0);
    // Lack of memory is the one measuring failure passed up. Any other ends as success with the
    // label left out, so that drawing of the page can go on.
    if (status == RZ_STAT_OUT_OF_MEMORY) return status;
    if (status != RZ_STAT_SUCCESS) return RZ_STAT_SUCCESS;
    // A full count means no cut, and the original text is drawn without a copy. A 10 character
    // label with a count of 6 goes on to DrawShortened and appears as 6 characters and three dots.
    if (count == length) {
        RZ_GDI_DeviceContext_DrawText(dc, origin, text, 0, 0, 0);
        return RZ_STAT_SUCCESS;
    }
    return DrawShortened(dc, origin, text, count);
}

// The baseline of a text line in the box's font: the font's baseline offset
// below the top padding and border; the frame height without a font.
RZ_Int16 FontBaseline(RZ_LMgr_Box_t* box) {
    RZ_GDI_Font_t* font = RZ_LMgr_Box_GetFont(box);
    if (!font) return box->frame.height;
    RZ_GDI_DC* dc = DeviceContextOf(box);
    // The baseline can be asked for at any time, so the font in use is kept here and put back
    // before the status is looked at, on the failing path too.
    RZ_GDI_Font_t* old = RZ_GDI_DeviceContext_GetFont(dc);
    RZ_Uint8 info[2] = {0, 0};
    RZ_Status_t status = RZ_GDI_DeviceContext_SetFont(dc, font);
    if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_GetFontInfo(dc, info);
    RZ_GDI_DeviceContext_SetFont(dc, old);
    if (status != RZ_STAT_SUCCESS) return box->frame.height;
    RZ_LMgr_Edges_t padding{};
    RZ_LMgr_Edges_t border{};
    RZ_LMgr_Box_GetPadding(box, &padding);
    RZ_LMgr_Box_GetBorderWidth(box, &border);
    // The second byte of the font info is the offset used. With 12 there, a top padding of 2 and a
    // top border of 1, the baseline lies 15 below the top of the frame.
    return static_cast<RZ_Int16>(info[1] + padding.top + border.top);
}

// Shows the whole text through the application services when it is wider
// than the room; the device context's font is the box's meanwhile.
RZ_Status_t ShowWhenCut(RZ_FBox_Skin_t* skin, RZ_Text_Abstract_t* text, RZ_Int16 room, const void* appServices,
                        RZ_Browser_DialogCallback_f callback) {
    RZ_LMgr_Box_t* box = BoxOf(skin->box);
    RZ_GDI_DC* dc = DeviceContextOf(box);
    RZ_GDI_Font_t* font = RZ_LMgr_Box_GetFont(box);
    RZ_ASSERT(font != nullptr);
    // Measuring has to use the box's own font, or the count would not agree with what drawing cut.
    // The previous font returns at the end whatever the outcome.
    RZ_GDI_Font_t* old = RZ_GDI_DeviceContext_GetFont(dc);
    RZ_GDI_DeviceContext_SetFont(dc, font);
    const RZ_Text_Length_t length = LengthOf(text);
    // Starting at the full length makes an empty text count as uncut, so nothing is shown for it
    // and the status is success.
    RZ_Uint16 count = length;
    RZ_Status_t status = length ? RZ_FBox_FormBoxUtils_TruncateText(dc, text, length, room, &count, 0) : RZ_STAT_SUCCESS;
    // A label that fits ends here without opening a viewer, and '#' then has no visible effect.
    if (status == RZ_STAT_SUCCESS && count != length) {
        RZ_Text_Length_t n = 0;
        RZ_Bool mustFree = false;
        // The buffer may be the text's own or a fresh one, which only mustFree tells. Freeing it
        // regardless could destroy characters the text still uses.
        RZ_Ucs2* chars = RZ_Text_GetUCS2Buffer(text, RZ_TEXT_BUFFER_TERMINATED, &n, &mustFree);
        const RZ_Browser_AppServices_t* services = Services(appServices);
        if (!chars) {
            status = RZ_STAT_OUT_OF_MEMORY;
        } else if (n > 0 && services && services->showText) {
            // The skin travels along as a plain word beside the callback. Without services or a
            // showText entry the request is quietly passed over and the status stays success.
            status = services->showText(chars, reinterpret_cast<RZ_Word>(skin), callback);
        }
        // The viewer takes a copy of its own.
        if (chars && mustFree) RZ_Mem_Free(chars);
    }
    // Reached from every branch above, including the one where no character buffer could be had.
    RZ_GDI_DeviceContext_SetFont(dc, old);
    return RZ_Status_Fold(status);
}

// Dispatches through the skin's class record. The common skins leave this slot null, so the call
// is valid only for a skin that fills it, as the phone skins created by the two boxes do.
RZ_Status_t ShowFullValue(RZ_FBox_Skin_t* skin) {
    const auto* cls = RZ_ClassOf<RZ_FBox_ButtonBoxSkin_Class_t>(skin);
    RZ_ASSERT(cls->showFullValue != nullptr);
    return cls->showFullValue(skin);
}

// '#' without the access-key flag (a held key sets it).
bool IsShowFullKey(RZ_Evt_Event_t* event) {
    // The exact class test has to come first, since the cast below reads fields that only this
    // event class is known to have.
    if (!IsExactly(event, &RZ_Evt_UnicodeKeyEvent_Class)) return false;
    const auto* key = reinterpret_cast<const RZ_Evt_UnicodeKeyEvent_t*>(event);
    return key->character == '#' && key->super.flag1 == 0;
}

// Replaces the event entry of the listener that the form box already embeds, rather than adding a
// second one. The recorded offset is what leads from the listener pointer back to the box, so it
// has to name the member that really holds the listener.
const RZ_LMgr_IEventListener_Class_t kButtonListener = {
    {{RZ_Class(&RZ_LMgr_IEventListener_Class), RZ_Object_Core_QuerySecondary},
     offsetof(RZ_FBox_FormBox_t, super.eventListener)},
    RZ_FBox_ButtonBox_ProcessEvent};
// The list of interfaces ends with a null entry.
const RZ_Object_Class_t* const kButtonInterfaces[] = {RZ_Class(&kButtonListener), nullptr};

// Same embedded listener as for the plain button, with the image button's own event entry.
const RZ_LMgr_IEventListener_Class_t kImageButtonListener = {
    {{RZ_Class(&RZ_LMgr_IEventListener_Class), RZ_Object_Core_QuerySecondary},
     offsetof(RZ_FBox_FormBox_t, super.eventListener)},
    RZ_FBox_ImageButtonBox_ProcessEvent};
// Second interface of the image button, located at its aggregate member. Animation uses the stock
// routine, while GetImage supplies the picture of this particular box.
const RZ_LMgr_AnimatedImageAggregate_Class_t kImageButtonAggregate = {
    {{{RZ_Class(&RZ_LMgr_AnimatedImageAggregate_Class), RZ_Object_Core_QuerySecondary},
      offsetof(RZ_FBox_ImageButtonBox_t, aggregate)},
     nullptr,
     nullptr,
     nullptr},
    RZ_LMgr_AnimatedImageAggregate_Animate,
    RZ_FBox_ImageButtonBox_GetImage};
// Both interfaces must be listed here: Draw looks up the aggregate by its class and asserts that
// it is found.
const RZ_Object_Class_t* const kImageButtonInterfaces[] = {RZ_Class(&kImageButtonListener),
                                                           RZ_Class(&kImageButtonAggregate), nullptr};

}  // namespace

// ---- Class records ----

const RZ_FBox_FormBox_Class_t RZ_FBox_ButtonBox_Class = {
    {{{{RZ_Class(&RZ_FBox_FormBox_Class), RZ_Object_Core_QuerySecondary}, kButtonInterfaces},
      sizeof(RZ_FBox_ButtonBox_t),
      RZ_FBox_ButtonBox_Construct,
      RZ_FBox_ButtonBox_Destruct},
     RZ_LMgr_Box_DefaultSplit,
     RZ_FBox_FormBox_Resize,
     RZ_FBox_FormBox_GetMinimumContentSize,
     RZ_FBox_FormBox_HasFixedContentSize,
     RZ_LMgr_Box_DefaultConstrain,
     RZ_FBox_FormBox_Draw,
     RZ_LMgr_Box_Render,
     RZ_FBox_ButtonBox_GetBaseline,
     RZ_LMgr_Box_DefaultShift,
     RZ_LMgr_Box_DefaultClone},
    nullptr,
    RZ_FBox_ButtonBox_CreateSkin,
    RZ_FBox_ButtonBox_CreateInteractor,
    RZ_FBox_FormBox_Reset,
};

// Shares resizing, sizing and reset with the plain button. It draws through its own entry, because
// an animated picture needs starting after the skin has drawn.
const RZ_FBox_FormBox_Class_t RZ_FBox_ImageButtonBox_Class = {
    {{{{RZ_Class(&RZ_FBox_FormBox_Class), RZ_Object_Core_QuerySecondary}, kImageButtonInterfaces},
      sizeof(RZ_FBox_ImageButtonBox_t),
      RZ_FBox_ImageButtonBox_Construct,
      RZ_FBox_ImageButtonBox_Destruct},
     RZ_LMgr_Box_DefaultSplit,
     RZ_FBox_FormBox_Resize,
     RZ_FBox_FormBox_GetMinimumContentSize,
     RZ_FBox_FormBox_HasFixedContentSize,
     RZ_LMgr_Box_DefaultConstrain,
     RZ_FBox_ImageButtonBox_Draw,
     RZ_LMgr_Box_Render,
     RZ_FBox_ImageButtonBox_GetBaseline,
     RZ_LMgr_Box_DefaultShift,
     RZ_LMgr_Box_DefaultClone},
    nullptr,
    RZ_FBox_ImageButtonBox_CreateSkin,
    RZ_FBox_ImageButtonBox_CreateInteractor,
    RZ_FBox_FormBox_Reset,
};

// Common skin: the label is drawn whole and there is no showFullValue, so '#' must not be sent to
// it.
const RZ_FBox_ButtonBoxSkin_Class_t RZ_FBox_ButtonBoxSkin_Class = {
    {{{{RZ_Class(&RZ_FBox_Skin_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_FBox_Skin_t),
      RZ_FBox_Skin_Construct,
      nullptr},
     RZ_FBox_ButtonBoxSkin_Draw,
     RZ_FBox_ButtonBoxSkin_GetSize},
    RZ_FBox_ButtonBoxSkin_DrawContent,
    nullptr,
};

// Derives from the common button skin and keeps its draw and getSize. Only the content drawing and
// the full-value display are replaced.
const RZ_FBox_ButtonBoxSkin_Class_t RZ_FBox_UJXButtonBoxSkin_Class = {
    {{{{RZ_Class(&RZ_FBox_ButtonBoxSkin_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_FBox_Skin_t),
      RZ_FBox_Skin_Construct,
      nullptr},
     RZ_FBox_ButtonBoxSkin_Draw,
     RZ_FBox_ButtonBoxSkin_GetSize},
    RZ_FBox_UJXButtonBoxSkin_DrawContent,
    RZ_FBox_UJXButtonBoxSkin_ShowFullValue,
};

// Common image button skin, also without a showFullValue entry. Its draw and getSize are reused by
// the phone record below.
const RZ_FBox_ButtonBoxSkin_Class_t RZ_FBox_ImageButtonBoxSkin_Class = {
    {{{{RZ_Class(&RZ_FBox_Skin_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_FBox_Skin_t),
      RZ_FBox_Skin_Construct,
      nullptr},
     RZ_FBox_ImageButtonBoxSkin_Draw,
     RZ_FBox_ImageButtonBoxSkin_GetSize},
    RZ_FBox_ImageButtonBoxSkin_DrawContent,
    nullptr,
};

// The phone variant differs from its parent in the label's gap and fitting, and in answering '#'.
const RZ_FBox_ButtonBoxSkin_Class_t RZ_FBox_UJXImageButtonBoxSkin_Class = {
    {{{{RZ_Class(&RZ_FBox_ImageButtonBoxSkin_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_FBox_Skin_t),
      RZ_FBox_Skin_Construct,
      nullptr},
     RZ_FBox_ImageButtonBoxSkin_Draw,
     RZ_FBox_ImageButtonBoxSkin_GetSize},
    RZ_FBox_UJXImageButtonBoxSkin_DrawContent,
    RZ_FBox_UJXImageButtonBoxSkin_ShowFullValue,
};

// ---- Creation ----

RZ_FBox_ButtonBox_t* RZ_FBox_ButtonBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                           RZ_DOM_Node_t* id, RZ_FBox_FormLiaison_t* liaison,
                                           RZ_Uint32 buttonType, RZ_Text_Abstract_t* value,
                                           const void* appServices) {
    // The arguments travel as a variable list, so their types and order are not checked by the
    // compiler. Those of the form box come first, then button type, value and services, as the
    // constructor reads them.
    return static_cast<RZ_FBox_ButtonBox_t*>(RZ_Object_New(&RZ_FBox_ButtonBox_Class, capacity, eventHandler, id,
                                                           liaison, buttonType, value, appServices));
}

RZ_FBox_ImageButtonBox_t* RZ_FBox_ImageButtonBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler,
                                                     RZ_DOM_Node_t* id, RZ_FBox_FormLiaison_t* liaison,
                                                     RZ_Text_Abstract_t* label, const void* appServices,
                                                     RZ_Image_AbstractImage_t* image) {
    // The label comes before the services and the image after them, which is the order the image
    // button's constructor reads.
    return static_cast<RZ_FBox_ImageButtonBox_t*>(RZ_Object_New(&RZ_FBox_ImageButtonBox_Class, capacity,
                                                                eventHandler, id, liaison, label, appServices, image));
}

RZ_Status_t RZ_FBox_ButtonBox_Construct(RZ_Object_t* object, va_list* args) {
    // Has to run before the reads below: both constructors draw on the same argument list, and the
    // form box takes its own arguments off the front. Reading earlier would mistake one of those
    // for the button type.
    const RZ_Status_t status = RZ_FBox_FormBox_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_FBox_ButtonBox_t* box = ButtonOf(object);
    box->buttonType = static_cast<RZ_Uint32>(NextWord(args));
    // From here the box holds the caller's text, and the destructor deletes it.
    box->value = reinterpret_cast<RZ_Text_Abstract_t*>(NextWord(args));
    box->appServices = reinterpret_cast<const void*>(NextWord(args));
    if (!box->value) {
        // Type 1 gets "Submit", type 2 "Reset", and any other type a single blank, so type 3
        // without a value still has a text of some height to measure and draw.
        const RZ_Ucs2* label = box->buttonType == 1 ? kSubmit : box->buttonType == 2 ? kReset : kBlank;
        // Refers to the constant string; a button without a label is no use.
        box->value = RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(label), 0, 0);
        if (!box->value) return RZ_STAT_OUT_OF_MEMORY;
    }
    return RZ_STAT_SUCCESS;
}

void RZ_FBox_ButtonBox_Destruct(RZ_Object_t* object) {
    RZ_FBox_ButtonBox_t* box = ButtonOf(object);
    // The box owns its label whether it was passed in or made from a constant. Clearing the
    // pointer afterwards keeps a later look at the box from finding a deleted text.
    if (box->value) RZ_Object_Delete(box->value);
    box->value = nullptr;
}

RZ_Status_t RZ_FBox_ImageButtonBox_Construct(RZ_Object_t* object, va_list* args) {
    // As with the plain button, the form box must take its arguments first so that the next word
    // is the label.
    const RZ_Status_t status = RZ_FBox_FormBox_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_FBox_ImageButtonBox_t* box = ImageButtonOf(object);
    box->label = reinterpret_cast<RZ_Text_Abstract_t*>(NextWord(args));
    box->appServices = reinterpret_cast<const void*>(NextWord(args));
    box->image = reinterpret_cast<RZ_Image_AbstractImage_t*>(NextWord(args));
    // An empty text stands in for a missing label, so that measuring and '#' always have a text
    // object to work on. With length 0 it draws nothing and is never considered cut.
    if (!box->label) {
        box->label = RZ_Text_UCS2_New(nullptr, 0, 0);
        if (!box->label) return RZ_STAT_OUT_OF_MEMORY;
    }
    return RZ_STAT_SUCCESS;
}

void RZ_FBox_ImageButtonBox_Destruct(RZ_Object_t* object) {
    RZ_FBox_ImageButtonBox_t* box = ImageButtonOf(object);
    // The label is the box's to delete, unlike the image, of which only the pointer is dropped.
    if (box->label) RZ_Object_Delete(box->label);
    box->label = nullptr;
    box->image = nullptr;  // the content handler's
}

// The phone skin is chosen, and the '#' key depends on that because only the phone skins have a
// showFullValue entry.
RZ_FBox_Skin_t* RZ_FBox_ButtonBox_CreateSkin(RZ_FBox_FormBox_t* box) { return RZ_FBox_UJXButtonBoxSkin_New(box); }
// No interactor is created: the button answers its events directly in ProcessEvent.
RZ_FBox_Interactor_t* RZ_FBox_ButtonBox_CreateInteractor(RZ_FBox_FormBox_t*) { return nullptr; }
RZ_FBox_Skin_t* RZ_FBox_ImageButtonBox_CreateSkin(RZ_FBox_FormBox_t* box) {
    return RZ_FBox_UJXImageButtonBoxSkin_New(box);
}
// Null for the same reason as with the plain button.
RZ_FBox_Interactor_t* RZ_FBox_ImageButtonBox_CreateInteractor(RZ_FBox_FormBox_t*) { return nullptr; }

RZ_FBox_Skin_t* RZ_FBox_UJXButtonBoxSkin_New(RZ_FBox_FormBox_t* box) {
    return static_cast<RZ_FBox_Skin_t*>(RZ_Object_New(&RZ_FBox_UJXButtonBoxSkin_Class, box));
}
RZ_FBox_Skin_t* RZ_FBox_UJXImageButtonBoxSkin_New(RZ_FBox_FormBox_t* box) {
    return static_cast<RZ_FBox_Skin_t*>(RZ_Object_New(&RZ_FBox_UJXImageButtonBoxSkin_Class, box));
}

// ---- Box operations ----

RZ_Int16 RZ_FBox_ButtonBox_GetBaseline(RZ_LMgr_Box_t* box) { return FontBaseline(box); }

// The two kinds of baseline keep a picture's bottom edge, or else the label's font, in line with
// the surrounding text.
RZ_Int16 RZ_FBox_ImageButtonBox_GetBaseline(RZ_LMgr_Box_t* box) {
    // A picture stands on the line.
    if (ImageButtonOf(box)->image) return box->frame.height;
    return FontBaseline(box);
}

RZ_Status_t RZ_FBox_ImageButtonBox_Draw(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus) {
    // A failed drawing returns at once and leaves the animation unstarted.
    const RZ_Status_t status = RZ_FBox_FormBox_Draw(box, dc, hasFocus);
    if (status != RZ_STAT_SUCCESS) return status;
    // An animated picture starts its frame timer this way.
    auto* aggregate = reinterpret_cast<RZ_LMgr_AnimatedImageAggregate_t*>(
        RZ_Object_QuerySecondary(box, &RZ_LMgr_AnimatedImageAggregate_Class));
    RZ_ASSERT(aggregate != nullptr);
    // The call goes through the aggregate's class record and takes the aggregate pointer, not the
    // box. GetImage finds its way back to the box from that same pointer.
    return RZ_ClassOf<RZ_LMgr_AnimatedImageAggregate_Class_t>(aggregate)->animate(aggregate);
}

RZ_Image_AbstractImage_t* RZ_FBox_ImageButtonBox_GetImage(RZ_LMgr_AnimatedImageAggregate_t* aggregate) {
    // The aggregate sits inside the box at a fixed offset, so its address is not the box's address
    // and a plain cast would read the wrong fields.
    auto* box = ImageButtonOf(RZ_Object_GetPrimary(aggregate));
    return box ? box->image : nullptr;
}

// ---- Events ----

RZ_Uint8 RZ_FBox_ButtonBox_ProcessEvent(RZ_Object_t* listener, RZ_Evt_Event_t* event) {
    // The listener is embedded in the box, hence the step to the primary object before any box
    // field is read. The result is 1 for an event used up here and 0 for one left to others.
    RZ_FBox_ButtonBox_t* box = ButtonOf(RZ_Object_GetPrimary(listener));
    RZ_ASSERT(box != nullptr && event != nullptr);
    RZ_FBox_FormLiaison_t* liaison = box->super.formLiaison;
    const bool activate = IsExactly(event, &RZ_Evt_ActivateEvent_Class);
    if (activate && RZ_Evt_ActivateEvent_GetFlag(event)) return 0;  // a digit key: not ours
    RZ_Status_t status = RZ_STAT_SUCCESS;
    // Pressing the button's access key has the same effect as activating it.
    if (activate || IsExactly(event, &RZ_Evt_AccessKeyEvent_Class)) {
        // Submission passes the control's id, which tells the liaison which button was used; a
        // reset needs no id. A button of another type has no form action and leaves the event to
        // the active box.
        if (box->buttonType == 1)
            status = RZ_FBox_FormLiaison_ClassOf(liaison)->submit(liaison, box->super.formControlId);
        else if (box->buttonType == 2)
            status = RZ_FBox_FormLiaison_ClassOf(liaison)->reset(liaison);
        else
            return RZ_LMgr_ActiveBox_ProcessEvent(listener, event);
    } else if (IsExactly(event, &RZ_Evt_FocusEvent_Class)) {
        // Focus is accepted without further work, and no status has to be reported.
        return 1;
    } else if (IsShowFullKey(event)) {
        status = ShowFullValue(box->super.skin);
    } else {
        return RZ_LMgr_ActiveBox_ProcessEvent(listener, event);
    }
    // Submit, reset and the full-value display all end here. A failure raises a note, yet the
    // event still counts as used, so nobody else acts on it a second time.
    if (status != RZ_STAT_SUCCESS) ShowErrorNote(box->appServices, status);
    return 1;
}

RZ_Uint8 RZ_FBox_ImageButtonBox_ProcessEvent(RZ_Object_t* listener, RZ_Evt_Event_t* event) {
    RZ_FBox_ImageButtonBox_t* box = ImageButtonOf(RZ_Object_GetPrimary(listener));
    RZ_ASSERT(box != nullptr && event != nullptr);
    RZ_FBox_FormLiaison_t* liaison = box->super.formLiaison;
    const bool activate = IsExactly(event, &RZ_Evt_ActivateEvent_Class);
    // A flagged activation is refused before the form is touched, as in the plain button.
    if (activate && RZ_Evt_ActivateEvent_GetFlag(event)) return 0;
    if (activate || IsExactly(event, &RZ_Evt_AccessKeyEvent_Class)) {
        // What the submission brings is the liaison's to show.
        RZ_FBox_FormLiaison_ClassOf(liaison)->submit(liaison, box->super.formControlId);
        return 1;
    }
    // Taking the focus needs no action of its own.
    if (IsExactly(event, &RZ_Evt_FocusEvent_Class)) return 1;
    if (IsShowFullKey(event)) {
        ShowFullValue(box->super.skin);
        return 1;
    }
    return RZ_LMgr_ActiveBox_ProcessEvent(listener, event);
}

// ---- Button skins ----

RZ_Status_t RZ_FBox_ButtonBoxSkin_Draw(RZ_FBox_Skin_t* skin, RZ_FBox_FormBox_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus) {
    // The box's own drawing comes first so that the label lies on top of it. If it fails, no
    // content is drawn.
    const RZ_Status_t status = RZ_LMgr_Box_Draw(BoxOf(box), dc, hasFocus);
    if (status != RZ_STAT_SUCCESS) return status;
    // Calling through the record lets both plain button skins share this routine while each draws
    // its label in its own way.
    return RZ_ClassOf<RZ_FBox_ButtonBoxSkin_Class_t>(skin)->drawContent(skin, box, dc);
}

// Draws the label in whatever foreground colour is set and at full length, without fitting it to
// the inner rectangle.
RZ_Status_t RZ_FBox_ButtonBoxSkin_DrawContent(RZ_FBox_Skin_t*, RZ_FBox_FormBox_t* box, RZ_GDI_DC* dc) {
    RZ_LMgr_Box_t* b = BoxOf(box);
    RZ_GDI_Font_t* old = RZ_GDI_DeviceContext_GetFont(dc);
    RZ_Uint8 info[2] = {0, 0};
    RZ_Status_t status = RZ_GDI_DeviceContext_SetFont(dc, RZ_LMgr_Box_GetFont(b));
    // The info itself is not used here. The call serves as a check that the font can be used
    // before anything is drawn with it.
    if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_GetFontInfo(dc, info);
    if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_SetPaintMode(dc, RZ_GDI_PAINT_DEFAULT);
    if (status == RZ_STAT_SUCCESS) {
        RZ_GDI_Rectangle_t inner{};
        RZ_LMgr_Box_GetInnerRectangle(b, &inner);
        const RZ_GDI_Point_t origin{inner.x, inner.y};
        RZ_GDI_DeviceContext_DrawText(dc, &origin, ButtonOf(box)->value, 0, 0, 0);
    }
    // Runs even when a step above failed, and the result is success either way: a label that
    // cannot be drawn is left out.
    RZ_GDI_DeviceContext_SetFont(dc, old);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_FBox_UJXButtonBoxSkin_DrawContent(RZ_FBox_Skin_t*, RZ_FBox_FormBox_t* box, RZ_GDI_DC* dc) {
    RZ_LMgr_Box_t* b = BoxOf(box);
    RZ_GDI_Font_t* oldFont = RZ_GDI_DeviceContext_GetFont(dc);
    // Font and colour are both taken before the first change, so that the two restoring calls at
    // the end suit every path.
    const RZ_GDI_Color_t oldColour = RZ_GDI_DeviceContext_GetForegroundColor(dc);
    RZ_Status_t result = RZ_STAT_SUCCESS;
    RZ_Uint32 colour = 0;
    RZ_Status_t status = RZ_LMgr_Box_GetPropertyValue(b, RZ_CSS_PROP_COLOR, RZ_CSS_ValueType_Color, &colour);
    // A box without a colour property is an ordinary case and is drawn with colour 0. Other
    // failures keep their status and suppress the label.
    if (status == RZ_STAT_NOT_FOUND) {
        colour = 0;
        status = RZ_STAT_SUCCESS;
    }
    RZ_Uint8 info[2] = {0, 0};
    if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_SetFont(dc, RZ_LMgr_Box_GetFont(b));
    if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_GetFontInfo(dc, info);
    RZ_GDI_Rectangle_t inner{};
    RZ_LMgr_Box_GetInnerRectangle(b, &inner);
    const RZ_GDI_Point_t origin{inner.x, inner.y};
    // The room is the inner width up to the limit. It decides how many characters DrawFitted
    // keeps.
    const auto room = static_cast<RZ_Int16>(inner.width > kMaxLabelRoom ? kMaxLabelRoom : inner.width);
    if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_SetPaintMode(dc, RZ_GDI_PAINT_DEFAULT);
    if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_SetForegroundColor(dc, colour);
    if (status == RZ_STAT_SUCCESS && ButtonOf(box)->value)
        result = DrawFitted(dc, &origin, ButtonOf(box)->value, room);
    RZ_GDI_DeviceContext_SetFont(dc, oldFont);
    // Without a memory shortage, the outcome of this call is what the caller gets.
    const RZ_Status_t restored = RZ_GDI_DeviceContext_SetForegroundColor(dc, oldColour);
    // A skipped drawing is not reported.
    return result == RZ_STAT_OUT_OF_MEMORY ? result : restored;
}

// Measures the whole label in the box's font. On failure the size is left as the caller passed it.
RZ_Status_t RZ_FBox_ButtonBoxSkin_GetSize(RZ_FBox_Skin_t*, RZ_FBox_FormBox_t* box, RZ_LMgr_Size_t* size) {
    RZ_LMgr_Box_t* b = BoxOf(box);
    RZ_GDI_Font_t* font = RZ_LMgr_Box_GetFont(b);
    RZ_ASSERT(font != nullptr);
    RZ_GDI_DC* dc = DeviceContextOf(b);
    RZ_GDI_Font_t* old = RZ_GDI_DeviceContext_GetFont(dc);
    RZ_GDI_Extent_t extent{};
    RZ_Status_t status = RZ_GDI_DeviceContext_SetFont(dc, font);
    if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_GetTextExtent(dc, ButtonOf(box)->value, 0, 0, &extent);
    // Restored ahead of the status check, so the early return leaves the shared context unchanged
    // as well.
    RZ_GDI_DeviceContext_SetFont(dc, old);
    if (status != RZ_STAT_SUCCESS) return status;
    const RZ_Uint16 maxWidth = RZ_FBox_FormBoxUtils_GetMaxWidth(b);
    size->height = extent.height;
    // Only the width is limited. A label 180 wide with a maximum of 120 asks for 120, and the
    // phone skin then shortens the text when it draws.
    size->width = static_cast<RZ_Int16>(extent.width > maxWidth ? maxWidth : extent.width);
    return RZ_STAT_SUCCESS;
}

// Uses the inner width as the room, because the plain label starts at the left edge of the inner
// rectangle.
RZ_Status_t RZ_FBox_UJXButtonBoxSkin_ShowFullValue(RZ_FBox_Skin_t* skin) {
    RZ_FBox_ButtonBox_t* box = ButtonOf(skin->box);
    RZ_GDI_Rectangle_t inner{};
    RZ_LMgr_Box_GetInnerRectangle(BoxOf(box), &inner);
    return ShowWhenCut(skin, box->value, inner.width, box->appServices, RZ_FBox_UJXButtonBoxSkin_ShowTextCallback);
}

// The display changes nothing of the box.
RZ_Word RZ_FBox_UJXButtonBoxSkin_ShowTextCallback(RZ_Word, RZ_Word, RZ_Word, RZ_Word) { return RZ_STAT_SUCCESS; }

// ---- Image button skins ----

RZ_Status_t RZ_FBox_ImageButtonBoxSkin_Draw(RZ_FBox_Skin_t* skin, RZ_FBox_FormBox_t* box, RZ_GDI_DC* dc,
                                            RZ_Bool hasFocus) {
    RZ_LMgr_Box_Draw(BoxOf(box), dc, hasFocus);
    // The same entry serves both image button skins, with the record choosing between label beside
    // the picture and label with gap and fitting.
    return RZ_ClassOf<RZ_FBox_ButtonBoxSkin_Class_t>(skin)->drawContent(skin, box, dc);
}

namespace {

// The picture at the inner corner and the label beside a placeholder: on
// the phone 2 pixels to its right and fitted to the room that is left, in
// the common skin right beside it and whole.
RZ_Status_t DrawImageButton(RZ_FBox_FormBox_t* box, RZ_GDI_DC* dc, bool phone) {
    RZ_LMgr_Box_t* b = BoxOf(box);
    RZ_FBox_ImageButtonBox_t* button = ImageButtonOf(box);
    RZ_GDI_Font_t* old = RZ_GDI_DeviceContext_GetFont(dc);
    RZ_Uint8 info[2] = {0, 0};
    RZ_Status_t status = RZ_GDI_DeviceContext_SetFont(dc, RZ_LMgr_Box_GetFont(b));
    if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_GetFontInfo(dc, info);
    RZ_GDI_Rectangle_t inner{};
    RZ_LMgr_Box_GetInnerRectangle(b, &inner);
    RZ_GDI_Point_t origin{inner.x, inner.y};
    // Kept wider than the 16 bit coordinates while the picture's share is taken off, and narrowed
    // only when passed on.
    RZ_Int32 room = inner.width;
    if (status == RZ_STAT_SUCCESS && button->image) {
        RZ_LMgr_Size_t content{};
        status = RZ_LMgr_Box_GetMinimumContentSize(b, &content);
        if (status == RZ_STAT_SUCCESS) {
            // The picture's rectangle takes the box's minimum content size, while the label's
            // position below follows from the image's own width.
            const RZ_GDI_Rectangle_t location{inner.x, inner.y, content.width, content.height};
            RZ_Image_AbstractImage_Draw(button->image, dc, &location);
            RZ_Image_Size_t imageSize{};
            RZ_Image_AbstractImage_GetSize(button->image, &imageSize);
            // With an image 16 wide the phone skin steps 18: an inner x of 4 becomes 22 and a room
            // of 100 becomes 82. The common skin steps 16.
            const RZ_Int32 step = imageSize.width + (phone ? kLabelGap : 0);
            origin.x = static_cast<RZ_Int16>(origin.x + step);
            room -= step;
        }
    }
    if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_SetPaintMode(dc, RZ_GDI_PAINT_DEFAULT);
    // Only an image of the placeholder class gets its label drawn. With any other picture, or with
    // none, the label stays hidden, and GetSize leaves it out under the same test. The two
    // conditions must change together.
    if (status == RZ_STAT_SUCCESS && button->image && RZ_Object_IsInstanceOf(button->image, &RZ_Image_Simple_Class) &&
        button->label) {
        if (phone)
            status = RZ_FBox_UJXImageButtonBoxSkin_DrawLabel(dc, &origin, button->label, static_cast<RZ_Int16>(room));
        else
            RZ_GDI_DeviceContext_DrawText(dc, &origin, button->label, 0, 0, 0);
    }
    // Every path passes here, so a picture or label that failed does not leave the box's font
    // behind.
    RZ_GDI_DeviceContext_SetFont(dc, old);
    return status;
}

}  // namespace

RZ_Status_t RZ_FBox_ImageButtonBoxSkin_DrawContent(RZ_FBox_Skin_t*, RZ_FBox_FormBox_t* box, RZ_GDI_DC* dc) {
    return DrawImageButton(box, dc, false);
}

RZ_Status_t RZ_FBox_UJXImageButtonBoxSkin_DrawContent(RZ_FBox_Skin_t*, RZ_FBox_FormBox_t* box, RZ_GDI_DC* dc) {
    return DrawImageButton(box, dc, true);
}

RZ_Status_t RZ_FBox_UJXImageButtonBoxSkin_DrawLabel(RZ_GDI_DC* dc, const RZ_GDI_Point_t* origin,
                                                    RZ_Text_Abstract_t* text, RZ_Int16 room) {
    // An empty label returns before the room is considered.
    if (LengthOf(text) == 0) return RZ_STAT_SUCCESS;
    RZ_Uint16 limited = static_cast<RZ_Uint16>(room);
    if (limited > kMaxLabelRoom) limited = kMaxLabelRoom;
    return DrawFitted(dc, origin, text, static_cast<RZ_Int16>(limited));
}

RZ_Status_t RZ_FBox_ImageButtonBoxSkin_GetSize(RZ_FBox_Skin_t*, RZ_FBox_FormBox_t* box, RZ_LMgr_Size_t* size) {
    RZ_LMgr_Box_t* b = BoxOf(box);
    RZ_FBox_ImageButtonBox_t* button = ImageButtonOf(box);
    RZ_GDI_Font_t* font = RZ_LMgr_Box_GetFont(b);
    RZ_ASSERT(font != nullptr);
    RZ_GDI_DC* dc = DeviceContextOf(b);
    // The label is measured even if the picture turns out to hide it; its extent is then set to
    // zero further down.
    RZ_GDI_Font_t* old = RZ_GDI_DeviceContext_GetFont(dc);
    RZ_GDI_Extent_t text{};
    RZ_Status_t status = RZ_GDI_DeviceContext_SetFont(dc, font);
    if (status == RZ_STAT_SUCCESS) status = RZ_GDI_DeviceContext_GetTextExtent(dc, button->label, 0, 0, &text);
    RZ_GDI_DeviceContext_SetFont(dc, old);
    if (status != RZ_STAT_SUCCESS) return RZ_Status_Fold(status);
    // A real picture never shows its label.
    if (!button->image || !RZ_Object_IsInstanceOf(button->image, &RZ_Image_Simple_Class)) text = RZ_GDI_Extent_t{0, 0};
    // Without an image the extent has been zeroed by now, so width and height both stay 0.
    RZ_Int32 width = text.width;
    RZ_Int32 height = text.height;
    if (button->image) {
        RZ_Image_Size_t imageSize{};
        status = RZ_Image_AbstractImage_GetSize(button->image, &imageSize);
        if (status != RZ_STAT_SUCCESS) return RZ_Status_Fold(status);
        width = imageSize.width;
        height = imageSize.height;
        // The gap is added only when there is a label to separate. A 16 by 16 placeholder with a
        // label of 40 by 20 gives 16 + 40 + 2 = 58 wide and 20 high, and without a label it stays
        // 16 by 16.
        if (text.width != 0) {
            width = imageSize.width + text.width + kLabelGap;
            if (text.height > height) height = text.height;
        }
    }
    const RZ_Uint16 maxWidth = RZ_FBox_FormBoxUtils_GetMaxWidth(b);
    // As with the plain button the height is not limited, only the width.
    size->width = static_cast<RZ_Int16>(width > maxWidth ? maxWidth : width);
    size->height = static_cast<RZ_Int16>(height);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_FBox_UJXImageButtonBoxSkin_ShowFullValue(RZ_FBox_Skin_t* skin) {
    RZ_FBox_ImageButtonBox_t* box = ImageButtonOf(skin->box);
    RZ_GDI_Rectangle_t inner{};
    RZ_LMgr_Box_GetInnerRectangle(BoxOf(box), &inner);
    RZ_Int32 room = inner.width;
    if (box->image) {
        RZ_Image_Size_t imageSize{};
        RZ_Image_AbstractImage_GetSize(box->image, &imageSize);
        // Repeats the phone skin's step so that the test agrees with what was drawn: an inner
        // width of 100 less an image of 16 and the gap leaves 82. Without an image the whole inner
        // width counts.
        room -= imageSize.width + kLabelGap;
    }
    return ShowWhenCut(skin, box->label, static_cast<RZ_Int16>(room), box->appServices,
                       RZ_FBox_UJXImageButtonBoxSkin_ShowTextCallback);
}

// Closing the display needs no follow-up here either, so the four words are ignored.
RZ_Word RZ_FBox_UJXImageButtonBoxSkin_ShowTextCallback(RZ_Word, RZ_Word, RZ_Word, RZ_Word) { return RZ_STAT_SUCCESS; }
