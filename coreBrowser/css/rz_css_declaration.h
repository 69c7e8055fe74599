// Declaration blocks applied to one box: the declarations of a matched rule
// set, of a style attribute or of a default-sheet entry, their values
// converted, the shorthands (margin, padding, border and its parts, font,
// list-style, background, text-decoration) spread over their properties,
// and the engine's one cascade rule: callers apply an element's sources
// from the strongest to the weakest, and a value already on the box stays
// unless this same block set it or the new declaration is !important.
#pragma once

#include "rz_css_parser.h"
#include "rz_lmgr_box.h"

struct RZ_CSS_Processor_t;

struct RZ_CSS_DeclarationListHandle_t {
    RZ_Object_Core_t core;
};
extern const RZ_CSS_DeclarationListHandle_t RZ_CSS_DeclarationListHandle;

// At most this many values of a declaration are kept.
constexpr RZ_Uint32 RZ_CSS_MAX_VALUES = 6;

// A shorthand and its sides, in the order shorthand, top, bottom, left,
// right.
using RZ_CSS_SideTable_t = RZ_Uint16[5];
extern const RZ_CSS_SideTable_t RZ_CSS_BorderSides;
extern const RZ_CSS_SideTable_t RZ_CSS_BorderWidthSides;
extern const RZ_CSS_SideTable_t RZ_CSS_BorderStyleSides;
extern const RZ_CSS_SideTable_t RZ_CSS_BorderColorSides;
extern const RZ_CSS_SideTable_t RZ_CSS_PaddingSides;
extern const RZ_CSS_SideTable_t RZ_CSS_MarginSides;

// Every declaration from the parser's position to the end of the block;
// the processor (may be null) gives "url(" images. 10 when the last step
// ran out of memory, else 1.
RZ_Status_t RZ_CSS_DeclarationListHandle_Apply(const RZ_CSS_DeclarationListHandle_t* handle, RZ_LMgr_Box_t* box,
                                               RZ_CSS_TextParser_t* parser, RZ_CSS_Processor_t* processor);
// The declarations from the parser's position to the end of the block read
// once, for a rule set applied again and again; null when out of memory.
struct RZ_CSS_ParsedDeclarations_t;
RZ_CSS_ParsedDeclarations_t* RZ_CSS_ParsedDeclarations_New(RZ_CSS_TextParser_t* parser);
void RZ_CSS_ParsedDeclarations_Delete(RZ_CSS_ParsedDeclarations_t* parsed);
// As RZ_CSS_DeclarationListHandle_Apply on the block's text; `parser` is
// one over the block's sheet, `appliedList` an empty list for what the
// block sets (null for none), left empty again.
RZ_Status_t RZ_CSS_DeclarationListHandle_ApplyParsed(const RZ_CSS_DeclarationListHandle_t* handle, RZ_LMgr_Box_t* box,
                                                     const RZ_CSS_ParsedDeclarations_t* parsed,
                                                     RZ_CSS_TextParser_t* parser, RZ_CSS_Processor_t* processor,
                                                     RZ_LMgr_PropertyList_t* appliedList);
// 1, 0 or 10.
RZ_Status_t RZ_CSS_DeclarationListHandle_ConvertValue(const RZ_CSS_DeclarationListHandle_t* handle,
                                                      RZ_Uint16 propertyToken, const RZ_CSS_LexicalValue_t* lexical,
                                                      RZ_LMgr_PropertyValue_t* value, RZ_CSS_TextParser_t* parser,
                                                      RZ_CSS_Processor_t* processor, RZ_LMgr_Box_t* box);
// One declaration by its property. A value the box takes (an object) is
// cleared in `values`; `appliedList` may be null.
RZ_Status_t RZ_CSS_DeclarationListHandle_ApplyProperty(const RZ_CSS_DeclarationListHandle_t* handle,
                                                       RZ_Uint16 propertyToken, RZ_LMgr_PropertyValue_t* values,
                                                       RZ_Uint32 count, bool important,
                                                       RZ_LMgr_PropertyList_t* appliedList, RZ_LMgr_Box_t* box);
// The single-property rule; 10 when the box or the applied list ran out of
// memory, else 1 (also when the value was dropped).
RZ_Status_t RZ_CSS_DeclarationListHandle_SetProperty(const RZ_CSS_DeclarationListHandle_t* handle,
                                                     RZ_Uint16 propertyToken, RZ_LMgr_PropertyValue_t* value,
                                                     bool important, RZ_LMgr_PropertyList_t* appliedList,
                                                     RZ_LMgr_Box_t* box);
RZ_Status_t RZ_CSS_DeclarationListHandle_SetBoxSides(const RZ_CSS_DeclarationListHandle_t* handle,
                                                     RZ_Uint16 propertyToken, const RZ_CSS_SideTable_t sideTable,
                                                     RZ_LMgr_PropertyValue_t* values, RZ_Uint32 count, bool important,
                                                     RZ_LMgr_PropertyList_t* appliedList, RZ_LMgr_Box_t* box);
RZ_Status_t RZ_CSS_DeclarationListHandle_SetBorder(const RZ_CSS_DeclarationListHandle_t* handle,
                                                   RZ_Uint16 propertyToken, RZ_LMgr_PropertyValue_t* values,
                                                   RZ_Uint32 count, bool important,
                                                   RZ_LMgr_PropertyList_t* appliedList, RZ_LMgr_Box_t* box);
RZ_Status_t RZ_CSS_DeclarationListHandle_SetFont(const RZ_CSS_DeclarationListHandle_t* handle,
                                                 RZ_LMgr_PropertyValue_t* values, RZ_Uint32 count, bool important,
                                                 RZ_LMgr_PropertyList_t* appliedList, RZ_LMgr_Box_t* box);
RZ_Status_t RZ_CSS_DeclarationListHandle_SetListStyle(const RZ_CSS_DeclarationListHandle_t* handle,
                                                      RZ_LMgr_PropertyValue_t* values, RZ_Uint32 count,
                                                      bool important, RZ_LMgr_PropertyList_t* appliedList,
                                                      RZ_LMgr_Box_t* box);
RZ_Status_t RZ_CSS_DeclarationListHandle_SetBackground(const RZ_CSS_DeclarationListHandle_t* handle,
                                                       RZ_LMgr_PropertyValue_t* values, RZ_Uint32 count,
                                                       bool important, RZ_LMgr_PropertyList_t* appliedList,
                                                       RZ_LMgr_Box_t* box);
RZ_Status_t RZ_CSS_DeclarationListHandle_SetTextDecoration(const RZ_CSS_DeclarationListHandle_t* handle,
                                                           RZ_LMgr_PropertyValue_t* values, RZ_Uint32 count,
                                                           bool important, RZ_LMgr_PropertyList_t* appliedList,
                                                           RZ_LMgr_Box_t* box);
// Deletes the object of a text or image value and clears it.
void RZ_CSS_ReleaseValue(RZ_LMgr_PropertyValue_t* value);
