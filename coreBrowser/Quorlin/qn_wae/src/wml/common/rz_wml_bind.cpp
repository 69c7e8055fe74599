// The binding of a card's inputs and selects to their variables, with the
// cleaning of index and value lists against a select's options.
#include "rz_wml_bind.h"

#include "rz_wml_agent.h"
#include "rz_wml_format.h"
#include "rz_wml_interp.h"
#include "rz_wml_select.h"
#include "rzx_string.h"

using namespace rz_wml_agent;

namespace {

// Gives the variables of inputs and selects their starting values and keeps a select's value and
// index variables in step. RZ_Wml_BindElements walks a container and hands inputs and selects to
// RZ_Wml_BindElement; both kinds first take the variable's value or the default attribute, then
// check it against the format or the options. Options are numbered from 1 in document order and
// found by walking the deck again on each lookup, so no option table is kept. Strings read from
// attributes are deleted here, while cleaned and converted lists stay in the segment.
constexpr RZ_Status_t kThrough = 0xFFFFFFFFu;  // a walk that went through
constexpr RZ_Status_t kEnded = 0xFFFFFFFEu;    // a walk ended by an element options may not stand beside

bool PassedOver(RZ_Uint16 type) { return RZ_Wml_IsTextLevelElement(type) || type == RZ_WML_ELEM_UNKNOWN; }

// Calls visit(option) for the options below the container in document
// order, descending into optgroups; a visit answering anything but
// kThrough ends the walk with it. With `strict`, only text-level and
// unknown elements may stand beside options (anything else ends the walk
// with kEnded); without, every other child is passed over.
template <class Visit>
RZ_Status_t WalkOptions(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* container, bool strict, Visit& visit) {
    RZ_Wml_ChildIter_t iter;
    // A container that cannot be iterated counts as empty, so the walk goes on with its next
    // sibling.
    if (RZ_Wml_Decoder_ChildIterInit(&iter, interp->decoder, container) != RZ_STAT_SUCCESS) return kThrough;
    RZ_Wml_Element_t child;
    while (RZ_Wml_Decoder_ChildIterNext(&iter, &child)) {
        const RZ_Uint16 type = TypeOf(interp, &child);
        RZ_Status_t status = kThrough;
        if (type == RZ_WML_ELEM_OPTION)
            status = visit(&child);
        else if (type == RZ_WML_ELEM_OPTGROUP)
            status = WalkOptions(interp, &child, strict, visit);
        else if (strict && !PassedOver(type))
            status = kEnded;
        // A stop inside an optgroup ends the outer walk too, so a visitor that has found its
        // option is not called again.
        if (status != kThrough) return status;
    }
    return kThrough;
}

// The visitor is passed on by reference through nested optgroups, so numbering runs on across
// groups. Without a decoder the select looks as if it had no options.
template <class Visit>
RZ_Status_t Walk(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, bool strict, Visit visit) {
    if (!interp->decoder) return kThrough;
    return WalkOptions(interp, select, strict, visit);
}

// The value attribute of the option at the ordinal (lookup by ordinal:
// only options and optgroups count): 1 with it, 0 with none, 10.
RZ_Status_t ValueAt(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, RZ_Int32 ordinal, RZ_Ucs2** value) {
    *value = nullptr;
    // The first option is number 1, so an ordinal of 0 or less matches nothing and ends as
    // RZ_STAT_FAILURE.
    RZ_Int32 n = 0;
    // This walk is not strict: an option behind an element that would end the walk of
    // RZ_Wml_CountOptions can still be reached by its number.
    const RZ_Status_t status = Walk(interp, select, false, [&](const RZ_Wml_Element_t* option) -> RZ_Status_t {
        if (++n != ordinal) return kThrough;
        const RZ_Status_t read = Attr(interp, option, RZ_WML_ATTR_VALUE, value);
        // Success ends the walk even if the option has no value; the string, not this status,
        // tells the caller which it was.
        return read == RZ_STAT_OUT_OF_MEMORY ? read : RZ_STAT_SUCCESS;
    });
    if (status == RZ_STAT_OUT_OF_MEMORY) return status;
    return *value ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE;
}

// The ordinal of the first option with exactly the value (0 for none), or 10.
RZ_Status_t OrdinalOf(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, const RZ_Ucs2* value,
                      RZ_Int32* ordinal) {
    *ordinal = 0;
    RZ_Int32 n = 0;
    const RZ_Status_t status = Walk(interp, select, true, [&](const RZ_Wml_Element_t* option) -> RZ_Status_t {
        // Options without a value take a number too: with the values "a", none and "c", looking
        // for "c" gives 3.
        ++n;
        RZ_Ucs2* own = nullptr;
        if (Attr(interp, option, RZ_WML_ATTR_VALUE, &own) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
        const bool same = own && RZ_Str_Strcmp(own, value) == 0;
        RZ_Str_Delete(own);
        if (!same) return kThrough;
        *ordinal = n;
        return RZ_STAT_SUCCESS;
    });
    // A walk that found nothing, or was ended by a foreign element, is still a success; callers
    // must look for ordinal 0.
    return status == RZ_STAT_OUT_OF_MEMORY ? status : RZ_STAT_SUCCESS;
}

// Calls visit(item) for every item of the list split at ";" (in place,
// restored); visit answers kThrough to go on.
template <class Visit>
RZ_Status_t ForEachItem(RZ_Ucs2* list, bool split, Visit visit) {
    // The list must be writable, as each ";" becomes a terminator while its item is visited. Empty
    // items are visited as well: "a;;b" yields "a", "" and "b", and an empty list yields one empty
    // item. Without split the whole text is one item, semicolons included.
    for (RZ_Ucs2* item = list;;) {
        RZ_Ucs2* end = split ? RZ_Str_Strchr(item, ';') : nullptr;
        if (end) *end = 0;
        const RZ_Status_t status = visit(static_cast<const RZ_Ucs2*>(item));
        // Restored before the status is looked at, so that a visit that stops early also leaves
        // the list whole.
        if (end) *end = ';';
        if (status != kThrough) return status;
        if (!end) return RZ_STAT_SUCCESS;
        item = end + 1;
    }
}

// The list's texts joined by ";" as a new string in the segment.
RZ_Ucs2* JoinList(RZ_Wml_List_t* list, RZ_Uint32 segment) {
    RZ_Uint32 length = 0;
    RZ_Uint32 count = 0;
    for (void* text = RZ_Wml_List_First(list); text; text = RZ_Wml_List_Next(list), ++count)
        length += RZ_Str_Strlen(static_cast<const RZ_Ucs2*>(text));
    // One separator between neighbours: "1", "3" and "12" need 4 + 2 = 6 characters. The test
    // keeps the unsigned count - 1 from wrapping for an empty list.
    if (count > 1) length += count - 1;
    RZ_Ucs2* joined = RZ_Str_SegNew(length, segment);
    if (joined) RZ_Wml_List_Join(joined, list);
    return joined;
}

// Counts the minus sign as well: -120 starts at 2 and gains two for 12 and 1, giving 4. Zero takes
// one digit. The 64-bit copy lets the smallest 32-bit value be negated.
RZ_Uint32 DecimalDigits(RZ_Int32 value) {
    RZ_Uint32 digits = value < 0 ? 2 : 1;
    for (RZ_Int64 v = value < 0 ? -static_cast<RZ_Int64>(value) : value; v >= 10; v /= 10) ++digits;
    return digits;
}

// A plain RZ_STAT_FAILURE does not stop the binding; other codes, such as out of memory, are
// passed up.
bool StoreOk(RZ_Status_t status) { return status == RZ_STAT_SUCCESS || status == RZ_STAT_FAILURE; }

// The variable of the attribute's name, or else the default attribute's
// value, stored in that variable.
RZ_Status_t BindVar(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* element, RZ_Uint16 nameAttribute,
                    RZ_Uint16 defaultAttribute, RZ_Ucs2** value) {
    if (!value) return RZ_STAT_BAD_INPUT_PARAM;
    *value = nullptr;
    if (!interp || !element) return RZ_STAT_BAD_INPUT_PARAM;
    RZ_Ucs2* name = nullptr;
    // Out of memory is the one failure that counts here; an element without the attribute goes on
    // with a null name.
    if (Attr(interp, element, nameAttribute, &name) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
    if (name && RZ_Wml_GetVar(interp, name, value) == RZ_STAT_OUT_OF_MEMORY) {
        RZ_Str_Delete(name);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    // A variable holding an empty string is treated like an unset one, so the default attribute
    // gets its turn.
    if (*value && !**value) {
        RZ_Str_Delete(*value);
        *value = nullptr;
    }
    RZ_Status_t status = RZ_STAT_SUCCESS;
    // Without a name the default is still returned to the caller, but stored nowhere. Having
    // neither variable nor default is a success with a null value.
    if (!*value) {
        if (Attr(interp, element, defaultAttribute, value) == RZ_STAT_OUT_OF_MEMORY) {
            status = RZ_STAT_OUT_OF_MEMORY;
        } else if (name && *value) {
            const RZ_Status_t stored = RZ_Wml_SetVar(interp, name, *value);
            if (!StoreOk(stored)) status = stored;
        }
    }
    RZ_Str_Delete(name);
    if (status != RZ_STAT_SUCCESS) {
        RZ_Str_Delete(*value);
        *value = nullptr;
    }
    return status;
}

RZ_Status_t BindInput(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* input) {
    RZ_Uint32 publicId = 0;
    RZ_Wml_GetDeckPublicId(interp, &publicId);
    RZ_Ucs2 *value = nullptr, *name = nullptr, *format = nullptr, *emptyOk = nullptr, *fallback = nullptr;
    // The returns below go through this helper, which frees the strings read so far; a new string
    // must be added here too.
    const auto done = [&](RZ_Status_t status) {
        RZ_Str_Delete(value);
        RZ_Str_Delete(name);
        RZ_Str_Delete(format);
        RZ_Str_Delete(emptyOk);
        RZ_Str_Delete(fallback);
        return status;
    };
    // This may already have stored the value attribute in the variable; the format check below can
    // replace or unset it again.
    RZ_Status_t status = RZ_Wml_BindNameVar(interp, input, &value);
    if (status != RZ_STAT_SUCCESS) return done(status);
    if (Attr(interp, input, RZ_WML_ATTR_NAME, &name) == RZ_STAT_OUT_OF_MEMORY ||
        Attr(interp, input, RZ_WML_ATTR_FORMAT, &format) == RZ_STAT_OUT_OF_MEMORY ||
        Attr(interp, input, RZ_WML_ATTR_EMPTYOK, &emptyOk) == RZ_STAT_OUT_OF_MEMORY)
        return done(RZ_STAT_OUT_OF_MEMORY);
    // Three states for the validator: 1 for "true", 2 for "false", 0 when the attribute is absent
    // or holds anything else.
    RZ_Uint32 emptyOkValue = 0;
    if (emptyOk && RZ_Str_StrcmpConst(emptyOk, "true") == 0)
        emptyOkValue = 1;
    else if (emptyOk && RZ_Str_StrcmpConst(emptyOk, "false") == 0)
        emptyOkValue = 2;
    const RZ_Ucs2 empty[] = {0};
    // A missing value is checked as an empty string, so the format and the emptyok state decide
    // whether empty may stand. Without a format or a name there is nothing to check or correct.
    if (format && name && !RZ_Wml_ValidateInput(value ? value : empty, format, emptyOkValue, false, publicId)) {
        if (Attr(interp, input, RZ_WML_ATTR_VALUE, &fallback) == RZ_STAT_OUT_OF_MEMORY)
            return done(RZ_STAT_OUT_OF_MEMORY);
        // The default is tried only after the current value was refused. If the refused value was
        // itself the default, it is refused again and the variable is unset.
        if (fallback && RZ_Wml_ValidateInput(fallback, format, emptyOkValue, false, publicId)) {
            status = RZ_Wml_SetVar(interp, name, fallback);
            if (!StoreOk(status)) return done(status);
        } else {
            RZ_Wml_UnsetVar(interp, name);
        }
    }
    // A failure here means an input without a name; RZ_Wml_BindElements goes on to its siblings.
    return done(name ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE);
}

// Values win over indexes, and the losing variable is rewritten to match. With options a, b and c
// in a multiple select, a name variable of "c;x;a" is cleaned to "c;a" and iname becomes "3;1". If
// no value fits, an index of "2" gives name the value "b". A multiple select with neither list
// stores nothing here.
RZ_Status_t BindSelect(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select) {
    const bool multiple = AttrIs(interp, select, RZ_WML_ATTR_MULTIPLE, "true");
    const RZ_Uint32 segment = RZ_Wml_GetCardSegment(interp);
    RZ_Ucs2 *indexDefault = nullptr, *nameDefault = nullptr, *iname = nullptr, *name = nullptr;
    const auto done = [&](RZ_Status_t status) {
        RZ_Str_Delete(indexDefault);
        RZ_Str_Delete(nameDefault);
        RZ_Str_Delete(iname);
        RZ_Str_Delete(name);
        return status;
    };
    RZ_Status_t status = RZ_Wml_BindINameVar(interp, select, &indexDefault);
    if (status != RZ_STAT_SUCCESS) return done(status);
    status = RZ_Wml_BindNameVar(interp, select, &nameDefault);
    if (status != RZ_STAT_SUCCESS) return done(status);
    if (Attr(interp, select, RZ_WML_ATTR_INAME, &iname) == RZ_STAT_OUT_OF_MEMORY ||
        Attr(interp, select, RZ_WML_ATTR_NAME, &name) == RZ_STAT_OUT_OF_MEMORY)
        return done(RZ_STAT_OUT_OF_MEMORY);

    // Cleaned lists live in the card segment.
    RZ_Ucs2 *indexes = nullptr, *values = nullptr;
    if (indexDefault) {
        status = RZ_Wml_ValidateSelectIndexList(interp, select, indexDefault, multiple, segment, &indexes);
        if (status == RZ_STAT_OUT_OF_MEMORY) return done(status);
    }
    if (nameDefault) {
        // When no item fits an option this succeeds with a null list, which is what lets the index
        // list take over below.
        status = RZ_Wml_ValidateSelectValueList(interp, select, nameDefault, multiple, segment, &values);
        if (status == RZ_STAT_OUT_OF_MEMORY) return done(status);
    }
    // A select may have just one of the two attributes; storing to the absent one counts as done.
    const auto store = [&](const RZ_Ucs2* variable, const RZ_Ucs2* text) -> RZ_Status_t {
        if (!variable) return RZ_STAT_SUCCESS;
        const RZ_Status_t stored = RZ_Wml_SetVar(interp, variable, text);
        return StoreOk(stored) ? RZ_STAT_SUCCESS : stored;
    };
    RZ_Ucs2* derived = nullptr;
    if (values) {
        status = store(name, values);
        if (status == RZ_STAT_SUCCESS && iname) {
            status = RZ_Wml_IndexesFromValues(interp, select, values, segment, &derived);
            if (status == RZ_STAT_SUCCESS) status = store(iname, derived);
        }
    } else if (indexes) {
        status = store(iname, indexes);
        if (status == RZ_STAT_SUCCESS && name) {
            status = RZ_Wml_ValuesFromIndexes(interp, select, indexes, segment, &derived);
            // A failure comes with an empty text, as for the index "0" of a multiple select with
            // nothing chosen. It is stored all the same, so that name does not keep a value the
            // indexes no longer back.
            if (StoreOk(status)) status = store(name, derived);
        }
    } else if (!multiple) {
        // A single select with no usable default starts at its first option. If no option has a
        // value, name is left alone and iname still becomes "1".
        if (name) {
            status = RZ_Wml_FirstOptionValue(interp, select, segment, &derived);
            if (status == RZ_STAT_SUCCESS) status = store(name, derived);
        }
        if (StoreOk(status) && iname) {
            const RZ_Ucs2 one[] = {'1', 0};
            status = store(iname, one);
        }
    }
    return done(StoreOk(status) ? RZ_STAT_SUCCESS : status);
}

}  // namespace

// With name "x", value "5" and x unset or empty, x is set to 5 and "5" is returned. The string
// belongs to the caller, which deletes it.
RZ_Status_t RZ_Wml_BindNameVar(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* element, RZ_Ucs2** value) {
    return BindVar(interp, element, RZ_WML_ATTR_NAME, RZ_WML_ATTR_VALUE, value);
}

RZ_Status_t RZ_Wml_BindINameVar(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, RZ_Ucs2** value) {
    return BindVar(interp, select, RZ_WML_ATTR_INAME, RZ_WML_ATTR_IVALUE, value);
}

// An element of another type, or one whose type cannot be read, gives RZ_STAT_FAILURE and changes
// nothing.
RZ_Status_t RZ_Wml_BindElement(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* element) {
    if (!interp || !element || !interp->decoder) return RZ_STAT_BAD_INPUT_PARAM;
    switch (TypeOf(interp, element)) {
        case RZ_WML_ELEM_INPUT: return BindInput(interp, element);
        case RZ_WML_ELEM_SELECT: return BindSelect(interp, element);
        default: return RZ_STAT_FAILURE;
    }
}

// Descends through paragraphs, fieldsets and unknown elements with children. The result is that of
// the last child handled, so a failure is overwritten by a later success; out of memory ends the
// walk at once.
RZ_Status_t RZ_Wml_BindElements(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* container) {
    if (!interp || !container || !interp->decoder) return RZ_STAT_BAD_INPUT_PARAM;
    RZ_Wml_ChildIter_t iter;
    if (RZ_Wml_Decoder_ChildIterInit(&iter, interp->decoder, container) != RZ_STAT_SUCCESS) return RZ_STAT_SUCCESS;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    RZ_Wml_Element_t child;
    while (RZ_Wml_Decoder_ChildIterNext(&iter, &child)) {
        const RZ_Uint16 type = TypeOf(interp, &child);
        if (type == RZ_WML_ELEM_INPUT || type == RZ_WML_ELEM_SELECT) {
            status = RZ_Wml_BindElement(interp, &child);
        } else if (type == RZ_WML_ELEM_P || type == RZ_WML_ELEM_FIELDSET) {
            status = RZ_Wml_BindElements(interp, &child);
        } else if (type == RZ_WML_ELEM_UNKNOWN && RZ_Wml_Decoder_HasChildren(interp->decoder, &child)) {
            status = RZ_Wml_BindElements(interp, &child);
            // Inside unknown elements any code besides success and plain failure ends the walk,
            // not just out of memory.
            if (!StoreOk(status)) return status;
        } else {
            continue;
        }
        if (status == RZ_STAT_OUT_OF_MEMORY) return status;
    }
    return status;
}

RZ_Status_t RZ_Wml_CountOptions(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, RZ_Uint32* count) {
    if (!count) return RZ_STAT_BAD_INPUT_PARAM;
    *count = 0;
    if (!interp || !select) return RZ_STAT_BAD_INPUT_PARAM;
    // The status is dropped on purpose of the count: when a foreign element ends the walk, the
    // options before it remain counted.
    Walk(interp, select, true, [&](const RZ_Wml_Element_t*) -> RZ_Status_t {
        ++*count;
        return kThrough;
    });
    return RZ_STAT_SUCCESS;
}

RZ_Bool RZ_Wml_HasOptionValue(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, const RZ_Ucs2* text) {
    if (!interp || !select || !text) return false;
    RZ_Int32 ordinal = 0;
    // The ordinal has to be tested too, since OrdinalOf also succeeds when nothing matches.
    return OrdinalOf(interp, select, text, &ordinal) == RZ_STAT_SUCCESS && ordinal > 0;
}

RZ_Status_t RZ_Wml_FirstOptionValue(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, RZ_Uint32 segment,
                                    RZ_Ucs2** result) {
    if (!result) return RZ_STAT_BAD_INPUT_PARAM;
    *result = nullptr;
    if (!interp || !select) return RZ_STAT_BAD_INPUT_PARAM;
    const RZ_Status_t status = Walk(interp, select, true, [&](const RZ_Wml_Element_t* option) -> RZ_Status_t {
        RZ_Ucs2* value = nullptr;
        if (Attr(interp, option, RZ_WML_ATTR_VALUE, &value) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
        // Options without a value are skipped, so the result may come from a later option than the
        // first.
        if (!value) return kThrough;
        *result = RZ_Str_SegNewcpy(value, segment);
        // The attribute string is a temporary; what the caller receives is the copy in its
        // segment.
        RZ_Str_Delete(value);
        return *result ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
    });
    if (status == RZ_STAT_OUT_OF_MEMORY) return status;
    return *result ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE;
}

RZ_Status_t RZ_Wml_ValidateSelectIndexList(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select,
                                           RZ_Ucs2* list, RZ_Bool multiple, RZ_Uint32 segment,
                                           RZ_Ucs2** result) {
    if (!result) return RZ_STAT_BAD_INPUT_PARAM;
    *result = nullptr;
    if (!interp || !select || !list) return RZ_STAT_BAD_INPUT_PARAM;
    RZ_Uint32 count = 0;
    RZ_Wml_CountOptions(interp, select, &count);
    // A select without options is treated as having one, so the index "1" stays valid.
    if (count == 0) count = 1;
    RZ_Wml_List_t* valid = RZ_Wml_List_New(segment);
    if (!valid) return RZ_STAT_OUT_OF_MEMORY;

    // A multiple select's items end at the next ";"; a single select's run
    // to the end of the text, so only the text after the last ";" can be a
    // number.
    RZ_Status_t status = RZ_STAT_SUCCESS;
    // In a multiple select with 3 options, "2;7;2;x;3" becomes "2;3": 7 is past the count, the
    // second 2 is a repeat and x is no number. In a single select "2;3" becomes "3", because the
    // parse of the first item stops at the ";" instead of the end.
    for (RZ_Ucs2* item = list; status == RZ_STAT_SUCCESS;) {
        RZ_Ucs2* end = RZ_Str_Strchr(item, ';');
        if (end && multiple) *end = 0;
        const RZ_Ucs2* after = nullptr;
        const RZ_Int32 n = RZ_Str_Strtol(item, &after, 10);
        if (after && *after == 0 && n >= 1 && static_cast<RZ_Uint32>(n) <= count &&
            !RZ_Wml_List_Contains(valid, item)) {
            RZ_Ucs2* copy = RZ_Str_SegNewcpy(item, segment);
            status = copy ? RZ_Wml_List_Append(valid, copy) : RZ_STAT_OUT_OF_MEMORY;
        }
        if (end && multiple) *end = ';';
        if (!end) break;
        item = end + 1;
    }
    if (status != RZ_STAT_SUCCESS) return status;
    // With nothing valid the answer is still a list: "0" for no choice in a multiple select, "1"
    // for the first option in a single one. On success the result is thus not null, unlike that of
    // RZ_Wml_ValidateSelectValueList.
    if (RZ_Wml_List_Count(valid) == 0) {
        *result = RZ_Str_SegNewcpy(reinterpret_cast<const RZ_Ucs2*>(multiple ? u"0" : u"1"), segment);
    } else {
        // Every item valid or not: always a new string, so that the caller's
        // list has one owner.
        *result = JoinList(valid, segment);
    }
    return *result ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

RZ_Status_t RZ_Wml_ValidateSelectValueList(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select,
                                           RZ_Ucs2* list, RZ_Bool multiple, RZ_Uint32 segment,
                                           RZ_Ucs2** result) {
    if (!result) return RZ_STAT_BAD_INPUT_PARAM;
    *result = nullptr;
    if (!interp || !select || !list) return RZ_STAT_BAD_INPUT_PARAM;
    RZ_Wml_List_t* kept = RZ_Wml_List_New(segment);
    if (!kept) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Uint32 characters = 0;
    // Items keep the order of the list, not that of the options. For a single select the text is
    // not split, so "a;b" fits only an option whose value is exactly "a;b".
    const RZ_Status_t status = ForEachItem(list, multiple, [&](const RZ_Ucs2* item) -> RZ_Status_t {
        if (RZ_Wml_List_Contains(kept, item) || !RZ_Wml_HasOptionValue(interp, select, item)) return kThrough;
        RZ_Ucs2* copy = RZ_Str_SegNewcpy(item, segment);
        if (!copy || RZ_Wml_List_Append(kept, copy) != RZ_STAT_SUCCESS) return RZ_STAT_OUT_OF_MEMORY;
        characters += RZ_Str_Strlen(item);
        return kThrough;
    });
    if (status != RZ_STAT_SUCCESS) return status;
    // No characters means that nothing was kept, or just an empty value; both leave the result
    // null with success.
    if (characters == 0) return RZ_STAT_SUCCESS;
    *result = JoinList(kept, segment);
    return *result ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

RZ_Status_t RZ_Wml_IndexesFromValues(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, RZ_Ucs2* values,
                                     RZ_Uint32 segment, RZ_Ucs2** result) {
    if (!result) return RZ_STAT_BAD_INPUT_PARAM;
    *result = nullptr;
    if (!interp || !select || !values) return RZ_STAT_BAD_INPUT_PARAM;
    // Sizes first, then the text.
    RZ_Uint32 length = 0;
    // Both passes must treat items alike, or the room will not fit the text. For "c;a" with
    // options a, b and c the first pass counts 1 + 2 = 3 characters, for "3;1". An unmatched value
    // has ordinal 0 and is written as "0".
    bool first = true;
    RZ_Status_t status = ForEachItem(values, true, [&](const RZ_Ucs2* item) -> RZ_Status_t {
        RZ_Int32 ordinal = 0;
        if (OrdinalOf(interp, select, item, &ordinal) != RZ_STAT_SUCCESS) return RZ_STAT_OUT_OF_MEMORY;
        length += DecimalDigits(ordinal) + (first ? 0 : 1);
        first = false;
        return kThrough;
    });
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_Ucs2* text = RZ_Str_SegNew(length, segment);
    if (!text) return RZ_STAT_OUT_OF_MEMORY;
    status = ForEachItem(values, true, [&](const RZ_Ucs2* item) -> RZ_Status_t {
        RZ_Int32 ordinal = 0;
        if (OrdinalOf(interp, select, item, &ordinal) != RZ_STAT_SUCCESS) return RZ_STAT_OUT_OF_MEMORY;
        // Room for the longest 32-bit number: a sign, ten digits and the terminator.
        RZ_Ucs2 digits[12];
        RZ_Str_Itoa(ordinal, digits);
        // Never past the room the sizes pass counted.
        if (RZ_Str_Strlen(text) + (text[0] ? 1u : 0u) + RZ_Str_Strlen(digits) > length) return kThrough;
        // Digits are never empty, so a non-empty text means that an item came before and a
        // separator is due.
        if (text[0]) RZ_Str_StrcatConst(text, ";");
        RZ_Str_Strcat(text, digits);
        return kThrough;
    });
    // The result is set only after the second pass, so a failure leaves the caller with null.
    if (status != RZ_STAT_SUCCESS) return status;
    *result = text;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_Wml_ValuesFromIndexes(RZ_Wml_Interp_t* interp, const RZ_Wml_Element_t* select, RZ_Ucs2* indexes,
                                     RZ_Uint32 segment, RZ_Ucs2** result) {
    if (!result) return RZ_STAT_BAD_INPUT_PARAM;
    *result = nullptr;
    if (!interp || !select || !indexes) return RZ_STAT_BAD_INPUT_PARAM;
    RZ_Uint32 length = 0;
    RZ_Uint32 written = 0;
    RZ_Status_t status = ForEachItem(indexes, true, [&](const RZ_Ucs2* item) -> RZ_Status_t {
        RZ_Ucs2* value = nullptr;
        if (ValueAt(interp, select, RZ_Str_Atoi(item), &value) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
        if (value) {
            // An index whose option has no value takes neither text nor separator. With the values
            // "a", none and "c", "1;2;3" counts 1 + 2 = 3 characters and gives "a;c".
            length += RZ_Str_Strlen(value) + (written++ ? 1 : 0);
            RZ_Str_Delete(value);
        }
        return kThrough;
    });
    if (status != RZ_STAT_SUCCESS) return status;
    RZ_Ucs2* text = RZ_Str_SegNew(length, segment);
    if (!text) return RZ_STAT_OUT_OF_MEMORY;
    // No index led to a value: the caller gets an empty text together with the failure, and
    // BindSelect stores that text.
    if (written == 0) {
        *result = text;
        return RZ_STAT_FAILURE;
    }
    // A flag is needed here, since a value may be empty and the text would then not show that an
    // item came before.
    bool first = true;
    status = ForEachItem(indexes, true, [&](const RZ_Ucs2* item) -> RZ_Status_t {
        RZ_Ucs2* value = nullptr;
        if (ValueAt(interp, select, RZ_Str_Atoi(item), &value) == RZ_STAT_OUT_OF_MEMORY) return RZ_STAT_OUT_OF_MEMORY;
        // A value that would pass the counted length is left out, along with its separator.
        if (value && RZ_Str_Strlen(text) + (first ? 0u : 1u) + RZ_Str_Strlen(value) > length) {
            RZ_Str_Delete(value);
            return kThrough;
        }
        if (value) {
            if (!first) RZ_Str_StrcatConst(text, ";");
            RZ_Str_Strcat(text, value);
            first = false;
            RZ_Str_Delete(value);
        }
        return kThrough;
    });
    if (status != RZ_STAT_SUCCESS) return status;
    *result = text;
    return RZ_STAT_SUCCESS;
}
