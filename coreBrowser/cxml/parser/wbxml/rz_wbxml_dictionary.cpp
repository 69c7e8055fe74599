/*
 * Translates WBXML tokens to names and back through constant tables, and keeps the list that gives
 * dictionaries their index. Registration has to come first, because an index is a position in that
 * list plus one, and an unused index leads to a null dictionary, in which nothing is found. From
 * token to name, the token is split into dictionary, page and byte, and a binary search finds the
 * byte among the page's entries. From name to token, the pages are searched in ascending order
 * through their name index, so the lowest page with a suitable entry wins.
 */
#include "rz_wbxml_dictionary.h"

#include "rzx_mem_ujx.h"

namespace {

// Holds the callers' pointers, not copies, so a registered dictionary has to outlive its use here.
// There is no lock, so registration must not run while another thread does a lookup.
const RZ_WBXML_Dictionary_t* g_registry[RZ_WBXML_MAX_DICTIONARIES] = {};
// Slots below this count are not null, as initialize skips null entries; the search by public id
// relies on it and dereferences them directly.
RZ_Uint32 g_count = 0;

RZ_Uint32 PageCount(const RZ_WBXML_CodePage_t* page) { return page->count & 0xFF; }

const RZ_WBXML_TokenEntry_t& ByName(const RZ_WBXML_CodePage_t* page, RZ_Int32 position) {
    return page->tokens[page->nameIndex[position]];
}

// Binary search of the name index with a comparison of the wanted name
// against an entry's name (negative: the wanted name sorts first); the
// name-index position, -1 when absent, -2 when the comparison failed.
template <class Compare>
RZ_Int32 SearchByName(const RZ_WBXML_CodePage_t* page, Compare compare) {
    // Signed bounds let high reach -1, which ends the search at once on an empty page, or after
    // probe 0 proves too large.
    RZ_Int32 low = 0;
    RZ_Int32 high = static_cast<RZ_Int32>(PageCount(page)) - 1;
    while (low <= high) {
        const RZ_Int32 probe = (low + high) / 2;
        int difference = 0;
        // A failed comparison gives no direction to go on in, so the search stops, and -2 keeps
        // this apart from a name that is merely absent.
        if (!compare(ByName(page, probe).name, &difference)) return -2;
        if (difference == 0) return probe;
        if (difference < 0)
            high = probe - 1;
        else
            low = probe + 1;
    }
    return -1;
}

// The mask keeps higher bits of the token out of the page byte: page 2 and token 0x05 give 0x0205.
RZ_Uint16 PageToken(RZ_Uint32 page, RZ_Uint32 token) { return static_cast<RZ_Uint16>((page << 8) | (token & 0xFF)); }

bool IsStart(RZ_Uint32 token) { return (token & 0xFF) < 0x80; }

}  // namespace

// ---- Registry ----

RZ_Status_t RZ_WBXML_Dictionary_initialize(RZ_Uint32 count, const RZ_WBXML_Dictionary_t* const* dictionaries) {
    RZ_ASSERT(count > 0 && dictionaries != nullptr);
    for (RZ_Uint32 i = 0; i < count; ++i) {
        const RZ_WBXML_Dictionary_t* dictionary = dictionaries[i];
        if (!dictionary || RZ_WBXML_Dictionary_isRegistered(dictionary)) continue;
        if (g_count == RZ_WBXML_MAX_DICTIONARIES) return RZ_STAT_FAILURE;
        g_registry[g_count++] = dictionary;
    }
    return RZ_STAT_SUCCESS;
}

bool RZ_WBXML_Dictionary_isRegistered(const RZ_WBXML_Dictionary_t* dictionary) {
    // Compares public ids and not addresses, so a different table with the same id counts as
    // registered and the earlier one is kept.
    return dictionary && RZ_WBXML_Dictionary_getIndexByPublicId(dictionary->publicId) != 0;
}

const RZ_WBXML_Dictionary_t* RZ_WBXML_Dictionary_getByIndex(RZ_Uint32 index) {
    if (index == 0 || index > g_count) return nullptr;
    return g_registry[index - 1];
}

const RZ_WBXML_Dictionary_t* RZ_WBXML_Dictionary_getByIndexUnchecked(RZ_Uint32 index) {
    RZ_ASSERT(index > 0 && index <= RZ_WBXML_MAX_DICTIONARIES);
    return g_registry[index - 1];
}

const RZ_WBXML_Dictionary_t* RZ_WBXML_Dictionary_getByPublicId(RZ_Uint32 publicId) {
    return RZ_WBXML_Dictionary_getByIndex(RZ_WBXML_Dictionary_getIndexByPublicId(publicId));
}

