// The WML form liaison: the form boxes' calls turned into the WML model.
#include "rz_wml1x_formliaison.h"

#include <cstdarg>
#include <cstdint>

#include "AppServices.h"
#include "rz_hed_documentroot.h"
#include "rz_text.h"
#include "rz_wml1x_contenthandler.h"
#include "rz_wml1x_display.h"
#include "rz_wml_format.h"
#include "rz_wml_interp.h"
#include "rz_wml_select.h"
#include "rz_wml_timer.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

using Liaison = RZ_Wml1x_FormLiaison_t;

Liaison* Of(RZ_FBox_FormLiaison_t* liaison) { return reinterpret_cast<Liaison*>(liaison); }
RZ_Wml_Interp_t* Interp(RZ_FBox_FormLiaison_t* liaison) { return &Of(liaison)->contentHandler->interp; }

// The element id a box holds as its control id.
RZ_Int16 IdOf(RZ_DOM_Node_t* control) {
    const auto raw = reinterpret_cast<std::uintptr_t>(control);
    RZ_ASSERT(raw <= 0xFFFF);
    return static_cast<RZ_Int16>(static_cast<RZ_Uint16>(raw));
}

// An attribute of the element (variables resolved, an ill-formed format
// read as absent), freed with the holder.
struct Attribute {
    RZ_Ucs2* value = nullptr;
    RZ_Status_t status;
    Attribute(RZ_FBox_FormLiaison_t* liaison, RZ_Int16 id, RZ_Uint16 token)
        : status(RZ_Wml_GetElementAttribute(Interp(liaison), id, token, &value)) {}
    ~Attribute() { RZ_Str_Delete(value); }
    Attribute(const Attribute&) = delete;
    Attribute& operator=(const Attribute&) = delete;
    bool Is(const char* word) const { return value && RZ_Str_StrcmpConst(value, word) == 0; }
};

// A text's characters as a terminated UCS-2 string; a converted copy is
// freed with the holder.
struct Chars {
    RZ_Ucs2* chars = nullptr;
    RZ_Bool mustFree = false;
    explicit Chars(RZ_Text_Abstract_t* text) {
        if (!text) return;
        RZ_Text_Length_t count = 0;
        chars = RZ_Text_Abstract_GetUCS2Buffer(text, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count,
                                               &mustFree);
    }
    ~Chars() {
        if (mustFree) RZ_Mem_Free(chars);
    }
    Chars(const Chars&) = delete;
    Chars& operator=(const Chars&) = delete;
};

RZ_Uint32 EmptyOk(const Attribute& emptyOk) {
    if (emptyOk.Is("true")) return RZ_WML_EMPTYOK_TRUE;
    if (emptyOk.Is("false")) return RZ_WML_EMPTYOK_FALSE;
    return RZ_WML_EMPTYOK_UNSET;
}

// A maxlength attribute that is a valid integer not below 0.
bool ReadMaxLength(const Attribute& maxLength, RZ_Int32* limit) {
    if (!maxLength.value || !RZ_Str_IsValidInt(maxLength.value)) return false;
    *limit = RZ_Str_Atoi(maxLength.value);
    return *limit >= 0;
}

bool IsInput(RZ_Wml1x_ControlKind kind) { return kind == RZ_WML1X_CONTROL_PASSWORD || kind == RZ_WML1X_CONTROL_TEXT; }

// The characters that follow each backslash of a mask, as a new string;
// null when it has none (or when out of memory: `failed` is then set).
RZ_Ucs2* MaskLiterals(const RZ_Ucs2* mask, bool* failed) {
    *failed = false;
    if (!mask) return nullptr;
    RZ_Uint32 count = 0;
    for (const RZ_Ucs2* p = mask; *p; ++p)
        if (*p == '\\' && p[1]) {
            ++count;
            ++p;
        }
    if (count == 0) return nullptr;
    auto* literals = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((count + 1) * sizeof(RZ_Ucs2)));
    if (!literals) {
        *failed = true;
        return nullptr;
    }
    RZ_Uint32 at = 0;
    for (const RZ_Ucs2* p = mask; *p; ++p)
        if (*p == '\\' && p[1]) literals[at++] = *++p;
    literals[at] = 0;
    return literals;
}

// ---- What the form boxes reach beyond the slots ----

RZ_HED_DocumentRoot_t* DocumentRoot(RZ_Wml1x_ContentHandler_t* ch) {
    if (!ch) return nullptr;
    auto* node = reinterpret_cast<RZ_HED_DocumentNode_t*>(ch);
    RZ_HED_DocumentNode_t* root = RZ_HED_DocumentNode_GetRootNode(node);
    if (!root || root == node || !RZ_HED_DocumentRoot_IsRoot(root)) return nullptr;
    return reinterpret_cast<RZ_HED_DocumentRoot_t*>(root);
}

