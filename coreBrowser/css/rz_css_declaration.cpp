/*
 * Turns the declarations of a CSS block into properties stored on a layout box. The lexical values
 * of a declaration are converted, sent by property token to a setter for that kind of property,
 * and reach the box through one method that decides precedence and accepted types. Declarations
 * come either straight from the text parser or from a block read earlier and kept in a single
 * allocation; both ways share the same convert, apply and release step. A property already on the
 * box wins over an ordinary declaration unless the current block's list of applied properties
 * names it, so stronger blocks must be applied first.
 */
#include "rz_css_declaration.h"

#include "rz_css_processor.h"
#include "rz_css_propval.h"
#include "rz_text.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Entries in the applied list carry this flag because they only note that a property was set; the
// value itself belongs to the box.
constexpr RZ_Uint8 kRecorded = RZ_CSS_VALUE_NOT_OWNED;

const RZ_Object_Class_t kHandleClass = {&RZ_Object_Core_Class, RZ_Object_Core_QuerySecondary};

// Presence alone counts here, whatever the value is and whoever stored it.
bool Holds(RZ_LMgr_Box_t* box, RZ_Uint16 token) {
    RZ_LMgr_PropertyValue_t stored{};
    return RZ_LMgr_Box_GetStoredProperty(box, token, &stored) == RZ_STAT_SUCCESS;
}

// Tells a property set earlier in the same block, which may be replaced, from one left by a
// stronger block. Without a list nothing counts as recorded.
bool Recorded(RZ_LMgr_PropertyList_t* applied, RZ_Uint16 token) {
    RZ_LMgr_PropertyValue_t stored{};
    return applied && RZ_LMgr_PropertyList_Get(applied, token, &stored) == RZ_STAT_SUCCESS;
}

// Notes a property as set by the current block. The object pointer is cleared in the copy, so the
// list can never release what the box holds. Having no list is a success, which spares the callers
// a check, and a failed store is reported as a want of memory whatever its own status was.
RZ_Status_t Record(RZ_LMgr_PropertyList_t* applied, RZ_Uint16 token, const RZ_LMgr_PropertyValue_t& value) {
    if (!applied) return RZ_STAT_SUCCESS;
    RZ_LMgr_PropertyValue_t record = value;
    if (RZ_CSS_IsObjectType(record.type)) record.value.object = nullptr;
    record.type = static_cast<RZ_Uint8>(record.type | kRecorded);
    return RZ_LMgr_PropertyList_Set(applied, token, &record) == RZ_STAT_SUCCESS ? RZ_STAT_SUCCESS
                                                                                 : RZ_STAT_OUT_OF_MEMORY;
}

// Lets only a want of memory through. Any other failure concerns one property and must not end the
// block.
RZ_Status_t Fold(RZ_Status_t status) {
    return status == RZ_STAT_OUT_OF_MEMORY ? RZ_STAT_OUT_OF_MEMORY : RZ_STAT_SUCCESS;
}

bool IsKeyword(const RZ_LMgr_PropertyValue_t& value, RZ_Uint16 keyword) {
    return (value.type & RZ_CSS_VALUE_TYPE_MASK) == RZ_CSS_ValueType_Token && value.value.bits == keyword;
}
bool IsKeyword(const RZ_LMgr_PropertyValue_t& value) {
    return (value.type & RZ_CSS_VALUE_TYPE_MASK) == RZ_CSS_ValueType_Token;
}
// Flag bits such as the one for values not owned share this byte with the type, so types are
// compared only after masking.
RZ_Uint8 TypeOf(const RZ_LMgr_PropertyValue_t& value) { return value.type & RZ_CSS_VALUE_TYPE_MASK; }

// The position of a border property in the border row: 0 shorthand, then
// top, bottom, left, right.
int BorderPosition(RZ_Uint16 token) {
    for (int i = 0; i < 5; ++i)
        if (RZ_CSS_BorderSides[i] == token) return i;
    return -1;
}

}  // namespace

// One shared handle serves all callers; the methods here pass it along and read nothing from it.
const RZ_CSS_DeclarationListHandle_t RZ_CSS_DeclarationListHandle = {{&kHandleClass}};

// The six tables share one index order, so a position found in this one selects the matching
// width, style and colour. Token 37 is at index 2, which gives width 25, style 33 and colour 29.
// Reordering one table alone would mix up the sides.
const RZ_CSS_SideTable_t RZ_CSS_BorderSides = {34, 35, 37, 38, 36};
const RZ_CSS_SideTable_t RZ_CSS_BorderWidthSides = {21, 24, 25, 22, 23};
const RZ_CSS_SideTable_t RZ_CSS_BorderStyleSides = {2, 32, 33, 30, 31};
const RZ_CSS_SideTable_t RZ_CSS_BorderColorSides = {1, 28, 29, 26, 27};
const RZ_CSS_SideTable_t RZ_CSS_PaddingSides = {5, 8, 9, 6, 7};
const RZ_CSS_SideTable_t RZ_CSS_MarginSides = {10, 13, 14, 11, 12};

