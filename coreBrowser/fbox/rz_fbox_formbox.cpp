// The form box base: construction with the box's skin and interactor,
// drawing and sizing through the skin, the reset back to the control's
// initial value, and the radio buttons' initial selection; the skin and
// interactor bases.
#include "rz_fbox_formbox.h"

#include "rz_fbox_checkbox.h"
#include "rz_fbox_select.h"
#include "rz_lmgr_visitor.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

RZ_FBox_FormBox_t* FormOf(void* box) { return static_cast<RZ_FBox_FormBox_t*>(box); }

const RZ_FBox_FormLiaison_Class_t* Slots(RZ_FBox_FormLiaison_t* liaison) {
    return RZ_FBox_FormLiaison_ClassOf(liaison);
}

// Takes one argument and moves the list on. Pointers are passed as words as well, so the order of
// the calls alone decides which argument is which.
RZ_Word NextWord(va_list* args) { return va_arg(*args, RZ_Word); }

// True also for classes derived from the radio box, but not for a plain check box.
bool IsRadioBox(const void* box) { return RZ_Object_IsInstanceOf(box, &RZ_FBox_RadioBox_Class); }

}  // namespace

// ---- Class records ----

const RZ_FBox_FormBox_Class_t RZ_FBox_FormBox_Class = {
    {{{{RZ_Class(&RZ_LMgr_ActiveBox_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_FBox_FormBox_t),
      RZ_FBox_FormBox_Construct,
      RZ_FBox_FormBox_Destruct},
     RZ_LMgr_Box_DefaultSplit,
     RZ_FBox_FormBox_Resize,
     RZ_FBox_FormBox_GetMinimumContentSize,
     RZ_FBox_FormBox_HasFixedContentSize,
     RZ_LMgr_Box_DefaultConstrain,
     RZ_FBox_FormBox_Draw,
     RZ_LMgr_Box_Render,
     RZ_LMgr_Box_DefaultGetBaseline,
     RZ_LMgr_Box_DefaultShift,
     RZ_LMgr_Box_DefaultClone},
    nullptr,  // the active box's slot
    nullptr,  // createSkin: the concrete box's
    nullptr,  // createInteractor: the concrete box's
    RZ_FBox_FormBox_Reset,
};

// The base has neither operation, and drawing and sizing call them without a test, so this class
// serves only to be derived from.
const RZ_FBox_Skin_Class_t RZ_FBox_Skin_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_FBox_Skin_t),
     RZ_FBox_Skin_Construct,
     nullptr},
    nullptr,
    nullptr,
};

// The event operation is left empty for derived interactors to supply.
const RZ_FBox_Interactor_Class_t RZ_FBox_Interactor_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_FBox_Interactor_t),
     RZ_FBox_Interactor_Construct,
     nullptr},
    nullptr,
};

// ---- Construction ----

RZ_Status_t RZ_FBox_FormBox_Construct(RZ_Object_t* object, va_list* args) {
    // The active box takes its own arguments from the same list first. Reading the id or the
    // liaison before this call would fetch the wrong values.
    const RZ_Status_t status = RZ_LMgr_ActiveBox_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_FBox_FormBox_t* box = FormOf(object);
    box->formControlId = reinterpret_cast<RZ_DOM_Node_t*>(NextWord(args));
    box->formLiaison = reinterpret_cast<RZ_FBox_FormLiaison_t*>(NextWord(args));
    // This is the class of the object being built, not the form box's, so each kind of box gets
    // its own skin. The box already has its id and liaison when the creator sees it.
    const RZ_FBox_FormBox_Class_t* cls = RZ_FBox_FormBox_ClassOf(box);
    RZ_ASSERT(cls->createSkin != nullptr);
    box->skin = cls->createSkin(box);
    if (!box->skin) return RZ_STAT_OUT_OF_MEMORY;
    // A select skin can have other holders than the box. The mark says that the box still uses it,
    // and the destructor takes it back.
    if (RZ_Object_IsInstanceOf(box->skin, &RZ_FBox_SelectSkin_Class))
        reinterpret_cast<RZ_FBox_SelectSkin_t*>(box->skin)->attached = 1;
    // A missing creator and one that returns null, as the check box's does, both leave the box
    // without an interactor. Neither makes the construction fail.
    box->interactor = cls->createInteractor ? cls->createInteractor(box) : nullptr;
    return RZ_STAT_SUCCESS;
}

