// Presentational attributes: old-style attributes (align, width, bgcolor,
// border, list types, marquee settings, table spans and the like) turned
// into box properties that the box does not have yet, so that CSS always
// wins over them; anchor ids, tab indexes and list numbers come the same
// way, and links and form controls get their access keys. One constant
// object carries the attribute table (65 entries in the order of
// application) and the value table (40 keyword strings).
#pragma once

#include "rz_dom.h"
#include "rz_lmgr.h"

struct RZ_XHTML_ContentHandler_t;

struct RZ_XHTML_AttributeExtra_t {
    RZ_Uint32 property;
    RZ_Uint32 value;
    RZ_Uint32 type;
};
enum : RZ_Uint32 {
    RZ_XHTML_CONVERT_KEYWORD = 0,
    RZ_XHTML_CONVERT_COLOR = 1,
    RZ_XHTML_CONVERT_PIXELS = 2,
    RZ_XHTML_CONVERT_INTEGER = 3,
    RZ_XHTML_CONVERT_LENGTH = 4,
    RZ_XHTML_CONVERT_TEXT = 5,
};
struct RZ_XHTML_AttributeEntry_t {
    RZ_Uint16 element;    // tag token, or that of zzzunknown for every element
    RZ_Uint16 attribute;
    RZ_Uint16 property;
    RZ_Uint32 conversion;
    const RZ_Uint32* allowed;  // zero-terminated keyword list (keywords only)
    const RZ_XHTML_AttributeExtra_t* extra;
};
struct RZ_XHTML_AttributeValueEntry_t {
    const RZ_Ucs2* string;
    RZ_Uint16 element;    // 0: any
    RZ_Uint16 attribute;  // 0: any
    RZ_Uint32 keyword;
    RZ_Uint32 caseSensitive;
};
struct RZ_XHTML_AttributePropertyTable_Class_t {
    RZ_Object_Class_t core;
    RZ_Uint32 attributeCount;
    const RZ_XHTML_AttributeEntry_t* attributes;
    RZ_Uint32 valueCount;
    const RZ_XHTML_AttributeValueEntry_t* values;
};
struct RZ_XHTML_AttributePropertyTable_t {
    RZ_Object_Core_t core;
};
extern const RZ_XHTML_AttributePropertyTable_t RZ_XHTML_AttributePropertyTable;

// The entries of the element's own token, then those for every element.
void RZ_XHTML_AttributePropertyTable_ApplyStyles(RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                                 RZ_LMgr_Box_t* box);
void RZ_XHTML_AttributePropertyTable_ApplyEntries(RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                                  RZ_Uint16 elementToken, RZ_LMgr_Box_t* box);
// The conversions: 1 when a value was made, else 0 (text: 10 when out of
// memory).
RZ_Status_t RZ_XHTML_AttributePropertyTable_ConvertKeyword(const RZ_Ucs2* string, const RZ_XHTML_AttributeEntry_t* entry,
                                                           RZ_LMgr_PropertyValue_t* value);
RZ_Status_t RZ_XHTML_AttributePropertyTable_ConvertColor(const RZ_Ucs2* string, const RZ_XHTML_AttributeEntry_t* entry,
                                                         RZ_LMgr_PropertyValue_t* value);
RZ_Status_t RZ_XHTML_AttributePropertyTable_ConvertPixels(const RZ_Ucs2* string, RZ_LMgr_PropertyValue_t* value);
RZ_Status_t RZ_XHTML_AttributePropertyTable_ConvertInteger(const RZ_Ucs2* string, RZ_LMgr_PropertyValue_t* value);
RZ_Status_t RZ_XHTML_AttributePropertyTable_ConvertLength(const RZ_Ucs2* string, RZ_LMgr_PropertyValue_t* value);
RZ_Status_t RZ_XHTML_AttributePropertyTable_ConvertText(const RZ_Ucs2* string, RZ_LMgr_PropertyValue_t* value);
void RZ_XHTML_AttributePropertyTable_ApplyAccessKey(RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                                    RZ_LMgr_Box_t* box);