// Releases an object that a converted value still owns. Clearing the pointer makes a second call
// do nothing, and a value whose object went to the box arrives here with a null pointer.
void RZ_CSS_ReleaseValue(RZ_LMgr_PropertyValue_t* value) {
    if (!RZ_CSS_IsObjectType(value->type) || (value->type & RZ_CSS_VALUE_NOT_OWNED)) return;
    if (value->value.object) RZ_Object_Delete(value->value.object);
    value->value.object = nullptr;
}

namespace {

// One declaration whose property is known: its values converted and
// applied. False when the block ends here (`result` then holds its status).
bool ApplyDeclaration(const RZ_CSS_DeclarationListHandle_t* handle, RZ_Uint16 token,
                      const RZ_CSS_LexicalValue_t* lexical, RZ_Uint32 count, bool important,
                      RZ_LMgr_PropertyList_t* appliedList, RZ_LMgr_Box_t* box, RZ_CSS_TextParser_t* parser,
                      RZ_CSS_Processor_t* processor, RZ_Status_t* result) {
    // The count must not exceed this array; the parser is given the same limit when it reads a
    // declaration.
    RZ_LMgr_PropertyValue_t values[RZ_CSS_MAX_VALUES]{};
    RZ_Status_t status = RZ_STAT_SUCCESS;
    RZ_Uint32 converted = 0;
    for (; converted < count; ++converted) {
        status = RZ_CSS_DeclarationListHandle_ConvertValue(handle, token, &lexical[converted], &values[converted],
                                                           parser, processor, box);
        if (status != RZ_STAT_SUCCESS) break;
    }
    if (status != RZ_STAT_SUCCESS) {
        // Only the values before the failing one are released: if the third of three fails, these
        // are 0 and 1. A value that can't be converted ends the whole block, but the status stays
        // a success unless memory ran out.
        for (RZ_Uint32 i = 0; i < converted; ++i) RZ_CSS_ReleaseValue(&values[i]);
        *result = status == RZ_STAT_OUT_OF_MEMORY ? status : RZ_STAT_SUCCESS;
        return false;
    }
    status = RZ_CSS_DeclarationListHandle_ApplyProperty(handle, token, values, count, important, appliedList, box);
    // Objects the box took over were cleared by the setter, so this releases the rest: values that
    // were refused, outranked or beyond the number the property uses.
    for (RZ_Uint32 i = 0; i < count; ++i) RZ_CSS_ReleaseValue(&values[i]);
    if (status != RZ_STAT_SUCCESS) {
        *result = status;
        return false;
    }
    return true;
}

struct ParsedDeclaration {
    RZ_Uint16 token;
    RZ_Uint8 important;
    RZ_Uint8 count;
    // An index and not a pointer, so it stays valid while the row is still growing. Declarations
    // with 1, 4 and 2 values have 0, 1 and 5 here.
    RZ_Uint32 first;  // of its values in the block's value row
};

}  // namespace

// The declarations of a known property in the order of the block, then
// their values, in one block of their exact size.
struct RZ_CSS_ParsedDeclarations_t {
    RZ_Uint32 count;
    RZ_Uint32 valueCount;
};

namespace {

// The declarations start directly behind the header.
const ParsedDeclaration* DeclarationsOf(const RZ_CSS_ParsedDeclarations_t* parsed) {
    return reinterpret_cast<const ParsedDeclaration*>(parsed + 1);
}
// The values start behind the last declaration, so the count in the header has to be set before
// this address means anything.
const RZ_CSS_LexicalValue_t* ValuesOf(const RZ_CSS_ParsedDeclarations_t* parsed) {
    return reinterpret_cast<const RZ_CSS_LexicalValue_t*>(DeclarationsOf(parsed) + parsed->count);
}

}  // namespace