RZ_Uint32 RZ_WBXML_Dictionary_getIndexByPublicId(RZ_Uint32 publicId) {
    for (RZ_Uint32 i = 0; i < g_count; ++i)
        if (g_registry[i]->publicId == publicId) return i + 1;
    return 0;
}

RZ_Uint32 RZ_WBXML_Dictionary_getIndexByDocType(const RZ_String_t* docType, RZ_Uint32 encoding) {
    if (!docType || !docType->storage) return 0;
    const auto* bytes = static_cast<const RZ_Uint8*>(docType->storage);
    const RZ_Uint32 limit = docType->length & RZ_STRING_LENGTH_MASK;
    for (RZ_Uint32 d = 0; d < g_count; ++d) {
        const RZ_Ucs2* expected = g_registry[d]->docType;
        RZ_Uint32 pos = 0;
        bool matches = true;
        // Text left over in docType after the expected text is ignored. With a null or empty
        // expected text the loop body never runs and matches stays true, so such a dictionary
        // hides those registered after it.
        for (RZ_Uint32 i = 0; expected && expected[i] != 0; ++i) {
            const int length = RZ_String_charLength(bytes + pos, encoding);
            RZ_Ucs2 unit = 0;
            if (pos >= limit || length < 0 || pos + static_cast<RZ_Uint32>(length) > limit ||
                RZ_String_readChar(bytes + pos, &unit, encoding) != length || unit != expected[i]) {
                matches = false;
                break;
            }
            // i counts UCS-2 units and pos counts bytes, so the two drift apart in a multi-byte
            // encoding.
            pos += static_cast<RZ_Uint32>(length);
        }
        if (matches) return d + 1;
    }
    return 0;
}

const RZ_WBXML_Dictionary_t* RZ_WBXML_Dictionary_getByDocType(const RZ_String_t* docType, RZ_Uint32 encoding) {
    return RZ_WBXML_Dictionary_getByIndex(RZ_WBXML_Dictionary_getIndexByDocType(docType, encoding));
}

RZ_Uint32 RZ_WBXML_Dictionary_getCount() { return g_count; }

void RZ_WBXML_Dictionary_ResetForTest() {
    // Slots are cleared as well as the count, because getByIndexUnchecked reads them without
    // looking at g_count.
    for (auto& entry : g_registry) entry = nullptr;
    g_count = 0;
}

// ---- Token to name ----

const RZ_Ucs2* RZ_WBXML_CodePage_getName(const RZ_WBXML_CodePage_t* page, RZ_Uint8 token) {
    if (!page) return nullptr;
    RZ_Int32 low = 0;
    RZ_Int32 high = static_cast<RZ_Int32>(PageCount(page)) - 1;
    while (low <= high) {
        const RZ_Int32 probe = (low + high) / 2;
        // Tokens may have gaps but must ascend. Finding 0x08 on the XHTML tag page 2 probes
        // position 2 (0x07), then position 3 (0x08), and returns "menu".
        const RZ_Uint32 found = page->tokens[probe].token & 0xFF;
        if (found == token) return page->tokens[probe].name;
        if (token < found)
            high = probe - 1;
        else
            low = probe + 1;
    }
    return nullptr;
}

const RZ_Ucs2* RZ_WBXML_Dictionary_getTagName(const RZ_WBXML_Dictionary_t* dictionary, RZ_Uint16 pageToken) {
    if (!dictionary) return nullptr;
    const RZ_Uint32 page = pageToken >> 8;
    if (page >= dictionary->tagPageCount) return nullptr;
    // The mask drops the content and attribute bits a tag byte may carry: 0x02C7 looks up 0x07 on
    // page 2, which is "font" in the XHTML dictionary.
    return RZ_WBXML_CodePage_getName(&dictionary->tagPages[page], static_cast<RZ_Uint8>(pageToken & 0x3F));
}

const RZ_Ucs2* RZ_WBXML_Dictionary_getAttributeName(const RZ_WBXML_Dictionary_t* dictionary, RZ_Uint16 pageToken) {
    if (!dictionary) return nullptr;
    const RZ_Uint32 page = pageToken >> 8;
    if (page >= dictionary->attributePageCount) return nullptr;
    return RZ_WBXML_CodePage_getName(&dictionary->attributePages[page], static_cast<RZ_Uint8>(pageToken & 0xFF));
}

const RZ_Ucs2* RZ_WBXML_Dictionary_getNameByFqToken(RZ_Uint32 fqToken) {
    // An index of 0 or beyond the registered ones gives null here, which both name lookups accept.
    // If XHTML has index 1, 0x00010205 is the tag "center" and 0x80010031 the attribute "href".
    const RZ_WBXML_Dictionary_t* dictionary = RZ_WBXML_Dictionary_getByIndex(RZ_WBXML_FqDictionaryIndex(fqToken));
    const RZ_Uint16 pageToken = static_cast<RZ_Uint16>(fqToken & 0xFFFF);
    if ((fqToken & RZ_WBXML_FQ_ATTRIBUTE) != 0) return RZ_WBXML_Dictionary_getAttributeName(dictionary, pageToken);
    return RZ_WBXML_Dictionary_getTagName(dictionary, pageToken);
}

