/*
 * Turns text elements into layout boxes and registers their handlers in one module table. Three of
 * the four builders add a box to the parent first, apply the element's styles to it, and then let
 * the resulting properties decide whether the box stays, is exchanged for another kind or is
 * removed; a line break keeps its box without such a test. Children are built last, into whichever
 * box is innermost by then. Ownership moves along the way: a box belongs to the parent once it is
 * added, and a text belongs to its text box once that is made.
 */
#include "rz_lmgr.h"
#include "rz_xhtml_contenthandler.h"
#include "rz_xhtml_elementhandler.h"
#include "rzx_mem_ujx.h"

namespace {

using namespace rz_xhtml;

// A static_cast from void* does not adjust the address, so both casts hold only for objects whose
// box or container part lies at their very start.
RZ_LMgr_Box_t* AsBox(void* box) { return static_cast<RZ_LMgr_Box_t*>(box); }
RZ_LMgr_ContainerBox_t* AsContainer(void* box) { return static_cast<RZ_LMgr_ContainerBox_t*>(box); }

// The box must be a child of the parent. It is unlinked before it is deleted, since the parent
// would otherwise keep a pointer to freed memory.
void Drop(RZ_LMgr_ContainerBox_t* parent, RZ_LMgr_Box_t* box) {
    RZ_LMgr_ContainerBox_RemoveChild(parent, box);
    RZ_Object_Delete(box);
}

// The container replaced in the parent by a bidirectional flow box that
// takes its property list; null when out of memory (the container stays).
RZ_LMgr_Box_t* ReplaceByFlow(RZ_LMgr_ContainerBox_t* parent, RZ_LMgr_Box_t* container) {
    // This runs before the element's children are built, so the property list is all that has to
    // move. On success the old container is deleted, and callers must go on with the returned box,
    // not with their old pointer.
    RZ_LMgr_BidiFlowBox_t* flow = RZ_LMgr_BidiFlowBox_New(0);
    if (!flow) return nullptr;
    RZ_LMgr_Box_t* flowBox = AsBox(flow);
    // The new box may come with a list of its own, which would leak if it were simply overwritten.
    if (flowBox->propList) RZ_Object_Delete(flowBox->propList);
    flowBox->propList = container->propList;
    // Each list has one owner: without this null, deleting the container below would free the list
    // that the flow box now uses.
    container->propList = nullptr;
    if (RZ_LMgr_ContainerBox_ReplaceChild(parent, container, flowBox) != RZ_STAT_SUCCESS) {
        // The list goes back before the flow box is deleted, so the container is whole again and
        // the caller can drop it in the usual way.
        container->propList = flowBox->propList;
        flowBox->propList = nullptr;
        RZ_Object_Delete(flow);
        return nullptr;
    }
    RZ_Object_Delete(container);
    return flowBox;
}

}  // namespace