// Reads and applies one declaration at a time until the parser reports something other than more
// to come. Empty names and unknown properties are skipped, whereas a value that can't be converted
// ends the block. The result is either success or a want of memory.
RZ_Status_t RZ_CSS_DeclarationListHandle_Apply(const RZ_CSS_DeclarationListHandle_t* handle, RZ_LMgr_Box_t* box,
                                               RZ_CSS_TextParser_t* parser, RZ_CSS_Processor_t* processor) {
    // Lives for this one block, so that a later declaration can replace an earlier one of the same
    // block but not one of a stronger block. If it can't be made, the block is still applied, with
    // nothing recorded.
    RZ_LMgr_SimplePropertyList_t* applied = RZ_LMgr_SimplePropertyList_New(2, 2);
    RZ_LMgr_PropertyList_t* appliedList = applied ? &applied->super : nullptr;
    RZ_Status_t result = RZ_STAT_SUCCESS;
    for (;;) {
        RZ_CSS_Token_t name{};
        RZ_CSS_LexicalValue_t lexical[RZ_CSS_MAX_VALUES]{};
        RZ_Uint32 count = 0;
        bool important = false;
        if (RZ_CSS_TextParser_ParseDeclaration(parser, &name, lexical, &count, RZ_CSS_MAX_VALUES, &important) !=
            RZ_STAT_CSS_MORE)
            break;
        if (RZ_CSS_Token_IsEmpty(&name)) continue;
        const RZ_CSS_TokenText text(&name, parser->reader.encoding);
        if (!text.get()) continue;
        const RZ_CSS_PropertyEntry* entry = RZ_CSS_PropertyTable_GetPropertyEntry(&RZ_CSS_PropertyTable, text.get());
        if (!entry) continue;
        if (!ApplyDeclaration(handle, static_cast<RZ_Uint16>(entry->token), lexical, count, important, appliedList,
                              box, parser, processor, &result))
            break;
    }
    if (applied) {
        // The records own no objects, so emptying the list leaves the values on the box untouched.
        RZ_LMgr_PropertyList_Clear(appliedList);
        RZ_Object_Delete(applied);
    }
    return result;
}

// Keeps the values in lexical form, not converted. Their text is decoded only when they are
// applied, so the parser used then must have the same encoding as this one. The reader is left
// where the block's reading ended, and the caller owns the result.
RZ_CSS_ParsedDeclarations_t* RZ_CSS_ParsedDeclarations_New(RZ_CSS_TextParser_t* parser) {
    // Read as RZ_CSS_DeclarationListHandle_Apply reads them; what it passes
    // over is left out. Converting values does not move the reader, so the
    // reading does not depend on the box.
    std::vector<ParsedDeclaration> declarations;
    // The number of declarations and values is known only after the block has been read, so both
    // are gathered here first and then copied into one block.
    std::vector<RZ_CSS_LexicalValue_t> values;
    for (;;) {
        RZ_CSS_LexicalValue_t lexical[RZ_CSS_MAX_VALUES]{};
        RZ_CSS_Token_t name{};
        RZ_Uint32 count = 0;
        bool important = false;
        if (RZ_CSS_TextParser_ParseDeclaration(parser, &name, lexical, &count, RZ_CSS_MAX_VALUES, &important) !=
            RZ_STAT_CSS_MORE)
            break;
        if (RZ_CSS_Token_IsEmpty(&name)) continue;
        // Decoded in a room of its own, so that null is text that does not
        // decode and not a want of memory.
        const RZ_Uint32 units = name.length + 1;
        // One unit more than the token's length leaves space for the terminator.
        std::vector<RZ_Ucs2> room(units);
        const RZ_Ucs2* text = RZ_CSS_Token_GetStringIn(&name, parser->reader.encoding, room.data(), units);
        const RZ_CSS_PropertyEntry* entry =
            text ? RZ_CSS_PropertyTable_GetPropertyEntry(&RZ_CSS_PropertyTable, text) : nullptr;
        // The text may have been placed outside the room, and is then freed here. The entry found
        // comes from the property table and doesn't depend on it.
        if (text && text != room.data()) RZ_Mem_Free(const_cast<RZ_Ucs2*>(text));
        if (!entry) continue;
        // The size of the value row is taken before this declaration's values are added, which
        // makes it the index of the first of them.
        declarations.push_back({static_cast<RZ_Uint16>(entry->token), static_cast<RZ_Uint8>(important),
                                static_cast<RZ_Uint8>(count), static_cast<RZ_Uint32>(values.size())});
        values.insert(values.end(), lexical, lexical + count);
    }
    // An empty block still takes a header with both counts zero, so the result is null only when
    // the allocation fails.
    const std::size_t bytes = sizeof(RZ_CSS_ParsedDeclarations_t) + declarations.size() * sizeof(ParsedDeclaration) +
                              values.size() * sizeof(RZ_CSS_LexicalValue_t);
    // Outside the browser heap, as a parsed selector.
    auto* parsed = static_cast<RZ_CSS_ParsedDeclarations_t*>(std::malloc(bytes));
    if (!parsed) return nullptr;
    // Set before the copies below, because the place of the value row is worked out from this
    // count.
    parsed->count = static_cast<RZ_Uint32>(declarations.size());
    parsed->valueCount = static_cast<RZ_Uint32>(values.size());
    std::copy(declarations.begin(), declarations.end(), const_cast<ParsedDeclaration*>(DeclarationsOf(parsed)));
    std::copy(values.begin(), values.end(), const_cast<RZ_CSS_LexicalValue_t*>(ValuesOf(parsed)));
    return parsed;
}

