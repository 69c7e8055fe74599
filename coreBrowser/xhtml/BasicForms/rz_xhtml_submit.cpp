#include <initializer_list>
#include <utility>

#include "rz_hed_domhelper.h"
#include "rz_hed_header.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_xhtml_formliaison.h"
#include "rzx_buffer.h"
#include "rzx_loadreq.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

using namespace rz_xhtml;
using Liaison = RZ_XHTML_FormLiaison_t;

constexpr RZ_Uint16 aAcceptCharset = 0x06;
constexpr RZ_Uint16 aAction = 0x09;
constexpr RZ_Uint16 aEnctype = 0x2A;
constexpr RZ_Uint16 aMethod = 0x45;
// The value of a checked box or radio button without one.
const RZ_Ucs2 kOn[] = {'o', 'n', 0};

const RZ_FBox_FormLiaison_Class_t* Slots(Liaison* liaison) { return RZ_FBox_FormLiaison_ClassOf(&liaison->super); }

RZ_Text_Abstract_t* Attr(Liaison* liaison, RZ_DOM_Node_t* node, RZ_Uint16 attribute) {
    return RZ_XHTML_ContentHandler_GetAttributeText(liaison->contentHandler, node, attribute, nullptr);
}

void Drop(RZ_Text_Abstract_t* text) {
    if (text) RZ_Object_Delete(text);
}

RZ_DOM_Node_t* EnclosingSelect(RZ_DOM_Node_t* option) {
    for (RZ_DOM_Node_t* at = RZ_DOM_Node_getParentNode(option); at; at = RZ_DOM_Node_getParentNode(at))
        if (RZ_DOM_Node_getNodeType(at) == RZ_DOM_ELEMENT_NODE && RZ_HED_DomHelper_GetElementToken(at) == kSelect)
            return at;
    return nullptr;
}

// The pair of a control whose value the liaison keeps: its name with that value (the liaison
// still owns the value).
RZ_Status_t AddHeldValue(Liaison* liaison, RZ_DOM_Node_t* node, RZ_XHTML_PairCallback_f callback,
                         RZ_NVPair_t* pairs) {
    RZ_Text_Abstract_t* name = Attr(liaison, node, aName);
    if (!name) return RZ_STAT_SUCCESS;
    RZ_Text_Abstract_t* value = nullptr;
    RZ_Status_t status = Slots(liaison)->getStringValue(&liaison->super, node, &value);
    if (status == RZ_STAT_SUCCESS) status = RZ_XHTML_FormLiaison_AddNameValue(name, value, callback, pairs);
    Drop(name);
    return status;
}

