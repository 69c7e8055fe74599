// The selects of a shown card: initial selection, option picks and onpick
// tasks, over the card's element table and the content handler's option
// states.
#include "rz_wml_select.h"

#include "rz_wae.h"
#include "rz_wml_agent.h"
#include "rz_wml_interp.h"
#include "rz_wml_nav.h"
#include "rz_wml_task.h"
#include "rzx_string.h"

using namespace rz_wml_agent;

// Two callers lean on this list: the option walk passes over these types without counting them,
// and RZ_Wml_OptionOnPick skips them on its way to an onevent. A type added here lengthens the run
// of a select's options as well as the part of an option that may stand before its onevent.
bool RZ_Wml_IsTextLevelElement(RZ_Uint16 type) {
    switch (type) {
        case RZ_WML_ELEM_TEXT:
        case RZ_WML_ELEM_A:
        case RZ_WML_ELEM_ANCHOR:
        case RZ_WML_ELEM_B:
        case RZ_WML_ELEM_BIG:
        case RZ_WML_ELEM_BR:
        case RZ_WML_ELEM_EM:
        case RZ_WML_ELEM_I:
        case RZ_WML_ELEM_IMG:
        case RZ_WML_ELEM_SMALL:
        case RZ_WML_ELEM_STRONG:
        case RZ_WML_ELEM_U: return true;
        default: return false;
    }
}