// The header and both rows are one allocation, so one call frees them all; null is accepted.
void RZ_CSS_ParsedDeclarations_Delete(RZ_CSS_ParsedDeclarations_t* parsed) { std::free(parsed); }

// Applies a block read earlier, in its original order, without moving through the text again. The
// parser is still needed, as converting a value decodes its token by the reader's encoding. The
// applied list belongs to the caller and may be null; it is emptied at the end, also after an
// early stop, so that it can serve the next block without carrying over records.
RZ_Status_t RZ_CSS_DeclarationListHandle_ApplyParsed(const RZ_CSS_DeclarationListHandle_t* handle, RZ_LMgr_Box_t* box,
                                                     const RZ_CSS_ParsedDeclarations_t* parsed,
                                                     RZ_CSS_TextParser_t* parser, RZ_CSS_Processor_t* processor,
                                                     RZ_LMgr_PropertyList_t* appliedList) {
    RZ_Status_t result = RZ_STAT_SUCCESS;
    const ParsedDeclaration* declarations = DeclarationsOf(parsed);
    const RZ_CSS_LexicalValue_t* values = ValuesOf(parsed);
    for (RZ_Uint32 i = 0; i < parsed->count; ++i) {
        const ParsedDeclaration& d = declarations[i];
        if (!ApplyDeclaration(handle, d.token, values + d.first, d.count, d.important != 0, appliedList, box, parser,
                              processor, &result))
            break;
    }
    if (appliedList) RZ_LMgr_PropertyList_Clear(appliedList);
    return result;
}

// Decodes the token and turns it into a typed value by its kind. On success the caller owns any
// object in the value and releases it unless a box takes it. A want of memory is kept apart from a
// plain failure because the caller reports only the former.
RZ_Status_t RZ_CSS_DeclarationListHandle_ConvertValue(const RZ_CSS_DeclarationListHandle_t*, RZ_Uint16 propertyToken,
                                                      const RZ_CSS_LexicalValue_t* lexical,
                                                      RZ_LMgr_PropertyValue_t* value, RZ_CSS_TextParser_t* parser,
                                                      RZ_CSS_Processor_t* processor, RZ_LMgr_Box_t* box) {
    RZ_CSS_TokenText scoped(&lexical->token, parser->reader.encoding);
    RZ_Ucs2* text = scoped.get();
    if (!text) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Status_t status = RZ_STAT_FAILURE;
    RZ_Uint8 kind = lexical->kind;
    if (kind == RZ_CSS_TOKEN_IDENT) {
        RZ_Uint16 keyword = 0;
        if (RZ_CSS_PropertyTable_GetKeywordToken(&RZ_CSS_PropertyTable, text, &keyword) == RZ_STAT_SUCCESS) {
            RZ_CSS_PropVal_SetKeyword(propertyToken, value, keyword, box);
            status = RZ_STAT_SUCCESS;
        } else {
            // A word that is no known keyword is taken as text, as with an unquoted font name.
            // Only a known keyword therefore reaches the switch as an identifier, with its status
            // already set.
            kind = RZ_CSS_TOKEN_STRING;
        }
    }
    switch (kind) {
        case RZ_CSS_TOKEN_IDENT:
            break;
        case RZ_CSS_TOKEN_HASH:
        case RZ_CSS_TOKEN_RGB:
            status = RZ_CSS_PropVal_SetColor(parser, value, lexical, text) ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE;
            break;
        case RZ_CSS_TOKEN_URI:
            status = RZ_CSS_PropVal_SetImage(value, text, processor) ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE;
            break;
        case RZ_CSS_TOKEN_STRING: {
            // The buffer passes from the scoped text to the new text object, so it must not be
            // freed when the scope ends.
            RZ_Ucs2* own = scoped.Release();
            if (!own) return RZ_STAT_OUT_OF_MEMORY;
            RZ_Text_Abstract_t* object = RZ_Text_UCS2_New(own, 0, RZ_TEXT_TAKE_OWNERSHIP);
            if (!object) return RZ_STAT_OUT_OF_MEMORY;
            *value = RZ_CSS_Value_Object(RZ_CSS_ValueType_Text, object);
            status = RZ_STAT_SUCCESS;
            break;
        }
        default: {
            // What is left is numeric. The kind goes along with the number, so the property can
            // treat the same digits differently by unit; text that doesn't read as a number leaves
            // the failure status in place.
            const RZ_Ucs2* end = nullptr;
            float number = 0;
            if (RZ_Str_CvtToFloat32(text, &end, &number) == RZ_STAT_SUCCESS)
                status = RZ_CSS_PropVal_SetNumber(propertyToken, value, kind, number) ? RZ_STAT_SUCCESS
                                                                                      : RZ_STAT_FAILURE;
            break;
        }
    }
    return status;
}

