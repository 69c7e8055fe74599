#include "AppServices.h"
#include "rz_hed_documentroot.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_evt.h"
#include "rz_lmgr.h"
#include "rz_xhtml_hypertext.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"
#include "rzx_url_utils.h"

namespace {

using namespace rz_xhtml;

// Attributes of telephone links (page 2 of the XHTML dictionary).
constexpr RZ_Uint16 kCti = 0x020B;
constexpr RZ_Uint16 kTelbook = 0x020D;
constexpr RZ_Uint16 kEmail = 0x020F;
constexpr int kSchemeTel = 14;
// "tel:" before the number of a telephone URL.
constexpr RZ_Uint16 kTelPrefix = 4;
constexpr RZ_Uint32 kMaxDigits = 24;

RZ_Ucs2* AttributeString(RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element, RZ_Uint16 token) {
    RZ_Ucs2* value = nullptr;
    RZ_XHTML_ElementHandler_GetAttributeString(contentHandler, element, token, &value);
    return value;
}

// The characters of a tel: URL after its scheme; empty for a shorter one.
const RZ_Ucs2* AfterPrefix(const RZ_Ucs2* url) {
    RZ_Uint16 i = 0;
    while (i < kTelPrefix && url[i]) ++i;
    return url + i;
}

// The scheme is tel; a number's blanks and brackets keep such a URL from
// parsing, so its first four characters decide then.
bool IsTelUrl(const RZ_Ucs2* url) {
    int scheme = 0;
    if (RZ_Url_GetScheme(url, &scheme) == RZ_STAT_SUCCESS) return scheme == kSchemeTel;
    return RZ_Str_StrnicmpConst(url, "tel:", kTelPrefix) == 0;
}

// A cti attribute counts only when it is a number with an optional extension.
bool ValidCti(const RZ_Ucs2* cti) {
    return cti && RZ_XHTML_TelephonyServices_IsPhoneNumber(&RZ_XHTML_TelephonyServices, cti, true);
}

RZ_Text_Abstract_t* TextOf(const RZ_Ucs2* characters) {
    if (!characters) return nullptr;
    return RZ_Text_UCS2_New(const_cast<RZ_Ucs2*>(characters), RZ_Str_Strlen(characters), RZ_TEXT_COPY);
}

// A new NUL-terminated copy of a text's characters, `skip` of them left
// out; null when out of memory.
RZ_Ucs2* Characters(RZ_Text_Abstract_t* text, RZ_Uint16 skip) {
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = false;
    RZ_Ucs2* characters =
        RZ_Text_Abstract_GetUCS2Buffer(text, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count, &mustFree);
    if (!characters) return nullptr;
    const RZ_Ucs2* from = skip ? AfterPrefix(characters) : characters;
    RZ_Ucs2* copy = RZ_Str_Strdup(from);
    if (mustFree) RZ_Mem_Free(characters);
    return copy;
}

const RZ_HED_AppServices_t* ServicesOf(RZ_XHTML_ContentHandler_t* contentHandler) {
    RZ_HED_DocumentRoot_t* root = RZ_XHTML_ContentHandler_GetDocumentRoot(contentHandler);
    return root ? root->appServices : nullptr;
}

void ReportError(RZ_XHTML_ContentHandler_t* contentHandler, RZ_Status_t status) {
    RZ_HED_DocumentNode_t* node = &contentHandler->super.super.super;
    RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node)->handleError(
        node, RZ_HED_ContentHandler_GetUrlRequest(&contentHandler->super.super), 1, static_cast<RZ_Uint32>(status));
}

void Drop(RZ_LMgr_ContainerBox_t* parent, RZ_LMgr_Box_t* box) {
    RZ_LMgr_ContainerBox_RemoveChild(parent, box);
    RZ_Object_Delete(box);
}

}  // namespace

// ---- Telephony services ----

