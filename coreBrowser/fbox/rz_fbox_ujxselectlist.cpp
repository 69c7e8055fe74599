// The phone's select skin, the select list: activating the box hands the
// application services a request from which the phone side reads the
// options and groups one at a time (a stack of frames, one per group being
// read); the chosen item's text comes back later through the completion
// callback, which toggles the option of that text and rebuilds the value.
#include <algorithm>

#include "rz_fbox_select.h"
#include "rz_mvc_shell_services.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

// Counts are one byte and 255 marks the end: the first 254 children are
// listed.
constexpr RZ_Uint16 kMaxListed = 254;

// Activate receives a pointer to the base skin and casts it here through void, which works only
// while super is the first member of the phone's skin.
RZ_FBox_UJXSelectSkin_t* UJX(void* skin) { return static_cast<RZ_FBox_UJXSelectSkin_t*>(skin); }
RZ_FBox_SelectBox_t* SelectOf(RZ_FBox_UJXSelectSkin_t* skin) {
    return reinterpret_cast<RZ_FBox_SelectBox_t*>(skin->super.super.box);
}

// Compares the class itself, so an object of a derived class does not match, and null matches
// nothing.
bool IsExactly(const void* object, const void* cls) {
    return object && static_cast<const RZ_Object_t*>(object)->objClass == static_cast<const RZ_Object_Class_t*>(cls);
}

// The limit is applied before the cast to one byte: 300 children give 254, where the cast alone
// would give 44.
RZ_Uint8 Listed(RZ_Uint16 count) { return static_cast<RZ_Uint8>(std::min(count, kMaxListed)); }

// Frees the frames above the root frame (with the texts the phone side has
// not taken) and ends the list.
void EndList(RZ_FBox_SelectListRequest* request) {
    RZ_FBox_SelectListFrame* f = request->current;
    while (f && f != &request->root) {
        RZ_FBox_SelectListFrame* link = f->link;
        RZ_Mem_Free(f->text);
        RZ_Mem_Free(f);
        f = link;
    }
    request->current = &request->root;
    // The end mark is above every count that Listed can give, so asking for a further item finds
    // the root frame finished and does not start over.
    request->root.index = RZ_FBOX_SELECTLIST_END;
}

RZ_ADT_ResizableVector_t* ChildrenOf(void* container, bool* known) {
    *known = true;
    // A container without a child vector also gives null, so known is what tells it apart from an
    // object that is no container.
    if (IsExactly(container, &RZ_FBox_SelectBox_Class)) return static_cast<RZ_FBox_SelectBox_t*>(container)->children;
    if (IsExactly(container, &RZ_FBox_OptGrpBox_Class)) return static_cast<RZ_FBox_OptGrpBox_t*>(container)->children;
    *known = false;
    return nullptr;
}

// A copy of the text, or none without one; false when out of memory.
bool CopyInto(RZ_Text_Abstract_t* text, RZ_Ucs2** into) {
    *into = nullptr;
    if (!text) return true;
    *into = RZ_FBox_UJXSelectSkin_CopyText(text);
    return *into != nullptr;
}