// The gate for new values on their way to the box. A declaration that is outranked, unknown or of
// a type the property doesn't accept is dropped and still counts as a success, so the block goes
// on; only a want of memory is reported.
RZ_Status_t RZ_CSS_DeclarationListHandle_SetProperty(const RZ_CSS_DeclarationListHandle_t*, RZ_Uint16 propertyToken,
                                                     RZ_LMgr_PropertyValue_t* value, bool important,
                                                     RZ_LMgr_PropertyList_t* appliedList, RZ_LMgr_Box_t* box) {
    const RZ_CSS_PropertyEntry* entry = RZ_CSS_PropertyTable_GetPropertyEntryByToken(&RZ_CSS_PropertyTable,
                                                                                     propertyToken);
    if (!entry) return RZ_STAT_SUCCESS;
    // An ordinary declaration gives way to a stored value unless this same block stored it. With
    // red left by an earlier block, blue is dropped; with red recorded by this block, blue
    // replaces it.
    if (!important && Holds(box, propertyToken) && !Recorded(appliedList, propertyToken)) return RZ_STAT_SUCCESS;
    const RZ_Uint8 type = TypeOf(*value);
    RZ_LMgr_PropertyValue_t applied = *value;
    applied.type = type;
    // Bit n of the mask stands for value type n; the range check keeps the shift within the 32
    // bits. The inherit keyword passes whatever the mask says.
    const bool accepted = type < 32 && (entry->typeMask & (1u << type)) != 0;
    if (!accepted && !IsKeyword(applied, RZ_CSS_KW_INHERIT)) {
        // A plain number where lengths are accepted is taken as pixels.
        if (type != RZ_CSS_ValueType_Number || !(entry->typeMask & (1u << RZ_CSS_ValueType_Px))) return RZ_STAT_SUCCESS;
        // The fraction is cut off, not rounded: 12.7 becomes 12 pixels.
        applied = RZ_CSS_Value_Px(RZ_CSS_TruncateToInt(value->value.number));
    }
    if (RZ_LMgr_Box_SetProperty(box, propertyToken, &applied) != RZ_STAT_SUCCESS) return RZ_STAT_OUT_OF_MEMORY;
    // The box owns the object now, so the caller's pointer is cleared to keep it from being
    // released twice. When the store fails this is not reached, and the caller still releases its
    // object.
    if (RZ_CSS_IsObjectType(type)) value->value.object = nullptr;
    return Record(appliedList, propertyToken, applied);
}

