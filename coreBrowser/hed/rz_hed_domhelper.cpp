#include "rz_hed_domhelper.h"

#include <cstring>
#include <vector>

#include "rzx_mem_ujx.h"
#include "rzx_logger_ujx.h"
#include "rzx_string.h"
#include "rzx_url_utils.h"

namespace {

using Text = std::u16string;

const RZ_Ucs2* Chars(const Text& text) { return reinterpret_cast<const RZ_Ucs2*>(text.c_str()); }
Text Of(const RZ_Ucs2* text) { return text ? Text(reinterpret_cast<const char16_t*>(text)) : Text(); }

// A new owned UCS-2 string of the text; 10 when out of memory.
RZ_Status_t Owned(const Text& text, RZ_String_t* out) {
    *out = RZ_String_t{};
    const std::size_t bytes = (text.size() + 1) * sizeof(RZ_Ucs2);
    if (bytes > RZ_STRING_MAX_BYTES) return RZ_STAT_OUT_OF_MEMORY;
    auto* copy = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc(static_cast<RZ_Uint32>(bytes)));
    if (!copy) return RZ_STAT_OUT_OF_MEMORY;
    std::memcpy(copy, text.c_str(), bytes);
    out->storage = copy;
    out->length = static_cast<RZ_Uint32>(bytes) | RZ_STRING_OWNS_STORAGE;
    return RZ_STAT_SUCCESS;
}

bool IsLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char16_t c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

// Digits in the base as a character: 0 on an empty or bad digit string, an
// overflow or a value above 0xFFFF.
RZ_Ucs2 ParseNumber(const Text& digits, unsigned base) {
    if (digits.empty()) return 0;
    RZ_Uint32 value = 0;
    for (char16_t c : digits) {
        unsigned d;
        if (IsDigit(c)) d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return 0;
        if (d >= base) return 0;
        value = value * base + d;
        if (value > 0xFFFF) return 0;
    }
    return static_cast<RZ_Ucs2>(value);
}

// The replacement of the reference at text[at] ('$') and where to go on.
void ParseVariable(const Text& text, std::size_t at, RZ_HED_Context_t* context, Text* replacement,
                   std::size_t* next) {
    const auto value = [&](const Text& name, RZ_Uint32 conversion) {
        RZ_Ucs2* v = RZ_HED_DomHelper_GetVariableValue(context, conversion, Chars(name));
        Text out = Of(v);
        RZ_Mem_Free(v);
        return out;
    };
    const std::size_t after = at + 1;
    const char16_t c = after < text.size() ? text[after] : 0;
    if (c == '$') {
        *replacement = u"$";
        *next = after + 1;
    } else if (c == '(') {
        std::size_t i = after + 1;
        while (i < text.size() && (IsNameChar(text[i]) || text[i] == ':')) ++i;
        if (i < text.size() && text[i] == ')') {
            const Text name = text.substr(after + 1, i - after - 1);
            const std::size_t colon = name.find(u':');
            if (colon == Text::npos) {
                *replacement = value(name, 0);
            } else {
                const Text conversionText = name.substr(colon + 1);
                const RZ_Uint32 conversion = RZ_HED_DomHelper_ParseConversion(
                    Chars(conversionText), static_cast<RZ_Uint32>(conversionText.size()));
                *replacement = conversion ? value(name.substr(0, colon), conversion) : text.substr(at, i + 1 - at);
            }
            *next = i + 1;
        } else {
            *replacement = text.substr(at, i - at);
            *next = i;
        }
    } else if (IsLetter(c) || c == '_') {
        std::size_t i = after;
        while (i < text.size() && IsNameChar(text[i])) ++i;
        *replacement = value(text.substr(after, i - after), 0);
        *next = i;
    } else {
        *replacement = u"$";
        *next = after;
    }
}

}  // namespace

RZ_Uint32 RZ_HED_DomHelper_ParseConversion(const RZ_Ucs2* text, RZ_Uint32 length) {
    if (!text) return 0;
    const auto is = [&](char letter, const char* word, RZ_Uint32 n) {
        if (length == 1 && (text[0] | 0x20) == letter) return true;
        return length >= n && RZ_Str_StrnicmpConst(text, word, n) == 0;
    };
    if (is('e', "escape", 6)) return RZ_HED_VAR_ESCAPE;
    if (is('u', "unesc", 5)) return RZ_HED_VAR_UNESCAPE;
    if (is('n', "noesc", 5)) return RZ_HED_VAR_NOESCAPE;
    return 0;
}

