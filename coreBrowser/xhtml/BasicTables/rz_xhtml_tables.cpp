// Table elements: an anonymous block flow holds the caption and the table
// box, rows go only into the table box (row groups make no box), cells only
// into rows; anything else inside a table or a row is dropped, and a row or
// cell outside a table behaves as a plain element.
#include <initializer_list>

#include "rz_lmgr_table.h"
#include "rz_xhtml_contenthandler.h"
#include "rz_xhtml_elementhandler.h"

namespace {

using namespace rz_xhtml;

RZ_LMgr_Box_t* AsBox(void* box) { return static_cast<RZ_LMgr_Box_t*>(box); }
RZ_LMgr_ContainerBox_t* AsContainer(void* box) { return static_cast<RZ_LMgr_ContainerBox_t*>(box); }

RZ_Status_t Fold(RZ_Status_t status) { return status == RZ_STAT_OUT_OF_MEMORY ? status : RZ_STAT_UNEXPECTED_ERROR; }

bool HandledBy(RZ_XHTML_ContentHandler_t* handler, RZ_DOM_Node_t* node, const RZ_XHTML_ElementHandler_Class_t* cls) {
    return RZ_Object_IsInstanceOf(RZ_XHTML_ContentHandler_GetElementHandler(handler, node), cls);
}

// Moves a property the box holds itself to the container; 1, 10 or 11.
RZ_Status_t MoveProperty(RZ_LMgr_Box_t* from, RZ_LMgr_Box_t* to, RZ_Uint16 token) {
    RZ_LMgr_PropertyValue_t v{};
    if (RZ_LMgr_Box_GetStoredProperty(from, token, &v) != RZ_STAT_SUCCESS) return RZ_STAT_SUCCESS;
    const RZ_Status_t set = RZ_LMgr_Box_SetProperty(to, token, &v);
    if (set != RZ_STAT_SUCCESS) return Fold(set);
    RZ_LMgr_Box_RemoveProperty(from, token);
    return RZ_STAT_SUCCESS;
}

}  // namespace

