// The card rendering walk: the shown elements of the current card, in
// document order, reported to the display table, then the template's do
// elements the card does not override; the element table of the card.
#include "rz_wml_render.h"

#include "rz_wml_agent.h"
#include "rz_wml_interp.h"
#include "rz_wml_nav.h"
#include "rz_wml_select.h"
#include "rzx_mem_ujx.h"
#include "rzx_memseg_ujx.h"

using namespace rz_wml_agent;

namespace {

// A token listed here is reported with an opening and an end entry, and its children are walked in
// between. A token that is in neither this list nor IsLeaf and has no branch of its own in
// RZ_Wml_AddCardElements is left out of the display.
bool IsContainer(RZ_Uint16 token) {
    switch (token) {
        case RZ_WML_ELEM_PRE:
        case RZ_WML_ELEM_TD:
        case RZ_WML_ELEM_TR:
        case RZ_WML_ELEM_TABLE:
        case RZ_WML_ELEM_P:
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
        case RZ_WML_ELEM_U: return true;
        default: return false;
    }
}

// Leaves are reported once, without an end entry, and their children are not walked.
bool IsLeaf(RZ_Uint16 token) {
    return token == RZ_WML_ELEM_TEXT || token == RZ_WML_ELEM_BR || token == RZ_WML_ELEM_IMG ||
           token == RZ_WML_ELEM_INPUT;
}

// RZ_STAT_FAILURE from a nested walk means there was nothing to walk, for instance when no child
// iterator could be set up, so the caller carries on. Any other error, such as running out of
// memory, stops the whole card.
bool NestedOk(RZ_Status_t status) { return status == RZ_STAT_SUCCESS || status == RZ_STAT_FAILURE; }

RZ_Status_t AddElement(RZ_Wml_Interp_t* interp, RZ_Uint16 type, RZ_Wml_Element_t* element) {
    return Display(interp)->addElement(interp->browser_app, type, element);
}

// Closes the container just reported.
RZ_Status_t CloseContainer(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* container) {
    // The end entry carries id -1 and the container's domElement. It lives on the stack and never
    // enters the element list, so the table holds only real elements.
    RZ_Wml_Element_t scratch{-1, container->domElement};
    return AddElement(interp, RZ_WML_ELEM_END, &scratch);
}

// A handle in the card segment holding a copy of the element.
RZ_Wml_Element_t* NewHandle(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* element) {
    // The callers' child variable is overwritten on each turn of their loops, while the list keeps
    // pointers, so each element needs storage of its own. Nobody frees a handle singly; it goes
    // with the card segment.
    auto* handle = static_cast<RZ_Wml_Element_t*>(
        RZ_MemSeg_Malloc(sizeof(RZ_Wml_Element_t), RZ_Wml_GetCardSegment(interp)));
    if (handle) RZ_Wml_Decoder_CopyElement(interp->decoder, element, handle);
    return handle;
}

// The elements of the list become the card's element table: one array of
// handles and a NULL-terminated array of pointers to them, in a fresh card
// segment (the list's segment goes).
RZ_Status_t BuildElementTable(RZ_Wml_Interp_t* interp, RZ_Wml_List_t* list) {
    const RZ_Uint32 count = RZ_Wml_List_Count(list);
    // The copy is taken on the heap because the list and its handles lie in the card segment that
    // is freed below. An empty list still asks for room for one element, which avoids a request
    // for zero bytes.
    auto* scratch = static_cast<RZ_Wml_Element_t*>(RZ_Mem_Malloc(sizeof(RZ_Wml_Element_t) * (count ? count : 1)));
    if (!scratch) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Uint32 n = 0;
    for (void* item = RZ_Wml_List_First(list); item && n < count; item = RZ_Wml_List_Next(list))
        scratch[n++] = *static_cast<RZ_Wml_Element_t*>(item);
    // From here on the list and the handles in it are gone, so the caller must not use the list
    // after this call, whatever the status.
    RZ_Wml_FreeCardSegment(interp);
    const RZ_Uint32 segment = RZ_Wml_GetCardSegment(interp);
    auto* handles = static_cast<RZ_Wml_Element_t*>(RZ_MemSeg_Malloc(sizeof(RZ_Wml_Element_t) * (n ? n : 1), segment));
    // One pointer more than there are elements: with three, table[0] to table[2] point into
    // handles and table[3] is the null that ends the table.
    auto** table = static_cast<RZ_Wml_Element_t**>(RZ_MemSeg_Malloc(sizeof(RZ_Wml_Element_t*) * (n + 1), segment));
    // If just one of the two allocations worked, it stays in the card segment and goes with it;
    // only the heap copy has to be freed here. elementTable is not set on this path.
    if (!handles || !table) {
        RZ_Mem_Free(scratch);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    for (RZ_Uint32 i = 0; i < n; ++i) {
        handles[i] = scratch[i];
        table[i] = &handles[i];
    }
    table[n] = nullptr;
    interp->elementTable = table;
    RZ_Mem_Free(scratch);
    return RZ_STAT_SUCCESS;
}

}  // namespace

// Gives the interpreter a new general segment that holds nothing but the variable and parameter
// lists, which drops whatever else the old segment held. The interpreter's fields change only
// after both lists have been moved.
RZ_Status_t RZ_Wml_ResetCardMemory(RZ_Wml_Interp_t* interp) {
    const RZ_Uint32 segment = RZ_MemSeg_Initialize();
    if (!segment) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Wml_VarList_t* vars = interp->var_list ? RZ_Wml_VarList_Move(interp->var_list, segment) : nullptr;
    RZ_Wml_VarList_t* params = interp->param_list ? RZ_Wml_VarList_Move(interp->param_list, segment) : nullptr;
    // A null result is an error only where there was a list to move; an interpreter without
    // variables or parameters passes. On failure the new segment is released and the fields still
    // name the old one.
    if ((interp->var_list && !vars) || (interp->param_list && !params)) {
        RZ_MemSeg_FreeSegment(segment);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    // The old segment is the source of both moves, so it can go only now.
    if (interp->mem_segment_general != RZ_WML_NO_SEGMENT) RZ_MemSeg_FreeSegment(interp->mem_segment_general);
    interp->mem_segment_general = segment;
    interp->var_list = vars;
    interp->param_list = params;
    interp->elementTable = nullptr;
    return RZ_STAT_SUCCESS;
}

// Runs the steps in a fixed order: memory reset, card walk, template walk, element table, selects.
// The walks fill one temporary list, and the table is built from it once both are done, so
// template do elements come after those of the card.
RZ_Status_t RZ_Wml_ShowCard(RZ_Wml_Interp_t* interp, RZ_Bool cancelLoads) {
    if (!interp) return RZ_STAT_BAD_INPUT_PARAM;
    interp->entryEventCount = 0;
    RZ_Status_t status = RZ_Wml_ResetCardMemory(interp);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_Wml_FreeCardSegment(interp);
    // Without a deck there is nothing to show: the call succeeds with the old card's memory
    // released and elementTable null.
    if (!interp->decoder) return RZ_STAT_SUCCESS;
    // -1 means that no do element of type prev has been seen yet; RZ_Wml_AddDoElement updates the
    // marker during both walks.
    interp->prevMarker = -1;
    RZ_Wml_List_t* list = RZ_Wml_List_New(RZ_Wml_GetCardSegment(interp));
    if (!list) return RZ_STAT_OUT_OF_MEMORY;
    if (cancelLoads) RZ_Wml_CancelPendingLoads(interp);
    const RZ_Wml_DisplayApi_t* display = Display(interp);
    status = display->startCard(interp->browser_app);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_Wml_Element_t card;
    if (!RZ_Wml_Decoder_GetCardElement(interp->decoder, &card)) return RZ_STAT_FAILURE;
    status = RZ_Wml_AddCardElements(interp, &card, list);
    if (!NestedOk(status)) return status;
    // A deck without a template gives RZ_STAT_FAILURE here, which is accepted like an empty card.
    status = RZ_Wml_AddTemplateDoElements(interp, list);
    if (!NestedOk(status)) return status;
    status = BuildElementTable(interp, list);
    if (status != RZ_STAT_SUCCESS) return status;
    status = RZ_Wml_InitSelects(interp);
    if (!NestedOk(status)) return status;
    return display->endCard(interp->browser_app);
}

// Walks depth first and reports a parent before its children. A p holding a text and a br is
// reported as P, TEXT, BR, END, while the list receives only P, TEXT and BR.
RZ_Status_t RZ_Wml_AddCardElements(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* parent, RZ_Wml_List_t* list) {
    RZ_Wml_ChildIter_t iter;
    if (RZ_Wml_Decoder_ChildIterInit(&iter, interp->decoder, parent) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    RZ_Wml_Element_t child;
    while (RZ_Wml_Decoder_ChildIterNext(&iter, &child)) {
        RZ_Wml_Element_t* handle = NewHandle(interp, &child);
        if (!handle) return RZ_STAT_OUT_OF_MEMORY;
        RZ_Uint16 token = 0;
        if (RZ_Wml_Decoder_GetElementType(interp->decoder, handle, &token) != RZ_STAT_SUCCESS)
            return RZ_STAT_OUT_OF_MEMORY;
        RZ_Status_t status = RZ_STAT_SUCCESS;
        if (IsContainer(token)) {
            // The display is told before the element is listed, so an element it refuses does not
            // reach the table.
            status = AddElement(interp, token, handle);
            if (status != RZ_STAT_SUCCESS) return status;
            if (RZ_Wml_List_Append(list, handle) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
            // RZ_STAT_FAILURE from the children is tolerated, so that a container without any is
            // still closed below.
            status = RZ_Wml_AddCardElements(interp, handle, list);
            if (!NestedOk(status)) return status;
            status = CloseContainer(interp, handle);
            if (status != RZ_STAT_SUCCESS) return status;
        } else if (IsLeaf(token)) {
            status = AddElement(interp, token, handle);
            if (status != RZ_STAT_SUCCESS) return status;
            if (RZ_Wml_List_Append(list, handle) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
        } else if (token == RZ_WML_ELEM_DO) {
            status = RZ_Wml_AddDoElement(interp, handle, list);
            if (!NestedOk(status)) return status;
        } else if (token == RZ_WML_ELEM_A || token == RZ_WML_ELEM_ANCHOR) {
            status = RZ_Wml_AddLinkElement(interp, handle, list);
            if (!NestedOk(status)) return status;
        } else if (token == RZ_WML_ELEM_UNKNOWN && RZ_Wml_Decoder_HasChildren(interp->decoder, handle)) {
            // An unknown element is transparent: its children are shown as if they stood directly
            // in the parent, with no opening or end entry for the element itself.
            status = RZ_Wml_AddCardElements(interp, handle, list);
            if (!NestedOk(status)) return status;
        }
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wml_AddTemplateDoElements(RZ_Wml_Interp_t* interp, RZ_Wml_List_t* list) {
    RZ_Wml_Element_t templ, card;
    if (!interp->decoder || !RZ_Wml_Decoder_GetTemplateElement(interp->decoder, &templ) ||
        !RZ_Wml_Decoder_GetCardElement(interp->decoder, &card))
        return RZ_STAT_FAILURE;
    RZ_Wml_ChildIter_t iter;
    // A template whose children cannot be iterated adds nothing and is no error.
    if (RZ_Wml_Decoder_ChildIterInit(&iter, interp->decoder, &templ) != RZ_STAT_SUCCESS) return RZ_STAT_SUCCESS;
    RZ_Wml_Element_t child;
    while (RZ_Wml_Decoder_ChildIterNext(&iter, &child)) {
        if (TypeOf(interp, &child) != RZ_WML_ELEM_DO) continue;
        RZ_Ucs2* name = nullptr;
        if (Attr(interp, &child, RZ_WML_ATTR_NAME, &name) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
        // A do without a name goes by its type, so a template do with type "options" and no name
        // is looked up in the card as "options". With neither attribute, nothing can override it.
        if (!name && Attr(interp, &child, RZ_WML_ATTR_TYPE, &name) == RZ_STAT_OUT_OF_MEMORY)
            return RZ_STAT_OUT_OF_MEMORY;
        const bool overridden =
            name && RZ_Wml_Decoder_FindDoElement(interp->decoder, interp->var_list, &card, RZ_WML_ATTR_NAME, name) ==
                        RZ_STAT_SUCCESS;
        RZ_Str_Delete(name);
        if (overridden) continue;
        RZ_Wml_Element_t* handle = NewHandle(interp, &child);
        if (!handle) return RZ_STAT_OUT_OF_MEMORY;
        const RZ_Status_t status = RZ_Wml_AddDoElement(interp, handle, list);
        if (!NestedOk(status)) return status;
    }
    return RZ_STAT_SUCCESS;
}

// The first child that is not text is taken as the task and decides whether the do is shown. The
// element must be a handle from the card segment, because its pointer goes into the list.
RZ_Status_t RZ_Wml_AddDoElement(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* element, RZ_Wml_List_t* list) {
    RZ_Wml_Element_t task;
    bool found = RZ_Wml_Decoder_GetFirstChild(interp->decoder, element, &task);
    while (found && TypeOf(interp, &task) == RZ_WML_ELEM_TEXT) {
        RZ_Wml_Element_t next;
        found = RZ_Wml_Decoder_GetNextSibling(interp->decoder, &task, &next);
        task = next;
    }
    // A do without a task, or with noop as its task, is neither reported nor listed, and that
    // counts as success.
    if (!found) return RZ_STAT_SUCCESS;
    const RZ_Uint16 token = TypeOf(interp, &task);
    if (token == RZ_WML_ELEM_NOOP) return RZ_STAT_SUCCESS;
    auto* handle = const_cast<RZ_Wml_Element_t*>(element);
    const RZ_Status_t status = AddElement(interp, RZ_WML_ELEM_DO, handle);
    if (status != RZ_STAT_SUCCESS) return status;
    if (token == RZ_WML_ELEM_PREV && AttrIs(interp, element, RZ_WML_ATTR_TYPE, "prev")) {
        // The marker holds the id while exactly one such do exists and turns to -2 at the second.
        // With ids 5 and 9 it goes from -1 to 5 to -2, and a third leaves it at -2. Template do
        // elements count too.
        if (interp->prevMarker == -1)
            interp->prevMarker = element->id;
        else if (interp->prevMarker >= 0)
            interp->prevMarker = -2;
    }
    return RZ_Wml_List_Append(list, handle) == RZ_STAT_OUT_OF_MEMORY ? RZ_STAT_OUT_OF_MEMORY : RZ_STAT_SUCCESS;
}

// Shows a link only if it leads somewhere: it needs an href, or else a go, prev or refresh among
// its direct children.
RZ_Status_t RZ_Wml_AddLinkElement(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* element, RZ_Wml_List_t* list) {
    RZ_Ucs2* href = nullptr;
    const RZ_Status_t read = Attr(interp, element, RZ_WML_ATTR_HREF, &href);
    // RZ_STAT_FAILURE is read as a missing attribute and leads to the search for a task; other
    // errors end the walk.
    if (read != RZ_STAT_SUCCESS && read != RZ_STAT_FAILURE) return read;
    const bool hasHref = href != nullptr;
    RZ_Str_Delete(href);
    if (!hasHref) {
        RZ_Uint16 task = 0;
        RZ_Wml_ChildIter_t iter;
        if (RZ_Wml_Decoder_ChildIterInit(&iter, interp->decoder, element) == RZ_STAT_SUCCESS) {
            RZ_Wml_Element_t child;
            // The first task found decides, so a noop that stands before a go still makes this a
            // link without effect.
            while (!task && RZ_Wml_Decoder_ChildIterNext(&iter, &child)) {
                const RZ_Uint16 token = TypeOf(interp, &child);
                if (token == RZ_WML_ELEM_GO || token == RZ_WML_ELEM_PREV || token == RZ_WML_ELEM_REFRESH ||
                    token == RZ_WML_ELEM_NOOP)
                    task = token;
            }
        }
        // The return comes before the children are walked, so the text inside such a link is not
        // shown either.
        if (!task || task == RZ_WML_ELEM_NOOP) return RZ_STAT_SUCCESS;
    }
    auto* handle = const_cast<RZ_Wml_Element_t*>(element);
    // Both a and anchor are reported as RZ_WML_ELEM_A, so the display has one kind of link to
    // handle.
    RZ_Status_t status = AddElement(interp, RZ_WML_ELEM_A, handle);
    if (status != RZ_STAT_SUCCESS) return status;
    if (RZ_Wml_List_Append(list, handle) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
    // A task child such as go matches no branch of this walk and is skipped; only the link's
    // visible content is reported.
    status = RZ_Wml_AddCardElements(interp, handle, list);
    if (!NestedOk(status)) return status;
    return CloseContainer(interp, handle);
}