// ---- Name to token ----

RZ_Int32 RZ_WBXML_CodePage_getTokenByName(const RZ_WBXML_CodePage_t* page, const RZ_Ucs2* name, bool caseSensitive) {
    if (!page || !name) return -1;
    const RZ_Int32 position = SearchByName(page, [&](const RZ_Ucs2* entry, int* difference) {
        *difference = RZ_String_compareUCS2(name, entry, caseSensitive);
        return true;
    });
    if (position < 0) return -1;
    return static_cast<RZ_Int32>(ByName(page, position).token & 0xFF);
}

RZ_Uint16 RZ_WBXML_Dictionary_getTagToken(const RZ_WBXML_Dictionary_t* dictionary, const RZ_Ucs2* name,
                                          bool caseSensitive) {
    if (!dictionary || !name) return RZ_WBXML_TOKEN_NOT_FOUND;
    for (RZ_Uint32 p = 0; p < dictionary->tagPageCount; ++p) {
        const RZ_Int32 token = RZ_WBXML_CodePage_getTokenByName(&dictionary->tagPages[p], name, caseSensitive);
        if (token >= 0) return PageToken(p, static_cast<RZ_Uint32>(token));
    }
    return RZ_WBXML_TOKEN_NOT_FOUND;
}

RZ_Status_t RZ_WBXML_Dictionary_getTagTokenEncoded(const RZ_WBXML_Dictionary_t* dictionary, RZ_Uint32 encoding,
                                                   RZ_Uint32 charCount, const void* name, RZ_Uint16* token) {
    if (!dictionary || !name || !token) return RZ_STAT_FAILURE;
    for (RZ_Uint32 p = 0; p < dictionary->tagPageCount; ++p) {
        const RZ_WBXML_CodePage_t* page = &dictionary->tagPages[p];
        const RZ_Int32 position = SearchByName(page, [&](const RZ_Ucs2* entry, int* difference) {
            return RZ_String_compareEncoded(encoding, charCount, name, entry, difference) == RZ_STAT_SUCCESS;
        });
        // A failed comparison ends the lookup, so a later page cannot answer for one that was not
        // fully searched. token stays unwritten.
        if (position == -2) return RZ_STAT_FAILURE;
        if (position >= 0) {
            *token = PageToken(p, ByName(page, position).token);
            return RZ_STAT_SUCCESS;
        }
    }
    return RZ_STAT_FAILURE;
}

RZ_Uint16 RZ_WBXML_Dictionary_getAttributeTokenFromString(const RZ_WBXML_Dictionary_t* dictionary,
                                                          const RZ_String_t* name, RZ_Uint32 encoding,
                                                          bool caseSensitive) {
    if (!dictionary || !name || !name->storage) return RZ_WBXML_TOKEN_NOT_FOUND;
    RZ_Ucs2* converted = nullptr;
    // UCS-2 text is used in place, and the lookup below gets no length, so it has to be
    // zero-terminated.
    const RZ_Ucs2* units = static_cast<const RZ_Ucs2*>(name->storage);
    if (encoding != RZ_CHARSET_UCS_2) {
        // Running out of memory is also reported as not found; fillFqToken converts the name
        // itself and can tell the two apart.
        if (RZ_String_stringToUCS2Char(name, encoding, &converted) != RZ_STAT_SUCCESS || !converted)
            return RZ_WBXML_TOKEN_NOT_FOUND;
        units = converted;
    }
    RZ_Uint16 result = RZ_WBXML_TOKEN_NOT_FOUND;
    // The loop ends through its condition and not by a return, so that the free below is reached.
    // No kind is asked for: "onpick" in WML may give the start token 0x24 or the value token 0x95.
    for (RZ_Uint32 p = 0; p < dictionary->attributePageCount && result == RZ_WBXML_TOKEN_NOT_FOUND; ++p) {
        const RZ_Int32 token = RZ_WBXML_CodePage_getTokenByName(&dictionary->attributePages[p], units, caseSensitive);
        if (token >= 0) result = PageToken(p, static_cast<RZ_Uint32>(token));
    }
    RZ_Mem_Free(converted);
    return result;
}