void RZ_FBox_FormBox_Destruct(RZ_Object_t* object) {
    RZ_FBox_FormBox_t* box = FormOf(object);
    if (box->skin) {
        if (RZ_Object_IsInstanceOf(box->skin, &RZ_FBox_SelectSkin_Class)) {
            auto* skin = reinterpret_cast<RZ_FBox_SelectSkin_t*>(box->skin);
            // Cleared before the release, because the skin may no longer exist afterwards. Other
            // holders can see from it that the box is gone.
            skin->attached = 0;
            RZ_FBox_SelectSkin_Release(skin);
        } else {
            // Any other skin belongs to the box alone and goes with it.
            RZ_Object_Delete(box->skin);
        }
        box->skin = nullptr;
    }
    if (box->interactor) RZ_Object_Delete(box->interactor);
    box->interactor = nullptr;
}

// ---- Drawing and size ----

RZ_Status_t RZ_FBox_FormBox_Draw(RZ_LMgr_Box_t* box, RZ_GDI_DC* dc, RZ_Bool hasFocus) {
    RZ_FBox_FormBox_t* form = FormOf(box);
    // A skin is required from construction on, so there is no fallback drawing.
    RZ_ASSERT(form->skin != nullptr);
    return RZ_ClassOf<RZ_FBox_Skin_Class_t>(form->skin)->draw(form->skin, form, dc, hasFocus);
}

RZ_Status_t RZ_FBox_FormBox_GetMinimumContentSize(RZ_LMgr_Box_t* box, RZ_LMgr_Size_t* size) {
    RZ_FBox_FormBox_t* form = FormOf(box);
    RZ_ASSERT(form->skin != nullptr && size != nullptr);
    // The skin writes to a local size, so the caller's is untouched when the skin fails.
    RZ_LMgr_Size_t local{0, 0};
    const RZ_Status_t status = RZ_ClassOf<RZ_FBox_Skin_Class_t>(form->skin)->getSize(form->skin, form, &local);
    if (status != RZ_STAT_SUCCESS) return RZ_Status_Fold(status);
    *size = local;
    return RZ_STAT_SUCCESS;
}

// Sets the frame to the content size plus the edges on both sides and leaves its position alone. A
// content width of 13 with borders of 1 and paddings of 2 gives 13 + 2 + 4 = 19.
RZ_Status_t RZ_FBox_FormBox_Resize(RZ_LMgr_Box_t* box) {
    RZ_LMgr_Edges_t border{};
    RZ_LMgr_Edges_t padding{};
    RZ_LMgr_Box_GetBorderWidth(box, &border);
    RZ_LMgr_Box_GetPadding(box, &padding);
    RZ_LMgr_Size_t size{0, 0};
    const RZ_Status_t status = RZ_LMgr_Box_GetMinimumContentSize(box, &size);
    // On failure the frame keeps its former size.
    if (status != RZ_STAT_SUCCESS) return RZ_Status_Fold(status);
    box->frame.width = static_cast<RZ_Int16>(size.width + border.left + border.right + padding.left + padding.right);
    box->frame.height = static_cast<RZ_Int16>(size.height + border.top + border.bottom + padding.top + padding.bottom);
    return RZ_STAT_SUCCESS;
}

// The size comes from the skin for every form box, whatever the surrounding layout offers.
RZ_Bool RZ_FBox_FormBox_HasFixedContentSize(RZ_LMgr_Box_t*) { return true; }

// ---- Values ----

