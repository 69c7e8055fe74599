#include "DomHelper.h"

#include <cstring>
#include <vector>

#include "rzx_mem_ujx.h"
#include "rzx_logger_ujx.h"
#include "rzx_string.h"

namespace {

// Entity references of the set replaced; the rest copied.
std::vector<RZ_Ucs2> Resolve(const RZ_HED_EntitySet_t* set, const RZ_Ucs2* text) {
    std::vector<RZ_Ucs2> out;
    for (const RZ_Ucs2* p = text; *p;) {
        if (*p == '&' && p[1] == '#') {
            const bool hex = p[2] == 'x' || p[2] == 'X';
            const RZ_Ucs2* q = p + (hex ? 3 : 2);
            RZ_Uint32 code = 0;
            int digits = 0;
            for (; *q; ++q, ++digits) {
                int d = -1;
                if (*q >= '0' && *q <= '9') d = *q - '0';
                else if (hex && *q >= 'a' && *q <= 'f') d = *q - 'a' + 10;
                else if (hex && *q >= 'A' && *q <= 'F') d = *q - 'A' + 10;
                if (d < 0) break;
                code = code * (hex ? 16 : 10) + static_cast<RZ_Uint32>(d);
                if (code > 0xFFFF) break;
            }
            if (digits > 0 && *q == ';' && code > 0 && code <= 0xFFFF) {
                out.push_back(static_cast<RZ_Ucs2>(code));
                p = q + 1;
                continue;
            }
        }
        if (*p == '&') {
            const RZ_Ucs2* end = p + 1;
            while (*end && *end != ';' && *end != '&') ++end;
            if (*end == ';' && end > p + 1) {
                std::vector<RZ_Ucs2> name(p + 1, end);
                name.push_back(0);
                if (const RZ_Ucs2 c = RZ_HED_EntitySet_GetEntityChar(set, name.data())) {
                    out.push_back(c);
                    p = end + 1;
                    continue;
                }
            }
        }
        out.push_back(*p++);
    }
    out.push_back(0);
    return out;
}

}  // namespace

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
    const RZ_Status_t converted =
        RZ_String_stringToUCS2Char(&raw, RZ_DOM_AttributeHandle_getEncoding(&attribute), &text);
    RZ_String_deleteStorage(&raw);
    if (converted != RZ_STAT_SUCCESS || !text) {
        RZ_Mem_Free(text);
        return converted == RZ_STAT_OUT_OF_MEMORY ? converted : RZ_STAT_NOT_FOUND;
    }
    if (!text[0]) {
        RZ_Mem_Free(text);
        return RZ_STAT_NOT_FOUND;
    }
    if (helper->resolveReferences == 1 && helper->entitySet) {
        const std::vector<RZ_Ucs2> resolved = Resolve(helper->entitySet, text);
        RZ_Mem_Free(text);
        text = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc(resolved.size() * sizeof(RZ_Ucs2)));
        if (!text) return RZ_STAT_OUT_OF_MEMORY;
        std::memcpy(text, resolved.data(), resolved.size() * sizeof(RZ_Ucs2));
    }
    if (RZ_String_initFromUCS2(value, text) != RZ_STAT_SUCCESS) {
        RZ_Mem_Free(text);
        *value = RZ_String_t{};
        return RZ_STAT_NOT_FOUND;
    }
    RZ_String_setUserOwnsStorage(value);
    return RZ_STAT_SUCCESS;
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