RZ_Status_t RZ_WBXML_Dictionary_getAttributeToken(const RZ_WBXML_Dictionary_t* dictionary, RZ_Uint32 encoding,
                                                  RZ_Uint32 charCount, const void* name, RZ_Uint16* token,
                                                  bool wantStart) {
    if (!dictionary || !name || !token) return RZ_STAT_FAILURE;
    for (RZ_Uint32 p = 0; p < dictionary->attributePageCount; ++p) {
        const RZ_WBXML_CodePage_t* page = &dictionary->attributePages[p];
        const auto compare = [&](const RZ_Ucs2* entry, int* difference) {
            return RZ_String_compareEncoded(encoding, charCount, name, entry, difference) == RZ_STAT_SUCCESS;
        };
        const RZ_Int32 position = SearchByName(page, compare);
        if (position == -2) return RZ_STAT_FAILURE;
        if (position < 0) continue;
        // A page that has the name in the other kind alone does not end the lookup. "alternate"
        // wanted as an XHTML value is a start token on page 1, so page 2 is tried next and gives
        // 0x028C.
        if (IsStart(ByName(page, position).token) == wantStart) {
            *token = PageToken(p, ByName(page, position).token);
            return RZ_STAT_SUCCESS;
        }
        // The name is there, but of the other kind: an entry of the wanted
        // kind with the same name, in name order.
        for (RZ_Int32 i = 0; i < static_cast<RZ_Int32>(PageCount(page)); ++i) {
            const RZ_WBXML_TokenEntry_t& entry = ByName(page, i);
            int difference = 0;
            // The binary search may land on either of two equal names: for "onpick" as a WML value
            // it may hit 0x24, and this scan then finds 0x95. A comparison that fails here merely
            // skips the entry.
            if (IsStart(entry.token) == wantStart && compare(entry.name, &difference) && difference == 0) {
                *token = PageToken(p, entry.token);
                return RZ_STAT_SUCCESS;
            }
        }
    }
    return RZ_STAT_FAILURE;
}

RZ_Status_t RZ_WBXML_Dictionary_getAttributeNameToken(const RZ_WBXML_Dictionary_t* dictionary, RZ_Uint32 encoding,
                                                      RZ_Uint32 charCount, const void* name, RZ_Uint16* token) {
    return RZ_WBXML_Dictionary_getAttributeToken(dictionary, encoding, charCount, name, token, true);
}

RZ_Status_t RZ_WBXML_Dictionary_getAttributeValueToken(const RZ_WBXML_Dictionary_t* dictionary, RZ_Uint32 encoding,
                                                       RZ_Uint32 charCount, const void* name, RZ_Uint16* token) {
    return RZ_WBXML_Dictionary_getAttributeToken(dictionary, encoding, charCount, name, token, false);
}

RZ_Status_t RZ_WBXML_Dictionary_fillFqToken(RZ_Uint32* fqToken, const RZ_String_t* name, bool isTag,
                                            RZ_Uint32 encoding, bool caseSensitive) {
    RZ_ASSERT(fqToken != nullptr);
    if (RZ_WBXML_Dictionary_getNameByFqToken(*fqToken)) return RZ_STAT_SUCCESS;
    if (!name || !name->storage) return RZ_STAT_FAILURE;
    RZ_Ucs2* units = nullptr;
    const RZ_Status_t status = RZ_String_stringToUCS2Char(name, encoding, &units);
    if (status == RZ_STAT_OUT_OF_MEMORY) return status;
    if (status != RZ_STAT_SUCCESS || !units) return RZ_STAT_FAILURE;
    const RZ_Uint32 index = RZ_WBXML_FqDictionaryIndex(*fqToken);
    const RZ_WBXML_Dictionary_t* dictionary = RZ_WBXML_Dictionary_getByIndex(index);
    RZ_Uint16 token = RZ_WBXML_TOKEN_NOT_FOUND;
    if (isTag) {
        token = RZ_WBXML_Dictionary_getTagToken(dictionary, units, caseSensitive);
    } else {
        RZ_String_t wide{};
        if (RZ_String_initFromUCS2(&wide, units) == RZ_STAT_SUCCESS)
            token = RZ_WBXML_Dictionary_getAttributeTokenFromString(dictionary, &wide, RZ_CHARSET_UCS_2, caseSensitive);
    }
    RZ_Mem_Free(units);
    // *fqToken is unchanged on failure. On success the dictionary index is kept and the attribute
    // bit is set from isTag: 0x00010000 with the tag name "center" becomes 0x00010205 when XHTML
    // has index 1.
    if (token == RZ_WBXML_TOKEN_NOT_FOUND) return RZ_STAT_FAILURE;
    *fqToken = RZ_WBXML_FqToken(!isTag, index, token >> 8, token & 0xFF);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_WBXML_Dictionary_registerBrowserDictionaries() {
    // Five leaves out the list's closing null. A first call on an empty registry gives indexes 1
    // to 5, and a repeated call adds nothing and succeeds.
    return RZ_WBXML_Dictionary_initialize(5, RZ_WBXML_BrowserDictionaries);
}