namespace {

// What a visit answers to go on, and what a walk that went through answers.
constexpr RZ_Status_t kGoOn = 0xFFFFFFFFu;

// The types that may stand between a select and its last option in the flat element table. A
// select is not among them, so the walk of one select stops before the options of the next.
bool InOptionRun(RZ_Uint16 type) {
    return RZ_Wml_IsTextLevelElement(type) || type == RZ_WML_ELEM_OPTION || type == RZ_WML_ELEM_OPTGROUP;
}

// The select's position in the element table; -1 when it is not there.
RZ_Int32 TableIndex(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* element) {
    // kGoOn turns into -1 as a signed 32-bit value, which the callers catch with their test for a
    // negative position.
    if (!interp->elementTable || !element) return kGoOn;
    for (RZ_Int32 i = 0; interp->elementTable[i]; ++i)
        if (interp->elementTable[i] == element) return i;
    // A pointer that is not one of the table's own, such as one to a copy of an element, is still
    // found by its id.
    return RZ_Wml_ElementIndex(interp, element->id);
}

// Calls visit(ordinal, option) for every option of the select (1-based
// ordinals); a visit answering anything but kGoOn ends the walk with it.
// kGoOn when the walk went through.
template <class Visit>
RZ_Status_t ForEachOption(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, Visit visit) {
    // The options have no list of their own: they are the entries after the select, up to the
    // first type outside the option run. With select, optgroup, option, text, option, input the
    // visits get ordinals 1 and 2, and input ends the walk.
    const RZ_Int32 start = TableIndex(interp, select);
    // This also covers a missing element table, so the loop below may read it without a test.
    if (start < 0) return kGoOn;
    RZ_Int32 ordinal = 0;
    for (RZ_Int32 i = start + 1; interp->elementTable[i]; ++i) {
        const RZ_Wml_Element_t* element = interp->elementTable[i];
        const RZ_Uint16 type = TypeOf(interp, element);
        if (!InOptionRun(type)) break;
        // Option groups and text are passed over without an ordinal, so grouping does not change
        // an option's number.
        if (type != RZ_WML_ELEM_OPTION) continue;
        const RZ_Status_t status = visit(++ordinal, element);
        if (status != kGoOn) return status;
    }
    return kGoOn;
}

// The option states are kept by the content handler under the option's id, not in the interpreter.
// The state is zeroed first, so it reads as unselected when there is no display entry to ask.
RZ_Status_t GetState(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* option, RZ_Uint8* state) {
    *state = 0;
    const RZ_Wml_DisplayApi_t* display = Display(interp);
    if (!display || !display->getOptionState) return RZ_STAT_FAILURE;
    return display->getOptionState(interp->browser_app, option->id, state);
}

RZ_Status_t SetState(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* option, bool state) {
    const RZ_Wml_DisplayApi_t* display = Display(interp);
    if (!display || !display->setOptionState) return RZ_STAT_FAILURE;
    return display->setOptionState(interp->browser_app, option->id, state ? 1 : 0);
}

// An option whose state cannot be read counts as unselected, so the list builders leave it out
// instead of failing.
bool Selected(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* option) {
    RZ_Uint8 state = 0;
    return GetState(interp, option, &state) == RZ_STAT_SUCCESS && state;
}

// For ordinals, which start at 1: 9 gives 1, and 123 goes through 12 to 1 and gives 3.
RZ_Uint32 DecimalDigits(RZ_Int32 value) {
    RZ_Uint32 digits = 1;
    for (; value >= 10; value /= 10) ++digits;
    return digits;
}

// Walks the items of a list split at ";" (in place, restored); a single
// select's text is one item. visit(item) answers kGoOn to go on.
template <class Visit>
RZ_Status_t ForEachItem(RZ_Ucs2* list, bool multiple, Visit visit, bool* lastMatched) {
    // The list must not be null and must be writable. "2;;5" is visited as "2", an empty item and
    // "5", and a list ending in ";" has an empty last item.
    RZ_Ucs2* item = list;
    for (;;) {
        RZ_Ucs2* end = multiple ? RZ_Str_Strchr(item, ';') : nullptr;
        // The separator becomes a terminator for the time of the visit, so that the visitor sees
        // this item alone.
        if (end) *end = 0;
        bool matched = false;
        const RZ_Status_t status = visit(item, &matched);
        // Put back before the status is looked at, so the list is whole again when a visit ends
        // the walk early.
        if (end) *end = ';';
        if (status != kGoOn) return status;
        // Only a walk that reaches the end sets lastMatched, and it speaks of the last item alone,
        // not of the ones before it.
        if (!end) {
            *lastMatched = matched;
            return RZ_STAT_SUCCESS;
        }
        item = end + 1;
    }
}

// The decimal text of a value into a buffer of 12.
void Decimal(RZ_Int32 value, RZ_Ucs2* buffer) { RZ_Str_Itoa(value, buffer); }

// A plain failure does not stop the work of a pick; other errors, such as lack of memory, do.
bool KeepGoing(RZ_Status_t status) { return status == RZ_STAT_SUCCESS || status == RZ_STAT_FAILURE; }

// A value list or index list of the selected options as a new string; none
// when it would be empty.
RZ_Status_t BuildList(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, bool values, RZ_Ucs2** text) {
    *text = nullptr;
    RZ_Uint32 length = 0;
    RZ_Status_t status = values ? RZ_Wml_SelectValueListLength(interp, select, &length)
                                : RZ_Wml_SelectIndexListLength(interp, select, &length);
    // With nothing to list this is success with no text, which StoreOrUnset takes as the order to
    // unset the variable.
    if (status != RZ_STAT_SUCCESS || length == 0) return status;
    RZ_Ucs2* buffer = RZ_Str_New(length);
    if (!buffer) return RZ_STAT_OUT_OF_MEMORY;
    // The fill methods append, and they test the first character to decide on a separator, so the
    // buffer must start as an empty string.
    buffer[0] = 0;
    status = values ? RZ_Wml_SelectValueListFill(interp, select, buffer)
                    : RZ_Wml_SelectIndexListFill(interp, select, buffer);
    // The text can be empty although the length was not: two selected options with the value ""
    // count 1 for a separator, but the fill writes none while the buffer is still empty. That case
    // too ends as success without a text.
    if (status != RZ_STAT_SUCCESS || buffer[0] == 0) {
        RZ_Str_Delete(buffer);
        return status;
    }
    *text = buffer;
    return RZ_STAT_SUCCESS;
}

// Stores the list in the variable, or unsets it when there is none.
RZ_Status_t StoreOrUnset(RZ_Wml_Interp_t* interp, const RZ_Ucs2* name, const RZ_Ucs2* list) {
    if (list) return RZ_Wml_SetVar(interp, name, list);
    RZ_Wml_UnsetVar(interp, name);
    return RZ_STAT_SUCCESS;
}

}  // namespace

