// The WML display and timer tables of the content handler: each element the
// interpreter reports while it shows a card becomes a box of the card's box
// tree, nested like the elements and marked with the element's id; the card
// timer is a browser timer held by the handler.
#include "rz_wml1x_display.h"

#include "rz_adt_map.h"
#include "rz_image_simple.h"
#include "rz_lmgr_bidi.h"
#include "rz_lmgr_image.h"
#include "rz_lmgr_table.h"
#include "rz_lmgr_text.h"
#include "rz_system_timer_ujx.h"
#include "rz_wml1x_cardend.h"
#include "rz_wml1x_defaultstyle.h"
#include "rz_wml1x_eventhandler.h"
#include "rz_wml_decoder.h"
#include "rz_wml_format.h"
#include "rz_wml_interp.h"
#include "rz_wml_timer.h"
#include "rzx_logger_ujx.h"
#include "rzx_string.h"

namespace {

// Builds the box tree of a card from the interpreter's calls and runs the card timer. The
// interpreter reaches these functions through two constant tables, and the state sits in the
// handler passed as their first argument. StartCard has to come first: it makes the root box and
// the option map and sets the id counter back to 0. AddElement then hangs each box under
// currentBox, which moves down into containers and back up at an end element. The queries at the
// end of the code go the other way, from an element id to the type, text and attributes in the
// deck.
constexpr RZ_Uint16 kKeywordBlock = 28;
constexpr RZ_Uint8 kPlaceholderImage = 4;

RZ_Wml1x_ContentHandler_t* Handler(void* ch) { return static_cast<RZ_Wml1x_ContentHandler_t*>(ch); }
// Returns a reference, so that StartCard can both read and replace the tree through it.
RZ_LMgr_Box_t*& BoxTree(RZ_Wml1x_ContentHandler_t* ch) { return ch->super.super.boxTree; }

RZ_LMgr_Box_t* AsBox(void* box) { return static_cast<RZ_LMgr_Box_t*>(box); }

RZ_Status_t SetBlock(RZ_LMgr_Box_t* box) {
    return RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_DISPLAY, RZ_CSS_Value_Token(kKeywordBlock));
}

void DeleteOptionStates(RZ_Wml1x_ContentHandler_t* ch) {
    RZ_Object_Delete(ch->optionStates);
    ch->optionStates = nullptr;
}

// The img shell: a container holding the built-in placeholder image.
RZ_LMgr_Box_t* NewImageShell() {
    RZ_LMgr_ContainerBox_t* shell = RZ_LMgr_ContainerBox_New(1);
    if (!shell) return nullptr;
    RZ_LMgr_ImageBox_t* image =
        RZ_LMgr_ImageBox_New(1, RZ_Image_CannedImages_GetImage(&RZ_Image_CannedImages, kPlaceholderImage));
    // A successful AddChild hands the image to the shell. Before that the two are separate
    // objects, so a failure has to delete both.
    if (!image || RZ_LMgr_ContainerBox_AddChild(shell, &image->super.super) != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(image);
        RZ_Object_Delete(shell);
        return nullptr;
    }
    return &shell->super;
}

