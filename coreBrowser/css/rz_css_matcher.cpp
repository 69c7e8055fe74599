/*
 * Decides whether a CSS selector matches an element, in two forms that follow the same steps. The
 * text form reads the selector again from the style text at each match; the parsed form reads it
 * once into a single memory block and then matches without the parser. Both test the rightmost
 * simple selector on the element itself and then climb through the parents for the others, from
 * right to left. The parsed form can also share attribute values between matches through a cache
 * that the caller sets up and clears. A change to one form has to be made in the other as well, or
 * they will disagree.
 */
#include "rz_css_matcher.h"

#include "rz_hed_compositecontenthandler.h"
#include "rz_evt.h"
#include "rz_text.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const RZ_Object_Class_t kMatcherClass = {&RZ_Object_Core_Class, RZ_Object_Core_QuerySecondary};

// Turns a pointer into the parser's buffer back into a reader offset. A pointer before the buffer
// is refused, since the difference would be negative and the cast would make it a huge offset.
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
    // Text that the string does not hand over is copied, so that the caller can free the result in
    // either case.
    if (!RZ_String_getUserOwnsStorage(&value)) text = RZ_Str_Strdup(text);
    return text;
}

const RZ_Ucs2* W(const char16_t* text) { return reinterpret_cast<const RZ_Ucs2*>(text); }

// Looks for a whole word in a list separated by white space, as class values are. In "warn big"
// the word "big" is found, but "bi" is not, because the run is 3 long and the word 2. The test for
// a length above 0 keeps an empty word from matching the empty run after trailing spaces.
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
            // The decoded text belongs to this object, so it has to live until the comparison
            // below is done.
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
                // Attribute values are compared without regard to case, while id and class values
                // above are compared exactly.
                holds = value && RZ_Str_StrlenWide(value) == RZ_Str_StrlenWide(wanted) &&
                        RZ_Str_Stricmp(value, wanted) == 0;
                RZ_Mem_Free(value);
            }
            return holds;
        }
        case RZ_CSS_PSEUDO_FOCUS:
            // The focus state comes from the event being handled and not from the element, so
            // without a focus event this condition does not hold.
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

// Counts the simple selectors by reading the text once from left to right. The count in the state
// then drives GetSimpleSelector, so this call has to come first. False means that the text ended
// in something other than a proper selector end.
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

// Hands out the simple selectors from right to left although the parser only reads forward: it
// starts again at the beginning, reads `remaining` records and keeps the last. For "div p em" the
// first call reads three and gives em, the second reads two and gives p, the third gives div. With
// none left it returns RZ_STAT_CSS_DONE.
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
    // Token 0 stands for a simple selector without an element name, which the ancestor search
    // takes as fitting whatever node it is at.
    state->elementToken = 0;
    if (!RZ_CSS_Token_IsEmpty(&simple.elementName)) {
        const RZ_CSS_TokenText name(&simple.elementName, parser->reader.encoding);
        if (!name.get()) return RZ_STAT_FAILURE;
        state->elementToken =
            dictionary ? RZ_WBXML_Dictionary_getTagToken(dictionary, name.get(), false) : RZ_WBXML_TOKEN_NOT_FOUND;
    }
    return RZ_STAT_CSS_MORE;
}

// Tests the conditions in text order and stops at the first that fails. A list that ends at once
// holds; text that is no condition makes the match fail.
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

// Matches straight from the style text and moves the parser's reader while doing so. The tag of
// the element itself is not compared with the rightmost name; only its conditions are tested, so
// the caller has to choose selectors by tag beforehand.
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
        // The search starts at the parent, so one element cannot stand for two simple selectors.
        // With a tag to find it climbs to the nearest ancestor that has it; without one it takes
        // the parent.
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

// ---- Parsed selectors ----