// A select without options is a success. The first option whose state cannot be set ends the walk
// with that status, and the options after it keep their states.
RZ_Status_t RZ_Wml_ClearSelect(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select) {
    if (!interp || !select) return RZ_STAT_BAD_INPUT_PARAM;
    const RZ_Status_t status = ForEachOption(interp, select, [&](RZ_Int32, const RZ_Wml_Element_t* option) -> RZ_Status_t {
        const RZ_Status_t set = SetState(interp, option, false);
        return set == RZ_STAT_SUCCESS ? kGoOn : set;
    });
    return status == kGoOn ? RZ_STAT_SUCCESS : status;
}

// The visit answers with the status of SetState, not with kGoOn, so the walk ends at the first
// option. RZ_STAT_FAILURE means here that there was no option or that its state could not be set.
// Other options are not cleared; that is up to the caller.
RZ_Status_t RZ_Wml_SelectFirstOption(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select) {
    if (!interp || !select) return RZ_STAT_BAD_INPUT_PARAM;
    const RZ_Status_t status = ForEachOption(
        interp, select, [&](RZ_Int32, const RZ_Wml_Element_t* option) -> RZ_Status_t { return SetState(interp, option, true); });
    return status == kGoOn ? RZ_STAT_FAILURE : status;
}

// Ordinals start at 1; zero, a negative number or one beyond the last option gives RZ_STAT_FAILURE
// with the option set to null.
RZ_Status_t RZ_Wml_FindOptionByIndex(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, RZ_Int32 ordinal,
                                     const RZ_Wml_Element_t** option) {
    if (option) *option = nullptr;
    if (!interp || !select || !option) return RZ_STAT_BAD_INPUT_PARAM;
    const RZ_Status_t status = ForEachOption(interp, select, [&](RZ_Int32 n, const RZ_Wml_Element_t* element) -> RZ_Status_t {
        if (n != ordinal) return kGoOn;
        *option = element;
        return RZ_STAT_SUCCESS;
    });
    return status == kGoOn ? RZ_STAT_FAILURE : status;
}