RZ_Ucs2* RZ_HED_DomHelper_GetVariableValue(RZ_HED_Context_t* context, RZ_Uint32 conversion, const RZ_Ucs2* name) {
    if (!context || !name) return nullptr;
    RZ_String_t key{};
    if (*name == 0 || RZ_String_initFromUCS2(&key, name) != RZ_STAT_SUCCESS) return nullptr;
    const RZ_String_t* stored = RZ_HED_Context_GetValue(context, &key);
    if (!stored) return nullptr;
    const Text value = Of(static_cast<const RZ_Ucs2*>(stored->storage));
    RZ_Ucs2* out = nullptr;
    if (conversion == 0x40 || conversion == 0x80) {
        out = static_cast<RZ_Ucs2*>(
            RZ_Mem_Malloc((RZ_Url_GetEscapedLength(Chars(value)) + 1) * sizeof(RZ_Ucs2)));
        if (out) RZ_Url_Escape(Chars(value), out);
    } else if (conversion == 0x41 || conversion == 0x81) {
        out = static_cast<RZ_Ucs2*>(
            RZ_Mem_Malloc((RZ_Url_GetUnescapedLength(Chars(value)) + 1) * sizeof(RZ_Ucs2)));
        if (out) RZ_Url_Unescape(Chars(value), out);
    } else {
        out = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((value.size() + 1) * sizeof(RZ_Ucs2)));
        if (out) std::memcpy(out, value.c_str(), (value.size() + 1) * sizeof(RZ_Ucs2));
    }
    return out;
}

RZ_Status_t RZ_HED_DomHelper_ResolveEntities(const RZ_Ucs2* characters, const RZ_HED_EntitySet_t* set,
                                             RZ_String_t* out) {
    *out = RZ_String_t{};
    const Text text = Of(characters);
    Text result;
    bool produced = false;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t amp = text.find(u'&', pos);
        if (amp == Text::npos) break;
        const std::size_t semi = text.find(u';', amp + 1);
        if (semi == Text::npos) break;
        const Text name = text.substr(amp + 1, semi - amp - 1);
        RZ_Ucs2 character = 0;
        if (name.size() >= 2 && name[0] == '#' && name[1] == 'x')
            character = ParseNumber(name.substr(2), 16);
        else if (!name.empty() && name[0] == '#')
            character = ParseNumber(name.substr(1), 10);
        else if (set)
            character = RZ_HED_EntitySet_GetEntityChar(set, Chars(name));
        result.append(text, pos, amp - pos);
        produced = true;
        if (character) {
            result += static_cast<char16_t>(character);
            pos = semi + 1;
        } else {
            result += u'&';
            pos = amp + 1;
        }
    }
    if (!produced) return RZ_STAT_DOM_ERROR;
    result.append(text, pos, Text::npos);
    return Owned(result, out);
}

RZ_Status_t RZ_HED_DomHelper_ResolveVariables(const RZ_Ucs2* characters, RZ_HED_Context_t* context,
                                              RZ_String_t* out) {
    *out = RZ_String_t{};
    const Text text = Of(characters);
    Text result;
    bool found = false;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t dollar = text.find(u'$', pos);
        if (dollar == Text::npos) break;
        found = true;
        Text replacement;
        std::size_t next = dollar + 1;
        ParseVariable(text, dollar, context, &replacement, &next);
        result.append(text, pos, dollar - pos);
        result += replacement;
        pos = next;
    }
    if (!found) return RZ_STAT_DOM_ERROR;
    result.append(text, pos, Text::npos);
    return Owned(result, out);
}