// Builds one of three shapes, chosen by the styled display and float values: a plain container, a
// flow box, or a flow box with a marquee box inside. The plain container is made first because the
// display value is known only after the styles have been applied to some box.
RZ_Status_t RZ_XHTML_coreTextElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                          RZ_XHTML_ContentHandler_t* contentHandler,
                                                          RZ_DOM_Node_t* element, RZ_LMgr_ContainerBox_t* parent) {
    RZ_LMgr_ContainerBox_t* container = RZ_LMgr_ContainerBox_New(0);
    if (!container) return RZ_STAT_OUT_OF_MEMORY;
    RZ_LMgr_Box_t* box = AsBox(container);
    if (RZ_LMgr_ContainerBox_AddChild(parent, box) != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(container);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_XHTML_ElementHandler_ApplyStyles(handler, contentHandler, element, box, nullptr);
    RZ_Uint16 display = RZ_LMgr_Box_GetKeyword(box, RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_INLINE);
    // An element with display none is a success without boxes; returning here also keeps its
    // children from being built.
    if (display == RZ_CSS_KW_NONE) {
        Drop(parent, box);
        return RZ_STAT_SUCCESS;
    }
    // Any float value but none forces the display to block, in the property list as well as in the
    // local copy. A floated marquee therefore becomes an ordinary flow box: display is block by
    // the time the marquee test is reached.
    const bool floats = RZ_LMgr_Box_GetKeyword(box, RZ_CSS_PROP_FLOAT, RZ_CSS_KW_NONE) != RZ_CSS_KW_NONE;
    if (floats) {
        if (RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_DISPLAY, RZ_CSS_Value_Token(RZ_CSS_KW_BLOCK)) != RZ_STAT_SUCCESS) {
            Drop(parent, box);
            return RZ_STAT_OUT_OF_MEMORY;
        }
        display = RZ_CSS_KW_BLOCK;
    }
    RZ_LMgr_ContainerBox_t* content = container;
    if (display == RZ_CSS_KW_BLOCK || display == RZ_CSS_KW_LIST_ITEM || display == RZ_CSS_KW_WAP_MARQUEE || floats) {
        // From here on box and container may point to a deleted object; only when the exchange
        // fails is box still valid and still in the parent.
        RZ_LMgr_Box_t* flow = ReplaceByFlow(parent, box);
        if (!flow) {
            Drop(parent, box);
            return RZ_STAT_OUT_OF_MEMORY;
        }
        content = AsContainer(flow);
        if (display == RZ_CSS_KW_WAP_MARQUEE) {
            // The outer box clips and takes part in the layout as a block, replacing the marquee
            // display value in the list it took over.
            if (RZ_LMgr_Box_SetProperty(flow, RZ_CSS_PROP_OVERFLOW, RZ_CSS_Value_Token(RZ_CSS_KW_HIDDEN)) !=
                    RZ_STAT_SUCCESS ||
                RZ_LMgr_Box_SetProperty(flow, RZ_CSS_PROP_DISPLAY, RZ_CSS_Value_Token(RZ_CSS_KW_BLOCK)) !=
                    RZ_STAT_SUCCESS) {
                Drop(parent, flow);
                return RZ_STAT_OUT_OF_MEMORY;
            }
            RZ_LMgr_MarqueeBox_t* marquee = RZ_LMgr_MarqueeBox_New(0);
            if (!marquee) {
                Drop(parent, flow);
                return RZ_STAT_OUT_OF_MEMORY;
            }
            RZ_LMgr_Box_t* marqueeBox = AsBox(marquee);
            // The inner box keeps its content from wrapping. Border and padding are set to zero
            // because the element's own are in the property list of the outer flow box and would
            // otherwise risk being counted twice.
            const bool set =
                RZ_LMgr_Box_SetProperty(marqueeBox, RZ_CSS_PROP_DISPLAY, RZ_CSS_Value_Token(RZ_CSS_KW_BLOCK)) ==
                    RZ_STAT_SUCCESS &&
                RZ_LMgr_Box_SetProperty(marqueeBox, RZ_CSS_PROP_WHITE_SPACE, RZ_CSS_Value_Token(RZ_CSS_KW_NOWRAP)) ==
                    RZ_STAT_SUCCESS &&
                RZ_LMgr_Box_SetProperty(marqueeBox, RZ_CSS_PROP_BORDER_WIDTH, RZ_CSS_Value_Px(0)) == RZ_STAT_SUCCESS &&
                RZ_LMgr_Box_SetProperty(marqueeBox, RZ_CSS_PROP_PADDING, RZ_CSS_Value_Px(0)) == RZ_STAT_SUCCESS;
            if (!set) {
                // The marquee box has no parent yet, so it is deleted by itself; dropping the flow
                // box would not reach it.
                RZ_Object_Delete(marquee);
                Drop(parent, flow);
                return RZ_STAT_OUT_OF_MEMORY;
            }
            // A marquee box that cannot be added is not an error: content then stays the flow box
            // and the children are built straight into it.
            if (RZ_LMgr_ContainerBox_AddChild(content, marqueeBox) == RZ_STAT_SUCCESS)
                content = AsContainer(marquee);
            else
                RZ_Object_Delete(marquee);
        }
    }
    return RZ_XHTML_ElementHandler_DefaultCreateBoxTree(handler, contentHandler, element, content);
}

