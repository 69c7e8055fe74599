#include "rz_css_matcher.h"

#include "rz_hed_compositecontenthandler.h"
#include "rz_evt.h"
#include "rz_text.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

const RZ_Object_Class_t kMatcherClass = {&RZ_Object_Core_Class, RZ_Object_Core_QuerySecondary};

bool Seek(RZ_CSS_TextParser_t* parser, RZ_Uint8* at) {
    RZ_CSS_Reader_t* reader = &parser->reader;
    if (!at || at < reader->buffer) return false;
    return RZ_CSS_Reader_SetPosition(reader, static_cast<RZ_Uint32>(at - reader->buffer)) == RZ_STAT_SUCCESS;
}

// The attribute's page token from its name, without regard to case.
RZ_Uint16 AttributeToken(const RZ_WBXML_Dictionary_t* dictionary, const RZ_Ucs2* name) {
    if (!dictionary) return RZ_WBXML_TOKEN_NOT_FOUND;
    RZ_String_t string{};
    if (RZ_String_initFromUCS2(&string, name) != RZ_STAT_SUCCESS) return RZ_WBXML_TOKEN_NOT_FOUND;
    return RZ_WBXML_Dictionary_getAttributeTokenFromString(dictionary, &string, 1000, false);
}

// The attribute's value as UCS-2 (freed by the caller), null when absent.
RZ_Ucs2* AttributeValue(RZ_DOM_Node_t* element, const RZ_WBXML_Dictionary_t* dictionary, const RZ_Ucs2* name,
                        RZ_HED_DomHelper_t* domHelper) {
    const RZ_Uint16 token = AttributeToken(dictionary, name);
    if (token == RZ_WBXML_TOKEN_NOT_FOUND || !domHelper) return nullptr;
    RZ_String_t value{};
    if (RZ_HED_DomHelper_GetAttributeValue(domHelper, element, token, &value) != RZ_STAT_SUCCESS) {
        RZ_String_deleteStorage(&value);
        return nullptr;
    }
    auto* text = static_cast<RZ_Ucs2*>(value.storage);
    if (!RZ_String_getUserOwnsStorage(&value)) text = RZ_Str_Strdup(text);
    return text;
}

const RZ_Ucs2* W(const char16_t* text) { return reinterpret_cast<const RZ_Ucs2*>(text); }

bool HasWord(const RZ_Ucs2* list, const RZ_Ucs2* word) {
    const RZ_Uint32 length = RZ_Str_StrlenWide(word);
    for (const RZ_Ucs2* p = list; *p;) {
        while (*p && RZ_Str_Isspace(*p)) ++p;
        const RZ_Ucs2* start = p;
        while (*p && !RZ_Str_Isspace(*p)) ++p;
        if (static_cast<RZ_Uint32>(p - start) == length && length > 0 &&
            RZ_Str_Strncmp(start, word, length) == 0)
            return true;
    }
    return false;
}

bool HoldsCondition(RZ_DOM_Node_t* element, RZ_Uint8 type, const RZ_CSS_Token_t& value1, const RZ_CSS_Token_t& value2,
                    RZ_Uint32 encoding, const RZ_WBXML_Dictionary_t* dictionary, void* event,
                    RZ_HED_ContentHandler_t* owner, RZ_HED_DomHelper_t* domHelper) {
    switch (type) {
        case RZ_CSS_CONDITION_ID:
        case RZ_CSS_CONDITION_CLASS: {
            const RZ_CSS_TokenText nameText(&value1, encoding);
            RZ_Ucs2* name = nameText.get();
            if (!name) return false;
            RZ_Ucs2* value =
                AttributeValue(element, dictionary, W(type == RZ_CSS_CONDITION_ID ? u"id" : u"class"), domHelper);
            bool holds = false;
            if (value) holds = type == RZ_CSS_CONDITION_ID ? RZ_Str_Strcmp(value, name) == 0 : HasWord(value, name);
            RZ_Mem_Free(value);
            return holds;
        }
        case RZ_CSS_CONDITION_ATTRIBUTE: {
            const RZ_CSS_TokenText nameText(&value1, encoding);
            const RZ_CSS_TokenText wantedText(&value2, encoding);
            RZ_Ucs2* name = nameText.get();
            RZ_Ucs2* wanted = wantedText.get();
            bool holds = false;
            if (name && wanted) {
                RZ_Ucs2* value = AttributeValue(element, dictionary, name, domHelper);
                holds = value && RZ_Str_StrlenWide(value) == RZ_Str_StrlenWide(wanted) &&
                        RZ_Str_Stricmp(value, wanted) == 0;
                RZ_Mem_Free(value);
            }
            return holds;
        }
        case RZ_CSS_PSEUDO_FOCUS:
            return event && RZ_Object_IsInstanceOf(event, &RZ_Evt_FocusEvent_Class) &&
                   static_cast<RZ_Evt_FocusEvent_t*>(event)->focus != 0;
        case RZ_CSS_PSEUDO_LINK:
        case RZ_CSS_PSEUDO_VISITED: {
            // The link's URL is resolved as a history lookup would need it;
            // nothing decides a match yet, so these never hold.
            RZ_Ucs2* href = AttributeValue(element, dictionary, W(u"href"), domHelper);
            if (!href) return false;
            RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(href, 0, RZ_TEXT_TAKE_OWNERSHIP);
            if (!text) return false;
            RZ_Text_Abstract_t* resolved = owner ? RZ_HED_ContentHandler_CallResolveUrl(owner, text) : nullptr;
            RZ_Object_Delete(resolved ? resolved : text);
            return false;
        }
        default:
            return false;
    }
}

}  // namespace