// The match is exact and the first of several options with the same value wins. An option without
// a value attribute is not found, not even by an empty item.
RZ_Status_t RZ_Wml_FindOptionByValue(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, const RZ_Ucs2* value,
                                     const RZ_Wml_Element_t** option) {
    if (option) *option = nullptr;
    if (!interp || !select || !option || !value) return RZ_STAT_BAD_INPUT_PARAM;
    const RZ_Status_t status = ForEachOption(interp, select, [&](RZ_Int32, const RZ_Wml_Element_t* element) -> RZ_Status_t {
        RZ_Ucs2* own = nullptr;
        // Only lack of memory ends the search; after other read failures the option simply does
        // not match.
        if (Attr(interp, element, RZ_WML_ATTR_VALUE, &own) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
        const bool same = own && RZ_Str_Strcmp(own, value) == 0;
        RZ_Str_Delete(own);
        if (!same) return kGoOn;
        *option = element;
        return RZ_STAT_SUCCESS;
    });
    return status == kGoOn ? RZ_STAT_FAILURE : status;
}

namespace {

// Clears the select, then selects the option each item of the list names
// (found by `find`); a single select whose last item names no option gets
// its first option.
template <typename Find>
RZ_Status_t SelectByList(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, RZ_Ucs2* list, RZ_Bool multiple,
                         Find find) {
    if (!interp || !select) return RZ_STAT_BAD_INPUT_PARAM;
    // Clearing comes before the test of the list, so a null list leaves the options of the select
    // unselected.
    RZ_Status_t status = RZ_Wml_ClearSelect(interp, select);
    if (status != RZ_STAT_SUCCESS || !list) return status;
    bool lastMatched = false;
    status = ForEachItem(
        list, multiple,
        [&](const RZ_Ucs2* item, bool* matched) -> RZ_Status_t {
            const RZ_Wml_Element_t* option = nullptr;
            const RZ_Status_t found = find(item, &option);
            // A find that fails otherwise leaves the option null, and the item is then skipped:
            // with three options, the list "1;7;3" of a multiple select picks the first and the
            // third.
            if (found == RZ_STAT_OUT_OF_MEMORY) return found;
            if (!option) return kGoOn;
            *matched = true;
            const RZ_Status_t set = SetState(interp, option, true);
            return set == RZ_STAT_SUCCESS ? kGoOn : set;
        },
        &lastMatched);
    if (status != RZ_STAT_SUCCESS) return status;
    // A single select's list is one item, so this is the case where its whole text named no
    // option, such as "7" with three options. A multiple select may stay without a selection.
    if (!lastMatched && !multiple) return RZ_Wml_SelectFirstOption(interp, select);
    return RZ_STAT_SUCCESS;
}

}  // namespace

// Items are read as numbers and matched against the 1-based ordinals, so an item "0" selects
// nothing.
RZ_Status_t RZ_Wml_SelectByIndexList(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, RZ_Ucs2* list,
                                     RZ_Bool multiple) {
    return SelectByList(interp, select, list, multiple, [&](const RZ_Ucs2* item, const RZ_Wml_Element_t** option) {
        return RZ_Wml_FindOptionByIndex(interp, select, RZ_Str_Atoi(item), option);
    });
}

// In a multiple select the list is split at each ";", so an option whose own value holds a ";"
// cannot be matched from it.
RZ_Status_t RZ_Wml_SelectByValueList(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, RZ_Ucs2* list,
                                     RZ_Bool multiple) {
    return SelectByList(interp, select, list, multiple, [&](const RZ_Ucs2* item, const RZ_Wml_Element_t** option) {
        return RZ_Wml_FindOptionByValue(interp, select, item, option);
    });
}

// The first attribute present decides, in the order iname, name, ivalue, value. For iname and name
// the list is the text of the variable they name, for the other two the attribute itself; iname
// and ivalue hold ordinals, name and value hold option values.
RZ_Status_t RZ_Wml_InitSelect(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select) {
    if (!interp || !select) return RZ_STAT_BAD_INPUT_PARAM;
    RZ_Ucs2 *iname = nullptr, *name = nullptr, *ivar = nullptr, *nvar = nullptr, *attribute = nullptr;
    // Each selection runs as the argument of this call, so the strings are freed only after it has
    // used them. Statuses other than lack of memory become success, so one select that cannot be
    // set up does not hold up the card.
    const auto done = [&](RZ_Status_t status) {
        RZ_Str_Delete(iname);
        RZ_Str_Delete(name);
        RZ_Str_Delete(ivar);
        RZ_Str_Delete(nvar);
        RZ_Str_Delete(attribute);
        return status == RZ_STAT_OUT_OF_MEMORY ? status : RZ_STAT_SUCCESS;
    };
    if (Attr(interp, select, RZ_WML_ATTR_INAME, &iname) == RZ_STAT_OUT_OF_MEMORY)
        return done(RZ_STAT_OUT_OF_MEMORY);
    if (iname && RZ_Wml_GetVar(interp, iname, &ivar) == RZ_STAT_OUT_OF_MEMORY) return done(RZ_STAT_OUT_OF_MEMORY);
    if (Attr(interp, select, RZ_WML_ATTR_NAME, &name) == RZ_STAT_OUT_OF_MEMORY) return done(RZ_STAT_OUT_OF_MEMORY);
    if (name && RZ_Wml_GetVar(interp, name, &nvar) == RZ_STAT_OUT_OF_MEMORY) return done(RZ_STAT_OUT_OF_MEMORY);
    const bool multiple = AttrIs(interp, select, RZ_WML_ATTR_MULTIPLE, "true");

    if (iname) return done(RZ_Wml_SelectByIndexList(interp, select, ivar, multiple));
    if (name) return done(RZ_Wml_SelectByValueList(interp, select, nvar, multiple));
    if (Attr(interp, select, RZ_WML_ATTR_IVALUE, &attribute) == RZ_STAT_OUT_OF_MEMORY)
        return done(RZ_STAT_OUT_OF_MEMORY);
    if (attribute) return done(RZ_Wml_SelectByIndexList(interp, select, attribute, multiple));
    if (Attr(interp, select, RZ_WML_ATTR_VALUE, &attribute) == RZ_STAT_OUT_OF_MEMORY)
        return done(RZ_STAT_OUT_OF_MEMORY);
    if (attribute) return done(RZ_Wml_SelectByValueList(interp, select, attribute, multiple));
    if (multiple) return done(RZ_Wml_ClearSelect(interp, select));
    // With no default given, a single select still starts with one option chosen, while a multiple
    // one starts with none.
    return done(RZ_Wml_SelectFirstOption(interp, select));
}

RZ_Status_t RZ_Wml_InitSelects(RZ_Wml_Interp_t* interp) {
    if (!interp) return RZ_STAT_BAD_INPUT_PARAM;
    // A card without elements answers failure, whereas a card that has elements but no select is a
    // success.
    if (!interp->elementTable || !interp->elementTable[0]) return RZ_STAT_FAILURE;
    for (RZ_Int32 i = 0; interp->elementTable[i]; ++i) {
        const RZ_Wml_Element_t* element = interp->elementTable[i];
        if (TypeOf(interp, element) != RZ_WML_ELEM_SELECT) continue;
        if (RZ_Wml_InitSelect(interp, element) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
    }
    return RZ_STAT_SUCCESS;
}

// Counts the characters of the values and the separators between them, without a terminator: "a"
// and "bc" give 1 + (2 + 1) = 4 for "a;bc". Selected options without a value attribute add
// nothing, not even a separator.
RZ_Status_t RZ_Wml_SelectValueListLength(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select,
                                         RZ_Uint32* length) {
    if (!interp || !select || !length) return RZ_STAT_BAD_INPUT_PARAM;
    *length = 0;
    RZ_Uint32 values = 0;
    const RZ_Status_t status = ForEachOption(interp, select, [&](RZ_Int32, const RZ_Wml_Element_t* option) -> RZ_Status_t {
        if (!Selected(interp, option)) return kGoOn;
        RZ_Ucs2* value = nullptr;
        if (Attr(interp, option, RZ_WML_ATTR_VALUE, &value) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
        if (value) {
            *length += RZ_Str_Strlen(value) + (values++ ? 1 : 0);
            RZ_Str_Delete(value);
        }
        return kGoOn;
    });
    return status == kGoOn ? RZ_STAT_SUCCESS : status;
}

// Appends to a buffer that must hold an empty string and have the room computed by
// RZ_Wml_SelectValueListLength. The option states must not change between the two calls.
RZ_Status_t RZ_Wml_SelectValueListFill(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, RZ_Ucs2* buffer) {
    if (!interp || !select || !buffer) return RZ_STAT_BAD_INPUT_PARAM;
    const RZ_Status_t status = ForEachOption(interp, select, [&](RZ_Int32, const RZ_Wml_Element_t* option) -> RZ_Status_t {
        if (!Selected(interp, option)) return kGoOn;
        RZ_Ucs2* value = nullptr;
        if (Attr(interp, option, RZ_WML_ATTR_VALUE, &value) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
        if (value) {
            // No separator is written while the text is empty, so a leading empty value leaves no
            // trace and the text can be shorter than the computed length, but not longer.
            if (buffer[0]) RZ_Str_StrcatConst(buffer, ";");
            RZ_Str_Strcat(buffer, value);
            RZ_Str_Delete(value);
        }
        return kGoOn;
    });
    return status == kGoOn ? RZ_STAT_SUCCESS : status;
}

// Each ordinal counts its digits and one more, so the sum is one above the text's length: 1 and 12
// give 2 + 3 = 5 for the four characters of "1;12". It stays 0 when nothing is selected.
RZ_Status_t RZ_Wml_SelectIndexListLength(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select,
                                         RZ_Uint32* length) {
    if (!interp || !select || !length) return RZ_STAT_BAD_INPUT_PARAM;
    *length = 0;
    const RZ_Status_t status = ForEachOption(interp, select, [&](RZ_Int32 ordinal, const RZ_Wml_Element_t* option) -> RZ_Status_t {
        if (Selected(interp, option)) *length += DecimalDigits(ordinal) + 1;
        return kGoOn;
    });
    return status == kGoOn ? RZ_STAT_SUCCESS : status;
}

RZ_Status_t RZ_Wml_SelectIndexListFill(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, RZ_Ucs2* buffer) {
    if (!interp || !select || !buffer) return RZ_STAT_BAD_INPUT_PARAM;
    const RZ_Status_t status = ForEachOption(interp, select, [&](RZ_Int32 ordinal, const RZ_Wml_Element_t* option) -> RZ_Status_t {
        if (!Selected(interp, option)) return kGoOn;
        // Twelve places hold the longest 32-bit number, a sign and ten digits, with its
        // terminator.
        RZ_Ucs2 digits[12];
        Decimal(ordinal, digits);
        if (buffer[0]) RZ_Str_StrcatConst(buffer, ";");
        RZ_Str_Strcat(buffer, digits);
        return kGoOn;
    });
    return status == kGoOn ? RZ_STAT_SUCCESS : status;
}

// For a multiple select the option's state is taken as the content handler has it and only the
// variables are rebuilt from the states; for a single select the states are set here too. The
// onpick task comes last, when the variables already hold the new selection.
RZ_Status_t RZ_Wml_PickOption(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* option) {
    if (!interp || !option) return RZ_STAT_BAD_INPUT_PARAM;
    // The option's select: the last select before it, and its ordinal among
    // the options seen since.
    const RZ_Int32 at = TableIndex(interp, option);
    // An element that is not in the table or is not an option is ignored with success.
    if (at < 0 || TypeOf(interp, interp->elementTable[at]) != RZ_WML_ELEM_OPTION) return RZ_STAT_SUCCESS;
    const RZ_Wml_Element_t* select = nullptr;
    RZ_Int32 ordinal = 0;
    // The scan includes the option itself, so its ordinal counts it. For select, option, option,
    // select, option with the last one picked, the second select is found and the ordinal is 1.
    for (RZ_Int32 i = 0; i <= at; ++i) {
        const RZ_Uint16 type = TypeOf(interp, interp->elementTable[i]);
        if (type == RZ_WML_ELEM_SELECT) {
            select = interp->elementTable[i];
            ordinal = 0;
        } else if (type == RZ_WML_ELEM_OPTION) {
            ++ordinal;
        }
    }
    if (!select) return RZ_STAT_SUCCESS;
    // From here on the table's own element is used, which need not be the pointer passed in when
    // that was found by its id.
    option = interp->elementTable[at];

    RZ_Ucs2 *name = nullptr, *iname = nullptr, *value = nullptr, *list = nullptr;
    const auto done = [&](RZ_Status_t status) {
        RZ_Str_Delete(name);
        RZ_Str_Delete(iname);
        RZ_Str_Delete(value);
        RZ_Str_Delete(list);
        return status;
    };
    if (Attr(interp, select, RZ_WML_ATTR_NAME, &name) == RZ_STAT_OUT_OF_MEMORY ||
        Attr(interp, select, RZ_WML_ATTR_INAME, &iname) == RZ_STAT_OUT_OF_MEMORY ||
        Attr(interp, option, RZ_WML_ATTR_VALUE, &value) == RZ_STAT_OUT_OF_MEMORY)
        return done(RZ_STAT_OUT_OF_MEMORY);
    const bool multiple = AttrIs(interp, select, RZ_WML_ATTR_MULTIPLE, "true");

    RZ_Status_t status = RZ_STAT_SUCCESS;
    if (multiple) {
        RZ_Uint8 state = 0;
        // The value is not used; the read shows that states can be had at all. Without this stop,
        // Selected would take failed reads as unselected and the variables would be unset.
        status = GetState(interp, option, &state);
        if (status != RZ_STAT_SUCCESS) return done(status);
        if (name) {
            // The name variable gets the values and the iname variable the ordinals: with options
            // a, b, c and the first and last selected, "a;c" and "1;3".
            status = BuildList(interp, select, true, &list);
            if (status == RZ_STAT_SUCCESS) status = StoreOrUnset(interp, name, list);
            if (!KeepGoing(status)) return done(status);
            // The null keeps done from freeing this list a second time when the select has no
            // iname.
            RZ_Str_Delete(list);
            list = nullptr;
        }
        if (iname) {
            status = BuildList(interp, select, false, &list);
            if (status == RZ_STAT_SUCCESS) status = StoreOrUnset(interp, iname, list);
            if (!KeepGoing(status)) return done(status);
        }
    } else {
        // The other options are cleared before the picked one is set, so that a single select does
        // not keep its former choice. Only lack of memory stops the pick here.
        status = RZ_Wml_ClearSelect(interp, select);
        if (status == RZ_STAT_OUT_OF_MEMORY) return done(status);
        status = SetState(interp, option, true);
        if (status == RZ_STAT_OUT_OF_MEMORY) return done(status);
        if (name && value) {
            status = RZ_Wml_SetVar(interp, name, value);
            if (!KeepGoing(status)) return done(status);
        }
        if (iname) {
            RZ_Ucs2 digits[12];
            Decimal(ordinal, digits);
            status = RZ_Wml_SetVar(interp, iname, digits);
            if (!KeepGoing(status)) return done(status);
        }
    }
    status = RZ_Wml_OptionOnPick(interp, option, true);
    // Failure from the onpick step can mean just that the option has none, so the pick itself is a
    // success. RZ_STAT_WML_ONPICK_STARTED goes through and tells the caller that a task was begun.
    return done(status == RZ_STAT_FAILURE ? RZ_STAT_SUCCESS : status);
}

// Without execute this only asks whether the option has an onpick: success for yes, failure for
// no. With execute it runs the task and answers RZ_STAT_WML_ONPICK_STARTED. The onpick attribute
// goes before an onevent child, which is looked for only when the attribute is absent.
RZ_Status_t RZ_Wml_OptionOnPick(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* option, RZ_Bool execute) {
    if (!interp || !option || !interp->decoder) return RZ_STAT_FAILURE;
    RZ_Ucs2* onpick = nullptr;
    const RZ_Status_t read = Attr(interp, option, RZ_WML_ATTR_ONPICK, &onpick);
    if (read == RZ_STAT_OUT_OF_MEMORY) return read;
    if (onpick) {
        if (!execute) {
            const bool has = onpick[0] != 0;
            RZ_Str_Delete(onpick);
            return has ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE;
        }
        const auto done = [&](RZ_Status_t status) {
            RZ_Str_Delete(onpick);
            return status;
        };
        // Asked before the task type is changed, so a pick refused as busy leaves the
        // interpreter's task as it was.
        const RZ_Status_t busy = RZ_Wae_CheckScriptBusy();
        if (busy == RZ_STAT_WML_SCRIPT_BUSY) return done(busy);
        interp->taskType = RZ_WML_TASK_GO;
        RZ_Ucs2* url = nullptr;
        const RZ_Status_t resolved = RZ_Wml_ResolveUrl(interp, onpick, &url);
        if (!KeepGoing(resolved)) return done(resolved);
        if (url) {
            const RZ_Status_t status = RZ_Wml_Go(interp, url, nullptr);
            RZ_Str_Delete(url);
            if (status != RZ_STAT_SUCCESS) return done(status);
        }
        return done(RZ_STAT_WML_ONPICK_STARTED);
    }
    RZ_Wml_ChildIter_t iter;
    if (RZ_Wml_Decoder_ChildIterInit(&iter, interp->decoder, option) != RZ_STAT_SUCCESS) return RZ_STAT_FAILURE;
    RZ_Wml_Element_t child;
    while (RZ_Wml_Decoder_ChildIterNext(&iter, &child)) {
        const RZ_Uint16 type = TypeOf(interp, &child);
        if (RZ_Wml_IsTextLevelElement(type)) continue;
        // Only text-level elements and other onevents may come before the onpick event; another
        // type ends the search as if there were none.
        if (type != RZ_WML_ELEM_ONEVENT) return RZ_STAT_FAILURE;
        if (!AttrIs(interp, &child, RZ_WML_ATTR_TYPE, "onpick")) continue;
        if (!execute) return RZ_STAT_SUCCESS;
        // The child is a local record that the next step of the iteration fills again, so the task
        // must run before the loop goes on.
        const RZ_Status_t status = RZ_Wml_ExecuteTask(interp, &child);
        // A plain failure of the task is answered as started, since RZ_STAT_FAILURE from this
        // method stands for an option without an onpick.
        return KeepGoing(status) ? RZ_STAT_WML_ONPICK_STARTED : status;
    }
    return RZ_STAT_FAILURE;
}