// Stores a property that has four sides, either whole or side by side. The box holds the shorthand
// or single sides, not both: the shorthand is kept as one entry while no side is set, and is split
// up as soon as the sides may differ. The table gives the shorthand token first, then top, bottom,
// left and right.
RZ_Status_t RZ_CSS_DeclarationListHandle_SetBoxSides(const RZ_CSS_DeclarationListHandle_t* handle,
                                                     RZ_Uint16 propertyToken, const RZ_CSS_SideTable_t sideTable,
                                                     RZ_LMgr_PropertyValue_t* values, RZ_Uint32 count, bool important,
                                                     RZ_LMgr_PropertyList_t* appliedList, RZ_LMgr_Box_t* box) {
    const RZ_Uint16 shorthand = sideTable[0];
    // One value and no side stored yet: a single entry is enough. If the shorthand is stored
    // already, the setter decides whether it may be replaced.
    if (propertyToken == shorthand && count == 1 && !Holds(box, sideTable[1]) && !Holds(box, sideTable[2]) &&
        !Holds(box, sideTable[3]) && !Holds(box, sideTable[4]))
        return RZ_CSS_DeclarationListHandle_SetProperty(handle, shorthand, &values[0], important, appliedList, box);
    RZ_LMgr_PropertyValue_t old{};
    if (RZ_LMgr_Box_GetStoredProperty(box, shorthand, &old) == RZ_STAT_SUCCESS) {
        const bool recorded = Recorded(appliedList, shorthand);
        // The shorthand came from a stronger block and covers all four sides, so an ordinary
        // declaration can change none of them.
        if (!important && !recorded) return RZ_STAT_SUCCESS;
        RZ_LMgr_Box_RemoveProperty(box, shorthand);
        // Its record goes with it; the sides below take over the mark, so a later declaration of
        // this block can still replace them.
        if (recorded) RZ_LMgr_PropertyList_Remove(appliedList, shorthand);
        // The sides take the shorthand's value so that they can be
        // overridden one by one.
        for (int i = 1; i <= 4; ++i) {
            // A side with a value of its own keeps it.
            if (Holds(box, sideTable[i])) continue;
            if (RZ_LMgr_Box_SetProperty(box, sideTable[i], &old) != RZ_STAT_SUCCESS) return RZ_STAT_OUT_OF_MEMORY;
            // Recorded only if the shorthand was. Sides split from a stronger block's shorthand
            // stay unrecorded, so an important declaration for one side doesn't open the other
            // three to ordinary ones.
            if (recorded && Record(appliedList, sideTable[i], old) != RZ_STAT_SUCCESS) return RZ_STAT_OUT_OF_MEMORY;
        }
    }
    // A single side uses only its first value. The split above has to come first, or the stored
    // shorthand would remain beside it.
    if (propertyToken != shorthand)
        return RZ_CSS_DeclarationListHandle_SetProperty(handle, propertyToken, &values[0], important, appliedList,
                                                        box);
    // Top, bottom, left, right by the number of values.
    int pick[4] = {0, 0, 0, 0};
    // With three values 1, 2 and 3, top gets 1, bottom 3, and left and right 2. With four, the
    // written order is top, right, bottom, left, hence index 3 for left and 1 for right. One value
    // leaves every index at 0, and values past the fourth are not used.
    switch (count < 4 ? count : 4) {
        case 2: pick[0] = 0; pick[1] = 0; pick[2] = 1; pick[3] = 1; break;
        case 3: pick[0] = 0; pick[1] = 2; pick[2] = 1; pick[3] = 1; break;
        case 4: pick[0] = 0; pick[1] = 2; pick[2] = 3; pick[3] = 1; break;
        default: break;
    }
    RZ_Status_t status = RZ_STAT_SUCCESS;
    // Each side goes through precedence on its own, so a side held by a stronger block stays while
    // the others change.
    for (int i = 0; i < 4; ++i) {
        status = RZ_CSS_DeclarationListHandle_SetProperty(handle, sideTable[i + 1], &values[pick[i]], important,
                                                          appliedList, box);
        if (status == RZ_STAT_OUT_OF_MEMORY) return status;
    }
    return status;
}

// Spreads a border declaration over width, style and colour, telling its values apart by type and
// not by their order. For token 34 the position is 0 and the three shorthands 21, 2 and 1 are set;
// for 35 it is 1 and the single sides 24, 32 and 28 are. At most three values are used.
RZ_Status_t RZ_CSS_DeclarationListHandle_SetBorder(const RZ_CSS_DeclarationListHandle_t* handle,
                                                   RZ_Uint16 propertyToken, RZ_LMgr_PropertyValue_t* values,
                                                   RZ_Uint32 count, bool important,
                                                   RZ_LMgr_PropertyList_t* appliedList, RZ_LMgr_Box_t* box) {
    const int position = BorderPosition(propertyToken);
    // The position indexes the tables below, so only the tokens 34 to 38 may come here.
    RZ_ASSERT(position >= 0);
    const RZ_Uint16 width = RZ_CSS_BorderWidthSides[position];
    const RZ_Uint16 style = RZ_CSS_BorderStyleSides[position];
    const RZ_Uint16 colour = RZ_CSS_BorderColorSides[position];
    RZ_Status_t status = RZ_STAT_SUCCESS;
    for (RZ_Uint32 i = 0; i < count && i < 3; ++i) {
        RZ_LMgr_PropertyValue_t* v = &values[i];
        // Inherit applies to width, style and colour together and ends the declaration. A keyword
        // owns no object, so the same value can be stored three times.
        if (IsKeyword(*v, RZ_CSS_KW_INHERIT)) {
            const RZ_Uint16 tokens[3] = {width, style, colour};
            const RZ_Uint16* const tables[3] = {RZ_CSS_BorderWidthSides, RZ_CSS_BorderStyleSides,
                                                RZ_CSS_BorderColorSides};
            for (int k = 0; k < 3; ++k) {
                status = RZ_CSS_DeclarationListHandle_SetBoxSides(handle, tokens[k], tables[k], v, 1, important,
                                                                  appliedList, box);
                if (status == RZ_STAT_OUT_OF_MEMORY) return status;
            }
            return status;
        }
        if (IsKeyword(*v))
            status = RZ_CSS_DeclarationListHandle_SetBoxSides(handle, style, RZ_CSS_BorderStyleSides, v, 1, important,
                                                              appliedList, box);
        else if (TypeOf(*v) == RZ_CSS_ValueType_Color)
            status = RZ_CSS_DeclarationListHandle_SetBoxSides(handle, colour, RZ_CSS_BorderColorSides, v, 1,
                                                              important, appliedList, box);
        else
            status = RZ_CSS_DeclarationListHandle_SetBoxSides(handle, width, RZ_CSS_BorderWidthSides, v, 1, important,
                                                              appliedList, box);
        if (status == RZ_STAT_OUT_OF_MEMORY) return status;
    }
    return status;
}