namespace {
const RZ_Object_Class_t kTelephonyClass = {&RZ_Object_Core_Class, RZ_Object_Core_QuerySecondary};
}  // namespace

const RZ_XHTML_TelephonyServices_t RZ_XHTML_TelephonyServices = {{&kTelephonyClass}};

RZ_Bool RZ_XHTML_TelephonyServices_IsPhoneNumber(const RZ_XHTML_TelephonyServices_t*, const RZ_Ucs2* s,
                                                 RZ_Bool allowExtension) {
    if (!s) return false;
    if (*s == '+') ++s;
    RZ_Uint32 digits = 0;
    for (; *s; ++s) {
        const RZ_Ucs2 c = *s;
        if (RZ_Str_Isdigit(c)) {
            ++digits;
        } else if (RZ_Str_Isspace(c) || c == '#' || c == '(' || c == ')' || c == '*' || c == '-' || c == '.') {
        } else if (allowExtension && (c == '/' || c == ',')) {
            break;
        } else {
            return false;
        }
    }
    if (digits < 1 || digits > kMaxDigits) return false;
    if (!allowExtension) return true;
    for (; *s; ++s) {
        const RZ_Ucs2 c = *s;
        if (RZ_Str_Isdigit(c) || c == '#' || c == '*' || c == ',') continue;
        if (c == '/' && s[1] != '/') continue;
        return false;
    }
    return true;
}

RZ_Status_t RZ_XHTML_TelephonyServices_MakeCall(const RZ_XHTML_TelephonyServices_t*,
                                                RZ_XHTML_ContentHandler_t* contentHandler, RZ_Text_Abstract_t* number,
                                                RZ_Bool wholeText) {
    if (!number) return RZ_STAT_FAILURE;
    RZ_Ucs2* copy = Characters(number, wholeText ? 0 : kTelPrefix);
    if (!copy) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_HED_AppServices_t* services = ServicesOf(contentHandler);
    if (!services || !services->makeCall) {
        RZ_Mem_Free(copy);
        return RZ_STAT_FAILURE;
    }
    return services->makeCall(copy);
}

RZ_Status_t RZ_XHTML_TelephonyServices_AddPhoneBookEntry(const RZ_XHTML_TelephonyServices_t*,
                                                         RZ_XHTML_ContentHandler_t* contentHandler,
                                                         RZ_Text_Abstract_t* number, RZ_Text_Abstract_t* name,
                                                         RZ_Text_Abstract_t* email, RZ_Bool wholeText) {
    if (!number) return RZ_STAT_FAILURE;
    RZ_Ucs2* numberCopy = Characters(number, wholeText ? 0 : kTelPrefix);
    RZ_Ucs2* nameCopy = name ? Characters(name, 0) : nullptr;
    RZ_Ucs2* emailCopy = email ? Characters(email, 0) : nullptr;
    RZ_Status_t status = RZ_STAT_FAILURE;
    const RZ_HED_AppServices_t* services = ServicesOf(contentHandler);
    if (!numberCopy || (name && !nameCopy) || (email && !emailCopy)) {
        status = RZ_STAT_OUT_OF_MEMORY;
        RZ_Mem_Free(numberCopy);
    } else if (services && services->addPhoneBookEntry) {
        status = services->addPhoneBookEntry(numberCopy, nameCopy, emailCopy);
    } else {
        RZ_Mem_Free(numberCopy);
    }
    RZ_Mem_Free(nameCopy);
    RZ_Mem_Free(emailCopy);
    return status;
}

// ---- The a element ----