void* KindDocumentRoot(RZ_FBox_FormLiaison_t* liaison) { return DocumentRoot(Of(liaison)->contentHandler); }

// ---- Slots without a WML counterpart that answer anyway ----

RZ_Status_t InitStringValue(RZ_FBox_FormLiaison_t*, RZ_DOM_Node_t*, RZ_Uint16) { return RZ_STAT_SUCCESS; }
RZ_Status_t InitBoolValue(RZ_FBox_FormLiaison_t*, RZ_DOM_Node_t*) { return RZ_STAT_SUCCESS; }

RZ_Status_t Construct(RZ_Object_t* object, va_list* args) {
    static const RZ_FBox_LiaisonKind_t kKind = {&RZ_Wml1x_FormLiaison_Class, KindDocumentRoot, nullptr};
    // The form boxes learn the class with the first liaison made.
    static const bool kRegistered = (RZ_FBox_RegisterLiaisonKind(&kKind), true);
    (void)kRegistered;
    auto* liaison = reinterpret_cast<Liaison*>(object);
    liaison->contentHandler = reinterpret_cast<RZ_Wml1x_ContentHandler_t*>(va_arg(*args, RZ_Word));
    liaison->lastValue = nullptr;
    return RZ_STAT_SUCCESS;
}

void Destruct(RZ_Object_t* object) {
    auto* liaison = reinterpret_cast<Liaison*>(object);
    if (liaison->lastValue) RZ_Object_Delete(liaison->lastValue);
    liaison->lastValue = nullptr;
}

}  // namespace