// The frame's text pointer is overwritten without being freed, so the phone side must have taken
// the previous text before it asks for the next item. The index moves on only after the copy has
// succeeded.
RZ_Status_t DescribeOption(RZ_FBox_SelectListFrame* f, RZ_FBox_OptionBox_t* option) {
    f->isOption = 1;
    f->selected = RZ_FBox_CheckBox_GetState(option) ? 1 : 0;
    if (!CopyInto(option->text, &f->text)) return RZ_STAT_OUT_OF_MEMORY;
    ++f->index;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t EnterOptGrp(RZ_FBox_SelectListRequest* request, RZ_FBox_SelectListFrame* f, RZ_FBox_OptGrpBox_t* group) {
    auto* g = static_cast<RZ_FBox_SelectListFrame*>(RZ_Mem_Malloc(sizeof(RZ_FBox_SelectListFrame)));
    if (!g) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Mem_Memset(g, 0, sizeof(*g));
    g->link = f;
    // The new frame becomes current before its label is copied. If the copy fails, EndList finds
    // the frame on the stack and frees it. The parent's index stays on the group until Produce
    // leaves it.
    request->current = g;
    g->container = group;
    g->index = 0;
    g->count = Listed(RZ_FBox_OptGrpBox_GetChildCount(group));
    g->isOption = 0;
    if (!CopyInto(group->label, &g->text)) return RZ_STAT_OUT_OF_MEMORY;
    return RZ_STAT_SUCCESS;
}

// Each call yields one step. For option A, a group holding B, then option C, the calls give A, the
// group's label, B, end of group, C, and end of list. Leaving the group is what advances the
// parent's index, from 1 to 2 here.
RZ_Status_t Produce(RZ_FBox_SelectListRequest* request) {
    RZ_FBox_SelectListFrame* f = request->current;
    request->endOfGroup = 0;
    if (f->index >= f->count) {
        request->endOfGroup = 1;
        if (f == &request->root) {
            f->index = RZ_FBOX_SELECTLIST_END;
            return RZ_STAT_SUCCESS;
        }
        request->current = f->link;
        ++request->current->index;
        RZ_Mem_Free(f->text);
        RZ_Mem_Free(f);
        return RZ_STAT_SUCCESS;
    }
    bool known = false;
    RZ_ADT_ResizableVector_t* children = ChildrenOf(f->container, &known);
    if (!known) return RZ_STAT_FAILURE;
    RZ_FBox_FormBox_t* child = RZ_FBox_SelectBox_ChildOf(children, f->index);
    if (IsExactly(child, &RZ_FBox_OptionBox_Class))
        return DescribeOption(f, reinterpret_cast<RZ_FBox_OptionBox_t*>(child));
    if (IsExactly(child, &RZ_FBox_OptGrpBox_Class))
        return EnterOptGrp(request, f, reinterpret_cast<RZ_FBox_OptGrpBox_t*>(child));
    return RZ_STAT_FAILURE;
}

// Searches depth first in list order and stops at the first match, so of two options with the same
// text only the first is toggled. Groups are entered but their labels are not compared.
bool SelectIn(RZ_ADT_ResizableVector_t* children, const RZ_Ucs2* text, RZ_Uint16 n) {
    const RZ_Uint16 count = children ? RZ_ADT_Vector_GetSize(children) : 0;
    for (RZ_Uint16 i = 0; i < count; ++i) {
        RZ_FBox_FormBox_t* child = RZ_FBox_SelectBox_ChildOf(children, i);
        if (IsExactly(child, &RZ_FBox_OptGrpBox_Class)) {
            if (SelectIn(reinterpret_cast<RZ_FBox_OptGrpBox_t*>(child)->children, text, n)) return true;
            continue;
        }
        if (!IsExactly(child, &RZ_FBox_OptionBox_Class)) continue;
        auto* option = reinterpret_cast<RZ_FBox_OptionBox_t*>(child);
        if (!option->text) continue;
        RZ_Text_Length_t length = 0;
        RZ_Bool mustFree = 0;
        RZ_Ucs2* chars = RZ_Text_GetUCS2Buffer(option->text, 0, &length, &mustFree);
        // Lengths are compared first, so the comparison stays inside both strings; an empty text
        // matches an option whose text is empty.
        const bool match = chars && length == n && (n == 0 || RZ_Mem_Memcmp(chars, text, n * sizeof(RZ_Ucs2)) == 0);
        if (chars && mustFree) RZ_Mem_Free(chars);
        if (match) {
            // Nothing of the box is touched after this: the liaison may
            // rebuild the page.
            RZ_FBox_OptionBox_Toggle(option);
            return true;
        }
    }
    return false;
}

}  // namespace

// The result is the caller's to free either way: a buffer that must be freed is handed on as it
// is, and one that still belongs to the text is duplicated.
RZ_Ucs2* RZ_FBox_UJXSelectSkin_CopyText(RZ_Text_Abstract_t* text) {
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = 0;
    RZ_Ucs2* chars = RZ_Text_GetUCS2Buffer(text, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_NEW, &count, &mustFree);
    if (!chars || mustFree) return chars;
    return RZ_Str_Strdup(chars);
}