RZ_Status_t RZ_HED_DomHelper_ResolveText(const RZ_String_t* text, RZ_Uint32 encoding, const RZ_HED_EntitySet_t* set,
                                         RZ_HED_Context_t* context, RZ_String_t* out) {
    *out = RZ_String_t{};
    RZ_Ucs2* characters = nullptr;
    if (text && text->storage) {
        const RZ_Status_t converted = RZ_String_stringToUCS2Char(text, encoding, &characters);
        if (converted == RZ_STAT_OUT_OF_MEMORY) return converted;
        if (converted != RZ_STAT_SUCCESS || !characters) {
            RZ_Mem_Free(characters);
            return RZ_STAT_DOM_ERROR;
        }
    }
    RZ_String_t current{};
    RZ_Status_t status = Owned(Of(characters), &current);
    RZ_Mem_Free(characters);
    if (status != RZ_STAT_SUCCESS) return status;
    const auto step = [&](RZ_Status_t (*resolve)(const RZ_Ucs2*, RZ_String_t*, const void*), const void* with) {
        RZ_String_t next{};
        const RZ_Status_t s = resolve(static_cast<const RZ_Ucs2*>(current.storage), &next, with);
        if (s == RZ_STAT_SUCCESS) {
            RZ_String_deleteStorage(&current);
            current = next;
            return RZ_STAT_SUCCESS;
        }
        return s == RZ_STAT_DOM_ERROR ? RZ_STAT_SUCCESS : s;
    };
    if (set)
        status = step([](const RZ_Ucs2* t, RZ_String_t* o, const void* w) {
            return RZ_HED_DomHelper_ResolveEntities(t, static_cast<const RZ_HED_EntitySet_t*>(w), o);
        }, set);
    if (status == RZ_STAT_SUCCESS && context)
        status = step([](const RZ_Ucs2* t, RZ_String_t* o, const void* w) {
            return RZ_HED_DomHelper_ResolveVariables(t, static_cast<RZ_HED_Context_t*>(const_cast<void*>(w)), o);
        }, context);
    if (status != RZ_STAT_SUCCESS) {
        RZ_String_deleteStorage(&current);
        return status;
    }
    *out = current;
    return RZ_STAT_SUCCESS;
}

RZ_Ucs2 RZ_HED_EntitySet_GetEntityChar(const RZ_HED_EntitySet_t* set, const RZ_Ucs2* name) {
    const auto* cls = RZ_ClassOf<RZ_HED_EntitySet_Class_t>(set);
    RZ_Uint32 low = 0, high = cls->count;
    while (low < high) {
        const RZ_Uint32 mid = (low + high) / 2;
        const int order = RZ_Str_StrcmpConst(name, cls->entries[mid].name);
        if (order == 0) return cls->entries[mid].character;
        if (order < 0)
            high = mid;
        else
            low = mid + 1;
    }
    return 0;
}

