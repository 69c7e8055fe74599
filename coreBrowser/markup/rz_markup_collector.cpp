#include "rz_markup_collector.h"

#include <cstring>

#include "rz_fbox_input.h"
#include "rz_wml_format.h"
#include "rzx_mem_ujx.h"

namespace {

RZ_Markup_NumberCollector_t* AggregateOf(RZ_Object_t* collector) {
    return reinterpret_cast<RZ_Markup_NumberCollector_t*>(reinterpret_cast<RZ_Uint8*>(collector) -
                                                          offsetof(RZ_Markup_NumberCollector_t, collector));
}

RZ_LMgr_Box_t* NoTree(RZ_Markup_NumberCollector_t*) { return nullptr; }

}  // namespace

const RZ_Object_Class_t* const RZ_Markup_NumberCollector_Interfaces[2] = {
    RZ_Class(&RZ_Markup_NumberCollector_INumberCollector_Class), nullptr};

const RZ_HED_INumberCollector_Class_t RZ_Markup_NumberCollector_INumberCollector_Class = {
    {{RZ_Class(&RZ_HED_INumberCollector_Class), RZ_Object_Core_QuerySecondary},
     offsetof(RZ_Markup_NumberCollector_t, collector)},
    RZ_Markup_NumberCollector_Collect};

const RZ_Markup_NumberCollector_Class_t RZ_Markup_NumberCollector_Class = {
    {{{RZ_Class(&RZ_Object_Aggregate_Class), RZ_Object_Core_QuerySecondary}, 0},
     RZ_Markup_NumberCollector_Interfaces,
     nullptr,
     nullptr},
    NoTree,
    RZ_Markup_NumberCollector_BoxIsValid};

RZ_Bool RZ_Markup_NumberCollector_BoxIsValid(RZ_Markup_NumberCollector_t*, RZ_LMgr_Box_t* box) {
    return RZ_Object_IsInstanceOf(box, &RZ_LMgr_Box_Class);
}

RZ_Status_t RZ_Markup_NumberCollector_getBoxText(RZ_LMgr_Box_t* box, RZ_Text_Abstract_t** text, RZ_Bool* isNew) {
    *text = nullptr;
    *isNew = false;
    if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_TextBox_Class)) {
        *text = reinterpret_cast<RZ_LMgr_TextBox_t*>(box)->text;
        return *text ? RZ_STAT_SUCCESS : RZ_STAT_NOT_FOUND;
    }
    if (RZ_Object_IsInstanceOf(box, &RZ_FBox_InputBox_Class) && !RZ_Object_IsInstanceOf(box, &RZ_FBox_PasswordBox_Class)) {
        auto* input = reinterpret_cast<RZ_FBox_InputBox_t*>(box);
        if (!input->editableString) return RZ_STAT_NOT_FOUND;
        // The view over the value being edited lasts only until it changes.
        RZ_Text_Abstract_t* value = RZ_FBox_EditableString_GetText(input->editableString, 0);
        if (!value) return RZ_STAT_OUT_OF_MEMORY;
        if (value->characterCount == 0) {
            RZ_Object_Delete(value);
            return RZ_STAT_NOT_FOUND;
        }
        *text = RZ_Text_Abstract_Copy(value, true);
        RZ_Object_Delete(value);
        if (!*text) return RZ_STAT_OUT_OF_MEMORY;
        *isNew = true;
        return RZ_STAT_SUCCESS;
    }
    return RZ_STAT_NOT_FOUND;
}

RZ_Status_t RZ_Markup_NumberCollector_Collect(RZ_Object_t* collector, RZ_ADT_DynamicVector_t* texts) {
    RZ_Markup_NumberCollector_t* aggregate = AggregateOf(collector);
    const auto* cls = RZ_ClassOf<RZ_Markup_NumberCollector_Class_t>(aggregate);
    RZ_LMgr_Box_t* tree = cls->getBoxTree(aggregate);
    if (!tree) return RZ_STAT_UNEXPECTED_ERROR;
    RZ_LMgr_BoxVisitor_t* visitor = RZ_LMgr_BoxVisitor_New(tree);
    if (!visitor) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    RZ_Bool skip = false;
    for (RZ_LMgr_Box_t* box; status == RZ_STAT_SUCCESS && (box = RZ_LMgr_BoxVisitor_NextBox(visitor, &skip));) {
        if (!cls->boxIsValid(aggregate, box)) {
            skip = true;
            continue;
        }
        RZ_Text_Abstract_t* text = nullptr;
        RZ_Bool isNew = false;
        const RZ_Status_t got = RZ_Markup_NumberCollector_getBoxText(box, &text, &isNew);
        if (got == RZ_STAT_NOT_FOUND) continue;
        if (got != RZ_STAT_SUCCESS) {
            status = got == RZ_STAT_OUT_OF_MEMORY ? got : RZ_STAT_UNEXPECTED_ERROR;
            break;
        }
        RZ_Text_Abstract_t* copy = isNew ? text : RZ_Text_Abstract_Copy(text, true);
        if (!copy) {
            status = RZ_STAT_OUT_OF_MEMORY;
            break;
        }
        if (!RZ_ADT_DynamicVector_InsertAt(texts, &copy, RZ_ADT_VECTOR_LAST)) {
            RZ_Object_Delete(copy);
            status = RZ_STAT_OUT_OF_MEMORY;
        }
    }
    RZ_Object_Delete(visitor);
    return status;
}