// The pairs one control contributes.
RZ_Status_t VisitControl(Liaison* liaison, RZ_DOM_Node_t* node, RZ_DOM_Node_t* submitter,
                         RZ_XHTML_PairCallback_f callback, RZ_NVPair_t* pairs) {
    const RZ_XHTML_ControlKind kind = RZ_XHTML_FormLiaison_GetControlKind(liaison, node);
    switch (kind) {
        case RZ_XHTML_CONTROL_CHECKBOX:
        case RZ_XHTML_CONTROL_RADIO: {
            RZ_Uint8 on = 0;
            const RZ_Status_t got = Slots(liaison)->getBoolValue(&liaison->super, node, &on);
            if (got != RZ_STAT_SUCCESS) return got;
            if (!on) return RZ_STAT_SUCCESS;
            RZ_Text_Abstract_t* name = Attr(liaison, node, aName);
            RZ_Text_Abstract_t* value = Attr(liaison, node, aValue);
            if (!value && name) value = RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(kOn), 2, RZ_TEXT_COPY);
            const RZ_Status_t status =
                name && !value ? RZ_STAT_OUT_OF_MEMORY : RZ_XHTML_FormLiaison_AddNameValue(name, value, callback, pairs);
            Drop(name);
            Drop(value);
            return status;
        }
        case RZ_XHTML_CONTROL_RESET:
            // Never successful (HTML 4.01, 17.13.2).
            return RZ_STAT_SUCCESS;
        case RZ_XHTML_CONTROL_HIDDEN:
        case RZ_XHTML_CONTROL_PASSWORD:
        case RZ_XHTML_CONTROL_TEXT:
        case RZ_XHTML_CONTROL_TEXTAREA: {
            if (kind == RZ_XHTML_CONTROL_TEXT && RZ_DOM_Node_getNodeType(node) == RZ_DOM_ELEMENT_NODE &&
                RZ_HED_DomHelper_GetElementToken(node) == kInput) {
                // Buttons among the text kinds: a push button never, an image
                // button only as the submitter, with its click point.
                RZ_Ucs2* type = nullptr;
                RZ_XHTML_ElementHandler_GetAttributeString(liaison->contentHandler, node, aType, &type);
                const bool button = type && RZ_Str_StricmpConst(type, "button") == 0;
                const bool image = type && RZ_Str_StricmpConst(type, "image") == 0;
                RZ_Mem_Free(type);
                if (button) return RZ_STAT_SUCCESS;
                if (image) {
                    if (node != submitter) return RZ_STAT_SUCCESS;
                    RZ_Ucs2* name = nullptr;
                    if (RZ_XHTML_ElementHandler_GetAttributeString(liaison->contentHandler, node, aName, &name) !=
                        RZ_STAT_SUCCESS)
                        return RZ_STAT_SUCCESS;
                    const RZ_Uint16 n = RZ_Str_Strlen(name);
                    auto* coordinate = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((n + 3) * sizeof(RZ_Ucs2)));
                    if (!coordinate) {
                        RZ_Mem_Free(name);
                        return RZ_STAT_OUT_OF_MEMORY;
                    }
                    static const RZ_Ucs2 kZero[] = {'0', 0};
                    RZ_Status_t status = RZ_STAT_SUCCESS;
                    for (const char axis : {'x', 'y'}) {
                        for (RZ_Uint16 i = 0; i < n; ++i) coordinate[i] = name[i];
                        coordinate[n] = '.';
                        coordinate[n + 1] = static_cast<RZ_Ucs2>(axis);
                        coordinate[n + 2] = 0;
                        if (status == RZ_STAT_SUCCESS) status = callback(pairs, coordinate, kZero);
                    }
                    RZ_Mem_Free(coordinate);
                    RZ_Mem_Free(name);
                    return status;
                }
            }
            return AddHeldValue(liaison, node, callback, pairs);
        }
        case RZ_XHTML_CONTROL_SUBMIT: {
            if (node != submitter) return RZ_STAT_SUCCESS;
            return AddHeldValue(liaison, node, callback, pairs);
        }
        case RZ_XHTML_CONTROL_OPTION: {
            RZ_Uint8 on = 0;
            const RZ_Status_t got = Slots(liaison)->getBoolValue(&liaison->super, node, &on);
            if (got != RZ_STAT_SUCCESS) return got;
            if (!on) return RZ_STAT_SUCCESS;
            RZ_DOM_Node_t* select = EnclosingSelect(node);
            RZ_Text_Abstract_t* name = select ? Attr(liaison, select, aName) : nullptr;
            if (!name) return RZ_STAT_SUCCESS;
            RZ_Text_Abstract_t* value = nullptr;
            RZ_Status_t status = Slots(liaison)->getStringValue(&liaison->super, node, &value);
            if (status == RZ_STAT_SUCCESS) status = RZ_XHTML_FormLiaison_AddNameValue(name, value, callback, pairs);
            Drop(value);
            Drop(name);
            return status;
        }
        default:
            return RZ_STAT_SUCCESS;
    }
}

RZ_Status_t Fold(RZ_Status_t status) {
    return status == RZ_STAT_OUT_OF_MEMORY ? status : RZ_STAT_UNEXPECTED_ERROR;
}

}  // namespace

RZ_Status_t RZ_XHTML_FormLiaison_AddNameValue(RZ_Text_Abstract_t* name, RZ_Text_Abstract_t* value,
                                              RZ_XHTML_PairCallback_f callback, RZ_NVPair_t* pairs) {
    if (!name) return RZ_STAT_SUCCESS;
    RZ_Text_Length_t count = 0;
    RZ_Bool freeName = false;
    RZ_Bool freeValue = false;
    RZ_Ucs2* n =
        RZ_Text_Abstract_GetUCS2Buffer(name, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count, &freeName);
    if (!n) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Ucs2* v = value ? RZ_Text_Abstract_GetUCS2Buffer(value, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED,
                                                       &count, &freeValue)
                       : nullptr;
    RZ_Status_t status = RZ_STAT_OUT_OF_MEMORY;
    if (!value || v) status = callback(pairs, n, v);
    if (freeName) RZ_Mem_Free(n);
    if (freeValue) RZ_Mem_Free(v);
    return status;
}