// Sorts up to three values by type, in whatever order they were written: an integer is the weight,
// text the family, normal or small-caps the variant, another keyword the style, and anything else
// the size.
RZ_Status_t RZ_CSS_DeclarationListHandle_SetFont(const RZ_CSS_DeclarationListHandle_t* handle,
                                                 RZ_LMgr_PropertyValue_t* values, RZ_Uint32 count, bool important,
                                                 RZ_LMgr_PropertyList_t* appliedList, RZ_LMgr_Box_t* box) {
    RZ_Status_t status = RZ_STAT_SUCCESS;
    for (RZ_Uint32 i = 0; i < count && i < 3; ++i) {
        RZ_LMgr_PropertyValue_t* v = &values[i];
        RZ_Uint16 target = RZ_CSS_PROP_FONT_SIZE;
        if (TypeOf(*v) == RZ_CSS_ValueType_Integer) {
            target = RZ_CSS_PROP_FONT_WEIGHT;
        } else if (TypeOf(*v) == RZ_CSS_ValueType_Text) {
            target = RZ_CSS_PROP_FONT_FAMILY;
        } else if (IsKeyword(*v, RZ_CSS_KW_NORMAL) || IsKeyword(*v, RZ_CSS_KW_SMALL_CAPS)) {
            target = RZ_CSS_PROP_FONT_VARIANT;
        } else if (IsKeyword(*v, RZ_CSS_KW_INHERIT)) {
            // Inherit covers all five font properties at once, and values after it are not looked
            // at.
            const RZ_Uint16 all[5] = {RZ_CSS_PROP_FONT_FAMILY, RZ_CSS_PROP_FONT_SIZE, RZ_CSS_PROP_FONT_WEIGHT,
                                      RZ_CSS_PROP_FONT_VARIANT, RZ_CSS_PROP_FONT_STYLE};
            for (RZ_Uint16 token : all) {
                status = RZ_CSS_DeclarationListHandle_SetProperty(handle, token, v, important, appliedList, box);
                if (status == RZ_STAT_OUT_OF_MEMORY) return status;
            }
            return status;
        } else if (IsKeyword(*v)) {
            target = RZ_CSS_PROP_FONT_STYLE;
        }
        status = RZ_CSS_DeclarationListHandle_SetProperty(handle, target, v, important, appliedList, box);
        if (status == RZ_STAT_OUT_OF_MEMORY) return status;
    }
    return status;
}

// Sorts up to three values: inside and outside set the position, an image sets the image, and
// anything else is tried as the marker type.
RZ_Status_t RZ_CSS_DeclarationListHandle_SetListStyle(const RZ_CSS_DeclarationListHandle_t* handle,
                                                      RZ_LMgr_PropertyValue_t* values, RZ_Uint32 count,
                                                      bool important, RZ_LMgr_PropertyList_t* appliedList,
                                                      RZ_LMgr_Box_t* box) {
    RZ_Status_t status = RZ_STAT_SUCCESS;
    for (RZ_Uint32 i = 0; i < count && i < 3; ++i) {
        RZ_LMgr_PropertyValue_t* v = &values[i];
        RZ_Uint16 target = RZ_CSS_PROP_LIST_STYLE_TYPE;
        if (IsKeyword(*v, RZ_CSS_KW_INSIDE) || IsKeyword(*v, RZ_CSS_KW_OUTSIDE))
            target = RZ_CSS_PROP_LIST_STYLE_POSITION;
        else if (TypeOf(*v) == RZ_CSS_ValueType_Image)
            target = RZ_CSS_PROP_LIST_STYLE_IMAGE;
        status = RZ_CSS_DeclarationListHandle_SetProperty(handle, target, v, important, appliedList, box);
        if (status == RZ_STAT_OUT_OF_MEMORY) return status;
    }
    return status;
}

// Only the first value is used, and it is stored as the background colour if that property accepts
// its type.
RZ_Status_t RZ_CSS_DeclarationListHandle_SetBackground(const RZ_CSS_DeclarationListHandle_t* handle,
                                                       RZ_LMgr_PropertyValue_t* values, RZ_Uint32 count,
                                                       bool important, RZ_LMgr_PropertyList_t* appliedList,
                                                       RZ_LMgr_Box_t* box) {
    if (count == 0) return RZ_STAT_SUCCESS;
    return RZ_CSS_DeclarationListHandle_SetProperty(handle, RZ_CSS_PROP_BACKGROUND_COLOR, &values[0], important,
                                                    appliedList, box);
}