// ---- The WML input validator ----

namespace {

RZ_Status_t ValidatorConstruct(RZ_Object_t* object, va_list* args) {
    auto* v = reinterpret_cast<RZ_Markup_WmlValidator_t*>(object);
    auto* format = reinterpret_cast<RZ_Text_Abstract_t*>(va_arg(*args, RZ_Word));
    const auto mode = static_cast<RZ_Uint32>(va_arg(*args, RZ_Word));
    v->requiredMode = mode == 1 || mode == 2 ? mode : 0;
    v->flag = static_cast<RZ_Uint8>(va_arg(*args, RZ_Word));
    if (format) {
        RZ_Text_Length_t count = 0;
        RZ_Bool mustFree = false;
        RZ_Ucs2* chars = RZ_Text_Abstract_GetUCS2Buffer(format, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED,
                                                        &count, &mustFree);
        if (!chars) return RZ_STAT_OUT_OF_MEMORY;
        if (count > 0) {
            v->format = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc((count + 1u) * sizeof(RZ_Ucs2)));
            if (v->format) std::memcpy(v->format, chars, (count + 1u) * sizeof(RZ_Ucs2));
        }
        if (mustFree) RZ_Mem_Free(chars);
        if (count > 0 && !v->format) return RZ_STAT_OUT_OF_MEMORY;
    }
    return RZ_STAT_SUCCESS;
}

void ValidatorDestruct(RZ_Object_t* object) {
    auto* v = reinterpret_cast<RZ_Markup_WmlValidator_t*>(object);
    RZ_Mem_Free(v->format);
    v->format = nullptr;
}

RZ_Status_t Validate(RZ_FBox_Validator_t* validator, RZ_Text_Abstract_t* text) {
    auto* v = reinterpret_cast<RZ_Markup_WmlValidator_t*>(validator);
    RZ_Ucs2* chars = nullptr;
    RZ_Bool mustFree = false;
    if (text) {
        RZ_Text_Length_t count = 0;
        chars = RZ_Text_Abstract_GetUCS2Buffer(text, RZ_TEXT_BUFFER_ALIGNED | RZ_TEXT_BUFFER_TERMINATED, &count,
                                               &mustFree);
    }
    const RZ_Bool ok = RZ_Wml_ValidateInput(chars, v->format, v->requiredMode, !v->flag, 0);
    if (mustFree) RZ_Mem_Free(chars);
    return ok ? RZ_STAT_SUCCESS : RZ_STAT_FBOX_INVALID_INPUT;
}

RZ_Status_t GetFormat(RZ_FBox_Validator_t* validator, const RZ_Ucs2** format, RZ_Uint32* requiredMode) {
    auto* v = reinterpret_cast<RZ_Markup_WmlValidator_t*>(validator);
    *requiredMode = v->requiredMode;
    *format = v->format && RZ_Wml_IsValidFormat(v->format) ? v->format : nullptr;
    return RZ_STAT_SUCCESS;
}

}  // namespace

const RZ_FBox_Validator_Class_t RZ_Markup_WmlValidator_Class = {
    {{{RZ_Class(&RZ_FBox_Validator_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_Markup_WmlValidator_t),
     ValidatorConstruct,
     ValidatorDestruct},
    Validate,
    GetFormat};

RZ_Markup_WmlValidator_t* RZ_Markup_WmlValidator_New(RZ_Text_Abstract_t* format, RZ_Uint32 requiredMode,
                                                     RZ_Uint8 flag) {
    return static_cast<RZ_Markup_WmlValidator_t*>(
        RZ_Object_New(&RZ_Markup_WmlValidator_Class, format, requiredMode, flag));
}
