/*
 * Recursive-descent parsing of CSS text, handing imports and selectors to a listener as they are
 * read. Parse goes through an import section and then a rule section. Below it, each routine reads
 * tokens from the one reader and answers with a status: MORE for an item read, DONE at the list's
 * end, EOF for a broken or exhausted input, FAILURE for bad syntax. The reader's position is
 * shared by them all, so who consumes and who gives back a delimiter is part of each routine's
 * contract. Tokens and selector pointers refer into the parser's buffer, which must outlive them.
 */
#include "rz_css_parser.h"

namespace {

// Takes the values back in the order RZ_CSS_TextParser_Initialize passes them: buffer, length,
// encoding. The listener starts null because it is set only for the length of a Parse call.
RZ_Status_t Construct(RZ_Object_t* object, va_list* args) {
    auto* parser = reinterpret_cast<RZ_CSS_TextParser_t*>(object);
    auto* buffer = reinterpret_cast<RZ_Uint8*>(va_arg(*args, RZ_Word));
    const auto length = static_cast<RZ_Uint32>(va_arg(*args, RZ_Word));
    const auto encoding = static_cast<RZ_Uint32>(va_arg(*args, RZ_Word));
    parser->eventListener = nullptr;
    return RZ_CSS_Reader_Initialize(&parser->reader, buffer, length, encoding);
}

RZ_CSS_Reader_t* ReaderOf(RZ_CSS_TextParser_t* parser) { return &parser->reader; }

RZ_Uint8 Next(RZ_CSS_TextParser_t* parser, RZ_CSS_Token_t* token) {
    return RZ_CSS_Reader_GetNextToken(ReaderOf(parser), token);
}
RZ_Uint8 Next(RZ_CSS_TextParser_t* parser) {
    RZ_CSS_Token_t token{};
    return Next(parser, &token);
}
void Skip(RZ_CSS_TextParser_t* parser) { RZ_CSS_Reader_SkipWhiteSpace(ReaderOf(parser)); }
RZ_Uint32 Here(RZ_CSS_TextParser_t* parser) { return parser->reader.position; }
// Look-ahead is done by noting Here, reading with Next and coming Back. Only the position is
// restored.
void Back(RZ_CSS_TextParser_t* parser, RZ_Uint32 at) { parser->reader.position = at; }

const RZ_CSS_EventListener_Class_t* ListenerClass(RZ_CSS_EventListener_t* listener) {
    return RZ_ClassOf<RZ_CSS_EventListener_Class_t>(listener);
}

// A medium list up to the ";" or "{" that ends it (given back): whether it
// names a supported medium.
bool ParseMediumList(RZ_CSS_TextParser_t* parser) {
    bool supported = false;
    for (;;) {
        Skip(parser);
        RZ_CSS_Token_t medium{};
        // A false result covers both bad syntax and a list with no supported medium. A caller that
        // must tell them apart looks at the next token: only a well-formed list is sure to stop in
        // front of its ";" or "{".
        if (!RZ_CSS_Reader_ReadIdentifier(ReaderOf(parser), &medium)) return false;
        // One supported name is enough, but the rest of the list is still read so that its syntax
        // is checked and its end found.
        if (!supported && RZ_CSS_Reader_IsSupportedMedium(ReaderOf(parser), &medium)) supported = true;
        Skip(parser);
        const RZ_Uint32 at = Here(parser);
        const RZ_Uint8 kind = Next(parser);
        if (kind == RZ_CSS_TOKEN_SEMICOLON || kind == RZ_CSS_TOKEN_LBRACE) {
            Back(parser, at);
            return supported;
        }
        if (kind != RZ_CSS_TOKEN_COMMA) return false;
    }
}

RZ_Status_t ParseImport(RZ_CSS_TextParser_t* parser) {
    Skip(parser);
    RZ_CSS_Token_t url{};
    const RZ_Uint8 kind = Next(parser, &url);
    if (kind != RZ_CSS_TOKEN_URI && kind != RZ_CSS_TOKEN_STRING) return RZ_STAT_FAILURE;
    Skip(parser);
    const RZ_Uint32 at = Here(parser);
    const RZ_Uint8 after = Next(parser);
    // A name after the address starts a medium list. It is given back because ParseMediumList
    // reads the first medium itself.
    if (after == RZ_CSS_TOKEN_NAME) {
        Back(parser, at);
        const bool supported = ParseMediumList(parser);
        if (Next(parser) != RZ_CSS_TOKEN_SEMICOLON) return RZ_STAT_FAILURE;
        // An import for other media is well formed, so it succeeds without the listener hearing of
        // it. Failure here would make Parse skip on to another ";".
        if (!supported) return RZ_STAT_SUCCESS;
    } else if (after != RZ_CSS_TOKEN_SEMICOLON) {
        return RZ_STAT_FAILURE;
    }
    RZ_CSS_EventListener_t* listener = parser->eventListener;
    return listener ? ListenerClass(listener)->import(listener, &url) : RZ_STAT_SUCCESS;
}

// One selector: its simple selectors, the specificity summed, the element
// name of the last; 22 when a "," follows, 23 at the "{".
RZ_Status_t ParseSelector(RZ_CSS_TextParser_t* parser, RZ_CSS_Token_t* elementToken, RZ_Uint32* specificity) {
    *specificity = 0;
    // Emptied first, and then overwritten by each simple selector, so the last one's name remains:
    // "div p" gives "p", and "div .a" gives an empty token.
    RZ_CSS_Token_Init(elementToken, nullptr, 0, 0);
    RZ_Uint32 count = 0;
    RZ_Status_t status = RZ_STAT_FAILURE;
    for (;;) {
        RZ_CSS_SimpleSelector_t simple{};
        status = RZ_CSS_TextParser_ReadSimpleSelector(parser, &simple);
        if (status != RZ_STAT_CSS_MORE) break;
        *specificity += simple.specificity;
        *elementToken = simple.elementName;
        ++count;
    }
    // EOF is passed on as it is, since Parse ends the sheet on it but recovers from a failure by
    // skipping a rule.
    if (status != RZ_STAT_CSS_DONE) return status == RZ_STAT_EOF ? RZ_STAT_EOF : RZ_STAT_FAILURE;
    // No simple selector before the delimiter, as between the commas of "a,,b", makes the whole
    // rule set invalid.
    if (count == 0) return RZ_STAT_FAILURE;
    // ReadSimpleSelector gave the delimiter back, so it is consumed here. The next selector, or
    // the declaration block, then starts at the current position.
    const RZ_Uint8 kind = Next(parser);
    if (kind == RZ_CSS_TOKEN_COMMA) return RZ_STAT_CSS_MORE;
    if (kind == RZ_CSS_TOKEN_LBRACE) return RZ_STAT_CSS_DONE;
    return RZ_STAT_FAILURE;
}

// Reads the selector list twice. The first pass only checks it, so that one bad selector, as in
// "h1, h2 > p", keeps the whole list from the listener. The second pass starts again at the same
// place and reports each selector.
RZ_Status_t ParseRuleSet(RZ_CSS_TextParser_t* parser) {
    const RZ_Uint32 start = Here(parser);
    RZ_CSS_Token_t element{};
    RZ_Uint32 specificity = 0;
    for (;;) {
        Skip(parser);
        const RZ_Status_t status = ParseSelector(parser, &element, &specificity);
        if (status == RZ_STAT_CSS_DONE) break;
        if (status != RZ_STAT_CSS_MORE) return status;
    }
    Back(parser, start);
    for (;;) {
        Skip(parser);
        // Taken after the blanks are skipped, so the listener gets a pointer to the selector's
        // first character. The pointer is into the buffer, not to a copy, and the text is not
        // terminated at the selector's end.
        RZ_Uint8* text = parser->reader.buffer + Here(parser);
        const RZ_Status_t status = ParseSelector(parser, &element, &specificity);
        if (RZ_CSS_EventListener_t* listener = parser->eventListener)
            ListenerClass(listener)->selector(listener, text, &element, specificity);
        // Anything but MORE can end this pass without a check, because the first pass has already
        // accepted the same text.
        if (status != RZ_STAT_CSS_MORE) break;
    }
    // The declarations are read for their syntax and to find the block's end; their names and
    // values are dropped. The selectors are already reported by now, so a bad declaration does not
    // take the rule back.
    for (;;) {
        RZ_CSS_Token_t name{};
        RZ_CSS_LexicalValue_t value{};
        RZ_Uint32 count = 0;
        bool important = false;
        const RZ_Status_t status =
            RZ_CSS_TextParser_ParseDeclaration(parser, &name, &value, &count, 1, &important);
        if (status == RZ_STAT_CSS_MORE) continue;
        if (status == RZ_STAT_CSS_DONE) return RZ_STAT_SUCCESS;
        return RZ_CSS_Reader_SkipToToken(ReaderOf(parser), RZ_CSS_TOKEN_RBRACE, nullptr);
    }
}

RZ_Status_t ParseMedia(RZ_CSS_TextParser_t* parser) {
    // An unsupported medium fails just as bad syntax does. Parse then skips the at-rule, and none
    // of the rules inside reach the listener.
    if (!ParseMediumList(parser)) return RZ_STAT_FAILURE;
    if (Next(parser) != RZ_CSS_TOKEN_LBRACE) return RZ_STAT_FAILURE;
    for (;;) {
        Skip(parser);
        const RZ_Uint32 at = Here(parser);
        const RZ_Uint8 kind = Next(parser);
        if (kind == RZ_CSS_TOKEN_RBRACE) return RZ_STAT_SUCCESS;
        if (kind == RZ_CSS_TOKEN_EOF || kind == RZ_CSS_TOKEN_NUL) return RZ_STAT_EOF;
        // The token belongs to a selector, so it is given back before ParseRuleSet, which notes
        // its own start for the second pass.
        Back(parser, at);
        const RZ_Status_t status = ParseRuleSet(parser);
        if (status != RZ_STAT_SUCCESS) return status;
    }
}

// Peeks at one character, leaving the position as it was, so that the string reader still finds
// the opening quote.
bool IsQuote(RZ_CSS_TextParser_t* parser) {
    const RZ_Uint32 at = Here(parser);
    RZ_Ucs2 c = 0;
    const bool quote = RZ_CSS_Reader_ReadChar(ReaderOf(parser), &c) >= 0 && (c == '"' || c == '\'');
    Back(parser, at);
    return quote;
}

}  // namespace