namespace {

// A DOM string in its encoding as a new UCS-2 buffer, entities replaced
// when the helper says so; null when out of memory.
RZ_Status_t ToUcs2(RZ_HED_DomHelper_t* helper, RZ_String_t* raw, RZ_Uint32 encoding, RZ_Ucs2** out) {
    *out = nullptr;
    RZ_Ucs2* text = nullptr;
    const RZ_Status_t converted = RZ_String_stringToUCS2Char(raw, encoding, &text);
    if (converted != RZ_STAT_SUCCESS || !text) {
        RZ_Mem_Free(text);
        return converted == RZ_STAT_OUT_OF_MEMORY ? converted : RZ_STAT_NOT_FOUND;
    }
    if (helper && helper->resolveReferences == 1 && helper->entitySet) {
        const std::vector<RZ_Ucs2> resolved = Resolve(helper->entitySet, text);
        RZ_Mem_Free(text);
        text = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc(resolved.size() * sizeof(RZ_Ucs2)));
        if (!text) return RZ_STAT_OUT_OF_MEMORY;
        std::memcpy(text, resolved.data(), resolved.size() * sizeof(RZ_Ucs2));
    }
    *out = text;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t OwnedUcs2(RZ_Ucs2* text, RZ_String_t* out) {
    if (RZ_String_initFromUCS2(out, text) != RZ_STAT_SUCCESS) {
        RZ_Mem_Free(text);
        *out = RZ_String_t{};
        return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_String_setUserOwnsStorage(out);
    return RZ_STAT_SUCCESS;
}

std::string Narrow(const RZ_Ucs2* text, std::size_t limit) {
    std::string out;
    for (const RZ_Ucs2* p = text; p && *p && out.size() < limit; ++p)
        out += *p >= 0x20 && *p < 0x7F ? static_cast<char>(*p) : '.';
    return out;
}

}  // namespace

RZ_Status_t RZ_HED_DomHelper_GetText(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* node, RZ_Uint32,
                                     RZ_String_t* text, RZ_Uint32* encoding) {
    RZ_ASSERT(node && text);
    *text = RZ_String_t{};
    const RZ_Uint8 type = RZ_DOM_Node_getNodeType(node);
    if (type != RZ_DOM_TEXT_NODE && type != RZ_DOM_CDATA_SECTION_NODE) return RZ_STAT_DOM_NODE_TYPE_ERR;
    RZ_String_t raw{};
    const RZ_Status_t got = RZ_DOM_TextNode_getValue(node, &raw);
    if (got != RZ_STAT_SUCCESS) {
        RZ_String_deleteStorage(&raw);
        return got == RZ_STAT_OUT_OF_MEMORY ? got : RZ_STAT_NOT_FOUND;
    }
    RZ_Ucs2* characters = nullptr;
    const RZ_Status_t status =
        ToUcs2(type == RZ_DOM_TEXT_NODE ? helper : nullptr, &raw,
               RZ_DOM_DocumentNode_getCharacterEncoding(RZ_DOM_Node_getOwnerDocument(node)), &characters);
    RZ_String_deleteStorage(&raw);
    if (status != RZ_STAT_SUCCESS) return status;
    if (encoding) *encoding = 1000;
    return OwnedUcs2(characters, text);
}

RZ_Status_t RZ_HED_DomHelper_GetChildrenText(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* element, RZ_String_t* text) {
    *text = RZ_String_t{};
    std::vector<RZ_Ucs2> joined;
    bool any = false;
    for (RZ_DOM_Node_t* child = RZ_DOM_Node_getFirstChild(element); child; child = RZ_DOM_Node_getNextSibling(child)) {
        RZ_String_t part{};
        const RZ_Status_t status = RZ_HED_DomHelper_GetText(helper, child, 0, &part, nullptr);
        if (status == RZ_STAT_OUT_OF_MEMORY) return status;
        if (status != RZ_STAT_SUCCESS) continue;
        any = true;
        for (const RZ_Ucs2* p = reinterpret_cast<const RZ_Ucs2*>(part.storage); p && *p; ++p) joined.push_back(*p);
        RZ_String_deleteStorage(&part);
    }
    if (!any) return RZ_STAT_NOT_FOUND;
    joined.push_back(0);
    auto* copy = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc(joined.size() * sizeof(RZ_Ucs2)));
    if (!copy) return RZ_STAT_OUT_OF_MEMORY;
    std::memcpy(copy, joined.data(), joined.size() * sizeof(RZ_Ucs2));
    return OwnedUcs2(copy, text);
}

RZ_DOM_Node_t* RZ_HED_DomHelper_FindElement(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* node, RZ_Uint32 depth,
                                            RZ_Uint16 elementToken, RZ_Uint16 attributeToken, const RZ_Ucs2* value) {
    if (!node || depth == 0) return nullptr;
    for (RZ_DOM_Node_t* child = RZ_DOM_Node_getFirstChild(node); child; child = RZ_DOM_Node_getNextSibling(child)) {
        if (RZ_DOM_Node_getNodeType(child) != RZ_DOM_ELEMENT_NODE) continue;
        if (RZ_HED_DomHelper_GetElementToken(child) == elementToken) {
            if (!attributeToken) return child;
            RZ_String_t found{};
            const RZ_Status_t status = RZ_HED_DomHelper_GetAttributeValue(helper, child, attributeToken, &found);
            bool match = status == RZ_STAT_SUCCESS &&
                         (!value || RZ_Str_Strcmp(reinterpret_cast<const RZ_Ucs2*>(found.storage), value) == 0);
            RZ_String_deleteStorage(&found);
            if (match) return child;
        }
        if (RZ_DOM_Node_t* deeper = RZ_HED_DomHelper_FindElement(helper, child, depth - 1, elementToken,
                                                                 attributeToken, value))
            return deeper;
    }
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
    RZ_Ucs2* copy = RZ_Str_Strdup(text);
    if (!copy) return RZ_STAT_OUT_OF_MEMORY;
    return OwnedUcs2(copy, name);
}

void RZ_HED_DomHelper_PrintDomTree(RZ_HED_DomHelper_t* helper, RZ_DOM_Node_t* node) {
    struct Walk {
        RZ_HED_DomHelper_t* helper;
        void Run(RZ_DOM_Node_t* at, int level) {
            for (RZ_DOM_Node_t* child = RZ_DOM_Node_getFirstChild(at); child; child = RZ_DOM_Node_getNextSibling(child)) {
                const std::string indent(static_cast<std::size_t>(level) * 2, ' ');
                const RZ_Uint8 type = RZ_DOM_Node_getNodeType(child);
                if (type == RZ_DOM_ELEMENT_NODE) {
                    RZ_Logger_Log(3, "%s<%04X>", indent.c_str(), RZ_DOM_ElementNode_getTagToken(child));
                    Run(child, level + 1);
                } else if (type == RZ_DOM_TEXT_NODE) {
                    RZ_String_t text{};
                    if (RZ_HED_DomHelper_GetText(helper, child, 0, &text, nullptr) == RZ_STAT_SUCCESS)
                        RZ_Logger_Log(3, "%s\"%s\"", indent.c_str(),
                                      Narrow(reinterpret_cast<const RZ_Ucs2*>(text.storage), 40).c_str());
                    RZ_String_deleteStorage(&text);
                } else {
                    RZ_Logger_Log(3, "%s#%u", indent.c_str(), static_cast<unsigned>(type));
                }
            }
        }
    };
    if (node) Walk{helper}.Run(node, 0);
}