// The box of an element type; `refused` is set for a table row or cell out
// of place (nothing is made then).
RZ_LMgr_Box_t* NewElementBox(RZ_Wml1x_ContentHandler_t* ch, RZ_Uint16 type, bool* refused) {
    *refused = false;
    switch (type) {
        case RZ_WML_ELEM_TEXT:
            // The text box starts without a text; only its place in the tree and its id are
            // settled here.
            return AsBox(RZ_LMgr_TextBox_New(1, nullptr));
        case RZ_WML_ELEM_PRE:
        case RZ_WML_ELEM_P:
        case RZ_WML_ELEM_FIELDSET:
        case RZ_WML_ELEM_OPTGROUP:
        case RZ_WML_ELEM_SELECT: {
            RZ_LMgr_Box_t* box = AsBox(RZ_LMgr_BidiFlowBox_New(2));
            if (box && SetBlock(box) != RZ_STAT_SUCCESS) {
                RZ_Object_Delete(box);
                return nullptr;
            }
            return box;
        }
        case RZ_WML_ELEM_A:
        case RZ_WML_ELEM_ANCHOR: {
            RZ_LMgr_EventHandler_t* handler = RZ_Wml1x_EventHandler_New(ch);
            if (!handler) return nullptr;
            // A box whose construction failed has deleted the handler.
            return AsBox(RZ_LMgr_ActiveContainerBox_New(1, handler));
        }
        case RZ_WML_ELEM_TABLE: {
            RZ_LMgr_Box_t* box = AsBox(RZ_LMgr_StaticTableBox_New(1));
            if (box && SetBlock(box) != RZ_STAT_SUCCESS) {
                RZ_Object_Delete(box);
                return nullptr;
            }
            return box;
        }
        case RZ_WML_ELEM_TR:
            // The match is exact and looks at currentBox alone: a tr straight inside a table is
            // accepted, a tr inside a p within that table is refused. The td case checks for a row
            // in the same way.
            if (!RZ_LMgr_Box_IsExactly(ch->currentBox, &RZ_LMgr_StaticTableBox_Class)) {
                *refused = true;
                return nullptr;
            }
            return AsBox(RZ_LMgr_StaticTableRowBox_New(1));
        case RZ_WML_ELEM_TD:
            if (!RZ_LMgr_Box_IsExactly(ch->currentBox, &RZ_LMgr_StaticTableRowBox_Class)) {
                *refused = true;
                return nullptr;
            }
            return AsBox(RZ_LMgr_StaticTableCellBox_New(1));
        case RZ_WML_ELEM_B:
        case RZ_WML_ELEM_BIG:
        case RZ_WML_ELEM_EM:
        case RZ_WML_ELEM_I:
        case RZ_WML_ELEM_SMALL:
        case RZ_WML_ELEM_STRONG:
        case RZ_WML_ELEM_U:
            return AsBox(RZ_LMgr_ContainerBox_New(2));
        case RZ_WML_ELEM_BR:
            return AsBox(RZ_LMgr_BreakBox_New(1));
        case RZ_WML_ELEM_IMG:
            return NewImageShell();
        default:  // do, input, option and the unknown element: placeholders
            return AsBox(RZ_LMgr_ContainerBox_New(1));
    }
}

// The element types the display shows (the unknown element as a shell).
bool IsShownType(RZ_Uint16 type) {
    switch (type) {
        case RZ_WML_ELEM_TEXT: case RZ_WML_ELEM_PRE: case RZ_WML_ELEM_A: case RZ_WML_ELEM_TD:
        case RZ_WML_ELEM_TR: case RZ_WML_ELEM_TABLE: case RZ_WML_ELEM_P: case RZ_WML_ELEM_ANCHOR:
        case RZ_WML_ELEM_B: case RZ_WML_ELEM_BIG: case RZ_WML_ELEM_BR: case RZ_WML_ELEM_DO:
        case RZ_WML_ELEM_EM: case RZ_WML_ELEM_FIELDSET: case RZ_WML_ELEM_I: case RZ_WML_ELEM_IMG:
        case RZ_WML_ELEM_INPUT: case RZ_WML_ELEM_OPTGROUP: case RZ_WML_ELEM_OPTION: case RZ_WML_ELEM_SELECT:
        case RZ_WML_ELEM_SMALL: case RZ_WML_ELEM_STRONG: case RZ_WML_ELEM_U:
            return true;
        default:
            return false;
    }
}

// The context is the interpreter embedded in the handler, as passed by RZ_Wml1x_TimerCreate, so
// the timer must not outlive the handler.
void CardTimerExpired(void* context) { RZ_Wml_CardTimerExpired(static_cast<RZ_Wml_Interp_t*>(context)); }