// These do-nothing handlers fill the base listener class, so an event that is not handled counts
// as a success.
RZ_Status_t RZ_CSS_EventListener_Nothing(RZ_CSS_EventListener_t*) { return RZ_STAT_SUCCESS; }
RZ_Status_t RZ_CSS_EventListener_Selector(RZ_CSS_EventListener_t*, RZ_Uint8*, const RZ_CSS_Token_t*, RZ_Uint32) {
    return RZ_STAT_SUCCESS;
}
RZ_Status_t RZ_CSS_EventListener_Import(RZ_CSS_EventListener_t*, const RZ_CSS_Token_t*) { return RZ_STAT_SUCCESS; }

const RZ_CSS_EventListener_Class_t RZ_CSS_EventListener_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_CSS_EventListener_t),
     nullptr,
     nullptr},
    RZ_CSS_EventListener_Nothing,
    RZ_CSS_EventListener_Nothing,
    RZ_CSS_EventListener_Selector,
    RZ_CSS_EventListener_Import,
    RZ_CSS_EventListener_Nothing};

const RZ_Object_DynamicClass_t RZ_CSS_TextParser_Class = {
    {{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
    sizeof(RZ_CSS_TextParser_t),
    Construct,
    nullptr};

RZ_Status_t RZ_CSS_TextParser_Initialize(RZ_CSS_TextParser_t* parser, RZ_Uint8* buffer, RZ_Uint32 length,
                                         RZ_Uint32 encoding) {
    return RZ_Object_Initialize(&RZ_CSS_TextParser_Class, parser, buffer, length, encoding);
}

RZ_Uint32 RZ_CSS_TextParser_GetEncoding(RZ_CSS_TextParser_t* parser) {
    // Called before the field is read, so that the encoding returned is the one the reader holds
    // after looking for a charset.
    RZ_CSS_Reader_GetCharset(ReaderOf(parser));
    return parser->reader.encoding;
}

RZ_Status_t RZ_CSS_TextParser_Parse(RZ_CSS_TextParser_t* parser, RZ_CSS_EventListener_t* listener) {
    // Set before the first event, so the listener knows how the bytes of the tokens it is given
    // are encoded.
    if (listener) listener->encoding = parser->reader.encoding;
    parser->eventListener = listener;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    // The import section.
    {
        const RZ_Uint32 at = Here(parser);
        // Blanks are not skipped first: a charset rule is taken here only as the very first token,
        // and its value is not read. A broken token at this point fails the parse, while a later
        // one just ends it.
        const RZ_Uint8 kind = Next(parser);
        if (kind == RZ_CSS_TOKEN_EOF) {
            status = RZ_STAT_FAILURE;
        } else if (kind == RZ_CSS_TOKEN_CHARSET) {
            if (RZ_CSS_Reader_SkipToToken(ReaderOf(parser), RZ_CSS_TOKEN_SEMICOLON, nullptr) != RZ_STAT_SUCCESS)
                status = RZ_STAT_FAILURE;
        } else {
            Back(parser, at);
        }
    }
    // Set when the end of the text is met between rules; it also keeps the rule section from
    // running after a sheet that holds only imports.
    bool complete = false;
    while (status == RZ_STAT_SUCCESS && !complete) {
        Skip(parser);
        const RZ_Uint32 at = Here(parser);
        const RZ_Uint8 kind = Next(parser);
        if (kind == RZ_CSS_TOKEN_IMPORT) {
            if (ParseImport(parser) != RZ_STAT_SUCCESS)
                status = RZ_CSS_Reader_SkipToToken(ReaderOf(parser), RZ_CSS_TOKEN_SEMICOLON, nullptr);
        } else if (kind == RZ_CSS_TOKEN_CDO || kind == RZ_CSS_TOKEN_CDC) {
            continue;
        } else if (kind == RZ_CSS_TOKEN_NUL || kind == RZ_CSS_TOKEN_EOF) {
            complete = true;
        } else {
            // The first token that is neither an import nor a comment mark closes the import
            // section for good. An import found after it is skipped as an at-rule.
            Back(parser, at);
            break;
        }
    }
    // The rule section.
    while (status == RZ_STAT_SUCCESS && !complete) {
        const RZ_Uint32 at = Here(parser);
        RZ_CSS_Token_t token{};
        const RZ_Uint8 kind = Next(parser, &token);
        if (kind == RZ_CSS_TOKEN_ATKEYWORD || kind == RZ_CSS_TOKEN_CHARSET || kind == RZ_CSS_TOKEN_IMPORT) {
            status = RZ_CSS_Reader_SkipAtRule(ReaderOf(parser), Here(parser));
        } else if (kind == RZ_CSS_TOKEN_MEDIA) {
            // Kept so that the skip covers the at-rule from just after its keyword, however far
            // ParseMedia got before failing. Rules it reported before the failure stay reported.
            const RZ_Uint32 afterMedia = Here(parser);
            const RZ_Status_t media = ParseMedia(parser);
            // A broken token is the end of the input there.
            if (media == RZ_STAT_EOF)
                status = RZ_STAT_EOF;
            else if (media != RZ_STAT_SUCCESS)
                status = RZ_CSS_Reader_SkipAtRule(ReaderOf(parser), afterMedia);
        } else if (kind == RZ_CSS_TOKEN_CDO || kind == RZ_CSS_TOKEN_CDC) {
            // ignored
        } else if (kind == RZ_CSS_TOKEN_NUL || kind == RZ_CSS_TOKEN_EOF) {
            complete = true;
            break;
        } else {
            Back(parser, at);
            const RZ_Status_t ruleSet = ParseRuleSet(parser);
            if (ruleSet == RZ_STAT_EOF)
                status = RZ_STAT_EOF;
            else if (ruleSet != RZ_STAT_SUCCESS)
                status = RZ_CSS_Reader_SkipToToken(ReaderOf(parser), RZ_CSS_TOKEN_RBRACE, nullptr);
        }
        // Each turn must begin on a token that is not blank. The import section saw to that for
        // the first turn.
        Skip(parser);
    }
    // The listener is borrowed for this call only, so no pointer to it is left behind.
    parser->eventListener = nullptr;
    // A text that breaks off inside a rule still succeeds, and what was reported up to there
    // stands.
    if (complete || status == RZ_STAT_EOF) return RZ_STAT_SUCCESS;
    return status;
}

// Reads one element name with the conditions attached to it. For "p.note#x" the name is "p", the
// conditions start at the "." and the specificity is 1 + 10 + 100 = 111. A blank ends the simple
// selector, and the next call skips it, so "div p" takes two calls.
RZ_Status_t RZ_CSS_TextParser_ReadSimpleSelector(RZ_CSS_TextParser_t* parser, RZ_CSS_SimpleSelector_t* record) {
    Skip(parser);
    const RZ_Uint32 start = Here(parser);
    const RZ_Uint8 first = Next(parser);
    if (first == RZ_CSS_TOKEN_EOF) return RZ_STAT_EOF;
    if (first == RZ_CSS_TOKEN_COMMA || first == RZ_CSS_TOKEN_LBRACE) {
        // Given back so that the caller can tell a "," from a "{".
        Back(parser, start);
        return RZ_STAT_CSS_DONE;
    }
    Back(parser, start);
    *record = RZ_CSS_SimpleSelector_t{};
    RZ_CSS_Reader_t* reader = ReaderOf(parser);
    // The part before a "|", if any: an identifier, "*" or nothing.
    RZ_CSS_Token_t name{};
    // Stays false for "*" as well as for nothing, so both leave the name empty. The "*" itself is
    // consumed.
    bool named = false;
    if (RZ_CSS_Reader_ReadIdentifier(reader, &name)) {
        named = true;
    } else if (Next(parser) != RZ_CSS_TOKEN_ASTERISK) {
        Back(parser, start);
    }
    const RZ_Uint32 beforeBar = Here(parser);
    RZ_CSS_Token_t bar{};
    if (Next(parser, &bar) == RZ_CSS_TOKEN_BAR) {
        // Only the bar shows that the first name was a prefix: "a|b" has prefix "a" and element
        // "b", while a lone "a" is the element. "*|b" and "|b" both leave the prefix empty.
        if (named) record->namespacePrefix = name;
        const RZ_Uint32 afterBar = Here(parser);
        RZ_CSS_Token_t element{};
        if (RZ_CSS_Reader_ReadIdentifier(reader, &element)) {
            record->elementName = element;
        } else if (Next(parser) != RZ_CSS_TOKEN_ASTERISK) {
            // Neither a name nor "*" follows the bar, so the token is given back for the condition
            // loop to read.
            Back(parser, afterBar);
        }
    } else {
        Back(parser, beforeBar);
        if (named) record->elementName = name;
    }
    record->specificity = RZ_CSS_Token_IsEmpty(&record->elementName) ? 0 : 1;
    // Set before it is known whether a condition follows; it is put back to null below when the
    // first read finds none.
    record->conditions = reader->buffer + Here(parser);
    bool firstCondition = true;
    for (;;) {
        RZ_Uint8 type = 0;
        RZ_CSS_Token_t value1{}, value2{};
        const RZ_Status_t status = RZ_CSS_TextParser_ParseCondition(parser, &type, &value1, &value2);
        if (status == RZ_STAT_CSS_MORE) {
            // An id weighs 100; a class, an attribute and a pseudo-class weigh 10 each.
            record->specificity += type == RZ_CSS_CONDITION_ID ? 100 : 10;
            firstCondition = false;
            continue;
        }
        if (status != RZ_STAT_CSS_DONE) return status;
        // Nothing read at all (an escaped blank): no selector, and no loop
        // that never advances.
        if (firstCondition && Here(parser) == start) return RZ_STAT_FAILURE;
        if (firstCondition) record->conditions = nullptr;
        return RZ_STAT_CSS_MORE;
    }
}

// Reads one condition. An id or a class fills only value1, an attribute puts its name in value1
// and its value in value2, and a pseudo-class fills neither, its kind being the type itself. The
// caller passes empty tokens, since those not filled are left untouched.
RZ_Status_t RZ_CSS_TextParser_ParseCondition(RZ_CSS_TextParser_t* parser, RZ_Uint8* type, RZ_CSS_Token_t* value1,
                                             RZ_CSS_Token_t* value2) {
    RZ_CSS_Reader_t* reader = ReaderOf(parser);
    const RZ_Uint32 start = Here(parser);
    const RZ_Uint8 kind = Next(parser);
    switch (kind) {
        case RZ_CSS_TOKEN_SPACE:
        case RZ_CSS_TOKEN_COMMA:
        case RZ_CSS_TOKEN_LBRACE:
            // The delimiter is given back: ReadSimpleSelector's next call has to see the "," or
            // "{" itself to report the selector's end.
            Back(parser, start);
            return RZ_STAT_CSS_DONE;
        case RZ_CSS_TOKEN_HASH:
            // A "#" without a name counts as a broken token, not as bad syntax. The EOF goes up
            // through ParseSelector and ParseRuleSet and ends the sheet in Parse; an unreadable
            // attribute value does the same.
            if (!RZ_CSS_Reader_ReadName(reader, value1)) return RZ_STAT_EOF;
            *type = RZ_CSS_CONDITION_ID;
            return RZ_STAT_CSS_MORE;
        case RZ_CSS_TOKEN_DOT:
            if (!RZ_CSS_Reader_ReadIdentifier(reader, value1)) break;
            *type = RZ_CSS_CONDITION_CLASS;
            return RZ_STAT_CSS_MORE;
        case RZ_CSS_TOKEN_COLON: {
            const RZ_Uint8 pseudo = RZ_CSS_Reader_ReadPseudoClass(reader);
            // Here the EOF kind only says that no known pseudo-class was read. It becomes a
            // failure, so just this rule set is lost.
            if (pseudo == RZ_CSS_TOKEN_EOF) break;
            *type = pseudo;
            return RZ_STAT_CSS_MORE;
        }
        case RZ_CSS_TOKEN_LBRACKET: {
            if (!RZ_CSS_Reader_ReadIdentifier(reader, value1)) break;
            Skip(parser);
            // Only the form with "=" is accepted: "[type=text]" and "[type='text']" pass, "[type]"
            // alone fails.
            if (Next(parser) != RZ_CSS_TOKEN_EQUALS) break;
            Skip(parser);
            const bool read = IsQuote(parser) ? RZ_CSS_Reader_ReadString(reader, value2)
                                              : RZ_CSS_Reader_ReadName(reader, value2);
            if (!read) return RZ_STAT_EOF;
            Skip(parser);
            if (Next(parser) != RZ_CSS_TOKEN_RBRACKET) break;
            *type = RZ_CSS_CONDITION_ATTRIBUTE;
            return RZ_STAT_CSS_MORE;
        }
        case RZ_CSS_TOKEN_EOF:
            return RZ_STAT_EOF;
        default:
            // Given back, so that a skip to the rule's end sees it.
            Back(parser, start);
            return RZ_STAT_FAILURE;
    }
    return RZ_STAT_FAILURE;
}

// Reads one declaration and the semicolons after it. MORE means one was read, DONE that the
// block's "}" or the end of the text was consumed. Values beyond the capacity are parsed but not
// stored, and count holds only those stored: "1px 2px" with a capacity of 1 gives a count of 1.
RZ_Status_t RZ_CSS_TextParser_ParseDeclaration(RZ_CSS_TextParser_t* parser, RZ_CSS_Token_t* propertyName,
                                               RZ_CSS_LexicalValue_t* values, RZ_Uint32* count, RZ_Uint32 capacity,
                                               bool* important) {
    *count = 0;
    *important = false;
    RZ_CSS_Token_Init(propertyName, nullptr, 0, 0);
    Skip(parser);
    const RZ_Uint32 start = Here(parser);
    const RZ_Uint8 first = Next(parser);
    if (first == RZ_CSS_TOKEN_RBRACE || first == RZ_CSS_TOKEN_NUL) return RZ_STAT_CSS_DONE;
    if (first != RZ_CSS_TOKEN_MINUS && first != RZ_CSS_TOKEN_NAME) return RZ_STAT_FAILURE;
    Back(parser, start);
    if (!RZ_CSS_Reader_ReadIdentifier(ReaderOf(parser), propertyName)) return RZ_STAT_FAILURE;
    Skip(parser);
    if (Next(parser) != RZ_CSS_TOKEN_COLON) return RZ_STAT_FAILURE;
    // Parsed into a local first, because its next pointer drives the loop below even when the
    // caller's array is full.
    RZ_CSS_LexicalValue_t value{};
    if (RZ_CSS_TextParser_ParsePropertyValue(parser, &value) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    if (*count < capacity) values[(*count)++] = value;
    while (value.next) {
        const RZ_Uint32 at = Here(parser);
        // The comma between values is optional and leaves no trace, so "a, b" and "a b" give the
        // same list.
        if (Next(parser) != RZ_CSS_TOKEN_COMMA) Back(parser, at);
        if (RZ_CSS_TextParser_ParsePropertyValue(parser, &value) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
        if (*count < capacity) values[(*count)++] = value;
    }
    RZ_Uint32 at = Here(parser);
    RZ_Uint8 kind = Next(parser);
    if (kind == RZ_CSS_TOKEN_IMPORTANT) {
        *important = true;
        Skip(parser);
        at = Here(parser);
        kind = Next(parser);
    }
    // Swallows a run such as ";;", keeping the position of the token after it. That token is given
    // back, so a "}" is left for the next call to report as DONE.
    while (kind == RZ_CSS_TOKEN_SEMICOLON) {
        Skip(parser);
        at = Here(parser);
        kind = Next(parser);
    }
    Back(parser, at);
    return RZ_STAT_CSS_MORE;
}

// Reads one value and looks ahead to see whether another follows. On success the reader stands on
// the token after the value, blanks skipped.
RZ_Status_t RZ_CSS_TextParser_ParsePropertyValue(RZ_CSS_TextParser_t* parser, RZ_CSS_LexicalValue_t* value) {
    RZ_CSS_Reader_t* reader = ReaderOf(parser);
    Skip(parser);
    const RZ_Uint32 start = Here(parser);
    *value = RZ_CSS_LexicalValue_t{};
    RZ_CSS_Token_t token{};
    const RZ_Uint8 kind = Next(parser, &token);
    switch (kind) {
        case RZ_CSS_TOKEN_HASH:
            if (!RZ_CSS_Reader_ReadName(reader, &value->token)) return RZ_STAT_FAILURE;
            value->kind = RZ_CSS_TOKEN_HASH;
            break;
        case RZ_CSS_TOKEN_MINUS: {
            // A minus can open a number or an identifier. The number is tried first; if there is
            // none, the text is read again from the minus, so that the identifier keeps it.
            const RZ_Uint8 number = RZ_CSS_Reader_ReadNumber(reader, &value->token);
            if (number != RZ_CSS_TOKEN_EOF) {
                value->kind = number;
                break;
            }
            Back(parser, start);
            if (!RZ_CSS_Reader_ReadIdentifier(reader, &value->token)) return RZ_STAT_FAILURE;
            value->kind = RZ_CSS_TOKEN_IDENT;
            break;
        }
        case RZ_CSS_TOKEN_NAME:
            if (!RZ_CSS_Reader_ReadIdentifier(reader, &value->token)) return RZ_STAT_FAILURE;
            value->kind = RZ_CSS_TOKEN_IDENT;
            break;
        case RZ_CSS_TOKEN_URI:
        case RZ_CSS_TOKEN_STRING:
            value->token = token;
            value->kind = kind;
            break;
        case RZ_CSS_TOKEN_RGB: {
            const RZ_Uint32 arguments = Here(parser);
            RZ_CSS_LexicalValue_t red{}, green{}, blue{};
            // The three colours are read only to check them and to find the closing parenthesis.
            // The token then covers the arguments with that parenthesis: for "rgb(1,2,3)" it is
            // "1,2,3)", 6 characters in a one-byte encoding, a form ReadRgbArguments can read
            // again.
            if (!RZ_CSS_TextParser_ReadRgbArguments(parser, &red, &green, &blue)) return RZ_STAT_FAILURE;
            RZ_CSS_Token_Init(&value->token, reader->buffer + arguments, Here(parser) - arguments, 0);
            value->kind = RZ_CSS_TOKEN_RGB;
            break;
        }
        default: {
            // Given back whole, because the number reader has to start at the value's first
            // character.
            Back(parser, start);
            const RZ_Uint8 number = RZ_CSS_Reader_ReadNumber(reader, &value->token);
            if (number == RZ_CSS_TOKEN_EOF) return RZ_STAT_FAILURE;
            value->kind = number;
            break;
        }
    }
    Skip(parser);
    const RZ_Uint32 at = Here(parser);
    const RZ_Uint8 following = Next(parser);
    Back(parser, at);
    // These tokens end the value list. Any other, a comma included, leaves next pointing at it, so
    // a stray token makes ParseDeclaration try another value and fail there.
    if (following == RZ_CSS_TOKEN_SEMICOLON || following == RZ_CSS_TOKEN_RBRACE ||
        following == RZ_CSS_TOKEN_IMPORTANT || following == RZ_CSS_TOKEN_NUL)
        value->next = nullptr;
    else
        value->next = reader->buffer + at;
    return RZ_STAT_SUCCESS;
}

bool RZ_CSS_TextParser_ReadRgbArguments(RZ_CSS_TextParser_t* parser, RZ_CSS_LexicalValue_t* red,
                                        RZ_CSS_LexicalValue_t* green, RZ_CSS_LexicalValue_t* blue) {
    RZ_CSS_LexicalValue_t* arguments[] = {red, green, blue};
    for (int i = 0; i < 3; ++i) {
        RZ_CSS_LexicalValue_t* argument = arguments[i];
        *argument = RZ_CSS_LexicalValue_t{};
        Skip(parser);
        argument->kind = RZ_CSS_Reader_ReadNumber(ReaderOf(parser), &argument->token);
        Skip(parser);
        // A comma must follow the first two arguments and the closing parenthesis the third, so
        // "1,2)" fails at its second argument and "1,2,3,4)" at its third.
        if (Next(parser) != (i < 2 ? RZ_CSS_TOKEN_COMMA : RZ_CSS_TOKEN_RPAREN)) return false;
    }
    return true;
}