RZ_LMgr_ActiveContainerBox_t* RZ_XHTML_aElementHandler_CreateLinkBox(const RZ_XHTML_ElementHandler_t*,
                                                                     RZ_XHTML_ContentHandler_t* contentHandler,
                                                                     RZ_DOM_Node_t* element) {
    RZ_Uint32 kind = 0;
    RZ_Ucs2* cti = AttributeString(contentHandler, element, kCti);
    const bool telephone = ValidCti(cti);
    RZ_Mem_Free(cti);
    if (telephone) {
        kind = 1;
    } else {
        RZ_Ucs2* href = AttributeString(contentHandler, element, aHref);
        if (!href) return nullptr;
        bool link = true;
        if (IsTelUrl(href)) {
            link = RZ_XHTML_TelephonyServices_IsPhoneNumber(&RZ_XHTML_TelephonyServices, AfterPrefix(href), false);
            kind = 1;
        }
        RZ_Mem_Free(href);
        if (!link) return nullptr;
    }
    RZ_HED_EventHandler_t* events =
        RZ_HED_EventHandler_New(&contentHandler->super.super.super, reinterpret_cast<RZ_Word>(element));
    if (!events) return nullptr;
    RZ_LMgr_ActiveContainerBox_t* box = RZ_LMgr_ActiveContainerBox_New(0, &events->super);
    if (!box) {
        RZ_Object_Delete(events);
        return nullptr;
    }
    box->linkKind = kind;
    return box;
}

RZ_Status_t RZ_XHTML_aElementHandler_SetDefaultLinkStyle(RZ_LMgr_Box_t* box) {
    const RZ_Status_t status = RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_TEXT_DECORATION, RZ_CSS_Value_Integer(1));
    if (status != RZ_STAT_SUCCESS) return status;
    return RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_COLOR, RZ_CSS_Value_Color(0x0000FF));
}

RZ_Status_t RZ_XHTML_aElementHandler_CreateBoxTree(const RZ_XHTML_ElementHandler_t* handler,
                                                   RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                                   RZ_LMgr_ContainerBox_t* parent) {
    RZ_LMgr_Box_t* box = reinterpret_cast<RZ_LMgr_Box_t*>(
        RZ_XHTML_aElementHandler_CreateLinkBox(handler, contentHandler, element));
    if (!box) box = reinterpret_cast<RZ_LMgr_Box_t*>(RZ_LMgr_ContainerBox_New(0));
    if (!box) return RZ_STAT_OUT_OF_MEMORY;
    if (RZ_LMgr_Box_IsExactly(box, &RZ_LMgr_ActiveContainerBox_Class)) {
        const RZ_Status_t status = RZ_XHTML_aElementHandler_SetDefaultLinkStyle(box);
        if (status != RZ_STAT_SUCCESS) {
            RZ_Object_Delete(box);
            return status;
        }
    }
    const RZ_Status_t added = RZ_LMgr_ContainerBox_AddChild(parent, box);
    if (added != RZ_STAT_SUCCESS) {
        RZ_Object_Delete(box);
        return added;
    }
    RZ_XHTML_ElementHandler_ApplyStyles(handler, contentHandler, element, box, nullptr);
    if (RZ_LMgr_Box_GetKeyword(box, RZ_CSS_PROP_DISPLAY, RZ_CSS_KW_INLINE) == RZ_CSS_KW_NONE) {
        Drop(parent, box);
        return RZ_STAT_SUCCESS;
    }
    return RZ_XHTML_ElementHandler_DefaultCreateBoxTree(handler, contentHandler, element,
                                                        reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box));
}

RZ_Uint8 RZ_XHTML_aElementHandler_ProcessEvent(const RZ_XHTML_ElementHandler_t* handler,
                                               RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                               RZ_LMgr_Box_t* box, void* event) {
    RZ_XHTML_ElementHandler_ApplyStyles(handler, contentHandler, element, box, event);
    if (RZ_HED_CompositeNode_LookupChild(&contentHandler->super.composite, RZ_XHTML_ScriptKey()))
        return RZ_XHTML_ABSORBED_WHILE_SCRIPT;
    if (RZ_Evt_ActivateEvent_GetFlag(event)) return 0;
    return RZ_XHTML_aElementHandler_Activate(handler, contentHandler, element, event);
}

