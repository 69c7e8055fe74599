#include "DomHelper.h"

#include <cstring>
#include <vector>

#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

const RZ_HED_EntityEntry_t kBasicEntities[] = {{"amp", 38}, {"apos", 39}, {"gt", 62},
                                               {"lt", 60},  {"nbsp", 160}, {"quot", 34}};
const RZ_HED_EntitySet_Class_t kBasicEntitySetClass = {{&RZ_Object_Core_Class, RZ_Object_Core_QuerySecondary},
                                                       sizeof kBasicEntities / sizeof kBasicEntities[0],
                                                       kBasicEntities};

// Entity references of the set replaced; the rest copied.
std::vector<RZ_Ucs2> Resolve(const RZ_HED_EntitySet_t* set, const RZ_Ucs2* text) {
    std::vector<RZ_Ucs2> out;
    for (const RZ_Ucs2* p = text; *p;) {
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

const RZ_HED_EntitySet_t RZ_HED_BasicEntitySet = {{RZ_Class(&kBasicEntitySetClass)}};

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
    const RZ_Uint16 token = RZ_DOM_ElementNode_getTagToken(element);
    const RZ_WBXML_Dictionary_t* dictionary =
        RZ_DOM_DocumentNode_getDictionary(RZ_DOM_Node_getOwnerDocument(element));
    if (!dictionary || RZ_WBXML_Dictionary_getTagName(dictionary, token)) return token;
    const RZ_Uint16 unknown =
        RZ_WBXML_Dictionary_getTagToken(dictionary, reinterpret_cast<const RZ_Ucs2*>(u"zzzunknown"), true);
    return unknown == RZ_WBXML_TOKEN_NOT_FOUND ? 0 : unknown;
}