namespace {

// Every text goes through the resolution, whether it holds a reference or
// not (what the look for references is checked against).
bool g_resolveEveryText = false;

// UCS-2 text built from the document: the references in it resolved when
// the helper says so (or when forced). The text is taken over.
RZ_Status_t Finish(RZ_HED_DomHelper_t* helper, RZ_Ucs2* text, bool resolve, RZ_String_t* out) {
    *out = RZ_String_t{};
    RZ_String_t raw{};
    if (RZ_String_initFromUCS2(&raw, text) != RZ_STAT_SUCCESS) {
        RZ_Mem_Free(text);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_String_setUserOwnsStorage(&raw);
    if (!resolve || !helper || (!helper->entitySet && !helper->variableContext)) {
        *out = raw;
        return RZ_STAT_SUCCESS;
    }
    // A text with no reference that the resolution would look for comes
    // out of it as it went in: an owned copy of the same length.
    if (!g_resolveEveryText && text[0] != 0) {
        bool references = false;
        for (const RZ_Ucs2* p = text; *p && !references; ++p)
            references = (*p == '&' && helper->entitySet) || (*p == '$' && helper->variableContext);
        if (!references) {
            *out = raw;
            return RZ_STAT_SUCCESS;
        }
    }
    const RZ_Status_t status =
        RZ_HED_DomHelper_ResolveText(&raw, RZ_CHARSET_UCS_2, helper->entitySet, helper->variableContext, out);
    RZ_String_deleteStorage(&raw);
    return status;
}

// A DOM string in its encoding as a new UCS-2 buffer.
RZ_Status_t ToUcs2(RZ_String_t* raw, RZ_Uint32 encoding, RZ_Ucs2** out) {
    *out = nullptr;
    RZ_Ucs2* text = nullptr;
    const RZ_Status_t converted = RZ_String_stringToUCS2Char(raw, encoding, &text);
    if (converted != RZ_STAT_SUCCESS || !text) {
        RZ_Mem_Free(text);
        return converted == RZ_STAT_OUT_OF_MEMORY ? converted : RZ_STAT_NOT_FOUND;
    }
    *out = text;
    return RZ_STAT_SUCCESS;
}

std::string Narrow(const RZ_Ucs2* text) {
    std::string out;
    for (const RZ_Ucs2* p = text; p && *p; ++p)
        out += *p == '\r' || *p == '\n' ? ' ' : *p >= 0x20 && *p < 0x7F ? static_cast<char>(*p) : '.';
    if (out.size() > 10) out.resize(9);
    return out;
}

}  // namespace

RZ_Status_t RZ_HED_DomHelper_GetAttributeValue(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* node, RZ_Uint16 token,
                                               RZ_String_t* value) {
    RZ_ASSERT(helper && node && value);
    *value = RZ_String_t{};
    const RZ_Uint8 type = RZ_DOM_Node_getNodeType(node);
    if (type != RZ_DOM_ELEMENT_NODE && type != RZ_DOM_PROCESSING_INSTRUCTION_NODE) return RZ_STAT_DOM_NODE_TYPE_ERR;
    RZ_DOM_AttributeHandle attribute{};
    if (type == RZ_DOM_ELEMENT_NODE) {
        if (RZ_DOM_ElementNode_getAttributeHandleByToken(node, token, &attribute) != RZ_STAT_SUCCESS)
            return RZ_STAT_NOT_FOUND;
    } else {
        // A processing instruction's data, asked for by its target token.
        if (RZ_DOM_ProcessingInstructionNode_getHandle(node, &attribute) != RZ_STAT_SUCCESS ||
            (RZ_DOM_AttributeHandle_getToken(&attribute) & 0xFFFF) != token)
            return RZ_STAT_NOT_FOUND;
    }
    RZ_String_t raw{};
    const RZ_Status_t got = RZ_DOM_AttributeHandle_getValue(&attribute, &raw);
    if (got == RZ_STAT_OUT_OF_MEMORY) return got;
    if (got != RZ_STAT_SUCCESS || !raw.storage) {
        RZ_String_deleteStorage(&raw);
        return RZ_STAT_NOT_FOUND;
    }
    RZ_Ucs2* text = nullptr;
    const RZ_Status_t converted = ToUcs2(&raw, RZ_DOM_AttributeHandle_getEncoding(&attribute), &text);
    RZ_String_deleteStorage(&raw);
    if (converted != RZ_STAT_SUCCESS) return converted;
    if (!text[0]) {
        RZ_Mem_Free(text);
        return RZ_STAT_NOT_FOUND;
    }
    return Finish(helper, text, helper->resolveReferences == 1, value);
}

RZ_Bool RZ_HED_DomHelper_AttributeEquals(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* element, RZ_Uint16 token,
                                         const RZ_Ucs2* value) {
    RZ_String_t found{};
    const bool equal = RZ_HED_DomHelper_GetAttributeValue(helper, element, token, &found) == RZ_STAT_SUCCESS &&
                       value && RZ_Str_Strcmp(static_cast<const RZ_Ucs2*>(found.storage), value) == 0;
    RZ_String_deleteStorage(&found);
    return equal;
}

RZ_Uint16 RZ_HED_DomHelper_GetElementToken(RZ_DOM_Node_t* element) {
    if (!element || RZ_DOM_Node_getNodeType(element) != RZ_DOM_ELEMENT_NODE) return 0;
    const RZ_Uint16 token = RZ_DOM_ElementNode_getTagToken(element);
    const RZ_WBXML_Dictionary_t* dictionary =
        RZ_DOM_DocumentNode_getDictionary(RZ_DOM_Node_getOwnerDocument(element));
    if (!dictionary || RZ_WBXML_Dictionary_getTagName(dictionary, token)) return token;
    const RZ_Uint16 unknown =
        RZ_WBXML_Dictionary_getTagToken(dictionary, reinterpret_cast<const RZ_Ucs2*>(u"zzzunknown"), true);
    return unknown == RZ_WBXML_TOKEN_NOT_FOUND ? 0 : unknown;
}

RZ_Bool RZ_HED_DomHelper_ElementMatches(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* node, RZ_Uint16 elementToken,
                                        RZ_Uint16 attributeToken, const RZ_Ucs2* value) {
    if (!node || RZ_DOM_Node_getNodeType(node) != RZ_DOM_ELEMENT_NODE) return false;
    if (RZ_HED_DomHelper_GetElementToken(node) != elementToken) return false;
    if (!attributeToken) return true;
    if (value) return RZ_HED_DomHelper_AttributeEquals(helper, node, attributeToken, value);
    RZ_String_t found{};
    const bool present = RZ_HED_DomHelper_GetAttributeValue(helper, node, attributeToken, &found) == RZ_STAT_SUCCESS;
    RZ_String_deleteStorage(&found);
    return present;
}

RZ_Status_t RZ_HED_DomHelper_GetText(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* node, RZ_Uint32 forceResolved,
                                     RZ_String_t* text, RZ_Uint32* encoding) {
    RZ_ASSERT(node && text);
    *text = RZ_String_t{};
    const RZ_Uint8 type = RZ_DOM_Node_getNodeType(node);
    if (type != RZ_DOM_TEXT_NODE && type != RZ_DOM_CDATA_SECTION_NODE) return RZ_STAT_FAILURE;
    RZ_String_t raw{};
    const RZ_Status_t got = RZ_DOM_TextNode_getValue(node, &raw);
    if (got != RZ_STAT_SUCCESS || !raw.storage) {
        RZ_String_deleteStorage(&raw);
        return got == RZ_STAT_OUT_OF_MEMORY ? got : RZ_STAT_FAILURE;
    }
    RZ_Ucs2* characters = nullptr;
    const RZ_Status_t status =
        ToUcs2(&raw, RZ_DOM_DocumentNode_getCharacterEncoding(RZ_DOM_Node_getOwnerDocument(node)), &characters);
    RZ_String_deleteStorage(&raw);
    if (status != RZ_STAT_SUCCESS) return status == RZ_STAT_OUT_OF_MEMORY ? status : RZ_STAT_FAILURE;
    const bool resolve = type == RZ_DOM_TEXT_NODE && helper && (helper->resolveReferences == 1 || forceResolved);
    const RZ_Status_t finished = Finish(helper, characters, resolve, text);
    if (finished == RZ_STAT_SUCCESS && encoding) *encoding = RZ_CHARSET_UCS_2;
    return finished;
}

RZ_Status_t RZ_HED_DomHelper_GetChildrenText(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* element, RZ_String_t* text) {
    *text = RZ_String_t{};
    Text joined;
    bool any = false;
    struct Walk {
        RZ_HED_DomHelper_t* helper;
        Text* joined;
        bool* any;
        RZ_Status_t Run(RZ_DOM_Node_t* at) {
            for (RZ_DOM_Node_t* child = RZ_DOM_Node_getFirstChild(at); child;
                 child = RZ_DOM_Node_getNextSibling(child)) {
                if (RZ_DOM_Node_getNodeType(child) == RZ_DOM_TEXT_NODE) {
                    RZ_String_t part{};
                    const RZ_Status_t status = RZ_HED_DomHelper_GetText(helper, child, 0, &part, nullptr);
                    if (status == RZ_STAT_SUCCESS) {
                        *any = true;
                        *joined += Of(static_cast<const RZ_Ucs2*>(part.storage));
                    }
                    RZ_String_deleteStorage(&part);
                    if (status != RZ_STAT_SUCCESS && status != RZ_STAT_FAILURE) return status;
                } else if (const RZ_Status_t status = Run(child); status != RZ_STAT_SUCCESS) {
                    return status;
                }
            }
            return RZ_STAT_SUCCESS;
        }
    };
    const RZ_Status_t status = Walk{helper, &joined, &any}.Run(element);
    if (status != RZ_STAT_SUCCESS) return status;
    if (!any) return RZ_STAT_NOT_FOUND;
    return Owned(joined, text);
}

RZ_DOM_Node_t* RZ_HED_DomHelper_FindElement(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* node, RZ_Uint32 depth,
                                            RZ_Uint16 elementToken, RZ_Uint16 attributeToken, const RZ_Ucs2* value) {
    if (!node) return nullptr;
    if (RZ_HED_DomHelper_ElementMatches(helper, node, elementToken, attributeToken, value)) return node;
    if (depth == 0) return nullptr;
    for (RZ_DOM_Node_t* child = RZ_DOM_Node_getFirstChild(node); child; child = RZ_DOM_Node_getNextSibling(child))
        if (RZ_HED_DomHelper_ElementMatches(helper, child, elementToken, attributeToken, value)) return child;
    for (RZ_DOM_Node_t* child = RZ_DOM_Node_getFirstChild(node); child; child = RZ_DOM_Node_getNextSibling(child))
        if (RZ_DOM_Node_t* deeper =
                RZ_HED_DomHelper_FindElement(helper, child, depth - 1, elementToken, attributeToken, value))
            return deeper;
    return nullptr;
}

RZ_Uint32 RZ_HED_DomHelper_GetCharacterEncoding(RZ_DOM_Node_t* node) {
    return RZ_DOM_DocumentNode_getCharacterEncoding(RZ_DOM_Node_getOwnerDocument(node));
}

RZ_Status_t RZ_HED_DomHelper_GetTokenName(RZ_DOM_Node_t* node, RZ_Uint32 token, RZ_Bool attribute, RZ_String_t* name) {
    *name = RZ_String_t{};
    const RZ_WBXML_Dictionary_t* dictionary = RZ_DOM_DocumentNode_getDictionary(RZ_DOM_Node_getOwnerDocument(node));
    if (!dictionary) return RZ_STAT_NOT_FOUND;
    const bool isAttribute = attribute || (token & 0x80000000u) != 0;
    const RZ_Uint16 pageToken = static_cast<RZ_Uint16>(token & 0xFFFF);
    const RZ_Ucs2* text = isAttribute ? RZ_WBXML_Dictionary_getAttributeName(dictionary, pageToken)
                                      : RZ_WBXML_Dictionary_getTagName(dictionary, pageToken);
    if (!text) return RZ_STAT_NOT_FOUND;
    return Owned(Of(text), name);
}

void RZ_HED_DomHelper_PrintDomTree(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* node) {
    if (!node) return;
    // Every line is of level 3: below it the log takes none of them, and the
    // walk (names and texts of every node) is not made.
    if (RZ_Logger_GetLevel() < 3) return;
    RZ_Logger_Log(3, "\n\n** Print DOM Tree **");
    struct Walk {
        RZ_HED_DomHelper_t* helper;
        void Run(RZ_DOM_Node_t* at) {
            for (RZ_DOM_Node_t* child = RZ_DOM_Node_getFirstChild(at); child;
                 child = RZ_DOM_Node_getNextSibling(child)) {
                const RZ_Uint8 type = RZ_DOM_Node_getNodeType(child);
                if (type == RZ_DOM_ELEMENT_NODE) {
                    RZ_String_t name{};
                    RZ_HED_DomHelper_GetTokenName(child, RZ_DOM_ElementNode_getTagToken(child), false, &name);
                    RZ_Logger_Log(3, "Node: %p, type %d, name: %s", static_cast<void*>(child), type,
                                  Narrow(static_cast<const RZ_Ucs2*>(name.storage)).c_str());
                    RZ_String_deleteStorage(&name);
                    Run(child);
                } else if (type == RZ_DOM_TEXT_NODE) {
                    RZ_String_t text{};
                    RZ_HED_DomHelper_GetText(helper, child, 0, &text, nullptr);
                    RZ_Logger_Log(3, "Node: %p, type %d, name: %s", static_cast<void*>(child), type,
                                  Narrow(static_cast<const RZ_Ucs2*>(text.storage)).c_str());
                    RZ_String_deleteStorage(&text);
                }
            }
        }
    };
    Walk{helper}.Run(node);
}

RZ_Status_t RZ_HED_DomHelper_AppendString(RZ_String_t* destination, const RZ_String_t* source, RZ_Uint32 encoding) {
    if (!source || !source->storage || (source->length & RZ_STRING_LENGTH_MASK) <= 1) return RZ_STAT_SUCCESS;
    RZ_Ucs2* converted = nullptr;
    if (encoding != RZ_CHARSET_UCS_2) {
        const RZ_Status_t status = RZ_String_stringToUCS2Char(source, encoding, &converted);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    const Text added = Of(converted ? converted : static_cast<const RZ_Ucs2*>(source->storage));
    RZ_Mem_Free(converted);
    return RZ_HED_DomHelper_AppendText(destination, Chars(added));
}

RZ_Status_t RZ_HED_DomHelper_AppendText(RZ_String_t* destination, const RZ_Ucs2* text) {
    if (!text || !*text) return RZ_STAT_SUCCESS;
    const Text joined = Of(static_cast<const RZ_Ucs2*>(destination->storage)) + Of(text);
    RZ_String_t result{};
    const RZ_Status_t status = Owned(joined, &result);
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_String_deleteStorage(destination);
    *destination = result;
    return RZ_STAT_SUCCESS;
}

void RZ_HED_DomHelper_ResolveEveryTextForTest(bool every) { g_resolveEveryText = every; }