// Only the one break box is made; the element's child nodes are not visited. Styles are applied
// only when the box was added, and the first failing status is the one returned.
RZ_Status_t RZ_XHTML_brElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                    RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                                    RZ_LMgr_ContainerBox_t* parent) {
    RZ_LMgr_BreakBox_t* breakBox = RZ_LMgr_BreakBox_New(1);
    if (!breakBox) return RZ_STAT_OUT_OF_MEMORY;
    RZ_LMgr_Box_t* box = AsBox(breakBox);
    RZ_Status_t status = RZ_LMgr_ContainerBox_AddChild(parent, box);
    if (status == RZ_STAT_SUCCESS) status = RZ_XHTML_ElementHandler_ApplyStyles(handler, contentHandler, element, box, nullptr);
    if (status != RZ_STAT_SUCCESS) RZ_Object_Delete(breakBox);
    return status;
}

RZ_Status_t RZ_XHTML_hrElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                    RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                                    RZ_LMgr_ContainerBox_t* parent) {
    RZ_LMgr_RuleBox_t* rule = RZ_LMgr_RuleBox_New();
    if (!rule) return RZ_STAT_OUT_OF_MEMORY;
    RZ_LMgr_Box_t* box = AsBox(rule);
    const RZ_Status_t added = RZ_LMgr_ContainerBox_AddChild(parent, box);
    if (added != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(rule);
        return added;
    }
    RZ_XHTML_ElementHandler_ApplyStyles(handler, contentHandler, element, box, nullptr);
    // A rule whose stored width or height is zero is taken out again, and that counts as success.
    // With a width of 0% the type is Percentage and the number 0.0, so the box goes; with no width
    // and no height stored it stays.
    RZ_LMgr_PropertyValue_t width{};
    RZ_LMgr_PropertyValue_t height{};
    const bool noWidth = RZ_LMgr_Box_GetStoredProperty(box, RZ_CSS_PROP_WIDTH, &width) == RZ_STAT_SUCCESS &&
                         ((width.type == RZ_CSS_ValueType_Px && width.value.integer == 0) ||
                          (width.type == RZ_CSS_ValueType_Percentage && width.value.number == 0.0f));
    // The height test ignores the type and looks at the raw bits, so any value whose bits are all
    // zero counts, such as 0 pixels.
    const bool noHeight = RZ_LMgr_Box_GetStoredProperty(box, RZ_CSS_PROP_HEIGHT, &height) == RZ_STAT_SUCCESS &&
                          height.value.bits == 0;
    if (noWidth || noHeight) Drop(parent, box);
    return RZ_STAT_SUCCESS;
}

// A null text gives a null box, so a failed split needs no test of its own in the caller. The text
// belongs to the box once one is returned; after a null result the caller still has to delete it.
RZ_LMgr_Box_t* RZ_XHTML_qElementHandler_NewQuoteBox(RZ_Text_Abstract_t* text) {
    if (!text) return nullptr;
    return AsBox(RZ_LMgr_TextBox_New(1, text));
}