const RZ_System_Timer_Class_t* TimerClass(RZ_System_UJXTimer_t* timer) {
    return RZ_ClassOf<RZ_System_Timer_Class_t>(timer);
}

// The entries are matched by position, so their order must stay that of the table's type; the same
// holds for the timer table below.
const RZ_Wml_DisplayApi_t kDisplay = {
    RZ_Wml1x_StartCard,       RZ_Wml1x_EndCard,        RZ_Wml1x_ClearCard,      RZ_Wml1x_AddElement,
    RZ_Wml1x_IntrinsicEventHook, RZ_Wml1x_GetOptionState, RZ_Wml1x_SetOptionState, RZ_Wml1x_CardEnteredHook,
};
const RZ_Wml_TimerApi_t kTimer = {
    RZ_Wml1x_TimerCreate, RZ_Wml1x_TimerRead,  RZ_Wml1x_TimerDestroy,
    RZ_Wml1x_TimerResume, RZ_Wml1x_TimerPause, RZ_Wml1x_TimerIsRunning,
};
const RZ_Wml_Api_t kApi = {&kDisplay, &kTimer};

}  // namespace

const RZ_Wml_Api_t* RZ_Wml1x_GetWmlApi() { return &kApi; }

// ---- Display table ----

RZ_Status_t RZ_Wml1x_StartCard(void* handler) {
    RZ_Wml1x_ContentHandler_t* ch = Handler(handler);
    RZ_Logger_Log(1, "<card>");
    // Element ids start again at 0 with each card, so whatever is tied to the old ids has to go
    // first. A state kept for option 5 of the old card would otherwise be read for element 5 of
    // the new one.
    RZ_HED_CompositeNode_DeleteChildren(&ch->super.composite);
    RZ_Object_Delete(BoxTree(ch));
    BoxTree(ch) = nullptr;
    // The pointers are cleared before the new root is made: if that fails, AddElement finds no
    // currentBox and returns a failure instead of using a deleted box.
    ch->currentBox = nullptr;
    DeleteOptionStates(ch);

    RZ_LMgr_BidiFlowBox_t* root = RZ_LMgr_BidiFlowBox_New(0);
    if (!root) return RZ_STAT_OUT_OF_MEMORY;
    RZ_LMgr_Box_t* rootBox = AsBox(root);
    // The handler holds the root before it is styled, so a failure below needs no cleanup here:
    // the next StartCard deletes it.
    BoxTree(ch) = rootBox;
    ch->currentBox = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(root);
    if (SetBlock(rootBox) != RZ_STAT_SUCCESS || RZ_Wml1x_DefaultStyle_Root(rootBox) != RZ_STAT_SUCCESS)
        return RZ_STAT_OUT_OF_MEMORY;

    ch->lastId = 0;
    // The key size of 2 and the value size of 1 match the RZ_Int16 id and the RZ_Uint8 state whose
    // addresses the option functions hand to the map.
    ch->optionStates = RZ_ADT_ResizableMap_New(2, 1, 8, 4);
    return ch->optionStates ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

// The box tree and currentBox stay until the next StartCard. Without the map, options read as 0
// and setting one fails.
RZ_Status_t RZ_Wml1x_ClearCard(void* handler) {
    RZ_Wml1x_ContentHandler_t* ch = Handler(handler);
    DeleteOptionStates(ch);
    RZ_HED_CompositeNode_DeleteChildren(&ch->super.composite);
    return RZ_STAT_SUCCESS;
}

// Tells whether later elements nest inside this one. An end element moves currentBox up one level
// whatever it closes, so it may follow only types that answer true here: an end for a br inside a
// p would close the p.
RZ_Bool RZ_Wml1x_IsContainerElement(RZ_Uint16 type) {
    switch (type) {
        case RZ_WML_ELEM_PRE:
        case RZ_WML_ELEM_A:
        case RZ_WML_ELEM_TD:
        case RZ_WML_ELEM_TR:
        case RZ_WML_ELEM_TABLE:
        case RZ_WML_ELEM_P:
        case RZ_WML_ELEM_ANCHOR:
        case RZ_WML_ELEM_B:
        case RZ_WML_ELEM_BIG:
        case RZ_WML_ELEM_EM:
        case RZ_WML_ELEM_FIELDSET:
        case RZ_WML_ELEM_I:
        case RZ_WML_ELEM_OPTGROUP:
        case RZ_WML_ELEM_OPTION:
        case RZ_WML_ELEM_SELECT:
        case RZ_WML_ELEM_SMALL:
        case RZ_WML_ELEM_STRONG:
        case RZ_WML_ELEM_U:
            return true;
        case RZ_WML_ELEM_TEXT:
        case RZ_WML_ELEM_END:
        case RZ_WML_ELEM_BR:
        case RZ_WML_ELEM_DO:
        case RZ_WML_ELEM_IMG:
        case RZ_WML_ELEM_INPUT:
            return false;
        default:
            RZ_ASSERT(!"element type the display does not show");
            return false;
    }
}

RZ_Status_t RZ_Wml1x_AddElement(void* handler, RZ_Uint16 type, RZ_Wml_Element_t* element) {
    RZ_Wml1x_ContentHandler_t* ch = Handler(handler);
    if (!ch->currentBox) return RZ_STAT_FAILURE;
    // The id is written before the box is made, so the element carries it even when the call then
    // fails; the counter itself moves on only when the call succeeds.
    if (element) element->id = ch->lastId;

    if (type == RZ_WML_ELEM_END) {
        // The root has no parent, so a surplus end element leaves currentBox at the root. End
        // elements use up an id too: p, text, end, br get 0, 1, 2, 3.
        if (ch->currentBox->super.parent) ch->currentBox = ch->currentBox->super.parent;
        ++ch->lastId;
        return RZ_STAT_SUCCESS;
    }

    bool refused = false;
    RZ_LMgr_Box_t* box = NewElementBox(ch, type, &refused);
    if (refused) return RZ_STAT_WML_BAD_DECK;
    if (!box) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Status_t status = RZ_LMgr_ContainerBox_AddChild(ch->currentBox, box);
    // An unknown element that the current box will not take is no error unless memory ran out: it
    // is skipped below but still uses up its id, so the ids after it stay the same.
    if (status != RZ_STAT_SUCCESS && !(type == RZ_WML_ELEM_UNKNOWN && status != RZ_STAT_OUT_OF_MEMORY)) {
        RZ_Object_Delete(box);
        return status;
    }
    if (status != RZ_STAT_SUCCESS) {  // the unknown element's shell is left out
        RZ_Object_Delete(box);
        ++ch->lastId;
        return RZ_STAT_SUCCESS;
    }
    // The id ties the box to its element. For an img it sits on the shell, not on the image
    // inside.
    status = RZ_LMgr_Box_SetProperty(box, RZ_WML1X_PROP_ELEMENT_ID, RZ_CSS_Value_Integer(ch->lastId));
    if (status != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(box);
        return status;
    }
    if (type == RZ_WML_ELEM_IMG) {
        auto* shell = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box);
        // This has to follow AddChild above, because the rule finds an enclosing link through the
        // parents. Its status is ignored: a missing frame does not fail the element.
        RZ_Wml1x_DefaultStyle_ImageInLink(RZ_LMgr_ContainerBox_GetChild(shell, 0));
    }
    // Any other type is kept as an empty shell, like the unknown element.
    if (IsShownType(type) && RZ_Wml1x_IsContainerElement(type))
        ch->currentBox = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box);
    ++ch->lastId;
    return RZ_STAT_SUCCESS;
}