RZ_Uint8 RZ_XHTML_aElementHandler_Activate(const RZ_XHTML_ElementHandler_t*,
                                           RZ_XHTML_ContentHandler_t* contentHandler, RZ_DOM_Node_t* element,
                                           void* event) {
    const bool activate = RZ_Object_IsInstanceOf(event, &RZ_Evt_ActivateEvent_Class) ||
                          RZ_Object_IsInstanceOf(event, &RZ_Evt_AccessKeyEvent_Class);
    const bool save = RZ_Object_IsInstanceOf(event, &RZ_Evt_SaveToPhoneBookEvent_Class);
    if (RZ_Object_IsInstanceOf(event, &RZ_Evt_FocusEvent_Class)) return 1;
    if (!activate && !save) return 0;
    RZ_Ucs2* cti = AttributeString(contentHandler, element, kCti);
    if (!ValidCti(cti)) {
        // A malformed cti makes no telephone link; the href decides.
        RZ_Mem_Free(cti);
        cti = nullptr;
    }
    RZ_Ucs2* href = AttributeString(contentHandler, element, aHref);
    const RZ_XHTML_TelephonyServices_t* services = &RZ_XHTML_TelephonyServices;
    if (save) {
        RZ_Ucs2* name = AttributeString(contentHandler, element, kTelbook);
        RZ_Ucs2* email = AttributeString(contentHandler, element, kEmail);
        RZ_Text_Abstract_t* number = TextOf(cti ? cti : href);
        RZ_Text_Abstract_t* nameText = TextOf(name);
        RZ_Text_Abstract_t* emailText = TextOf(email);
        RZ_XHTML_TelephonyServices_AddPhoneBookEntry(services, contentHandler, number, nameText, emailText,
                                                     cti != nullptr);
        for (RZ_Text_Abstract_t* text : {number, nameText, emailText})
            if (text) RZ_Object_Delete(text);
        RZ_Mem_Free(name);
        RZ_Mem_Free(email);
    } else if (cti || href) {
        const bool call = cti || IsTelUrl(href);
        RZ_Text_Abstract_t* target = TextOf(cti ? cti : href);
        RZ_Status_t status = RZ_STAT_OUT_OF_MEMORY;
        if (target)
            status = call ? RZ_XHTML_TelephonyServices_MakeCall(services, contentHandler, target, cti != nullptr)
                          : RZ_XHTML_ContentHandler_StartLoad(contentHandler, target, 5, RZ_XHTML_ScriptKey());
        if (target) RZ_Object_Delete(target);
        if (status != RZ_STAT_SUCCESS) ReportError(contentHandler, status);
    }
    RZ_Mem_Free(cti);
    RZ_Mem_Free(href);
    return 1;
}

const RZ_XHTML_ElementHandler_Class_t RZ_XHTML_aElementHandler_Class = {
    {RZ_Class(&RZ_XHTML_ElementHandler_Class), RZ_Object_Core_QuerySecondary}, RZ_XHTML_ElementHandler_DefaultInitialize,
    RZ_XHTML_aElementHandler_CreateBoxTree, RZ_XHTML_aElementHandler_ProcessEvent};

namespace {

const RZ_XHTML_ElementHandler_t kAHandler = {{RZ_Class(&RZ_XHTML_aElementHandler_Class)}};
const RZ_Markup_ModuleEntry_t kEntries[] = {{kA, &kAHandler}};
const RZ_Markup_WBXMLModule_Class_t kModuleClass = {{RZ_Class(&RZ_Markup_WBXMLModule_Class),
                                                     RZ_Object_Core_QuerySecondary},
                                                    RZ_Markup_WBXMLModule_getElementHandler, 1, kEntries};

}  // namespace

const RZ_Markup_WBXMLModule_t RZ_XHTML_HypertextModule = {{RZ_Class(&kModuleClass)}};
