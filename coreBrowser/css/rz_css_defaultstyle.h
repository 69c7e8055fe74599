// The built-in default style sheet of XHTML: a constant table of property
// values by element tag token (which elements are blocks, list items,
// marquees or hidden, heading sizes, block margins, monospace families,
// the borders and focus behaviour of form controls, the quotation marks of
// q). Some entries carry a selector the element must match first (nested
// lists and quotations, each input type). It is the last source applied to
// a box, so it fills in only what the stronger sources left unset; the
// entry of `a` is applied as !important.
#pragma once

#include "rz_hed_domhelper.h"
#include "rz_css_property.h"
#include "rz_lmgr_box.h"
#include "rz_wbxml_dictionary.h"

struct RZ_HED_ContentHandler_t;

struct RZ_CSS_DefaultStyleEntry {
    RZ_Uint16 elementToken;    // page << 8 | token of the XHTML dictionary
    const char* selectorText;  // US-ASCII selector and "{}", or null for every element of the token
    RZ_Uint16 propertyToken;
    float value;               // the number, the keyword token or the string index, as the type says
    RZ_Uint8 type;
    RZ_Uint8 important;
};

struct RZ_CSS_DefaultStyleSheet_Class_t {
    RZ_Object_Class_t core;
    RZ_Uint32 entryCount;
    const RZ_CSS_DefaultStyleEntry* entries;  // the entries of a token together
    RZ_Uint32 stringCount;
    const RZ_Ucs2* const* strings;
};
struct RZ_CSS_DefaultStyleSheet_t {
    RZ_Object_Core_t core;
};
extern const RZ_Object_Class_t RZ_CSS_DefaultStyleSheet_Class;
extern const RZ_CSS_DefaultStyleSheet_Class_t RZ_CSS_XhtmlDefaultStyleSheet_Class;
extern const RZ_CSS_DefaultStyleSheet_t RZ_CSS_XhtmlDefaultStyleSheet;

// The entries of the element's tag token applied to its box; 1.
RZ_Status_t RZ_CSS_DefaultStyleSheet_ApplyStyles(const RZ_CSS_DefaultStyleSheet_t* sheet, RZ_DOM_Node_t* element,
                                                 RZ_LMgr_Box_t* box, const RZ_WBXML_Dictionary_t* dictionary,
                                                 void* event, RZ_HED_ContentHandler_t* owner,
                                                 RZ_HED_DomHelper_t* domHelper);
// One entry's raw value as a property value; 1 or 0.
RZ_Status_t RZ_CSS_DefaultStyleSheet_GetPropertyValue(const RZ_CSS_DefaultStyleSheet_t* sheet,
                                                      const RZ_CSS_PropertyEntry* propertyEntry,
                                                      RZ_LMgr_PropertyValue_t* value, RZ_LMgr_Box_t* box,
                                                      float rawValue, RZ_Uint8 type);