const RZ_FBox_FormLiaison_Class_t RZ_Wml1x_FormLiaison_Class = {
    {{{RZ_Class(&RZ_FBox_FormLiaison_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_Wml1x_FormLiaison_t),
     Construct,
     Destruct},
    nullptr,  // add control
    InitStringValue,
    RZ_Wml1x_FormLiaison_SetStringValue,
    RZ_Wml1x_FormLiaison_ValidateStringValue,
    RZ_Wml1x_FormLiaison_GetStringValue,
    RZ_Wml1x_FormLiaison_SetBoolValue,
    RZ_Wml1x_FormLiaison_ToggleBoolValue,
    RZ_Wml1x_FormLiaison_GetBoolValue,
    nullptr,  // reset: a deck has none
    nullptr,  // submit: tasks send a deck's values
    RZ_Wml1x_FormLiaison_IsMultiple,
    nullptr,  // initially selected: the card's binding chose
    nullptr,  // initial boolean value: likewise
    InitBoolValue,
};

RZ_FBox_FormLiaison_t* RZ_Wml1x_FormLiaison_New(RZ_Wml1x_ContentHandler_t* ch) {
    return static_cast<RZ_FBox_FormLiaison_t*>(RZ_Object_New(&RZ_Wml1x_FormLiaison_Class, reinterpret_cast<RZ_Word>(ch)));
}

RZ_Wml1x_ControlKind RZ_Wml1x_FormLiaison_GetControlKind(RZ_Wml1x_FormLiaison_t* liaison, RZ_DOM_Node_t* control) {
    const RZ_Int16 id = IdOf(control);
    RZ_Uint16 type = 0;
    RZ_Wml_Element_t* element = nullptr;
    if (RZ_Wml_GetElementById(&liaison->contentHandler->interp, id, &type, &element) != RZ_STAT_SUCCESS)
        return RZ_WML1X_CONTROL_NONE;
    if (type == RZ_WML_ELEM_OPTION) return RZ_WML1X_CONTROL_OPTION;
    if (type != RZ_WML_ELEM_INPUT) return RZ_WML1X_CONTROL_NONE;
    // Only the first eight characters of the type count.
    const Attribute kind(&liaison->super, id, RZ_WML_ATTR_TYPE);
    return kind.value && RZ_Str_StrncmpConst(kind.value, "password", 8) == 0 ? RZ_WML1X_CONTROL_PASSWORD
                                                                              : RZ_WML1X_CONTROL_TEXT;
}

RZ_Status_t RZ_Wml1x_FormLiaison_SetStringValue(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* control,
                                                RZ_Text_Abstract_t* text) {
    // Without a text (a reset) nothing changes: a deck has no reset. On
    // success the liaison has the text; on anything else the caller keeps it.
    if (!text || !IsInput(RZ_Wml1x_FormLiaison_GetControlKind(Of(liaison), control))) return RZ_STAT_FAILURE;
    const RZ_Int16 id = IdOf(control);
    RZ_Wml_Interp_t* interp = Interp(liaison);
    RZ_Status_t status;
    {
        const Chars entry(text);
        if (!entry.chars) return RZ_STAT_OUT_OF_MEMORY;
        RZ_Uint16 type = 0;
        RZ_Wml_Element_t* element = nullptr;
        status = RZ_Wml_GetElementById(interp, id, &type, &element);
        if (status != RZ_STAT_SUCCESS) return status;
        const Attribute name(liaison, id, RZ_WML_ATTR_NAME);
        if (name.status != RZ_STAT_SUCCESS) return name.status;
        // The input event without storing: maxlength (when it is usable),
        // then the format with emptyok.
        RZ_Uint8 valid = 1;
        status = RZ_Wml_InputEvent(interp, element, entry.chars, false, &valid);
        if (status != RZ_STAT_SUCCESS && status != RZ_STAT_FAILURE) return status;
        if (status == RZ_STAT_FAILURE || !valid) return RZ_STAT_FBOX_INVALID_INPUT;
        status = RZ_Wml_SetVar(interp, name.value, entry.chars);
    }
    if (status == RZ_STAT_SUCCESS) RZ_Object_Delete(text);
    return status;
}

RZ_Status_t RZ_Wml1x_FormLiaison_ValidateStringValue(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* control,
                                                     RZ_Text_Abstract_t* text) {
    if (!IsInput(RZ_Wml1x_FormLiaison_GetControlKind(Of(liaison), control))) return RZ_STAT_SUCCESS;
    const RZ_Int16 id = IdOf(control);
    const Attribute format(liaison, id, RZ_WML_ATTR_FORMAT);
    if (format.status != RZ_STAT_SUCCESS) return format.status;
    const Attribute emptyOk(liaison, id, RZ_WML_ATTR_EMPTYOK);
    if (emptyOk.status != RZ_STAT_SUCCESS) return emptyOk.status;
    const Attribute maxLength(liaison, id, RZ_WML_ATTR_MAXLENGTH);
    if (maxLength.status != RZ_STAT_SUCCESS) return maxLength.status;

    const RZ_Ucs2 empty[] = {0};
    const Chars entry(text);
    if (text && !entry.chars) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Ucs2* chars = entry.chars ? entry.chars : empty;
    // Unlike storing, an unusable maxlength refuses every entry here.
    if (maxLength.value) {
        RZ_Int32 limit = 0;
        if (!ReadMaxLength(maxLength, &limit) || RZ_Str_StrlenWide(chars) > static_cast<RZ_Uint32>(limit))
            return RZ_STAT_FBOX_INVALID_INPUT;
    }
    RZ_Uint32 publicId = 0;
    const RZ_Status_t status = RZ_Wml_GetDeckPublicId(Interp(liaison), &publicId);
    if (status != RZ_STAT_SUCCESS) return status;
    return RZ_Wml_ValidateInput(chars, format.value, EmptyOk(emptyOk), false, publicId) ? RZ_STAT_SUCCESS
                                                                                         : RZ_STAT_FBOX_INVALID_INPUT;
}

RZ_Status_t RZ_Wml1x_FormLiaison_GetStringValue(RZ_FBox_FormLiaison_t* object, RZ_DOM_Node_t* control,
                                                RZ_Text_Abstract_t** text) {
    Liaison* liaison = Of(object);
    if (liaison->lastValue) RZ_Object_Delete(liaison->lastValue);
    liaison->lastValue = nullptr;
    if (text) *text = nullptr;
    if (!IsInput(RZ_Wml1x_FormLiaison_GetControlKind(liaison, control))) return RZ_STAT_FAILURE;
    const RZ_Int16 id = IdOf(control);
    RZ_Wml_Interp_t* interp = Interp(object);

    const Attribute name(object, id, RZ_WML_ATTR_NAME);
    if (name.status != RZ_STAT_SUCCESS) return name.status;
    const Attribute format(object, id, RZ_WML_ATTR_FORMAT);
    if (format.status != RZ_STAT_SUCCESS) return format.status;
    RZ_Ucs2* value = nullptr;
    if (name.value && RZ_Wml_GetVar(interp, name.value, &value) == RZ_STAT_OUT_OF_MEMORY)
        return RZ_STAT_OUT_OF_MEMORY;  // an unset variable is no error

    RZ_Ucs2* shown = nullptr;
    bool failed = false;
    if (value) {
        const Attribute emptyOk(object, id, RZ_WML_ATTR_EMPTYOK);
        const Attribute maxLength(object, id, RZ_WML_ATTR_MAXLENGTH);
        RZ_Uint32 publicId = 0;
        RZ_Status_t status = emptyOk.status != RZ_STAT_SUCCESS ? emptyOk.status : maxLength.status;
        if (status == RZ_STAT_SUCCESS) status = RZ_Wml_GetDeckPublicId(interp, &publicId);
        if (status != RZ_STAT_SUCCESS) {
            RZ_Str_Delete(value);
            return status;
        }
        // A value that the input could not hold shows nothing at all.
        RZ_Int32 limit = 0;
        if (maxLength.value &&
            (!ReadMaxLength(maxLength, &limit) || RZ_Str_StrlenWide(value) > static_cast<RZ_Uint32>(limit))) {
            RZ_Str_Delete(value);
            return RZ_STAT_SUCCESS;
        }
        if (RZ_Wml_ValidateInput(value, format.value, EmptyOk(emptyOk), false, publicId)) {
            shown = value;
        } else {
            RZ_Str_Delete(value);
            shown = MaskLiterals(format.value, &failed);
        }
    } else if (format.value) {
        shown = MaskLiterals(format.value, &failed);
    }
    if (failed) return RZ_STAT_OUT_OF_MEMORY;
    if (!shown) {
        shown = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc(sizeof(RZ_Ucs2)));
        if (!shown) return RZ_STAT_OUT_OF_MEMORY;
        shown[0] = 0;
    }
    // The text owns the string (and frees it when it cannot be made).
    liaison->lastValue = RZ_Text_UCS2_New(shown, RZ_Str_StrlenWide(shown), RZ_TEXT_TAKE_OWNERSHIP);
    if (!liaison->lastValue) return RZ_STAT_OUT_OF_MEMORY;
    if (text) *text = liaison->lastValue;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wml1x_FormLiaison_SetBoolValue(RZ_FBox_FormLiaison_t* object, RZ_DOM_Node_t* control,
                                              const RZ_Uint8* value) {
    Liaison* liaison = Of(object);
    if (RZ_Wml1x_FormLiaison_GetControlKind(liaison, control) != RZ_WML1X_CONTROL_OPTION) return RZ_STAT_FAILURE;
    const RZ_Int16 id = IdOf(control);
    // No value reads as off (a select's reset passes none).
    RZ_Wml1x_SetOptionState(liaison->contentHandler, id, value && *value ? 1 : 0);
    RZ_Uint16 type = 0;
    RZ_Wml_Element_t* option = nullptr;
    RZ_Status_t status = RZ_Wml_GetElementById(Interp(object), id, &type, &option);
    if (status != RZ_STAT_SUCCESS) return status;
    status = RZ_Wml_PickOption(Interp(object), option);
    if (status == RZ_STAT_WML_ONPICK_STARTED) {
        const RZ_HED_DocumentRoot_t* root = DocumentRoot(liaison->contentHandler);
        if (root && root->appServices && root->appServices->afterPick) root->appServices->afterPick();
    }
    return status;
}

RZ_Status_t RZ_Wml1x_FormLiaison_ToggleBoolValue(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* control) {
    // Through the object's own slots, so that a derived class is heard.
    const RZ_FBox_FormLiaison_Class_t* slots = RZ_FBox_FormLiaison_ClassOf(liaison);
    RZ_Uint8 value = 0;
    const RZ_Status_t status = slots->getBoolValue(liaison, control, &value);
    if (status != RZ_STAT_SUCCESS) return status;
    const RZ_Uint8 inverted = value ? 0 : 1;
    return slots->setBoolValue(liaison, control, &inverted);
}

RZ_Status_t RZ_Wml1x_FormLiaison_GetBoolValue(RZ_FBox_FormLiaison_t* object, RZ_DOM_Node_t* control,
                                              RZ_Uint8* value) {
    Liaison* liaison = Of(object);
    if (RZ_Wml1x_FormLiaison_GetControlKind(liaison, control) != RZ_WML1X_CONTROL_OPTION) return RZ_STAT_FAILURE;
    RZ_Uint8 state = 0;
    const RZ_Status_t status = RZ_Wml1x_GetOptionState(liaison->contentHandler, IdOf(control), &state);
    if (value) *value = state;
    return status;
}

RZ_Uint8 RZ_Wml1x_FormLiaison_IsMultiple(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* control) {
    const Attribute multiple(liaison, IdOf(control), RZ_WML_ATTR_MULTIPLE);
    return multiple.Is("true") ? 1 : 0;
}