// Gathers up to four values into one set of bits, since the property is stored as a single
// integer. Keywords 24 and 23 give 1 and 4, stored as 5.
RZ_Status_t RZ_CSS_DeclarationListHandle_SetTextDecoration(const RZ_CSS_DeclarationListHandle_t* handle,
                                                           RZ_LMgr_PropertyValue_t* values, RZ_Uint32 count,
                                                           bool important, RZ_LMgr_PropertyList_t* appliedList,
                                                           RZ_LMgr_Box_t* box) {
    RZ_Int32 flags = 0;
    for (RZ_Uint32 i = 0; i < count && i < 4; ++i) {
        RZ_LMgr_PropertyValue_t* v = &values[i];
        // Ends the declaration at once, and bits gathered from the values before it are dropped.
        if (IsKeyword(*v, RZ_CSS_KW_NONE))
            return RZ_CSS_DeclarationListHandle_SetProperty(handle, RZ_CSS_PROP_TEXT_DECORATION, v, important,
                                                            appliedList, box);
        if (IsKeyword(*v)) {
            switch (v->value.bits) {
                case 24: flags |= 1; break;
                case 25: flags |= 2; break;
                case 23: flags |= 4; break;
                case 26: flags |= 8; break;
                default: break;
            }
        } else if (TypeOf(*v) == RZ_CSS_ValueType_Integer) {
            // An integer replaces the bits gathered so far; keywords after it are added to it.
            flags = v->value.integer;
        }
    }
    // No value was recognised, so a property already stored is left as it is.
    if (flags == 0) return RZ_STAT_SUCCESS;
    RZ_LMgr_PropertyValue_t combined = RZ_CSS_Value_Integer(flags);
    return RZ_CSS_DeclarationListHandle_SetProperty(handle, RZ_CSS_PROP_TEXT_DECORATION, &combined, important,
                                                    appliedList, box);
}

// Chooses the setter by the property token and folds its status, so that only a want of memory
// ends the block. A declaration with no values does nothing.
RZ_Status_t RZ_CSS_DeclarationListHandle_ApplyProperty(const RZ_CSS_DeclarationListHandle_t* handle,
                                                       RZ_Uint16 propertyToken, RZ_LMgr_PropertyValue_t* values,
                                                       RZ_Uint32 count, bool important,
                                                       RZ_LMgr_PropertyList_t* appliedList, RZ_LMgr_Box_t* box) {
    RZ_ASSERT(count <= RZ_CSS_MAX_VALUES);
    if (count == 0) return RZ_STAT_SUCCESS;
    const RZ_Uint16 t = propertyToken;
    const RZ_Uint16* sides = nullptr;
    // Each range holds the shorthand and its four sides; for border colour and style the shorthand
    // lies apart from the sides, as 1 with 26 to 29 and 2 with 30 to 33.
    if (t == 1 || (t >= 26 && t <= 29)) sides = RZ_CSS_BorderColorSides;
    else if (t == 2 || (t >= 30 && t <= 33)) sides = RZ_CSS_BorderStyleSides;
    else if (t >= 5 && t <= 9) sides = RZ_CSS_PaddingSides;
    else if (t >= 10 && t <= 14) sides = RZ_CSS_MarginSides;
    else if (t >= 21 && t <= 25) sides = RZ_CSS_BorderWidthSides;
    if (sides)
        return Fold(RZ_CSS_DeclarationListHandle_SetBoxSides(handle, t, sides, values, count, important, appliedList,
                                                             box));
    if (t >= 34 && t <= 38)
        return Fold(RZ_CSS_DeclarationListHandle_SetBorder(handle, t, values, count, important, appliedList, box));
    switch (t) {
        case RZ_CSS_PROP_BACKGROUND:
            return Fold(RZ_CSS_DeclarationListHandle_SetBackground(handle, values, count, important, appliedList, box));
        case RZ_CSS_PROP_TEXT_DECORATION:
            return Fold(
                RZ_CSS_DeclarationListHandle_SetTextDecoration(handle, values, count, important, appliedList, box));
        case RZ_CSS_PROP_FONT:
            return Fold(RZ_CSS_DeclarationListHandle_SetFont(handle, values, count, important, appliedList, box));
        case RZ_CSS_PROP_LIST_STYLE:
            return Fold(RZ_CSS_DeclarationListHandle_SetListStyle(handle, values, count, important, appliedList, box));
        default:
            // A property with no parts takes its first value; the caller releases any others.
            return Fold(RZ_CSS_DeclarationListHandle_SetProperty(handle, t, &values[0], important, appliedList, box));
    }
}