// Works like the core text builder up to the flow box, but has no marquee case, then places the
// children between two text boxes that hold the quotation marks.
RZ_Status_t RZ_XHTML_qElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                   RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                                   RZ_LMgr_ContainerBox_t* parent) {
    RZ_LMgr_ContainerBox_t* container = RZ_LMgr_ContainerBox_New(0);
    if (!container) return RZ_STAT_OUT_OF_MEMORY;
    RZ_LMgr_Box_t* box = AsBox(container);
    if (RZ_LMgr_ContainerBox_AddChild(parent, box) != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(container);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_XHTML_ElementHandler_ApplyStyles(handler, contentHandler, element, box, nullptr);
    RZ_Uint16 display = RZ_LMgr_Box_GetKeyword(box, RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_INLINE);
    if (display == RZ_CSS_KW_NONE) {
        Drop(parent, box);
        return RZ_STAT_SUCCESS;
    }
    const bool floats = RZ_LMgr_Box_GetKeyword(box, RZ_CSS_PROP_FLOAT, RZ_CSS_KW_NONE) != RZ_CSS_KW_NONE;
    if (floats) {
        if (RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_DISPLAY, RZ_CSS_Value_Token(RZ_CSS_KW_BLOCK)) != RZ_STAT_SUCCESS)
            return RZ_STAT_FAILURE;
        display = RZ_CSS_KW_BLOCK;
    }
    if (display == RZ_CSS_KW_BLOCK || display == RZ_CSS_KW_LIST_ITEM || floats) {
        RZ_LMgr_Box_t* flow = ReplaceByFlow(parent, box);
        if (!flow) {
            Drop(parent, box);
            return RZ_STAT_OUT_OF_MEMORY;
        }
        // The old container is gone after the exchange, and everything below adds to box.
        box = flow;
    }
    // The quote text: the box's own, else two quotation marks.
    RZ_Text_Abstract_t* quotes = nullptr;
    // Two pointers keep ownership apart: quotes may point to a text that the property list owns,
    // while made is set only for a text created here, which is deleted at the end.
    RZ_Text_Abstract_t* made = nullptr;
    RZ_LMgr_PropertyValue_t value{};
    if (RZ_LMgr_Box_GetStoredProperty(box, RZ_CSS_PROP_XYZ_IMODE_QUOTES, &value) == RZ_STAT_SUCCESS &&
        value.type == RZ_CSS_ValueType_Text)
        quotes = static_cast<RZ_Text_Abstract_t*>(value.value.object);
    if (!quotes) {
        static const RZ_Ucs2 kMarks[] = {0x22, 0x22, 0};
        made = RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(kMarks), 2, 0);
        if (!made) return RZ_STAT_OUT_OF_MEMORY;
        quotes = made;
    }
    // Starting from out of memory means that a null at any step of the chain below is reported
    // without further tests.
    RZ_Status_t status = RZ_STAT_OUT_OF_MEMORY;
    // The split is done on a copy, not on the text held by the property. Split at 1, the default
    // pair of marks gives one mark for each side.
    RZ_Text_Abstract_t* closing = RZ_Text_Abstract_Copy(quotes, false);
    RZ_Text_Abstract_t* opening = closing ? RZ_Text_Abstract_Split(closing, 1) : nullptr;
    RZ_LMgr_Box_t* openBox = RZ_XHTML_qElementHandler_NewQuoteBox(opening);
    RZ_LMgr_Box_t* closeBox = openBox ? RZ_XHTML_qElementHandler_NewQuoteBox(closing) : nullptr;
    if (openBox && closeBox) {
        // The two boxes own the texts now; clearing the pointers keeps the cleanup below from
        // deleting them a second time.
        opening = nullptr;
        closing = nullptr;
        status = RZ_LMgr_ContainerBox_AddChild(AsContainer(box), openBox);
        if (status == RZ_STAT_SUCCESS) {
            openBox = nullptr;
            status = RZ_XHTML_ElementHandler_DefaultCreateBoxTree(handler, contentHandler, element, AsContainer(box));
            // The closing mark is added even when building the children failed, and the children's
            // error wins over the result of this call.
            const RZ_Status_t added = RZ_LMgr_ContainerBox_AddChild(AsContainer(box), closeBox);
            if (added == RZ_STAT_SUCCESS) closeBox = nullptr;
            if (status == RZ_STAT_SUCCESS) status = added;
        }
    } else if (openBox) {
        // Only the first box was made: it owns the opening text, while the closing text still has
        // to be deleted here.
        opening = nullptr;
    }
    // Whatever is still non-null at this point was handed to nobody.
    if (openBox) RZ_Object_Delete(openBox);
    if (closeBox) RZ_Object_Delete(closeBox);
    if (opening) RZ_Object_Delete(opening);
    if (closing) RZ_Object_Delete(closing);
    if (made) RZ_Object_Delete(made);
    return status;
}

