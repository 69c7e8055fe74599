/*
 * Reads a WBXML byte stream by recursive descent and reports what it meets to a table of optional
 * handler functions. A full parse reads the header, picks a dictionary and walks the body, where
 * elements, content items and attributes call one another; the step functions run one such piece
 * at a time for a caller that drives the parser itself. The parser record is the shared state:
 * position, bytes left, code pages and error bits. A failure in the body sets an error bit, and
 * the descent tests that bit to unwind.
 */
#include "rz_wbxml_parser.h"

#include <bit>
#include <cstring>
#include <iterator>

#include "rzx_mem_ujx.h"

namespace {

using Simple = RZ_Status_t (*RZ_WBXML_Handler_t::*)(RZ_WBXML_Parser_t*, void*);
using Valued = RZ_Status_t (*RZ_WBXML_Handler_t::*)(RZ_WBXML_Parser_t*, void*, RZ_Uint32);

bool Failed(const RZ_WBXML_Parser_t* p) { return (p->flags & RZ_WBXML_PARSER_ERRORS) != 0; }

// The status the error bits stand for, in their order of precedence.
RZ_Status_t ErrorStatus(const RZ_WBXML_Parser_t* p) {
    if (p->flags & RZ_WBXML_PARSER_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
    if (p->flags & RZ_WBXML_PARSER_MALFORMED) return RZ_STAT_WBXML_ERROR_BYTECODE;
    if (p->flags & RZ_WBXML_PARSER_CHARSET) return RZ_STAT_UNSUPPORTED_CHARSET;
    // Other failures share one bit, so the stored status is the only record of which one it was.
    return p->status;
}

// An error bit wins over the status a step came to, so callers can pass their ordinary result
// without first testing for a failure.
RZ_Status_t Result(const RZ_WBXML_Parser_t* p, RZ_Status_t status) { return Failed(p) ? ErrorStatus(p) : status; }

// A failure of the descent or of a handler: its error bit, and the status
// stored. Returns the status.
RZ_Status_t Fail(RZ_WBXML_Parser_t* p, RZ_Status_t status) {
    p->status = status;
    switch (status) {
        case RZ_STAT_OUT_OF_MEMORY:
            p->flags |= RZ_WBXML_PARSER_OUT_OF_MEMORY;
            break;
        case RZ_STAT_WBXML_ERROR_BYTECODE:
            p->flags |= RZ_WBXML_PARSER_MALFORMED;
            break;
        case RZ_STAT_UNSUPPORTED_CHARSET:
            p->flags |= RZ_WBXML_PARSER_CHARSET;
            break;
        default:
            p->flags |= RZ_WBXML_PARSER_OTHER_ERROR;
            break;
    }
    return status;
}

RZ_Status_t Malformed(RZ_WBXML_Parser_t* p) { return Fail(p, RZ_STAT_WBXML_ERROR_BYTECODE); }

// An event; false when its handler failed (the parse then stops).
bool Fire(RZ_WBXML_Parser_t* p, Simple slot) {
    // A missing handler or an empty slot counts as success, so a parse can run with no handler and
    // still check the structure.
    if (!p->handler || !(p->handler->*slot)) return true;
    const RZ_Status_t status = (p->handler->*slot)(p, p->context);
    p->status = status;
    if (status == RZ_STAT_SUCCESS) return true;
    // Any status but success stops the parse, even one that is no error elsewhere, such as
    // RZ_STAT_WBXML_ITERATE_DONE.
    Fail(p, status);
    return false;
}

bool Fire(RZ_WBXML_Parser_t* p, Valued slot, RZ_Uint32 value) {
    if (!p->handler || !(p->handler->*slot)) return true;
    const RZ_Status_t status = (p->handler->*slot)(p, p->context, value);
    p->status = status;
    if (status == RZ_STAT_SUCCESS) return true;
    Fail(p, status);
    return false;
}

// For forward moves: the reader returns n itself, so a step back would be taken for a failure.
bool Advance(RZ_WBXML_Parser_t* p, RZ_Int32 n) {
    if (RZ_WBXML_Parser_advance(p, n) >= 0) return true;
    Malformed(p);
    return false;
}

// Reads an mb_u_int32 and moves past it.
bool ReadMb(RZ_WBXML_Parser_t* p, RZ_Uint32* value) {
    // Used where the event needs the position past the number. Other places peek at the number,
    // report it and then advance, so their handler still sees the position on its first byte.
    const RZ_Int32 n = RZ_WBXML_Parser_readMbUint32(p, value);
    if (n < 0) {
        Malformed(p);
        return false;
    }
    return Advance(p, n);
}

// The page is the one in force now, so the token has to come from NextToken first, which takes in
// any switch standing before it.
RZ_Uint32 TagFq(const RZ_WBXML_Parser_t* p, RZ_Uint8 t) {
    return RZ_WBXML_FqToken(false, p->dictionaryIndex, p->tagCodePage, t);
}

RZ_Uint32 AttributeFq(const RZ_WBXML_Parser_t* p, RZ_Uint8 t) {
    return RZ_WBXML_FqToken(true, p->dictionaryIndex, p->attributeCodePage, t);
}

RZ_Uint32 StateFq(const RZ_WBXML_Parser_t* p, RZ_Uint8 t, bool attributeState) {
    return attributeState ? AttributeFq(p, t) : TagFq(p, t);
}

// The count is tested as well because RecordSwitch computes the count minus 1, which would wrap
// around at 0.
bool RegistryInstalled(const RZ_WBXML_Parser_t* p) { return p->registryStorage != nullptr && p->registryCount != 0; }

// The parity of the stored offset tells the state: odd for the attribute page, even for the tag
// page. Rounding up reaches the page byte at most, so the entry stays before the next token. An
// attribute switch at 12 is stored as 13 and its page applies from 14 on; a tag switch at 13 is
// stored as 14.
void RecordSwitch(RZ_WBXML_Parser_t* p, RZ_Uint32 switchOffset, RZ_Uint8 page, bool attributeState) {
    RZ_Uint32 start = switchOffset;
    if (attributeState) {
        if ((start & 1) == 0) ++start;
    } else if ((start & 1) != 0) {
        ++start;
    }
    // The entry to fill: the last one again once all are used.
    const RZ_Uint32 slot = p->registryUsed < p->registryCount ? p->registryUsed : p->registryCount - 1;
    // Entries must rise strictly, because pagesAt stops at the first one that lies too far on. A
    // switch takes two bytes, so rounding cannot make two of them meet.
    if (slot > 0 && !RZ_CHECK(start > p->registryStorage[slot - 1].startOffset)) return;
    p->registryStorage[slot].page = page;
    p->registryStorage[slot].startOffset = start;
    if (p->registryUsed < p->registryCount) ++p->registryUsed;
    p->registryCurrent = p->registryStorage + (p->registryUsed < p->registryCount ? p->registryUsed : p->registryCount - 1);
}

// The next token in a state, after any page switches (which are consumed,
// recorded and reported); not consumed itself. False on a failure.
bool NextToken(RZ_WBXML_Parser_t* p, bool attributeState, RZ_Uint8* token) {
    // Loops because several switches may stand in a row; the last one wins.
    while (p->left) {
        const RZ_Uint8 b = *p->position;
        if (b != wbxml::SWITCH_PAGE) {
            *token = b;
            return true;
        }
        const RZ_Uint32 switchOffset = p->offset;
        if (!Advance(p, 1)) return false;
        if (!p->left) {
            Malformed(p);
            return false;
        }
        const RZ_Uint8 page = *p->position;
        // The two states have separate pages: bytes 00 02 met in tag state set the tag page to 2
        // and leave the attribute page alone.
        if (attributeState)
            p->attributeCodePage = page;
        else
            p->tagCodePage = page;
        // A complete registry is not added to, so stepping through the document again leaves the
        // recorded pages as they are.
        if (RegistryInstalled(p) && !(p->flags & RZ_WBXML_PARSER_REGISTRY_COMPLETE))
            RecordSwitch(p, switchOffset, page, attributeState);
        // The handler runs with the new page already set and the position still on the page byte.
        if (!Fire(p, &RZ_WBXML_Handler_t::codePageSwitch)) return false;
        if (!Advance(p, 1)) return false;
    }
    // Running out of data is an error here, also after a switch, so a caller for which the end is
    // legal must test the bytes left first.
    Malformed(p);
    return false;
}

// The ranges stop just short of the literal tags: 0x43 is a processing instruction and so content,
// while 0x44 is a tag with a literal name. The same holds for 0x83 and 0x84, and for 0xC3 and
// 0xC4.
bool IsContentItem(RZ_Uint8 t) {
    return t == wbxml::ENTITY || t == wbxml::STR_I || (t >= wbxml::EXT_I_0 && t <= wbxml::PI) ||
           (t >= wbxml::EXT_T_0 && t <= wbxml::STR_T) || (t >= wbxml::EXT_0 && t <= wbxml::OPAQUE);
}

// Bytes below 0x80 that are not listed end the value: they are END or the start of the next
// attribute. Unlike content, a value cannot hold a processing instruction.
bool IsValuePart(RZ_Uint8 t) {
    return t == wbxml::ENTITY || t == wbxml::STR_I || wbxml::IsExtI(t) || t >= 0x80;
}

// The inline string at the position: its length reported and consumed.
bool InlineString(RZ_WBXML_Parser_t* p, bool reportFirst, Simple before) {
    // Measured first, so a string without a terminator is refused before its event. During the
    // event the position is on the first character, where getInlineString can read it.
    const RZ_Int32 length = RZ_WBXML_Parser_getInlineStringLength(p, p->doc);
    if (length < 0) {
        Malformed(p);
        return false;
    }
    if (reportFirst && !Fire(p, before)) return false;
    if (!Fire(p, &RZ_WBXML_Handler_t::inlineString, static_cast<RZ_Uint32>(length))) return false;
    return Advance(p, length);
}

RZ_Status_t Element(RZ_WBXML_Parser_t* p);
RZ_Status_t Attribute(RZ_WBXML_Parser_t* p);

// The three families differ in what follows the token: 0x41 is followed by an inline string, 0x81
// by a number and 0xC1 by nothing. extensionStart is fired before the token is read, so events of
// page switches can come between the two.
RZ_Status_t Extension(RZ_WBXML_Parser_t* p, bool attributeState) {
    if (!Fire(p, &RZ_WBXML_Handler_t::extensionStart)) return p->status;
    RZ_Uint8 t = 0;
    if (!NextToken(p, attributeState, &t)) return p->status;
    if (!Fire(p, &RZ_WBXML_Handler_t::fqToken, StateFq(p, t, attributeState))) return p->status;
    if (wbxml::IsExtI(t)) {
        if (!Advance(p, 1) || !InlineString(p, false, nullptr)) return p->status;
    } else if (wbxml::IsExtT(t)) {
        RZ_Uint32 value = 0;
        if (!Advance(p, 1)) return p->status;
        const RZ_Int32 n = RZ_WBXML_Parser_readMbUint32(p, &value);
        if (n < 0) return Malformed(p);
        // The same number is either a plain value or a string-table offset; extTInteger on the
        // parser picks the event.
        const bool reported = p->extTInteger ? Fire(p, &RZ_WBXML_Handler_t::extensionValue, value)
                                             : Fire(p, &RZ_WBXML_Handler_t::tableString, value);
        if (!reported || !Advance(p, n)) return p->status;
    } else if (wbxml::IsExt(t)) {
        // No data follows these tokens, so the value reported is 0.
        if (!Advance(p, 1) || !Fire(p, &RZ_WBXML_Handler_t::extensionValue, 0)) return p->status;
    } else {
        return Malformed(p);
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t Opaque(RZ_WBXML_Parser_t* p, bool attributeState) {
    RZ_Uint8 t = 0;
    if (!NextToken(p, attributeState, &t)) return p->status;
    // Another token is no error: it is left unread and not reported, and the caller gets the same
    // success as for opaque data.
    if (t != wbxml::OPAQUE) return RZ_STAT_SUCCESS;
    RZ_Uint32 length = 0;
    if (!Advance(p, 1) || !ReadMb(p, &length)) return p->status;
    if (!Fire(p, &RZ_WBXML_Handler_t::opaque, length)) return p->status;
    // Advance takes a signed count, so a length above INT32_MAX would turn negative and move back.
    // The handler has already run, with the position on the first data byte; getOpaque makes its
    // own check of the length.
    if (length > static_cast<RZ_Uint32>(INT32_MAX) || !Advance(p, static_cast<RZ_Int32>(length)))
        return Malformed(p);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t ProcessingInstruction(RZ_WBXML_Parser_t* p, bool attributeState) {
    RZ_Uint8 t = 0;
    if (!NextToken(p, attributeState, &t)) return p->status;
    if (t != wbxml::PI) return Malformed(p);
    if (!Fire(p, &RZ_WBXML_Handler_t::piStart) || !Advance(p, 1)) return p->status;
    const RZ_Status_t status = Attribute(p);
    if (Failed(p)) return p->status;
    // Exactly one attribute is allowed: ITERATE_DONE means that END comes next, and a further
    // attribute is malformed. piEnd is then reported with the position still on that END.
    if (status != RZ_STAT_WBXML_ITERATE_DONE) return Malformed(p);
    if (!Fire(p, &RZ_WBXML_Handler_t::piEnd)) return p->status;
    if (p->left && !Advance(p, 1)) return p->status;
    return RZ_STAT_SUCCESS;
}

// The attribute start token with its literal name.
RZ_Status_t AttributeStart(RZ_WBXML_Parser_t* p) {
    RZ_Uint8 t = 0;
    if (!p->left) return Malformed(p);
    if (!NextToken(p, true, &t)) return p->status;
    // Bytes from 0x80 up belong to values and cannot open an attribute.
    if (t >= 0x80) return Malformed(p);
    if (!Fire(p, &RZ_WBXML_Handler_t::attributeStart) || !Advance(p, 1)) return p->status;
    if (!Fire(p, &RZ_WBXML_Handler_t::fqToken, AttributeFq(p, t))) return p->status;
    if (t == wbxml::LITERAL) {
        RZ_Uint32 offset = 0;
        const RZ_Int32 n = RZ_WBXML_Parser_readMbUint32(p, &offset);
        if (n < 0) return Malformed(p);
        if (!Fire(p, &RZ_WBXML_Handler_t::tableString, offset) || !Advance(p, n)) return p->status;
    }
    return RZ_STAT_SUCCESS;
}

// One value part at a token already peeked.
RZ_Status_t ValuePart(RZ_WBXML_Parser_t* p, RZ_Uint8 t) {
    RZ_Uint32 value = 0;
    // attributeValueStart waits until the part's length or number has been read, so a broken one
    // is refused without opening a value. At that event the position is past the token for
    // strings, entities and opaque data, but still on it for extensions and value tokens.
    switch (t) {
        case wbxml::STR_I:
            if (!Advance(p, 1) || !InlineString(p, true, &RZ_WBXML_Handler_t::attributeValueStart)) return p->status;
            return RZ_STAT_SUCCESS;
        case wbxml::STR_T: {
            if (!Advance(p, 1)) return p->status;
            const RZ_Int32 n = RZ_WBXML_Parser_readMbUint32(p, &value);
            if (n < 0) return Malformed(p);
            if (!Fire(p, &RZ_WBXML_Handler_t::attributeValueStart) ||
                !Fire(p, &RZ_WBXML_Handler_t::tableString, value) || !Advance(p, n))
                return p->status;
            return RZ_STAT_SUCCESS;
        }
        case wbxml::OPAQUE:
            if (!Advance(p, 1) || !ReadMb(p, &value)) return p->status;
            if (!Fire(p, &RZ_WBXML_Handler_t::attributeValueStart) || !Fire(p, &RZ_WBXML_Handler_t::opaque, value))
                return p->status;
            if (value > static_cast<RZ_Uint32>(INT32_MAX) || !Advance(p, static_cast<RZ_Int32>(value)))
                return Malformed(p);
            return RZ_STAT_SUCCESS;
        case wbxml::ENTITY: {
            if (!Advance(p, 1)) return p->status;
            const RZ_Int32 n = RZ_WBXML_Parser_readMbUint32(p, &value);
            if (n < 0) return Malformed(p);
            if (!Fire(p, &RZ_WBXML_Handler_t::attributeValueStart) || !Fire(p, &RZ_WBXML_Handler_t::entity, value) ||
                !Advance(p, n))
                return p->status;
            return RZ_STAT_SUCCESS;
        }
        default:
            break;
    }
    // Tested before the general case because the extension tokens are value parts too: 0x81 goes
    // to Extension, while 0x85 is reported as a token of the attribute page.
    if (wbxml::IsAnyExtension(t)) {
        if (!Fire(p, &RZ_WBXML_Handler_t::attributeValueStart)) return p->status;
        const RZ_Status_t status = Extension(p, true);
        if (Failed(p)) return p->status;
        return status;
    }
    if (!Fire(p, &RZ_WBXML_Handler_t::attributeValueStart) ||
        !Fire(p, &RZ_WBXML_Handler_t::fqToken, AttributeFq(p, t)) || !Advance(p, 1))
        return p->status;
    return RZ_STAT_SUCCESS;
}

// A whole attribute: 195 when END follows, else 194.
RZ_Status_t Attribute(RZ_WBXML_Parser_t* p) {
    // The return value is dropped here and after each value part, since the error bit tells of a
    // failure.
    AttributeStart(p);
    if (Failed(p)) return p->status;
    for (;;) {
        RZ_Uint8 t = 0;
        if (!NextToken(p, true, &t)) return p->status;
        // The token that ends the attribute is only peeked at, so END is left for the caller to
        // consume. An attribute without value parts is accepted.
        if (!IsValuePart(t)) return t == wbxml::END ? RZ_STAT_WBXML_ITERATE_DONE : RZ_STAT_WBXML_ITERATE_MORE;
        ValuePart(p, t);
        if (Failed(p)) return p->status;
    }
}

// One content item: 194 when another follows, else 195.
RZ_Status_t ContentItem(RZ_WBXML_Parser_t* p) {
    RZ_Uint8 t = 0;
    if (!NextToken(p, false, &t)) return p->status;
    RZ_Uint32 value = 0;
    switch (t) {
        case wbxml::ENTITY:
            // Here the number is consumed before the entity event; for an entity in an attribute
            // value the position is still on it.
            if (!Fire(p, &RZ_WBXML_Handler_t::contentStart) || !Advance(p, 1) || !ReadMb(p, &value) ||
                !Fire(p, &RZ_WBXML_Handler_t::entity, value))
                return p->status;
            break;
        case wbxml::STR_I:
            if (!Fire(p, &RZ_WBXML_Handler_t::contentStart) || !Advance(p, 1) || !InlineString(p, false, nullptr))
                return p->status;
            break;
        case wbxml::STR_T: {
            if (!Fire(p, &RZ_WBXML_Handler_t::contentStart) || !Advance(p, 1)) return p->status;
            const RZ_Int32 n = RZ_WBXML_Parser_readMbUint32(p, &value);
            if (n < 0) return Malformed(p);
            RZ_String_t check{};
            // The lookup only proves that the offset names a string, so the handler is not called
            // with one that does not. It needs a document on the parser.
            if (!p->doc || RZ_WBXML_Document_getTableString(p->doc, value, &check) != RZ_STAT_SUCCESS)
                return Malformed(p);
            if (!Fire(p, &RZ_WBXML_Handler_t::tableString, value) || !Advance(p, n)) return p->status;
            break;
        }
        case wbxml::PI:
            // There is no contentStart for a processing instruction; piStart is its opening event.
            ProcessingInstruction(p, false);
            if (Failed(p)) return p->status;
            break;
        case wbxml::OPAQUE:
            if (!Fire(p, &RZ_WBXML_Handler_t::contentStart)) return p->status;
            Opaque(p, false);
            if (Failed(p)) return p->status;
            break;
        default:
            // Within a run this cannot happen, as ContentItems goes on only while a content item
            // follows. It answers a single parseContentItem call placed on a tag or on END.
            if (!wbxml::IsAnyExtension(t)) return Fail(p, RZ_STAT_FAILURE);
            if (!Fire(p, &RZ_WBXML_Handler_t::contentStart)) return p->status;
            Extension(p, false);
            if (Failed(p)) return p->status;
            break;
    }
    // The data may end after an item at the top level, so this is tested before NextToken, which
    // would call it malformed.
    if (!p->left) return RZ_STAT_WBXML_ITERATE_DONE;
    if (!NextToken(p, false, &t)) return p->status;
    // A processing instruction ends the run although it is content; Content or parseBody then
    // starts a new run with it.
    return IsContentItem(t) && t != wbxml::PI ? RZ_STAT_WBXML_ITERATE_MORE : RZ_STAT_WBXML_ITERATE_DONE;
}

// Content items until the run ends.
RZ_Status_t ContentItems(RZ_WBXML_Parser_t* p) {
    for (;;) {
        const RZ_Status_t status = ContentItem(p);
        if (Failed(p)) return p->status;
        if (status != RZ_STAT_WBXML_ITERATE_MORE) return RZ_STAT_SUCCESS;
    }
}

RZ_Status_t Content(RZ_WBXML_Parser_t* p) {
    // Ends on END, which it consumes for its element, or on a failure. Code pages are not put back
    // when a child element ends, so a switch inside the child also holds for what follows it.
    while (!Failed(p)) {
        RZ_Uint8 t = 0;
        if (!NextToken(p, false, &t)) return p->status;
        if (t == wbxml::END) {
            if (p->left) Advance(p, 1);
            break;
        }
        if (IsContentItem(t)) {
            ContentItems(p);
        } else {
            if (!Fire(p, &RZ_WBXML_Handler_t::contentStart)) return p->status;
            Element(p);
        }
    }
    return Result(p, RZ_STAT_SUCCESS);
}

// The tag byte and its literal name: the tag byte, or 0 on a failure.
RZ_Uint8 Tag(RZ_WBXML_Parser_t* p) {
    // 0 can stand for a failure because that byte is SWITCH_PAGE, which NextToken consumes and
    // does not return as a token.
    RZ_Uint8 t = 0;
    if (!Fire(p, &RZ_WBXML_Handler_t::tagStart)) return 0;
    if (!NextToken(p, false, &t)) return 0;
    if (!Fire(p, &RZ_WBXML_Handler_t::fqToken, TagFq(p, t)) || !Advance(p, 1)) return 0;
    // The two top bits are flags, so 0x04, 0x44, 0x84 and 0xC4 all carry a literal name.
    if ((t & 0x3F) == wbxml::LITERAL) {
        RZ_Uint32 offset = 0;
        const RZ_Int32 n = RZ_WBXML_Parser_readMbUint32(p, &offset);
        if (n < 0) {
            Malformed(p);
            return 0;
        }
        if (!Fire(p, &RZ_WBXML_Handler_t::tableString, offset) || !Advance(p, n)) return 0;
    }
    return t;
}

RZ_Status_t Element(RZ_WBXML_Parser_t* p) {
    // Element and Content call each other for every level of nesting, so this limit bounds the
    // stack. The failure paths below leave the depth raised; BeginStep or parseBody sets it back
    // to 0.
    if (p->depth >= RZ_WBXML_MAX_DEPTH) return Malformed(p);
    ++p->depth;
    const RZ_Uint8 t = Tag(p);
    if (Failed(p)) return p->status;
    // A tag of 0xC5 has both flags: its attributes with their END come first, then the content
    // with its own END. A tag of 0x05 has neither and goes straight to tagEnd.
    if (t & wbxml::TAG_ATTRIBUTES) {
        for (;;) {
            const RZ_Status_t status = Attribute(p);
            if (Failed(p)) return p->status;
            if (status == RZ_STAT_WBXML_ITERATE_DONE) break;
        }
        if (!Advance(p, 1)) return p->status;  // the END of the attributes
    }
    if (t & wbxml::TAG_CONTENT) {
        Content(p);
        if (Failed(p)) return p->status;
    }
    if (!Fire(p, &RZ_WBXML_Handler_t::tagEnd)) return p->status;
    --p->depth;
    return RZ_STAT_SUCCESS;
}

// Starts a single step: no errors, no nesting, handler status 1.
void BeginStep(RZ_WBXML_Parser_t* p) {
    p->flags &= ~RZ_WBXML_PARSER_ERRORS;
    p->status = RZ_STAT_SUCCESS;
    p->depth = 0;
}

// The registered dictionary of a document: by its public id, else by its
// document type. A UCS-2 document's type stands big-endian as it arrived
// until the tiny DOM turns the string table native, so on a little-endian
// machine it is matched in native order and then swapped (document types
// are ASCII: the two orders cannot name different dictionaries). The
// swapped copy holds more characters than any dictionary's type.
RZ_Uint32 DictionaryIndexOf(const RZ_WBXML_Document_t* doc) {
    if (doc->publicId != 0) return RZ_WBXML_Dictionary_getIndexByPublicId(doc->publicId);
    const RZ_Uint32 index = RZ_WBXML_Dictionary_getIndexByDocType(doc->docTypeString, doc->charset);
    if (index != 0 || doc->charset != RZ_CHARSET_UCS_2 || std::endian::native != std::endian::little ||
        !doc->docTypeString || !doc->docTypeString->storage)
        return index;
    RZ_Ucs2 swapped[96];
    const auto* bytes = static_cast<const RZ_Uint8*>(doc->docTypeString->storage);
    const RZ_Uint32 units = (doc->docTypeString->length & RZ_STRING_LENGTH_MASK) / 2;
    RZ_Uint32 n = 0;
    // One place is kept for the terminator, so at most 95 units are copied. Each is built from two
    // bytes, high one first, which needs no alignment of the storage: 00 57 becomes 0x0057.
    for (; n < units && n + 1 < std::size(swapped); ++n)
        swapped[n] = static_cast<RZ_Ucs2>(bytes[2 * n] << 8 | bytes[2 * n + 1]);
    swapped[n] = 0;
    RZ_String_t docType{};
    if (RZ_String_initFromUCS2(&docType, swapped) != RZ_STAT_SUCCESS) return 0;
    return RZ_WBXML_Dictionary_getIndexByDocType(&docType, RZ_CHARSET_UCS_2);
}

// Failures return a status without setting an error bit, and parse passes that status on. Fields
// are stored as they are read, so after a failure the record may be partly filled. The bytes 03 01
// 6A 00 give version 3, public id 1, charset 106 and an empty string table.
RZ_Status_t ReadHeader(RZ_WBXML_Parser_t* p, RZ_WBXML_Document_t* doc) {
    RZ_ASSERT((p->state & 0xF) == 0);
    if (!p->left) return RZ_STAT_WBXML_ERROR_BYTECODE;
    doc->version = *p->position;
    if (RZ_WBXML_Parser_advance(p, 1) < 0) return RZ_STAT_WBXML_ERROR_BYTECODE;
    RZ_Uint32 publicId = 0, docTypeIndex = 0, charset = 0;
    RZ_Int32 n = RZ_WBXML_Parser_readMbUint32(p, &publicId);
    if (n < 0 || RZ_WBXML_Parser_advance(p, n) < 0) return RZ_STAT_WBXML_ERROR_BYTECODE;
    doc->publicId = publicId;
    // This offset can be checked only once the string table has been read, so it is kept until
    // then.
    if (publicId == 0) {
        n = RZ_WBXML_Parser_readMbUint32(p, &docTypeIndex);
        if (n < 0 || RZ_WBXML_Parser_advance(p, n) < 0) return RZ_STAT_WBXML_ERROR_BYTECODE;
    }
    n = RZ_WBXML_Parser_readMbUint32(p, &charset);
    if (n < 0) return RZ_STAT_WBXML_ERROR_BYTECODE;
    doc->charset = charset;
    // Tested before any text is read in this charset. The document already holds the number when
    // the call fails.
    if (RZ_String_isEncodingSupported(charset) != RZ_STAT_SUCCESS) return RZ_STAT_UNSUPPORTED_CHARSET;
    if (RZ_WBXML_Parser_advance(p, n) < 0) return RZ_STAT_WBXML_ERROR_BYTECODE;
    RZ_Uint8* table = nullptr;
    const RZ_Status_t status = RZ_WBXML_Parser_readStringTable(p, doc, &table);
    if (status != RZ_STAT_SUCCESS) return status;
    doc->bodyLength = p->left;
    if (publicId == 0) {
        // The terminator must lie inside the table as well as the start, for the initializer is
        // given no length.
        if (docTypeIndex >= doc->stringTableLength ||
            RZ_String_findTerminator(table + docTypeIndex, doc->stringTableLength - docTypeIndex, charset) != 1)
            return RZ_STAT_WBXML_ERROR_BYTECODE;
        // A document that was parsed before may still hold a type string, which would otherwise
        // leak.
        RZ_String_delete(doc->docTypeString);
        doc->docTypeString = RZ_String_new();
        if (!doc->docTypeString) return RZ_STAT_OUT_OF_MEMORY;
        if (RZ_String_initialize(doc->docTypeString, table + docTypeIndex, charset) != RZ_STAT_SUCCESS)
            return RZ_STAT_WBXML_ERROR_BYTECODE;
    }
    // The low four bits go from 0 to 1 once the header is behind the position; the other bits are
    // kept.
    p->state = (p->state & ~0xFu) | 1u;
    p->doc = doc;
    return RZ_STAT_SUCCESS;
}

}  // namespace

// ---- The record and the byte reader ----

void RZ_WBXML_Parser_initialize(RZ_WBXML_Parser_t* parser) {
    RZ_ASSERT(parser != nullptr);
    std::memset(parser, 0, sizeof *parser);
    // Set apart from the zeroing, so that it does not depend on the number behind RZ_STAT_SUCCESS.
    parser->status = RZ_STAT_SUCCESS;
}

// Drops the handler, the buffer and the pages but keeps the registry, the context pointer, the
// document and the dictionary. The flags stay too, so old error bits last until the next step or
// parse clears them.
void RZ_WBXML_Parser_reset(RZ_WBXML_Parser_t* parser) {
    parser->handler = nullptr;
    parser->state = 0;
    parser->tagCodePage = 0;
    parser->attributeCodePage = 0;
    parser->position = nullptr;
    parser->offset = 0;
    parser->left = 0;
    parser->status = RZ_STAT_SUCCESS;
}

// Frees the array handed to setRegistry, so that array must come from the RZ_Mem functions when
// this is called.
void RZ_WBXML_Parser_freeRegistry(RZ_WBXML_Parser_t* parser) {
    RZ_Mem_Free(parser->registryStorage);
    parser->registryStorage = nullptr;
    parser->registryCurrent = nullptr;
    parser->registryCount = 0;
    parser->registryUsed = 0;
    parser->flags &= ~RZ_WBXML_PARSER_REGISTRY_COMPLETE;
}

void RZ_WBXML_Parser_setTagCodePage(RZ_WBXML_Parser_t* parser, RZ_Uint8 page) { parser->tagCodePage = page; }
RZ_Uint8 RZ_WBXML_Parser_getTagCodePage(const RZ_WBXML_Parser_t* parser) { return parser->tagCodePage; }
void RZ_WBXML_Parser_setAttributeCodePage(RZ_WBXML_Parser_t* parser, RZ_Uint8 page) {
    parser->attributeCodePage = page;
}
RZ_Uint8 RZ_WBXML_Parser_getAttributeCodePage(const RZ_WBXML_Parser_t* parser) { return parser->attributeCodePage; }

// A plain copy of the record: the registry, document and handler pointers are shared with the
// buffer. The registry must not be freed between saving and restoring, or the restored record
// points at freed memory.
void RZ_WBXML_Parser_saveContext(const RZ_WBXML_Parser_t* parser, RZ_WBXML_Parser_t* buffer) { *buffer = *parser; }
void RZ_WBXML_Parser_restoreContext(RZ_WBXML_Parser_t* parser, const RZ_WBXML_Parser_t* buffer) { *parser = *buffer; }

// Starts the recording over. The array it replaces is not freed here, so whoever owns that one
// must still hold a pointer to it. A null array or a count of 0 turns recording off.
void RZ_WBXML_Parser_setRegistry(RZ_WBXML_Parser_t* parser, RZ_WBXML_CodePageEntry_t* storage, RZ_Uint32 count) {
    parser->registryStorage = storage;
    parser->registryCurrent = storage;
    parser->registryCount = count;
    parser->registryUsed = 0;
    parser->flags &= ~RZ_WBXML_PARSER_REGISTRY_COMPLETE;
}

void RZ_WBXML_Parser_setHandler(RZ_WBXML_Parser_t* parser, const RZ_WBXML_Handler_t* handler, void* context) {
    parser->handler = handler;
    parser->context = context;
}

// A step outside the buffer returns -1 and changes no field. Position, offset and bytes left move
// together, so offset plus bytes left stays the buffer's length.
RZ_Int32 RZ_WBXML_Parser_advance(RZ_WBXML_Parser_t* parser, RZ_Int32 n) {
    if (n > 0 && static_cast<RZ_Uint32>(n) > parser->left) return -1;
    // Negated in 64 bits, since INT32_MIN has no positive counterpart in 32.
    if (n < 0 && static_cast<RZ_Uint32>(-static_cast<RZ_Int64>(n)) > parser->offset) return -1;
    parser->position += n;
    parser->offset = static_cast<RZ_Uint32>(static_cast<RZ_Int64>(parser->offset) + n);
    parser->left = static_cast<RZ_Uint32>(static_cast<RZ_Int64>(parser->left) - n);
    return n;
}

RZ_Uint32 RZ_WBXML_Parser_getOffset(const RZ_WBXML_Parser_t* parser) { return parser->offset; }

bool RZ_WBXML_Parser_hasMoreData(const RZ_WBXML_Parser_t* parser) { return parser->left != 0; }

RZ_Uint8 RZ_WBXML_Parser_peekByte(const RZ_WBXML_Parser_t* parser) {
    RZ_ASSERT(parser->left != 0);
    return *parser->position;
}

void RZ_WBXML_Parser_pagesAt(const RZ_WBXML_Parser_t* parser, RZ_Uint32 offset, RZ_Uint8* tagPage,
                             RZ_Uint8* attributePage) {
    RZ_Uint8 tag = 0, attribute = 0;
    // Without a complete registry both pages come out as 0.
    if ((parser->flags & RZ_WBXML_PARSER_REGISTRY_COMPLETE) && parser->registryStorage) {
        for (RZ_Uint32 i = 0; i < parser->registryUsed; ++i) {
            const RZ_WBXML_CodePageEntry_t& entry = parser->registryStorage[i];
            // An entry applies to the offsets beyond it. With page 2 stored at 13, offset 14 has
            // attribute page 2 and offset 13 still has the page before.
            if (entry.startOffset >= offset) break;
            if (entry.startOffset & 1)
                attribute = static_cast<RZ_Uint8>(entry.page);
            else
                tag = static_cast<RZ_Uint8>(entry.page);
        }
    }
    *tagPage = tag;
    *attributePage = attribute;
}

RZ_Int32 RZ_WBXML_Parser_setOffset(RZ_WBXML_Parser_t* parser, RZ_Uint32 offset) {
    // A jump skips the switches in between, so the pages at the target come from the registry.
    // Without a complete one the pages keep their present values, and the caller must set them.
    if ((parser->flags & RZ_WBXML_PARSER_REGISTRY_COMPLETE) && parser->registryUsed != 0)
        RZ_WBXML_Parser_pagesAt(parser, offset, &parser->tagCodePage, &parser->attributeCodePage);
    // Two unsigned offsets can lie further apart than a signed 32-bit step can hold, so the
    // distance is taken in 64 bits and checked.
    const RZ_Int64 n = static_cast<RZ_Int64>(offset) - parser->offset;
    if (n > INT32_MAX || n < INT32_MIN) return -1;
    return RZ_WBXML_Parser_advance(parser, static_cast<RZ_Int32>(n));
}

// Peeks: the result is the number of bytes used, by which the caller then advances. The bytes 81
// 20 give 1 << 7 | 0x20, that is 160, and return 2. A number cut off by the end of the data, or
// without its last byte among the first five, gives -1 and leaves the value alone.
RZ_Int32 RZ_WBXML_Parser_readMbUint32(const RZ_WBXML_Parser_t* parser, RZ_Uint32* value) {
    RZ_Uint32 v = 0;
    for (RZ_Uint32 i = 0; i < 5 && i < parser->left; ++i) {
        const RZ_Uint8 b = parser->position[i];
        if (b & 0x80) {
            v = (v | (b & 0x7F)) << 7;
        } else {
            *value = v | b;
            return static_cast<RZ_Int32>(i + 1);
        }
    }
    return -1;
}

RZ_Int32 RZ_WBXML_Parser_getInlineStringLength(const RZ_WBXML_Parser_t* parser, const RZ_WBXML_Document_t* document) {
    if (!document || !parser->left) return -1;
    // The count below gets no limit, so the terminator must first be found within the bytes left.
    if (RZ_String_findTerminator(parser->position, parser->left, document->charset) != 1) return -1;
    RZ_Uint32 bytes = 0;
    if (RZ_String_countChars(parser->position, document->charset, &bytes) < 0) return -1;
    return static_cast<RZ_Int32>(bytes);
}

RZ_Status_t RZ_WBXML_Parser_getInlineString(const RZ_WBXML_Parser_t* parser, const RZ_WBXML_Document_t* document,
                                            RZ_String_t* out) {
    if (RZ_WBXML_Parser_getInlineStringLength(parser, document) < 0) return RZ_STAT_WBXML_ERROR_BYTECODE;
    if (RZ_String_initialize(out, parser->position, document->charset) != RZ_STAT_SUCCESS)
        return RZ_STAT_WBXML_ERROR_BYTECODE;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_WBXML_Parser_getOpaque(const RZ_WBXML_Parser_t* parser, RZ_Uint32 length, RZ_WBXML_Opaque_t* out) {
    // Nothing is copied: the record points into the buffer and is of use no longer than that is.
    // The position does not move.
    if (length > parser->left) return RZ_STAT_WBXML_ERROR_BYTECODE;
    RZ_WBXML_Opaque_initialize(out, parser->position, length);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_WBXML_Parser_readStringTable(RZ_WBXML_Parser_t* parser, RZ_WBXML_Document_t* document,
                                            RZ_Uint8** table) {
    RZ_Uint32 length = 0;
    const RZ_Int32 n = RZ_WBXML_Parser_readMbUint32(parser, &length);
    if (n < 0 || RZ_WBXML_Parser_advance(parser, n) < 0) return RZ_STAT_WBXML_ERROR_BYTECODE;
    document->stringTableLength = length;
    *table = parser->position;
    // The table stays in place, so the caller's buffer must outlive the use of its strings.
    document->stringTable = parser->position;
    if (length > parser->left) return RZ_STAT_WBXML_ERROR_BYTECODE;
    RZ_WBXML_Parser_advance(parser, static_cast<RZ_Int32>(length));
    return RZ_STAT_SUCCESS;
}

// Offsets count from the start of this data. Registry entries recorded by parse count from the
// start of the document, header included, so they fit only when the data starts there too. Null
// data gives an empty buffer.
void RZ_WBXML_Parser_setBuffer(RZ_WBXML_Parser_t* parser, RZ_Uint8* data, RZ_Uint32 length) {
    parser->offset = 0;
    parser->position = data;
    parser->left = (data && length) ? length : 0;
    parser->tagCodePage = 0;
    parser->attributeCodePage = 0;
    parser->state = (parser->state & ~0xFu) | 1u;
}

void RZ_WBXML_Parser_prepareForDocument(RZ_WBXML_Parser_t* parser, RZ_WBXML_Document_t* document, RZ_Uint8* data,
                                        RZ_Uint32 length) {
    RZ_ASSERT(parser != nullptr && document != nullptr);
    parser->dictionaryIndex = DictionaryIndexOf(document);
    parser->doc = document;
    RZ_WBXML_Parser_setBuffer(parser, data, length);
}

// ---- Parsing ----

RZ_Status_t RZ_WBXML_Parser_parse(RZ_WBXML_Parser_t* parser, RZ_WBXML_Document_t* document, RZ_Uint8* data,
                                  RZ_Uint32 length) {
    RZ_ASSERT(parser != nullptr && document != nullptr);
    if (!RZ_CHECK(data != nullptr && length != 0)) return RZ_STAT_WBXML_ERROR_BYTECODE;
    BeginStep(parser);
    parser->position = data;
    parser->left = length;
    parser->offset = 0;
    parser->tagCodePage = 0;
    parser->attributeCodePage = 0;
    // ReadHeader asserts that these bits are 0, so a parser used before has to go back to that
    // state.
    parser->state &= ~0xFu;
    RZ_Status_t status = ReadHeader(parser, document);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_Uint32 index = DictionaryIndexOf(document);
    // Index 0 means that nothing matched. The default id is written into the document too, so a
    // later prepareForDocument, which has no fallback of its own, looks up the same dictionary.
    if (index == 0) {
        document->publicId = document->defaultPublicId;
        index = RZ_WBXML_Dictionary_getIndexByPublicId(document->defaultPublicId);
    }
    parser->dictionaryIndex = index;
    // Runs once the header and the dictionary are settled but before any body token. A failure
    // ends the parse without an endDocument event.
    if (parser->handler && parser->handler->startDocument) {
        status = parser->handler->startDocument(parser, document, parser->context);
        parser->status = status;
        if (status != RZ_STAT_SUCCESS) return status;
    }
    return RZ_WBXML_Parser_parseBody(parser);
}

RZ_Status_t RZ_WBXML_Parser_parseBody(RZ_WBXML_Parser_t* parser) {
    RZ_WBXML_Parser_t* p = parser;
    p->depth = 0;
    // An empty body passes. Error bits are not cleared here, so one left from before ends the
    // parse at once.
    while (!Failed(p) && p->left) {
        RZ_Uint8 t = 0;
        if (!NextToken(p, false, &t)) break;
        // Content consumes the END of its own element, so one met here closes nothing.
        if (t == wbxml::END) {
            Malformed(p);
            break;
        }
        if (IsContentItem(t))
            ContentItems(p);
        else
            Element(p);
    }
    if (Failed(p)) return ErrorStatus(p);
    // Marked after a whole pass without failure, because pagesAt would give wrong pages from a
    // list that stops midway.
    if (RegistryInstalled(p)) p->flags |= RZ_WBXML_PARSER_REGISTRY_COMPLETE;
    if (p->handler && p->handler->endDocument) {
        p->status = p->handler->endDocument(p, p->context);
        return p->status;
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_WBXML_Parser_parseTag(RZ_WBXML_Parser_t* parser) {
    BeginStep(parser);
    const RZ_Uint8 t = Tag(parser);
    if (Failed(parser)) return ErrorStatus(parser);
    const bool attributes = (t & wbxml::TAG_ATTRIBUTES) != 0;
    const bool content = (t & wbxml::TAG_CONTENT) != 0;
    // The status names what the caller has to step through next: 0x45 gives
    // RZ_STAT_WBXML_TAG_CONTENT. This call fires tagEnd for a tag with neither part.
    if (attributes && content) return RZ_STAT_WBXML_TAG_ATTRIBUTES_CONTENT;
    if (attributes) return RZ_STAT_WBXML_TAG_ATTRIBUTES;
    if (content) return RZ_STAT_WBXML_TAG_CONTENT;
    Fire(parser, &RZ_WBXML_Handler_t::tagEnd);
    return Result(parser, RZ_STAT_SUCCESS);
}

RZ_Status_t RZ_WBXML_Parser_parseElement(RZ_WBXML_Parser_t* parser) {
    BeginStep(parser);
    Element(parser);
    return Result(parser, RZ_STAT_SUCCESS);
}

RZ_Status_t RZ_WBXML_Parser_parseAttributeStart(RZ_WBXML_Parser_t* parser) {
    BeginStep(parser);
    AttributeStart(parser);
    return Result(parser, RZ_STAT_SUCCESS);
}

RZ_Status_t RZ_WBXML_Parser_parseAttributeValue(RZ_WBXML_Parser_t* parser) {
    BeginStep(parser);
    RZ_Uint8 t = 0;
    // With no data left there are no more values. When NextToken failed instead, Result turns this
    // into the error.
    if (!parser->left || !NextToken(parser, true, &t)) return Result(parser, RZ_STAT_WBXML_ITERATE_DONE);
    // Page switches aside, nothing has been consumed, so the next attribute or END is still there
    // to read.
    if (!IsValuePart(t)) return RZ_STAT_WBXML_ITERATE_DONE;
    ValuePart(parser, t);
    if (Failed(parser)) return ErrorStatus(parser);
    if (!parser->left || !NextToken(parser, true, &t)) return Result(parser, RZ_STAT_WBXML_ITERATE_DONE);
    return IsValuePart(t) ? RZ_STAT_WBXML_ITERATE_MORE : RZ_STAT_WBXML_ITERATE_DONE;
}

RZ_Status_t RZ_WBXML_Parser_parseAttribute(RZ_WBXML_Parser_t* parser) {
    BeginStep(parser);
    // On ITERATE_DONE the END is still unread, and the caller has to step over it.
    const RZ_Status_t status = Attribute(parser);
    return Result(parser, status);
}

RZ_Status_t RZ_WBXML_Parser_parseContentItem(RZ_WBXML_Parser_t* parser) {
    BeginStep(parser);
    // ITERATE_DONE can mean that an element, a processing instruction, END or the end of the data
    // comes next; the caller has to look.
    const RZ_Status_t status = ContentItem(parser);
    return Result(parser, status);
}

RZ_Status_t RZ_WBXML_Parser_parseExtension(RZ_WBXML_Parser_t* parser, bool attributeState) {
    BeginStep(parser);
    const RZ_Status_t status = Extension(parser, attributeState);
    return Result(parser, status);
}

RZ_Status_t RZ_WBXML_Parser_parseOpaque(RZ_WBXML_Parser_t* parser, bool attributeState) {
    BeginStep(parser);
    // Success may also mean that no opaque token stood here; the opaque event tells the
    // difference.
    const RZ_Status_t status = Opaque(parser, attributeState);
    return Result(parser, status);
}

RZ_Status_t RZ_WBXML_Parser_parsePI(RZ_WBXML_Parser_t* parser, bool attributeState) {
    BeginStep(parser);
    // The flag picks the page that a switch before the PI token changes; the attribute inside is
    // read in attribute state either way.
    const RZ_Status_t status = ProcessingInstruction(parser, attributeState);
    return Result(parser, status);
}