RZ_Status_t RZ_XHTML_tableElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                       RZ_XHTML_ContentHandler_t* contentHandler,
                                                       RZ_DOM_Node_t* element, RZ_LMgr_ContainerBox_t* parent) {
    RZ_LMgr_BidiFlowBox_t* flow = RZ_LMgr_BidiFlowBox_New(1);
    if (!flow) return RZ_STAT_OUT_OF_MEMORY;
    RZ_LMgr_Box_t* container = AsBox(flow);
    RZ_Status_t status = RZ_LMgr_Box_SetProperty(container, RZ_CSS_PROP_ANONYMOUS, RZ_CSS_Value_Integer(1));
    if (status == RZ_STAT_SUCCESS)
        status = RZ_LMgr_Box_SetProperty(container, RZ_CSS_PROP_DISPLAY, RZ_CSS_Value_Token(RZ_CSS_KW_BLOCK));
    if (status == RZ_STAT_SUCCESS) status = RZ_LMgr_ContainerBox_AddChild(parent, container);
    if (status != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(flow);
        return Fold(status);
    }
    RZ_LMgr_StaticTableBox_t* tableBox = RZ_LMgr_StaticTableBox_New(1);
    if (!tableBox) {
        RZ_Object_Delete(flow);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_LMgr_Box_t* table = AsBox(tableBox);
    if (RZ_LMgr_ContainerBox_AddChild(AsContainer(flow), table) != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(tableBox);
        RZ_Object_Delete(flow);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    status = RZ_XHTML_ElementHandler_ApplyStyles(handler, contentHandler, element, table, nullptr);
    if (status != RZ_STAT_SUCCESS) return status;
    if (RZ_LMgr_Box_GetKeyword(table, RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_INLINE) == RZ_CSS_KW_NONE) {
        RZ_Object_Delete(flow);
        return RZ_STAT_SUCCESS;
    }
    status = RZ_LMgr_Box_SetProperty(table, RZ_CSS_PROP_DISPLAY, RZ_CSS_Value_Token(RZ_CSS_KW_BLOCK));
    if (status != RZ_STAT_SUCCESS) return Fold(status);
    RZ_LMgr_PropertyValue_t v{};
    if (RZ_LMgr_Box_GetProperty(table, RZ_CSS_PROP_FLOAT, &v) == RZ_STAT_SUCCESS) {
        status = RZ_LMgr_Box_SetProperty(container, RZ_CSS_PROP_FLOAT, &v);
        if (status != RZ_STAT_SUCCESS) return Fold(status);
        RZ_LMgr_Box_RemoveProperty(table, RZ_CSS_PROP_FLOAT);
        if ((status = MoveProperty(table, container, RZ_CSS_PROP_WIDTH)) != RZ_STAT_SUCCESS) return status;
    }
    for (RZ_Uint16 token : {RZ_Uint16{RZ_CSS_PROP_MARGIN}, RZ_Uint16{RZ_CSS_PROP_MARGIN_LEFT},
                            RZ_Uint16{RZ_CSS_PROP_MARGIN_RIGHT}, RZ_Uint16{RZ_CSS_PROP_MARGIN_TOP},
                            RZ_Uint16{RZ_CSS_PROP_MARGIN_BOTTOM}})
        if ((status = MoveProperty(table, container, token)) != RZ_STAT_SUCCESS) return status;
    bool captioned = false;
    for (RZ_DOM_Node_t* child = RZ_DOM_Node_getFirstChild(element); child; child = RZ_DOM_Node_getNextSibling(child)) {
        const RZ_XHTML_ElementHandler_t* childHandler = RZ_XHTML_ContentHandler_GetElementHandler(contentHandler, child);
        RZ_LMgr_ContainerBox_t* into = nullptr;
        if (RZ_Object_IsInstanceOf(childHandler, &RZ_XHTML_trElementHandler_Class) ||
            RZ_Object_IsInstanceOf(childHandler, &RZ_XHTML_rowgroupElementHandler_Class)) {
            into = AsContainer(table);
        } else if (RZ_Object_IsInstanceOf(childHandler, &RZ_XHTML_captionElementHandler_Class) && !captioned) {
            captioned = true;
            into = AsContainer(flow);
        }
        if (!into) continue;
        status = RZ_XHTML_ElementHandler_CreateBoxTree(childHandler, contentHandler, child, into);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_XHTML_captionElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                         RZ_XHTML_ContentHandler_t* contentHandler,
                                                         RZ_DOM_Node_t* element, RZ_LMgr_ContainerBox_t* parent) {
    RZ_LMgr_BidiFlowBox_t* flow = RZ_LMgr_BidiFlowBox_New(0);
    if (!flow) return RZ_STAT_OUT_OF_MEMORY;
    RZ_LMgr_Box_t* caption = AsBox(flow);
    if (RZ_LMgr_ContainerBox_InsertChildAt(parent, caption, 0) != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(flow);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_XHTML_ElementHandler_ApplyStyles(handler, contentHandler, element, caption, nullptr);
    if (RZ_LMgr_Box_GetKeyword(caption, RZ_CSS_PROP_CAPTION_SIDE, RZ_CSS_KW_TOP) == RZ_CSS_KW_BOTTOM) {
        RZ_LMgr_ContainerBox_RemoveChild(parent, caption);
        if (RZ_LMgr_ContainerBox_AddChild(parent, caption) != RZ_STAT_SUCCESS) {
            RZ_Object_Delete(flow);
            return RZ_STAT_OUT_OF_MEMORY;
        }
    }
    const RZ_Status_t status =
        RZ_XHTML_ElementHandler_DefaultCreateBoxTree(handler, contentHandler, element, AsContainer(flow));
    return status == RZ_STAT_SUCCESS ? status : Fold(status);
}

RZ_Status_t RZ_XHTML_rowgroupElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t*,
                                                          RZ_XHTML_ContentHandler_t* contentHandler,
                                                          RZ_DOM_Node_t* element, RZ_LMgr_ContainerBox_t* parent) {
    for (RZ_DOM_Node_t* child = RZ_DOM_Node_getFirstChild(element); child; child = RZ_DOM_Node_getNextSibling(child)) {
        if (!HandledBy(contentHandler, child, &RZ_XHTML_trElementHandler_Class)) continue;
        const RZ_Status_t status = RZ_XHTML_ElementHandler_CreateBoxTree(
            RZ_XHTML_ContentHandler_GetElementHandler(contentHandler, child), contentHandler, child, parent);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_XHTML_trElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                    RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                                    RZ_LMgr_ContainerBox_t* parent) {
    if (!RZ_LMgr_Box_IsExactly(parent, &RZ_LMgr_StaticTableBox_Class))
        return RZ_XHTML_ElementHandler_DefaultCreateBoxTree(handler, contentHandler, element, parent);
    RZ_LMgr_FormatBox_t* rowBox = RZ_LMgr_StaticTableRowBox_New(0);
    if (!rowBox) return RZ_STAT_OUT_OF_MEMORY;
    RZ_LMgr_Box_t* row = AsBox(rowBox);
    if (RZ_LMgr_ContainerBox_AddChild(parent, row) != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(rowBox);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_Status_t status = RZ_XHTML_ElementHandler_ApplyStyles(handler, contentHandler, element, row, nullptr);
    if (status != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(rowBox);
        return status;
    }
    if (RZ_LMgr_Box_GetKeyword(row, RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_INLINE) == RZ_CSS_KW_NONE) {
        RZ_Object_Delete(rowBox);
        return RZ_STAT_SUCCESS;
    }
    for (RZ_DOM_Node_t* child = RZ_DOM_Node_getFirstChild(element); child; child = RZ_DOM_Node_getNextSibling(child)) {
        if (!HandledBy(contentHandler, child, &RZ_XHTML_cellElementHandler_Class)) continue;
        status = RZ_XHTML_ElementHandler_CreateBoxTree(RZ_XHTML_ContentHandler_GetElementHandler(contentHandler, child),
                                                       contentHandler, child, AsContainer(row));
        if (status != RZ_STAT_SUCCESS) return status;
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_XHTML_cellElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                      RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                                      RZ_LMgr_ContainerBox_t* parent) {
    if (!RZ_LMgr_Box_IsExactly(parent, &RZ_LMgr_StaticTableRowBox_Class))
        return RZ_XHTML_ElementHandler_DefaultCreateBoxTree(handler, contentHandler, element, parent);
    RZ_LMgr_FlowBox_t* cellBox = RZ_LMgr_StaticTableCellBox_New(0);
    if (!cellBox) return RZ_STAT_OUT_OF_MEMORY;
    RZ_LMgr_Box_t* cell = AsBox(cellBox);
    if (RZ_LMgr_ContainerBox_AddChild(parent, cell) != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(cellBox);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    const RZ_Status_t status = RZ_XHTML_ElementHandler_ApplyStyles(handler, contentHandler, element, cell, nullptr);
    if (status != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(cellBox);
        return status;
    }
    if (RZ_LMgr_Box_GetKeyword(cell, RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_INLINE) == RZ_CSS_KW_NONE) {
        RZ_Object_Delete(cellBox);
        return RZ_STAT_SUCCESS;
    }
    return RZ_XHTML_ElementHandler_DefaultCreateBoxTree(handler, contentHandler, element, AsContainer(cellBox));
}

#define XHTML_TABLE_CLASS(name, create)                                                                       \
    const RZ_XHTML_ElementHandler_Class_t name = {{RZ_Class(&RZ_XHTML_ElementHandler_Class),                  \
                                                   RZ_Object_Core_QuerySecondary},                            \
                                                  RZ_XHTML_ElementHandler_DefaultInitialize, create,          \
                                                  RZ_XHTML_ElementHandler_DefaultProcessEvent}
XHTML_TABLE_CLASS(RZ_XHTML_tableElementHandler_Class, RZ_XHTML_tableElementHandler_CreateBoxTree);
XHTML_TABLE_CLASS(RZ_XHTML_captionElementHandler_Class, RZ_XHTML_captionElementHandler_CreateBoxTree);
XHTML_TABLE_CLASS(RZ_XHTML_rowgroupElementHandler_Class, RZ_XHTML_rowgroupElementHandler_CreateBoxTree);
XHTML_TABLE_CLASS(RZ_XHTML_trElementHandler_Class, RZ_XHTML_trElementHandler_CreateBoxTree);
XHTML_TABLE_CLASS(RZ_XHTML_cellElementHandler_Class, RZ_XHTML_cellElementHandler_CreateBoxTree);
#undef XHTML_TABLE_CLASS

namespace {

const RZ_XHTML_ElementHandler_t kTableHandler = {{RZ_Class(&RZ_XHTML_tableElementHandler_Class)}};
const RZ_XHTML_ElementHandler_t kCaptionHandler = {{RZ_Class(&RZ_XHTML_captionElementHandler_Class)}};
const RZ_XHTML_ElementHandler_t kRowgroupHandler = {{RZ_Class(&RZ_XHTML_rowgroupElementHandler_Class)}};
const RZ_XHTML_ElementHandler_t kTrHandler = {{RZ_Class(&RZ_XHTML_trElementHandler_Class)}};
const RZ_XHTML_ElementHandler_t kCellHandler = {{RZ_Class(&RZ_XHTML_cellElementHandler_Class)}};

const RZ_Markup_ModuleEntry_t kEntries[] = {
    {kCaption, &kCaptionHandler}, {kTable, &kTableHandler},    {kTd, &kCellHandler},
    {kTh, &kCellHandler},         {kTr, &kTrHandler},          {kThead, &kRowgroupHandler},
    {kTbody, &kRowgroupHandler},  {kTfoot, &kRowgroupHandler},
};
const RZ_Markup_WBXMLModule_Class_t kModuleClass = {{RZ_Class(&RZ_Markup_WBXMLModule_Class),
                                                     RZ_Object_Core_QuerySecondary},
                                                    RZ_Markup_WBXMLModule_getElementHandler,
                                                    sizeof kEntries / sizeof kEntries[0], kEntries};

}  // namespace

const RZ_Markup_WBXMLModule_t RZ_XHTML_BasicTablesModule = {{RZ_Class(&kModuleClass)}};