RZ_Status_t RZ_XHTML_FormLiaison_VisitSuccessfulControls(RZ_XHTML_FormLiaison_t* liaison, RZ_DOM_Node_t* submitter,
                                                         RZ_XHTML_PairCallback_f callback, RZ_NVPair_t* pairs) {
    const RZ_Uint16 count = RZ_XHTML_FormLiaison_OwnControlCount(liaison);
    for (RZ_Uint16 i = 0; i < count; ++i) {
        const RZ_Status_t status =
            VisitControl(liaison, RZ_XHTML_FormLiaison_OwnControl(liaison, i), submitter, callback, pairs);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_XHTML_FormLiaison_Submit(RZ_FBox_FormLiaison_t* object, RZ_DOM_Node_t* submitter) {
    auto* liaison = reinterpret_cast<Liaison*>(object);
    RZ_XHTML_ContentHandler_t* handler = liaison->contentHandler;
    RZ_NVPair_t* pairs = RZ_NVPair_New();
    if (!pairs) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Status_t status = RZ_XHTML_FormLiaison_VisitSuccessfulControls(liaison, submitter, RZ_NVPair_CalSize, pairs);
    if (status == RZ_STAT_SUCCESS) status = RZ_NVPair_AllocStorage(pairs);
    if (status == RZ_STAT_SUCCESS)
        status = RZ_XHTML_FormLiaison_VisitSuccessfulControls(liaison, submitter, RZ_NVPair_Add, pairs);
    if (status != RZ_STAT_SUCCESS) {
        RZ_NVPair_Delete(pairs);
        return Fold(status);
    }
    RZ_DOM_Node_t* form = liaison->formNode;
    RZ_Status_t got = RZ_STAT_NOT_FOUND;
    RZ_Text_Abstract_t* action = RZ_XHTML_ContentHandler_GetAttributeText(handler, form, aAction, &got);
    if (!action) {
        RZ_NVPair_Delete(pairs);
        return got == RZ_STAT_SUCCESS ? RZ_STAT_OUT_OF_MEMORY : got;
    }
    RZ_Text_Abstract_t* resolved = RZ_HED_ContentHandler_CallResolveUrl(&handler->super.super, action);
    if (!resolved) {
        RZ_Object_Delete(action);
        RZ_NVPair_Delete(pairs);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_Text_Length_t count = 0;
    RZ_Bool freeUrl = false;
    RZ_Ucs2* url =
        RZ_Text_Abstract_GetUCS2Buffer(resolved, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count, &freeUrl);
    RZ_Ucs2* method = nullptr;
    RZ_Ucs2* enctype = nullptr;
    RZ_Ucs2* acceptCharset = nullptr;
    status = url ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
    for (auto [token, out] : {std::pair{aMethod, &method}, std::pair{aEnctype, &enctype},
                              std::pair{aAcceptCharset, &acceptCharset}})
        if (status == RZ_STAT_SUCCESS &&
            RZ_XHTML_ElementHandler_GetAttributeString(handler, form, token, out) == RZ_STAT_OUT_OF_MEMORY)
            status = RZ_STAT_OUT_OF_MEMORY;
    const bool post = method && RZ_Str_StricmpConst(method, "post") == 0;
    RZ_HED_HttpHeader_t* header = nullptr;
    RZ_Ucs2* resultUrl = nullptr;
    RZ_Uint32 resultMethod = 0;
    RZ_Buffer* body = nullptr;
    if (status == RZ_STAT_SUCCESS) {
        const RZ_Uint32 charset = RZ_HED_DomHelper_GetCharacterEncoding(form);
        const RZ_Ucs2* useEnctype = enctype;
        const RZ_Ucs2* useCharset = acceptCharset;
        status = RZ_LoadReq_Create(url, post, nullptr, useCharset, pairs, useEnctype, charset, &header, &resultUrl,
                                   &resultMethod, &body);
        if (status == 145) {
            useEnctype = nullptr;
            status = RZ_LoadReq_Create(url, post, nullptr, useCharset, pairs, useEnctype, charset, &header, &resultUrl,
                                       &resultMethod, &body);
        }
        if (status == 155) {
            useCharset = nullptr;
            status = RZ_LoadReq_Create(url, post, nullptr, useCharset, pairs, useEnctype, charset, &header, &resultUrl,
                                       &resultMethod, &body);
        }
        if (status != RZ_STAT_SUCCESS) status = Fold(status);
    }
    if (freeUrl) RZ_Mem_Free(url);
    RZ_Object_Delete(resolved);
    RZ_Mem_Free(method);
    RZ_Mem_Free(enctype);
    RZ_Mem_Free(acceptCharset);
    RZ_NVPair_Delete(pairs);
    RZ_HED_UrlRequest_t* request = nullptr;
    if (status == RZ_STAT_SUCCESS) {
        RZ_Text_Abstract_t* text = RZ_Text_UCS2_New(resultUrl, RZ_Str_Strlen(resultUrl), RZ_TEXT_TAKE_OWNERSHIP);
        resultUrl = nullptr;
        request = text ? RZ_HED_UrlRequest_New(text, static_cast<RZ_Uint8>(resultMethod), header ? &header->super : nullptr,
                                                body, RZ_HED_REASON_NAVIGATION, 0)
                       : nullptr;
        if (text) RZ_Object_Delete(text);
        if (request) {
            header = nullptr;
            body = nullptr;
            RZ_HED_UrlRequest_SetCacheMode(request, post ? RZ_HED_CACHE_RELOAD : RZ_HED_CACHE_NORMAL);
            status = RZ_XHTML_ContentHandler_StartRequest(handler, request, 0);
            if (status != RZ_STAT_SUCCESS) {
                RZ_Object_Delete(request);
                status = Fold(status);
            }
        } else {
            status = RZ_STAT_OUT_OF_MEMORY;
        }
    }
    RZ_Mem_Free(resultUrl);
    if (header) RZ_Object_Delete(header);
    RZ_Buffer_Free(body);
    return status;
}