const RZ_CSS_PatternMatcher_t RZ_CSS_PatternMatcher = {{&kMatcherClass}};

bool RZ_CSS_PatternMatcher_CountSimpleSelectors(const RZ_CSS_PatternMatcher_t*, RZ_CSS_TextParser_t* parser,
                                                RZ_Uint8* selectorText, RZ_CSS_MatcherState_t* state) {
    state->remaining = 0;
    if (!Seek(parser, selectorText)) return false;
    for (;;) {
        RZ_CSS_SimpleSelector_t simple{};
        const RZ_Status_t status = RZ_CSS_TextParser_ReadSimpleSelector(parser, &simple);
        if (status != RZ_STAT_CSS_MORE) return status == RZ_STAT_CSS_DONE;
        ++state->remaining;
    }
}

RZ_Status_t RZ_CSS_PatternMatcher_GetSimpleSelector(const RZ_CSS_PatternMatcher_t*,
                                                    const RZ_WBXML_Dictionary_t* dictionary,
                                                    RZ_CSS_TextParser_t* parser, RZ_Uint8* selectorText,
                                                    RZ_CSS_MatcherState_t* state) {
    if (state->remaining == 0) return RZ_STAT_CSS_DONE;
    if (!Seek(parser, selectorText)) return RZ_STAT_FAILURE;
    RZ_CSS_SimpleSelector_t simple{};
    for (RZ_Uint32 i = 0; i < state->remaining; ++i)
        if (RZ_CSS_TextParser_ReadSimpleSelector(parser, &simple) != RZ_STAT_CSS_MORE) return RZ_STAT_FAILURE;
    --state->remaining;
    state->conditions = simple.conditions;
    state->elementToken = 0;
    if (!RZ_CSS_Token_IsEmpty(&simple.elementName)) {
        const RZ_CSS_TokenText name(&simple.elementName, parser->reader.encoding);
        if (!name.get()) return RZ_STAT_FAILURE;
        state->elementToken =
            dictionary ? RZ_WBXML_Dictionary_getTagToken(dictionary, name.get(), false) : RZ_WBXML_TOKEN_NOT_FOUND;
    }
    return RZ_STAT_CSS_MORE;
}

bool RZ_CSS_PatternMatcher_MatchConditions(RZ_DOM_Node_t* element, RZ_Uint8* conditions, RZ_CSS_TextParser_t* parser,
                                           const RZ_WBXML_Dictionary_t* dictionary, void* event,
                                           RZ_HED_ContentHandler_t* owner, RZ_HED_DomHelper_t* domHelper) {
    if (!Seek(parser, conditions)) return false;
    for (;;) {
        RZ_Uint8 type = 0;
        RZ_CSS_Token_t value1{}, value2{};
        const RZ_Status_t status = RZ_CSS_TextParser_ParseCondition(parser, &type, &value1, &value2);
        if (status == RZ_STAT_CSS_DONE) return true;
        if (status != RZ_STAT_CSS_MORE) return false;
        // The parse of the next condition goes on from here.
        const RZ_Uint32 after = parser->reader.position;
        const bool holds = HoldsCondition(element, type, value1, value2, parser->reader.encoding, dictionary, event,
                                          owner, domHelper);
        parser->reader.position = after;
        if (!holds) return false;
    }
}

bool RZ_CSS_PatternMatcher_Match(const RZ_CSS_PatternMatcher_t* matcher, RZ_DOM_Node_t* element,
                                 const RZ_WBXML_Dictionary_t* dictionary, RZ_CSS_TextParser_t* parser,
                                 RZ_Uint8* selectorText, void* event, RZ_HED_ContentHandler_t* owner,
                                 RZ_HED_DomHelper_t* domHelper) {
    RZ_CSS_MatcherState_t state{};
    if (!element || !RZ_CSS_PatternMatcher_CountSimpleSelectors(matcher, parser, selectorText, &state)) return false;
    if (RZ_CSS_PatternMatcher_GetSimpleSelector(matcher, dictionary, parser, selectorText, &state) != RZ_STAT_CSS_MORE)
        return false;
    if (state.conditions &&
        !RZ_CSS_PatternMatcher_MatchConditions(element, state.conditions, parser, dictionary, event, owner, domHelper))
        return false;
    RZ_DOM_Node_t* current = element;
    while (state.remaining > 0) {
        if (RZ_CSS_PatternMatcher_GetSimpleSelector(matcher, dictionary, parser, selectorText, &state) !=
            RZ_STAT_CSS_MORE)
            return false;
        RZ_DOM_Node_t* node = RZ_DOM_Node_getParentNode(current);
        if (state.elementToken != 0) {
            while (node && !(RZ_DOM_Node_getNodeType(node) == RZ_DOM_ELEMENT_NODE &&
                             RZ_DOM_ElementNode_getTagToken(node) == state.elementToken))
                node = RZ_DOM_Node_getParentNode(node);
        }
        if (!node) return false;
        current = node;
        if (state.conditions &&
            !RZ_CSS_PatternMatcher_MatchConditions(current, state.conditions, parser, dictionary, event, owner,
                                                   domHelper))
            return false;
    }
    return true;
}