RZ_Status_t RZ_FBox_FormBox_Reset(RZ_FBox_FormBox_t* box) {
    RZ_FBox_FormLiaison_t* liaison = box->formLiaison;
    RZ_ASSERT(liaison != nullptr);
    // No text stands for the initial value here. A control that accepts it is finished; any other
    // status leads on to the ways for boolean controls.
    const RZ_Status_t status = Slots(liaison)->setStringValue(liaison, box->formControlId, nullptr);
    if (status == RZ_STAT_SUCCESS) return status;
    // Must come before the check box test below, which a radio box would pass too. A radio button
    // is reset through its group and not by its own initial value.
    if (IsRadioBox(box)) {
        // The group takes its initial selection again; only a content
        // handler with radio buttons can say what that is.
        const RZ_FBox_LiaisonKind_t* kind = RZ_FBox_FindLiaisonKind(liaison);
        // With no way to initialise the group, the status of the refused string value is what the
        // caller gets.
        if (!kind || !kind->initRadioGroup) return status;
        return kind->initRadioGroup(liaison, box->formControlId, 1);
    }
    // Stays 0 for a box that is not a check box, so such a box is set to off.
    RZ_Uint8 value = 0;
    if (RZ_Object_IsInstanceOf(box, &RZ_FBox_CheckBox_Class))
        value = Slots(liaison)->getInitialBoolValue(liaison, box->formControlId);
    return Slots(liaison)->setBoolValue(liaison, box->formControlId, &value);
}

RZ_Status_t RZ_FBox_FormBox_InitRadioBoxes(RZ_FBox_FormLiaison_t* liaison) {
    RZ_ASSERT(liaison != nullptr);
    RZ_LMgr_BoxVisitor_t* walker = RZ_LMgr_BoxVisitor_New(liaison->boxTree);
    if (!walker) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Bool skip = false;
    // The first box returned is dropped, so only boxes below the root are looked at. The skip flag
    // stays false so that the walk goes down into it.
    RZ_LMgr_BoxVisitor_NextBox(walker, &skip);  // the tree's own root
    // The walk ends at the first null box. A radio box whose initialisation fails does not stop
    // the others, as the status is not looked at.
    while (RZ_LMgr_Box_t* box = RZ_LMgr_BoxVisitor_NextBox(walker, &skip))
        if (IsRadioBox(box)) Slots(liaison)->initBoolValue(liaison, FormOf(box)->formControlId);
    RZ_Object_Delete(walker);
    return RZ_STAT_SUCCESS;
}

// ---- Skins and interactors ----

RZ_Status_t RZ_FBox_Skin_Construct(RZ_Object_t* object, va_list* args) {
    // Only the pointer is kept: the box owns the skin, not the other way round.
    reinterpret_cast<RZ_FBox_Skin_t*>(object)->box = reinterpret_cast<RZ_FBox_FormBox_t*>(NextWord(args));
    return RZ_STAT_SUCCESS;
}

RZ_Text_Abstract_t* RZ_FBox_Skin_BlankWhiteSpace(RZ_Text_Abstract_t* text) {
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = false;
    // A new buffer is demanded because the characters are changed in place and the given text must
    // stay as it is.
    RZ_Ucs2* copy = RZ_Text_GetUCS2Buffer(text, RZ_TEXT_BUFFER_NEW, &count, &mustFree);
    if (!copy) return nullptr;
    bool changed = false;
    // Blanks are passed over first so that they do not count as a change. A tab between "a" and
    // "b" leads to a new text "a b", while "a b" itself changes nothing.
    for (RZ_Text_Length_t i = 0; i < count; ++i)
        if (copy[i] != ' ' && RZ_Str_Isspace(copy[i])) {
            copy[i] = ' ';
            changed = true;
        }
    // The copy is not needed then. The caller can tell by comparing the pointers whether it
    // received a new text to dispose of.
    if (!changed) {
        RZ_Mem_Free(copy);
        return text;
    }
    // Freed with the text, or at once when it cannot be made.
    return RZ_Text_UCS2_New(copy, count, RZ_TEXT_TAKE_OWNERSHIP);
}

RZ_Status_t RZ_FBox_Interactor_Construct(RZ_Object_t* object, va_list* args) {
    // As with the skin, the box is borrowed; the form box deletes its interactor in its
    // destructor.
    reinterpret_cast<RZ_FBox_Interactor_t*>(object)->box = reinterpret_cast<RZ_FBox_FormBox_t*>(NextWord(args));
    return RZ_STAT_SUCCESS;
}