// The items are read through nextItem while showSelectList runs, because the request and its
// frames are freed right after it returns. The choice comes later and needs only the skin's
// address.
RZ_Status_t RZ_FBox_UJXSelectSkin_Activate(RZ_FBox_SelectSkin_t* selectSkin) {
    RZ_FBox_UJXSelectSkin_t* skin = UJX(selectSkin);
    RZ_FBox_SelectBox_t* select = SelectOf(skin);
    RZ_Ucs2* title = nullptr;
    if (select->title) {
        RZ_Text_Length_t count = 0;
        RZ_Bool mustFree = 0;
        RZ_Ucs2* chars = RZ_Text_GetUCS2Buffer(select->title, RZ_TEXT_BUFFER_ALIGNED, &count, &mustFree);
        title = chars && !mustFree ? RZ_Str_Strdup(chars) : chars;
    } else {
        title = RZ_Str_CvtFromAscii("Select");
    }
    if (!title) return RZ_STAT_OUT_OF_MEMORY;

    auto* request = static_cast<RZ_FBox_SelectListRequest*>(RZ_Mem_Malloc(sizeof(RZ_FBox_SelectListRequest)));
    if (!request) {
        RZ_Str_Delete(title);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_Mem_Memset(request, 0, sizeof(*request));
    request->title = title;
    request->reserved = 0;
    request->current = &request->root;
    request->nextItem = RZ_FBox_UJXSelectSkin_NextItem;
    request->root.link = nullptr;
    request->root.container = select;
    request->root.index = 0;
    request->root.count = Listed(RZ_FBox_SelectBox_GetChildCount(select));
    request->multiple = select->multiple;

    const auto* services = static_cast<const RZ_Browser_AppServices_t*>(select->appServices);
    // With a service, the title passes to the phone side and is not freed here; without one it is
    // still ours.
    if (services && services->showSelectList)
        services->showSelectList(request, reinterpret_cast<RZ_Word>(skin), RZ_FBox_UJXSelectSkin_ListCallback);
    else
        RZ_Str_Delete(request->title);
    // Whatever the phone side left unread goes with the request.
    EndList(request);
    RZ_Mem_Free(request->root.text);
    RZ_Mem_Free(request);
    return RZ_STAT_SUCCESS;
}

// After a failure the whole stack is unwound, so the reader finds an ended list and no half-filled
// group frame.
RZ_Status_t RZ_FBox_UJXSelectSkin_NextItem(RZ_FBox_SelectListRequest* request, void*) {
    const RZ_Status_t status = Produce(request);
    if (status != RZ_STAT_SUCCESS) EndList(request);
    return status;
}

RZ_Word RZ_FBox_UJXSelectSkin_ListCallback(RZ_Word result, RZ_Word skin, RZ_Word, RZ_Word) {
    const auto* record = reinterpret_cast<const RZ_FBox_DialogResult*>(result);
    // An answer without a record or value chooses nothing, and the options stay as they were.
    if (!record || !record->value) return RZ_STAT_SUCCESS;
    return RZ_FBox_UJXSelectSkin_ItemChosen(UJX(reinterpret_cast<void*>(skin)),
                                            reinterpret_cast<const RZ_Ucs2*>(record->value));
}

RZ_Status_t RZ_FBox_UJXSelectSkin_ItemChosen(RZ_FBox_UJXSelectSkin_t* skin, const RZ_Ucs2* text) {
    // The skin outlives its box should the choice rebuild the page.
    RZ_FBox_SelectSkin_Reserve(&skin->super);
    RZ_FBox_UJXSelectSkin_SelectByText(skin, text);
    RZ_Status_t status = RZ_STAT_SUCCESS;
    // Toggling may have detached the skin from its box, so the texts are rebuilt only if it is
    // still attached. The reference taken above keeps the skin itself valid for this test and must
    // be released on the way out.
    if (skin->super.attached == 1) {
        status = RZ_FBox_UJXSelectSkin_UpdateValueText(skin);
        if (status == RZ_STAT_SUCCESS) status = RZ_FBox_UJXSelectSkin_UpdateDisplayText(skin);
    }
    RZ_FBox_SelectSkin_Release(&skin->super);
    return status;
}

RZ_Bool RZ_FBox_UJXSelectSkin_SelectByText(RZ_FBox_UJXSelectSkin_t* skin, const RZ_Ucs2* text) {
    if (!text) return 0;
    return SelectIn(SelectOf(skin)->children, text, RZ_Str_Strlen(text)) ? 1 : 0;
}
