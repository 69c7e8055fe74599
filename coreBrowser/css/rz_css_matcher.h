// The pattern matcher: whether one stored selector matches one element. It
// reads the selector's text again from the rule's pointer, walks its simple
// selectors from right to left, finds each element name among the
// element's ancestors (the nearest one, no backtracking) and checks the
// conditions against attribute values read through the DOM helper. The
// rightmost element name is not compared: the rule list offers an element
// only the rules of its own tag token and those without an element name.
#pragma once

#include "rz_hed_domhelper.h"
#include "rz_css_parser.h"
#include "rz_dom.h"
#include "rz_wbxml_dictionary.h"

struct RZ_HED_ContentHandler_t;

struct RZ_CSS_PatternMatcher_t {
    RZ_Object_Core_t core;
};
extern const RZ_CSS_PatternMatcher_t RZ_CSS_PatternMatcher;

struct RZ_CSS_MatcherState_t {
    RZ_Uint16 elementToken;  // of the current simple selector, 0 for none
    RZ_Uint8* conditions;    // its first condition, null for none
    RZ_Uint32 remaining;     // simple selectors not yet visited
};

// `event` is what the styling runs for (only a focus event matters), or
// null; `owner` the document's content handler (may be null).
bool RZ_CSS_PatternMatcher_Match(const RZ_CSS_PatternMatcher_t* matcher, RZ_DOM_Node_t* element,
                                 const RZ_WBXML_Dictionary_t* dictionary, RZ_CSS_TextParser_t* parser,
                                 RZ_Uint8* selectorText, void* event, RZ_HED_ContentHandler_t* owner,
                                 RZ_HED_DomHelper_t* domHelper);
bool RZ_CSS_PatternMatcher_CountSimpleSelectors(const RZ_CSS_PatternMatcher_t* matcher, RZ_CSS_TextParser_t* parser,
                                                RZ_Uint8* selectorText, RZ_CSS_MatcherState_t* state);
// 22 with the next simple selector to the left in the state; 23 when none
// is left; 0.
RZ_Status_t RZ_CSS_PatternMatcher_GetSimpleSelector(const RZ_CSS_PatternMatcher_t* matcher,
                                                    const RZ_WBXML_Dictionary_t* dictionary,
                                                    RZ_CSS_TextParser_t* parser, RZ_Uint8* selectorText,
                                                    RZ_CSS_MatcherState_t* state);
bool RZ_CSS_PatternMatcher_MatchConditions(RZ_DOM_Node_t* element, RZ_Uint8* conditions, RZ_CSS_TextParser_t* parser,
                                           const RZ_WBXML_Dictionary_t* dictionary, void* event,
                                           RZ_HED_ContentHandler_t* owner, RZ_HED_DomHelper_t* domHelper);