namespace {

// One condition as read from the text; `decoded` false for one whose text
// did not decode, which never holds.
struct ParsedCondition {
    RZ_Uint8 type;
    RZ_Uint8 decoded;
    RZ_Uint16 attribute;  // the attribute's token: "id", "class", "href" or the named one
    RZ_Uint32 name;       // offsets of the decoded texts in the string area
    // Used by attribute conditions only. Like `name`, it counts UCS-2 units from the start of the
    // string area, not bytes.
    RZ_Uint32 wanted;
};

// One simple selector: its tag token (0 for none) and its conditions;
// `fails` when the conditions' text ends in something that is no
// condition, after which the selector does not match.
struct ParsedSimple {
    RZ_Uint16 elementToken;
    RZ_Uint8 hasConditions;
    RZ_Uint8 fails;
    // The conditions of one simple selector lie next to each other in the shared array, from index
    // `first` for `count` entries.
    RZ_Uint32 first;
    RZ_Uint32 count;
};

}  // namespace

// The header of one block: the simple selectors from right to left, then
// the conditions, then the decoded texts.
struct RZ_CSS_ParsedSelector_t {
    // The dictionary in which the tag and attribute tokens of this block were looked up; they mean
    // nothing in another one.
    const RZ_WBXML_Dictionary_t* dictionary;
    RZ_Uint32 simpleCount;  // 0: the selector never matches
    RZ_Uint32 conditionCount;
    // Offset in the style text at which the reader stood after the skip to "{"; to be used only
    // when blockFound is set.
    RZ_Uint32 blockPosition;
    bool blockFound;
};

namespace {

// The three arrays follow the header without gaps, and each accessor finds its start from the end
// of the part before. The order matters: the parts go from the strictest alignment to the loosest,
// so none needs padding, and the texts with their 2-byte units come last.
const ParsedSimple* SimplesOf(const RZ_CSS_ParsedSelector_t* selector) {
    return reinterpret_cast<const ParsedSimple*>(selector + 1);
}
const ParsedCondition* ConditionsOf(const RZ_CSS_ParsedSelector_t* selector) {
    return reinterpret_cast<const ParsedCondition*>(SimplesOf(selector) + selector->simpleCount);
}
const RZ_Ucs2* TextsOf(const RZ_CSS_ParsedSelector_t* selector) {
    return reinterpret_cast<const RZ_Ucs2*>(ConditionsOf(selector) + selector->conditionCount);
}

// A token's text decoded without a heap block of the decoder's own, so
// that null means text that does not decode; false when out of memory.
bool Decode(const RZ_CSS_Token_t* token, RZ_Uint32 encoding, std::u16string* out, bool* decoded) {
    // One unit more than the token's length, for the terminator: a token of length 5 gets 6 units,
    // an empty one gets 1.
    const RZ_Uint32 units = (RZ_CSS_Token_IsEmpty(token) ? 0 : token->length) + 1;
    std::vector<RZ_Ucs2> room(units);
    const RZ_Ucs2* text = RZ_CSS_Token_GetStringIn(token, encoding, room.data(), units);
    *decoded = text != nullptr;
    out->clear();
    if (text)
        for (const RZ_Ucs2* p = text; *p; ++p) out->push_back(static_cast<char16_t>(*p));
    if (text && text != room.data()) RZ_Mem_Free(const_cast<RZ_Ucs2*>(text));
    return true;
}

// Collects the three parts in growing containers, because their sizes are known only when the
// whole selector has been read. RZ_CSS_ParsedSelector_New then copies them into the final block.
struct Builder {
    std::vector<ParsedSimple> simples;
    std::vector<ParsedCondition> conditions;
    std::u16string texts;