// The four classes differ only in the slot that builds the boxes; initializing and event handling
// are the shared defaults.
const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_coreTextElementHandler_Class = {
    {RZ_Class(&RZ_XHTML_ElementHandler_Class), RZ_Object_Core_QuerySecondary},
    RZ_XHTML_ElementHandler_DefaultInitialize, RZ_XHTML_coreTextElementHandler_CreateBoxTree,
    RZ_XHTML_ElementHandler_DefaultProcessEvent};
const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_brElementHandler_Class = {
    {RZ_Class(&RZ_XHTML_ElementHandler_Class), RZ_Object_Core_QuerySecondary},
    RZ_XHTML_ElementHandler_DefaultInitialize, RZ_XHTML_brElementHandler_CreateBoxTree,
    RZ_XHTML_ElementHandler_DefaultProcessEvent};
const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_hrElementHandler_Class = {
    {RZ_Class(&RZ_XHTML_ElementHandler_Class), RZ_Object_Core_QuerySecondary},
    RZ_XHTML_ElementHandler_DefaultInitialize, RZ_XHTML_hrElementHandler_CreateBoxTree,
    RZ_XHTML_ElementHandler_DefaultProcessEvent};
const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_qElementHandler_Class = {
    {RZ_Class(&RZ_XHTML_ElementHandler_Class), RZ_Object_Core_QuerySecondary},
    RZ_XHTML_ElementHandler_DefaultInitialize, RZ_XHTML_qElementHandler_CreateBoxTree,
    RZ_XHTML_ElementHandler_DefaultProcessEvent};

namespace {

const RZ_XHTML_ElementHandler_t kCore = {{RZ_Class(&RZ_XHTML_coreTextElementHandler_Class)}};
const RZ_XHTML_ElementHandler_t kBrHandler = {{RZ_Class(&RZ_XHTML_brElementHandler_Class)}};
const RZ_XHTML_ElementHandler_t kHrHandler = {{RZ_Class(&RZ_XHTML_hrElementHandler_Class)}};
const RZ_XHTML_ElementHandler_t kQHandler = {{RZ_Class(&RZ_XHTML_qElementHandler_Class)}};

// The table does not say which elements are blocks: h1, span and even script share one handler,
// and the applied display value makes the difference.
const RZ_Markup_ModuleEntry_t kText[] = {
    {kAbbr, &kCore},   {kAcronym, &kCore}, {kAddress, &kCore}, {kB, &kCore},        {kBig, &kCore},
    {kBlink, &kCore},  {kBlockquote, &kCore}, {kCenter, &kCore}, {kCite, &kCore},   {kCode, &kCore},
    {kDd, &kCore},     {kDfn, &kCore},     {kDir, &kCore},     {kDiv, &kCore},      {kDl, &kCore},
    {kDt, &kCore},     {kEm, &kCore},      {kFont, &kCore},    {kH1, &kCore},       {kH2, &kCore},
    {kH3, &kCore},     {kH4, &kCore},      {kH5, &kCore},      {kH6, &kCore},       {kI, &kCore},
    {kKbd, &kCore},    {kLi, &kCore},      {kMarquee, &kCore}, {kMenu, &kCore},     {kNoscript, &kCore},
    {kOl, &kCore},     {kP, &kCore},       {kPre, &kCore},     {kSamp, &kCore},     {kScript, &kCore},
    {kSmall, &kCore},  {kSpan, &kCore},    {kStrong, &kCore},  {kU, &kCore},        {kUl, &kCore},
    {kVar, &kCore},    {kBr, &kBrHandler}, {kHr, &kHrHandler}, {kQ, &kQHandler},
};
// Adding or removing a tag means changing this number too, or the build stops.
static_assert(sizeof kText / sizeof kText[0] == 44);

const RZ_Markup_WBXMLModule_Class_t kTextClass = {{RZ_Class(&RZ_Markup_WBXMLModule_Class),
                                                   RZ_Object_Core_QuerySecondary},
                                                  RZ_Markup_WBXMLModule_getElementHandler,
                                                  sizeof kText / sizeof kText[0], kText};

}  // namespace

const RZ_Markup_WBXMLModule_t RZ_XHTML_TextModule = {{RZ_Class(&kTextClass)}};