// This hook and the card-entered hook only fill their slots in the display table: they report
// success and change nothing.
RZ_Status_t RZ_Wml1x_IntrinsicEventHook(void*) { return RZ_STAT_SUCCESS; }

RZ_Status_t RZ_Wml1x_CardEnteredHook(void*) { return RZ_STAT_SUCCESS; }

// An id that was never set reads as 0, as does every id while there is no map, and the call still
// succeeds. After a set of id 5 to 1, id 5 gives 1 and id 6 gives 0.
RZ_Status_t RZ_Wml1x_GetOptionState(void* handler, RZ_Int16 id, RZ_Uint8* state) {
    RZ_Wml1x_ContentHandler_t* ch = Handler(handler);
    const auto* stored = ch->optionStates ? static_cast<const RZ_Uint8*>(RZ_ADT_Map_GetUnsafe(ch->optionStates, &id))
                                          : nullptr;
    if (state) *state = stored ? *stored : 0;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wml1x_SetOptionState(void* handler, RZ_Int16 id, RZ_Uint8 state) {
    RZ_Wml1x_ContentHandler_t* ch = Handler(handler);
    if (!ch->optionStates) return RZ_STAT_FAILURE;
    return RZ_ADT_Map_Set(ch->optionStates, &id, &state);
}

// ---- Timer table ----

RZ_Status_t RZ_Wml1x_TimerCreate(void* handler, RZ_Uint16 tenths) {
    RZ_Wml1x_ContentHandler_t* ch = Handler(handler);
    // A timer still held (paused by a cancel or the background, then started
    // anew) goes first: the browser has few timers.
    RZ_Object_Delete(ch->cardTimer);
    // Tenths of a second become milliseconds: 50 gives 5000. The largest input, 65535, gives
    // 6553500, which needs the 32 bits. If no timer can be made, cardTimer ends up null and the
    // old timer is gone all the same.
    ch->cardTimer = RZ_System_UJXTimer_New(CardTimerExpired, &ch->interp, static_cast<RZ_Uint32>(tenths) * 100, false);
    return ch->cardTimer ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE;
}

RZ_Status_t RZ_Wml1x_TimerRead(void* handler, RZ_Uint16* tenths) {
    RZ_System_UJXTimer_t* timer = Handler(handler)->cardTimer;
    if (!timer) return RZ_STAT_BAD_INPUT_PARAM;
    RZ_Uint32 milliseconds = 0;
    const RZ_Status_t status = TimerClass(timer)->getRemainingTime(&timer->super, &milliseconds);
    // The division rounds down: 1999 ms reads as 19 tenths, and anything under 100 ms as 0
    // although the timer has not run out yet.
    if (tenths) *tenths = static_cast<RZ_Uint16>(milliseconds / 100);
    return status;
}

RZ_Status_t RZ_Wml1x_TimerDestroy(void* handler) {
    RZ_Wml1x_ContentHandler_t* ch = Handler(handler);
    if (!ch->cardTimer) return RZ_STAT_BAD_INPUT_PARAM;
    RZ_Object_Delete(ch->cardTimer);
    // Clearing the pointer makes a second destroy return RZ_STAT_BAD_INPUT_PARAM instead of
    // deleting the timer twice.
    ch->cardTimer = nullptr;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wml1x_TimerResume(void* handler) {
    RZ_System_UJXTimer_t* timer = Handler(handler)->cardTimer;
    if (!timer) return RZ_STAT_BAD_INPUT_PARAM;
    return RZ_System_Timer_Start(&timer->super);
}

// The stopped timer stays in cardTimer, so it can be resumed, read or destroyed later.
RZ_Status_t RZ_Wml1x_TimerPause(void* handler) {
    RZ_System_UJXTimer_t* timer = Handler(handler)->cardTimer;
    if (!timer) return RZ_STAT_BAD_INPUT_PARAM;
    return RZ_System_Timer_Stop(&timer->super);
}

// Unlike the other timer calls, this one takes a missing timer as a normal case: it reports 0 and
// succeeds.
RZ_Status_t RZ_Wml1x_TimerIsRunning(void* handler, RZ_Uint8* running) {
    RZ_System_UJXTimer_t* timer = Handler(handler)->cardTimer;
    RZ_Bool on = false;
    if (timer) TimerClass(timer)->isRunning(&timer->super, &on);
    if (running) *running = on ? 1 : 0;
    return RZ_STAT_SUCCESS;
}

RZ_System_UJXTimer_t* RZ_Wml1x_GetTimer(void* handler) { return Handler(handler)->cardTimer; }

// Only the pointer is stored; a timer held before is not deleted, so the caller has to see to it
// first. The new one belongs to the handler from here on: TimerCreate and TimerDestroy delete it.
void RZ_Wml1x_SetTimer(void* handler, RZ_System_UJXTimer_t* timer) { Handler(handler)->cardTimer = timer; }

// ---- Queries by element id ----

RZ_Status_t RZ_Wml_GetElementById(RZ_Wml_Interp_t* interp, RZ_Int16 id, RZ_Uint16* type, RZ_Wml_Element_t** element) {
    if (!interp) return RZ_STAT_BAD_INPUT_PARAM;
    const RZ_Int32 index = RZ_Wml_ElementIndex(interp, id);
    // 0 is neither success nor an error: no element has this id, and the outputs are left
    // untouched.
    if (index < 0) return 0;
    RZ_Wml_Element_t* found = interp->elementTable[index];
    if (element) *element = found;
    RZ_Uint16 token = 0;
    const RZ_Status_t status = RZ_Wml_Decoder_GetElementType(interp->decoder, found, &token);
    if (type) *type = token;
    return status;
}

RZ_Status_t RZ_Wml_GetElementAttribute(RZ_Wml_Interp_t* interp, RZ_Int16 id, RZ_Uint16 attribute, RZ_Ucs2** value) {
    *value = nullptr;
    RZ_Uint16 type = 0;
    RZ_Wml_Element_t* element = nullptr;
    RZ_Status_t status = RZ_Wml_GetElementById(interp, id, &type, &element);
    if (status != RZ_STAT_SUCCESS) return status;

    if (attribute == RZ_WML_ATTR_TEXT) {
        if (type == RZ_WML_ELEM_TEXT) return RZ_Wml_Decoder_GetText(interp->decoder, element, interp->var_list, value);
        // Only options and links lend their child's text; for other types the answer is 0 with a
        // null value.
        if (type != RZ_WML_ELEM_OPTION && type != RZ_WML_ELEM_A && type != RZ_WML_ELEM_ANCHOR) return 0;
        RZ_Wml_Element_t child{};
        RZ_Uint16 childType = 0;
        // Only the first child counts: a link that starts with the text Go gives Go, while one
        // that starts with an image gives 0, even if text follows.
        if (!RZ_Wml_Decoder_GetFirstChild(interp->decoder, element, &child) ||
            RZ_Wml_Decoder_GetElementType(interp->decoder, &child, &childType) != RZ_STAT_SUCCESS ||
            childType != RZ_WML_ELEM_TEXT)
            return 0;
        // The document layer's text getter reads texts of text nodes: the
        // element's text is its first child's.
        return RZ_Wml_Decoder_GetText(interp->decoder, &child, interp->var_list, value);
    }

    status = RZ_Wml_Decoder_GetAttributeString(interp->decoder, element, attribute, interp->var_list, value);
    // A missing attribute is thus a success with a null value, while a missing element or text
    // returns 0. Callers have to check the value as well as the status.
    if (status == 0) return RZ_STAT_SUCCESS;  // no such attribute
    if (status != RZ_STAT_SUCCESS) return status;
    // An invalid input format is freed and dropped, so the caller sees the same result as for an
    // input without one. In other cases the string is handed to the caller.
    if (attribute == RZ_WML_ATTR_FORMAT && *value && !RZ_Wml_IsValidFormat(*value)) {
        RZ_Str_Delete(*value);
        *value = nullptr;
    }
    return RZ_STAT_SUCCESS;
}