    // Gives back an offset instead of a pointer, since the string may move as it grows and is
    // copied into the block at the end. In an empty area "nav" gets offset 0 and takes 4 units
    // with its terminator, so the next text gets 4.
    RZ_Uint32 AddText(const std::u16string& text) {
        const auto at = static_cast<RZ_Uint32>(texts.size());
        texts += text;
        texts.push_back(u'\0');
        return at;
    }
};

// The conditions from `at`, as RZ_CSS_PatternMatcher_MatchConditions reads
// them; false when out of memory.
bool ReadConditions(Builder& b, ParsedSimple& simple, RZ_CSS_TextParser_t* parser,
                    const RZ_WBXML_Dictionary_t* dictionary, RZ_Uint8* at) {
    simple.first = static_cast<RZ_Uint32>(b.conditions.size());
    if (!Seek(parser, at)) {
        // Not an error of the parse: the result stays true, as false would make the whole selector
        // be given up. The flag makes the match fail later, as the text form does when it cannot
        // seek.
        simple.fails = 1;
        return true;
    }
    const RZ_Uint32 encoding = parser->reader.encoding;
    for (;;) {
        RZ_Uint8 type = 0;
        RZ_CSS_Token_t value1{}, value2{};
        const RZ_Status_t status = RZ_CSS_TextParser_ParseCondition(parser, &type, &value1, &value2);
        if (status == RZ_STAT_CSS_DONE) break;
        if (status != RZ_STAT_CSS_MORE) {
            simple.fails = 1;
            break;
        }
        // Starts as decoded and with no attribute, which is all that :focus and unknown types
        // need; the match decides on them by type alone.
        ParsedCondition c{type, 1, RZ_WBXML_TOKEN_NOT_FOUND, 0, 0};
        std::u16string name, wanted;
        bool nameDecoded = true, wantedDecoded = true;
        switch (type) {
            case RZ_CSS_CONDITION_ID:
            case RZ_CSS_CONDITION_CLASS:
                if (!Decode(&value1, encoding, &name, &nameDecoded)) return false;
                // A condition that does not decode is kept as one that fails. Leaving it out would
                // let the selector match more elements than its text allows.
                c.decoded = nameDecoded;
                c.attribute = AttributeToken(dictionary, W(type == RZ_CSS_CONDITION_ID ? u"id" : u"class"));
                if (nameDecoded) c.name = b.AddText(name);
                break;
            case RZ_CSS_CONDITION_ATTRIBUTE:
                if (!Decode(&value1, encoding, &name, &nameDecoded) || !Decode(&value2, encoding, &wanted, &wantedDecoded))
                    return false;
                c.decoded = nameDecoded && wantedDecoded;
                if (c.decoded) {
                    c.name = b.AddText(name);
                    c.wanted = b.AddText(wanted);
                    c.attribute = AttributeToken(dictionary, reinterpret_cast<const RZ_Ucs2*>(name.c_str()));
                }
                break;
            case RZ_CSS_PSEUDO_LINK:
            case RZ_CSS_PSEUDO_VISITED:
                c.attribute = AttributeToken(dictionary, W(u"href"));
                break;
            default:
                break;
        }
        b.conditions.push_back(c);
    }
    simple.count = static_cast<RZ_Uint32>(b.conditions.size()) - simple.first;
    return true;
}

// The value of one attribute of one element for the length of a check:
// kept by the cache, or owned here.
class AttributeText {
public:
    // Looks in the cache first, by element and attribute token, and asks the DOM helper only for
    // what is not there. Without a token or a helper the text stays null, just as for an absent
    // attribute.
    AttributeText(RZ_DOM_Node_t* element, RZ_Uint16 token, RZ_HED_DomHelper_t* domHelper,
                  RZ_CSS_AttributeCache_t* cache) {
        if (token == RZ_WBXML_TOKEN_NOT_FOUND || !domHelper) return;
        if (cache) {
            for (RZ_Uint32 i = 0; i < cache->count; ++i) {
                const RZ_CSS_AttributeCache_t::Entry& e = cache->entries[i];
                if (e.node == element && e.token == token) {
                    // The value still belongs to the cache: owned_ stays null, so the destructor
                    // does not free it. A null value here means that the attribute is known to be
                    // absent.
                    text_ = e.value;
                    return;
                }
            }
        }
        RZ_String_t value{};
        const RZ_Status_t status = RZ_HED_DomHelper_GetAttributeValue(domHelper, element, token, &value);
        if (status == RZ_STAT_SUCCESS) {
            text_ = static_cast<RZ_Ucs2*>(value.storage);
            if (!RZ_String_getUserOwnsStorage(&value)) text_ = RZ_Str_Strdup(text_);
        } else {
            RZ_String_deleteStorage(&value);
        }
        owned_ = text_;
        // What is absent is kept as well; a failure for want of memory is
        // not. The cache keeps a copy of its own outside the browser heap, so
        // that the heap holds no more than before while an element is styled.
        if (cache && cache->count < RZ_CSS_AttributeCache_t::kEntries &&
            (status == RZ_STAT_SUCCESS ? text_ != nullptr : status != RZ_STAT_OUT_OF_MEMORY)) {
            RZ_Ucs2* kept = nullptr;
            if (text_) {
                const std::size_t units = RZ_Str_StrlenWide(text_) + 1;
                kept = static_cast<RZ_Ucs2*>(std::malloc(units * sizeof(RZ_Ucs2)));
                // Only the caching is given up here; text_ is already set and the check goes on
                // with it.
                if (!kept) return;
                std::memcpy(kept, text_, units * sizeof(RZ_Ucs2));
            }
            cache->entries[cache->count++] = {element, token, kept};
        }
    }
    ~AttributeText() { RZ_Mem_Free(owned_); }
    AttributeText(const AttributeText&) = delete;
    AttributeText& operator=(const AttributeText&) = delete;
    const RZ_Ucs2* get() const { return text_; }

private:
    RZ_Ucs2* text_ = nullptr;
    RZ_Ucs2* owned_ = nullptr;
};

// The counterpart of HoldsCondition for a parsed condition. Names and tokens come from the block,
// so the only text fetched here is the element's attribute value, through the cache when there is
// one.
bool HoldsParsed(const RZ_CSS_ParsedSelector_t* selector, const ParsedCondition& c, RZ_DOM_Node_t* element,
                 void* event, RZ_HED_ContentHandler_t* owner, RZ_HED_DomHelper_t* domHelper,
                 RZ_CSS_AttributeCache_t* cache) {
    if (!c.decoded) return false;
    const RZ_Ucs2* texts = TextsOf(selector);
    switch (c.type) {
        case RZ_CSS_CONDITION_ID:
        case RZ_CSS_CONDITION_CLASS: {
            const AttributeText value(element, c.attribute, domHelper, cache);
            if (!value.get()) return false;
            const RZ_Ucs2* name = texts + c.name;
            return c.type == RZ_CSS_CONDITION_ID ? RZ_Str_Strcmp(value.get(), name) == 0 : HasWord(value.get(), name);
        }
        case RZ_CSS_CONDITION_ATTRIBUTE: {
            const AttributeText value(element, c.attribute, domHelper, cache);
            const RZ_Ucs2* wanted = texts + c.wanted;
            return value.get() && RZ_Str_StrlenWide(value.get()) == RZ_Str_StrlenWide(wanted) &&
                   RZ_Str_Stricmp(value.get(), wanted) == 0;
        }
        case RZ_CSS_PSEUDO_FOCUS:
            return event && RZ_Object_IsInstanceOf(event, &RZ_Evt_FocusEvent_Class) &&
                   static_cast<RZ_Evt_FocusEvent_t*>(event)->focus != 0;
        case RZ_CSS_PSEUDO_LINK:
        case RZ_CSS_PSEUDO_VISITED: {
            // As the text form: the URL resolved, no match decided.
            const AttributeText value(element, c.attribute, domHelper, cache);
            if (!value.get()) return false;
            // The text object takes over the buffer it is given, and the value may belong to the
            // cache, so it gets a copy.
            RZ_Ucs2* href = RZ_Str_Strdup(value.get());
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

bool SimpleHolds(const RZ_CSS_ParsedSelector_t* selector, const ParsedSimple& simple, RZ_DOM_Node_t* element,
                 void* event, RZ_HED_ContentHandler_t* owner, RZ_HED_DomHelper_t* domHelper,
                 RZ_CSS_AttributeCache_t* cache) {
    const ParsedCondition* conditions = ConditionsOf(selector) + simple.first;
    for (RZ_Uint32 i = 0; i < simple.count; ++i)
        if (!HoldsParsed(selector, conditions[i], element, event, owner, domHelper, cache)) return false;
    // Tested after the conditions, since the text form too evaluates those it can read before it
    // meets the part that is no condition.
    return !simple.fails;
}

}  // namespace

// Does the parsing and the dictionary lookups once, so that a match needs neither. A selector that
// can never match still gives an object, with simpleCount 0, because the position of its
// declarations is wanted all the same. Null means that memory ran out. The parser's reader is left
// at a new position.
RZ_CSS_ParsedSelector_t* RZ_CSS_ParsedSelector_New(const RZ_WBXML_Dictionary_t* dictionary,
                                                   RZ_CSS_TextParser_t* parser, RZ_Uint8* selectorText) {
    Builder b;
    // The simple selectors as RZ_CSS_PatternMatcher_CountSimpleSelectors
    // reads them; any other end than a "," or "{" matches nothing.
    std::vector<RZ_CSS_SimpleSelector_t> read;
    bool matchable = false;
    if (Seek(parser, selectorText)) {
        for (;;) {
            RZ_CSS_SimpleSelector_t simple{};
            const RZ_Status_t status = RZ_CSS_TextParser_ReadSimpleSelector(parser, &simple);
            if (status != RZ_STAT_CSS_MORE) {
                // A proper end with nothing read before it matches nothing either, as the text
                // form also fails when the count is 0.
                matchable = status == RZ_STAT_CSS_DONE && !read.empty();
                break;
            }
            read.push_back(simple);
        }
    }
    const RZ_Uint32 encoding = parser->reader.encoding;
    // Stored in reverse, so that index 0 is the simple selector for the element itself and higher
    // indexes lead outwards: "div p em" becomes em, p, div.
    for (std::size_t i = read.size(); matchable && i > 0; --i) {
        const RZ_CSS_SimpleSelector_t& record = read[i - 1];
        ParsedSimple simple{};
        if (!RZ_CSS_Token_IsEmpty(&record.elementName)) {
            // A name that does not decode ends the match where it is reached.
            std::u16string name;
            bool decoded = false;
            if (!Decode(&record.elementName, encoding, &name, &decoded)) return nullptr;
            if (!decoded) {
                matchable = false;
                break;
            }
            simple.elementToken =
                dictionary ? RZ_WBXML_Dictionary_getTagToken(dictionary, reinterpret_cast<const RZ_Ucs2*>(name.c_str()),
                                                             false)
                           : RZ_WBXML_TOKEN_NOT_FOUND;
        }
        simple.hasConditions = record.conditions != nullptr;
        if (record.conditions && !ReadConditions(b, simple, parser, dictionary, record.conditions)) return nullptr;
        b.simples.push_back(simple);
    }
    // All simple selectors have to hold for a match, so one that cannot rules out the whole. What
    // was gathered before it is dropped, and the count of 0 makes each later match return false at
    // once.
    if (!matchable) {
        b.simples.clear();
        b.conditions.clear();
        b.texts.clear();
    }
    // Where the declarations start, as the processor finds them.
    RZ_Uint32 blockPosition = 0;
    bool blockFound = false;
    // Reading the selector has moved the reader, so the search for the block starts again from the
    // selector's first byte.
    RZ_CSS_Reader_t* reader = &parser->reader;
    if (selectorText >= reader->buffer &&
        RZ_CSS_Reader_SetPosition(reader, static_cast<RZ_Uint32>(selectorText - reader->buffer)) == RZ_STAT_SUCCESS &&
        RZ_CSS_Reader_SkipToToken(reader, RZ_CSS_TOKEN_LBRACE, nullptr) == RZ_STAT_SUCCESS) {
        blockFound = true;
        blockPosition = reader->position;
    }
    // Everything sits in one block, so a single free releases it. With the structs at 12 bytes
    // each, 2 simple selectors and 3 conditions take 24 + 36 = 60 bytes between the header and the
    // texts.
    const std::size_t bytes = sizeof(RZ_CSS_ParsedSelector_t) + b.simples.size() * sizeof(ParsedSimple) +
                              b.conditions.size() * sizeof(ParsedCondition) + b.texts.size() * sizeof(RZ_Ucs2);
    // Outside the browser heap: what fits the phone's budget is as before.
    auto* selector = static_cast<RZ_CSS_ParsedSelector_t*>(std::malloc(bytes));
    if (!selector) return nullptr;
    *selector = {dictionary, static_cast<RZ_Uint32>(b.simples.size()), static_cast<RZ_Uint32>(b.conditions.size()),
                 blockPosition, blockFound};
    auto* simples = reinterpret_cast<ParsedSimple*>(selector + 1);
    std::copy(b.simples.begin(), b.simples.end(), simples);
    auto* conditions = reinterpret_cast<ParsedCondition*>(simples + b.simples.size());
    std::copy(b.conditions.begin(), b.conditions.end(), conditions);
    auto* texts = reinterpret_cast<RZ_Ucs2*>(conditions + b.conditions.size());
    for (std::size_t i = 0; i < b.texts.size(); ++i) texts[i] = static_cast<RZ_Ucs2>(b.texts[i]);
    return selector;
}

// Pairs with the std::malloc in RZ_CSS_ParsedSelector_New; the browser's own RZ_Mem_Free does not
// belong here. Null is allowed.
void RZ_CSS_ParsedSelector_Delete(RZ_CSS_ParsedSelector_t* selector) { std::free(selector); }

const RZ_WBXML_Dictionary_t* RZ_CSS_ParsedSelector_GetDictionary(const RZ_CSS_ParsedSelector_t* selector) {
    return selector->dictionary;
}

// The position is written even when the result is false, and is then 0, so the result has to be
// checked before it is used.
bool RZ_CSS_ParsedSelector_GetBlockPosition(const RZ_CSS_ParsedSelector_t* selector, RZ_Uint32* position) {
    *position = selector->blockPosition;
    return selector->blockFound;
}

// Sets only the count and leaves the entries as they are, so it is meant for a fresh cache. On one
// in use it would lose the copies the entries hold; RZ_CSS_AttributeCache_Clear is the call for
// that.
void RZ_CSS_AttributeCache_Init(RZ_CSS_AttributeCache_t* cache) { cache->count = 0; }

// Frees the copies with std::free, as they came from std::malloc, and leaves the cache ready for
// use. Entries are found by node address and are not checked against the document again, so this
// has to run before an element seen by the cache changes its attributes or is deleted.
void RZ_CSS_AttributeCache_Clear(RZ_CSS_AttributeCache_t* cache) {
    for (RZ_Uint32 i = 0; i < cache->count; ++i) std::free(cache->entries[i].value);
    cache->count = 0;
}

// Follows RZ_CSS_PatternMatcher_Match step by step on the parsed block, and likewise leaves the
// element's own tag to the caller. The cache may be null; each value is then fetched and freed
// within its check.
bool RZ_CSS_ParsedSelector_Match(const RZ_CSS_ParsedSelector_t* selector, RZ_DOM_Node_t* element, void* event,
                                 RZ_HED_ContentHandler_t* owner, RZ_HED_DomHelper_t* domHelper,
                                 RZ_CSS_AttributeCache_t* cache) {
    if (!element || !selector || selector->simpleCount == 0) return false;
    const ParsedSimple* simples = SimplesOf(selector);
    if (simples[0].hasConditions && !SimpleHolds(selector, simples[0], element, event, owner, domHelper, cache))
        return false;
    RZ_DOM_Node_t* current = element;
    // For "div em" and an em inside a p inside a div, the search starts at the p, passes it
    // because the tag differs, and stops at the div. Running out of parents first means no match.
    for (RZ_Uint32 k = 1; k < selector->simpleCount; ++k) {
        const ParsedSimple& simple = simples[k];
        RZ_DOM_Node_t* node = RZ_DOM_Node_getParentNode(current);
        if (simple.elementToken != 0) {
            while (node && !(RZ_DOM_Node_getNodeType(node) == RZ_DOM_ELEMENT_NODE &&
                             RZ_DOM_ElementNode_getTagToken(node) == simple.elementToken))
                node = RZ_DOM_Node_getParentNode(node);
        }
        if (!node) return false;
        current = node;
        if (simple.hasConditions && !SimpleHolds(selector, simple, current, event, owner, domHelper, cache))
            return false;
    }
    return true;
}
