// The pattern matcher: whether one stored selector matches one element. It
// reads the selector's text again from the rule's pointer, walks its simple
// selectors from right to left, finds each element name among the
// element's ancestors (the nearest one, no backtracking) and checks the
// conditions against attribute values read through the DOM helper. The
// rightmost element name is not compared: the rule list offers an element
// only the rules of its own tag token and those without an element name.
//
// A sheet's rules are matched from a parsed form instead: the same reading
// done once per rule (element names as tag tokens, condition names and
// values decoded, attribute names as tokens), matched with the same steps.
// The text form stays for the built-in sheet's entries.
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

// ---- Parsed selectors ----

struct RZ_CSS_ParsedSelector_t;

// The selector at `selectorText` in the parser's buffer read once, against
// `dictionary`; null when out of memory. The parser's position is left
// anywhere. The parsed form is kept outside the browser heap: the pages
// that fit the phone's budget are the same as when selectors are read
// again at each match.
RZ_CSS_ParsedSelector_t* RZ_CSS_ParsedSelector_New(const RZ_WBXML_Dictionary_t* dictionary,
                                                   RZ_CSS_TextParser_t* parser, RZ_Uint8* selectorText);
void RZ_CSS_ParsedSelector_Delete(RZ_CSS_ParsedSelector_t* selector);
// The dictionary its names were looked up in.
const RZ_WBXML_Dictionary_t* RZ_CSS_ParsedSelector_GetDictionary(const RZ_CSS_ParsedSelector_t* selector);
// Where the rule's declaration block starts (after its "{"); false when the
// text after the selector has none.
bool RZ_CSS_ParsedSelector_GetBlockPosition(const RZ_CSS_ParsedSelector_t* selector, RZ_Uint32* position);

// The attribute values read while one element is styled, so that the rules
// tried on it read each attribute of it and of its ancestors once. The
// document must not change while one is in use.
struct RZ_CSS_AttributeCache_t {
    struct Entry {
        RZ_DOM_Node_t* node;
        RZ_Uint16 token;
        RZ_Ucs2* value;  // owned (not on the browser heap), null when absent
    };
    static constexpr RZ_Uint32 kEntries = 24;
    Entry entries[kEntries];
    RZ_Uint32 count;
};
void RZ_CSS_AttributeCache_Init(RZ_CSS_AttributeCache_t* cache);
// Frees the values kept.
void RZ_CSS_AttributeCache_Clear(RZ_CSS_AttributeCache_t* cache);

// As RZ_CSS_PatternMatcher_Match on the selector's text; `cache` may be
// null.
bool RZ_CSS_ParsedSelector_Match(const RZ_CSS_ParsedSelector_t* selector, RZ_DOM_Node_t* element, void* event,
                                 RZ_HED_ContentHandler_t* owner, RZ_HED_DomHelper_t* domHelper,
                                 RZ_CSS_AttributeCache_t* cache);
