/*
 * Serves as the form liaison in the form box tests: controls are entries in a map, found by the
 * number that their node id carries. The boxes call through the class table, whose functions get
 * from the liaison to its Liaison object, mostly record the call, and then read or change the
 * entry. A stored value hides the initial one until it is cleared. Controls hold either a string
 * or a bool, and asking for the wrong kind fails or gives no text. NewText and TextOf convert
 * between texts and strings for the tests as well.
 */
#include "fbox_test_liaison.h"

#include <cstring>

#include "rzx_mem_ujx.h"

namespace fboxtest {

// Asks for a copy, so the text does not depend on s, which is often a temporary. The caller has to
// delete the text or pass it on.
RZ_Text_Abstract_t* NewText(const std::u16string& s) {
    return RZ_Text_UCS2_New(const_cast<char16_t*>(s.c_str()), static_cast<RZ_Text_Length_t>(s.size()), RZ_TEXT_COPY);
}

// A null text and one whose characters cannot be had both read as an empty string.
std::u16string TextOf(RZ_Text_Abstract_t* text) {
    if (!text) return {};
    RZ_Text_Length_t count = 0;
    RZ_Bool mustFree = 0;
    RZ_Ucs2* chars = RZ_Text_GetUCS2Buffer(text, 2, &count, &mustFree);
    std::u16string out;
    if (chars) out.assign(reinterpret_cast<const char16_t*>(chars), count);
    // The buffer is freed only when the text says so, and after its characters were copied out.
    if (chars && mustFree) RZ_Mem_Free(chars);
    return out;
}

namespace {

Liaison* L(RZ_FBox_FormLiaison_t* liaison) { return Liaison::Of(liaison); }
// The id is a number dressed as a pointer; nothing here looks through it.
std::uintptr_t N(RZ_DOM_Node_t* id) { return reinterpret_cast<std::uintptr_t>(id); }

RZ_Status_t AddControl(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id) {
    L(liaison)->Record("addControl", id);
    return RZ_STAT_SUCCESS;
}

// Stores the initial string unless a value is already stored. One that is too long is left out but
// still counts as success: "abcd" with a maxChars of 3 stores nothing.
RZ_Status_t InitStringValue(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id, RZ_Uint16 maxChars) {
    Liaison* self = L(liaison);
    self->Record("initStringValue", id);
    Control* c = self->Find(id);
    if (!c || !c->isString) return RZ_STAT_FAILURE;
    if (!c->storedString && c->initialString.size() <= maxChars) c->storedString = c->initialString;
    return RZ_STAT_SUCCESS;
}

// On success the text is taken over and deleted here; on a failure it is still the caller's. A
// null text clears the stored value, so the initial one shows again.
RZ_Status_t SetStringValue(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id, RZ_Text_Abstract_t* text) {
    Liaison* self = L(liaison);
    self->Record("setStringValue", id);
    Control* c = self->Find(id);
    if (!c || !c->isString) return RZ_STAT_FAILURE;
    if (!text) {
        c->storedString.reset();
        return RZ_STAT_SUCCESS;
    }
    const std::u16string value = TextOf(text);
    // Refused before anything is stored, so the former value remains.
    if (c->refuse && c->refuse(value)) return RZ_STAT_FBOX_INVALID_INPUT;
    c->storedString = value;
    RZ_Object_Delete(text);  // taken over on success
    return RZ_STAT_SUCCESS;
}

// Only answers: it neither stores the value nor takes the text. A control without an entry or
// without a refuse rule accepts everything.
RZ_Status_t ValidateStringValue(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id, RZ_Text_Abstract_t* text) {
    Liaison* self = L(liaison);
    self->Record("validateStringValue", id);
    Control* c = self->Find(id);
    if (c && c->refuse && c->refuse(TextOf(text))) return RZ_STAT_FBOX_INVALID_INPUT;
    return RZ_STAT_SUCCESS;
}

// The text handed out stays the liaison's. The next call for the same control deletes it, so the
// caller must neither delete nor keep it. An unknown control is a success with a null text.
RZ_Status_t GetStringValue(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id, RZ_Text_Abstract_t** text) {
    Liaison* self = L(liaison);
    self->Record("getStringValue", id);
    *text = nullptr;
    Control* c = self->Find(id);
    if (!c || !c->isString) return RZ_STAT_SUCCESS;
    if (!c->storedString) c->storedString = c->initialString;
    // A reference into the map, so the new text is remembered for the next call and for the
    // destructor.
    RZ_Text_Abstract_t*& kept = self->texts[N(id)];
    if (kept) RZ_Object_Delete(kept);
    kept = NewText(*c->storedString);
    *text = kept;
    return kept ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

// A null value clears the stored state. A control with refuseFalse can be checked here but not
// unchecked.
RZ_Status_t SetBoolValue(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id, const RZ_Uint8* value) {
    Liaison* self = L(liaison);
    self->Record("setBoolValue", id);
    Control* c = self->Find(id);
    if (!c || c->isString || c->noValue) return RZ_STAT_FAILURE;
    if (!value) {
        c->storedBool.reset();
        return RZ_STAT_SUCCESS;
    }
    if (!*value && c->refuseFalse) return RZ_STAT_FAILURE;
    self->SetBool(N(id), *value != 0);
    return RZ_STAT_SUCCESS;
}

// On a failure the caller's value is left as it was.
RZ_Status_t GetBoolValue(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id, RZ_Uint8* value) {
    Liaison* self = L(liaison);
    self->Record("getBoolValue", id);
    Control* c = self->Find(id);
    if (!c || c->isString || c->noValue) return RZ_STAT_FAILURE;
    *value = self->State(N(id)) ? 1 : 0;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t ToggleBoolValue(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id) {
    Liaison* self = L(liaison);
    self->Record("toggleBoolValue", id);
    Control* c = self->Find(id);
    if (!c || c->isString || c->noValue) return RZ_STAT_FAILURE;
    const RZ_Uint8 value = self->State(N(id)) ? 0 : 1;
    if (!value && c->refuseFalse) return RZ_STAT_FAILURE;
    self->SetBool(N(id), value != 0);
    // Called after the state is stored, so the hook sees the new one; a refused toggle does not
    // reach it.
    if (self->onToggle) self->onToggle(N(id));
    return RZ_STAT_SUCCESS;
}

RZ_Status_t Reset(RZ_FBox_FormLiaison_t* liaison) {
    L(liaison)->Record("reset", nullptr);
    return L(liaison)->resetStatus;
}

// The control is noted even when submitStatus makes the call fail.
RZ_Status_t Submit(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id) {
    L(liaison)->Record("submit", id);
    L(liaison)->submitted.push_back(id);
    return L(liaison)->submitStatus;
}

RZ_Uint8 IsMultiple(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id) {
    Control* c = L(liaison)->Find(id);
    return c && c->multiple ? 1 : 0;
}

// noInitiallySelected turns this answer off for all controls, while getInitialBoolValue goes on
// giving the initial state.
RZ_Uint8 IsInitiallySelected(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id) {
    if (L(liaison)->noInitiallySelected) return 0;
    Control* c = L(liaison)->Find(id);
    return c && c->initialBool ? 1 : 0;
}

RZ_Uint8 GetInitialBoolValue(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id) {
    L(liaison)->Record("getInitialBoolValue", id);
    Control* c = L(liaison)->Find(id);
    return c && c->initialBool ? 1 : 0;
}

RZ_Status_t InitBoolValue(RZ_FBox_FormLiaison_t* liaison, RZ_DOM_Node_t* id) {
    L(liaison)->Record("initBoolValue", id);
    return RZ_STAT_SUCCESS;
}

}  // namespace

// The functions are placed by position, so their order must be that of the class's slots:
// toggleBoolValue comes before getBoolValue here, unlike above.
const RZ_FBox_FormLiaison_Class_t TestLiaison_Class = {
    {{{RZ_Class(&RZ_FBox_FormLiaison_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(Liaison::Object), nullptr, nullptr},
    AddControl, InitStringValue, SetStringValue, ValidateStringValue, GetStringValue, SetBoolValue, ToggleBoolValue,
    GetBoolValue, Reset, Submit, IsMultiple, IsInitiallySelected, GetInitialBoolValue, InitBoolValue,
};

// self holds this object's own address, so a Liaison has to stay where it was made.
Liaison::Liaison() {
    object_.liaison.core.objClass = RZ_Class(&TestLiaison_Class);
    object_.self = this;
}

Liaison::~Liaison() {
    for (auto& [n, text] : texts)
        if (text) RZ_Object_Delete(text);
}

// Does not create an entry, unlike State, String and SetBool, which index the map.
Control* Liaison::Find(RZ_DOM_Node_t* id) {
    auto it = controls_.find(N(id));
    return it == controls_.end() ? nullptr : &it->second;
}

void Liaison::Record(const char* slot, RZ_DOM_Node_t* id) {
    calls.push_back(std::string(slot) + "(" + (id ? std::to_string(N(id)) : std::string()) + ")");
}

bool Liaison::State(std::uintptr_t n) {
    Control& c = controls_[n];
    return c.storedBool ? *c.storedBool : c.initialBool;
}

std::u16string Liaison::String(std::uintptr_t n) {
    Control& c = controls_[n];
    return c.storedString ? *c.storedString : c.initialString;
}

// Checking a control unchecks the others of its group; group 0 means none. They get a stored false
// and not a cleared value, because a control that is initially checked would otherwise read as
// checked again.
void Liaison::SetBool(std::uintptr_t n, bool value) {
    Control& c = controls_[n];
    if (value && c.group != 0)
        for (auto& [m, other] : controls_)
            if (m != n && other.group == c.group) other.storedBool = false;
    c.storedBool = value;
}

}  // namespace fboxtest
