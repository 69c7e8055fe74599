// A form liaison for the form boxes' tests: controls by number, each with
// an initial string or state, the values stored through the slots, and a
// record of the calls made. Single-choice groups (radio buttons, the
// options of one select) keep one control on; a control may refuse values.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rz_fbox_formbox.h"

namespace fboxtest {

// The control id of number n.
inline RZ_DOM_Node_t* Id(std::uintptr_t n) { return reinterpret_cast<RZ_DOM_Node_t*>(n); }

struct Control {
    // A string control (input, text area) has an initial string; the others
    // answer setStringValue with 0.
    bool isString = false;
    std::u16string initialString;
    bool initialBool = false;        // checked, or an option marked selected
    int group = 0;                   // non-zero: one of the group is on (radio buttons, single select options)
    bool multiple = false;           // isMultiple
    bool refuseFalse = false;        // setBoolValue(false) refused (a radio button)
    bool noValue = false;            // neither a string nor a state (a button): the value slots answer 0
    // Refuses a value (validateStringValue and setStringValue answer 148).
    std::function<bool(const std::u16string&)> refuse;
    // What is stored.
    std::optional<std::u16string> storedString;
    std::optional<bool> storedBool;
};

class Liaison {
public:
    Liaison();
    ~Liaison();
    Liaison(const Liaison&) = delete;
    Liaison& operator=(const Liaison&) = delete;

    RZ_FBox_FormLiaison_t* get() { return &object_.liaison; }
    Control& operator[](std::uintptr_t n) { return controls_[n]; }
    bool Has(std::uintptr_t n) const { return controls_.count(n) != 0; }
    // The state that getBoolValue gives.
    bool State(std::uintptr_t n);
    // The string that getStringValue gives (empty when none).
    std::u16string String(std::uintptr_t n);
    // Calls in order, as "slot(id)" or "slot()".
    std::vector<std::string> calls;
    // What the slots answer besides the values.
    RZ_Status_t submitStatus = RZ_STAT_SUCCESS;
    RZ_Status_t resetStatus = RZ_STAT_SUCCESS;
    bool noInitiallySelected = false;  // slot 12 answers 0 as a WML liaison would
    // Called after toggleBoolValue stored a value (a page rebuilt by the choice).
    std::function<void(std::uintptr_t)> onToggle;
    std::vector<RZ_DOM_Node_t*> submitted;

    // For the slots.
    struct Object {
        RZ_FBox_FormLiaison_t liaison;
        Liaison* self;
    };
    static Liaison* Of(RZ_FBox_FormLiaison_t* liaison) { return reinterpret_cast<Object*>(liaison)->self; }
    Control* Find(RZ_DOM_Node_t* id);
    void Record(const char* slot, RZ_DOM_Node_t* id);
    void SetBool(std::uintptr_t n, bool value);
    std::map<std::uintptr_t, RZ_Text_Abstract_t*> texts;  // handed out by getStringValue; owned

private:
    Object object_{};
    std::map<std::uintptr_t, Control> controls_;
};

extern const RZ_FBox_FormLiaison_Class_t TestLiaison_Class;

// A new UCS-2 text owning a copy of the string (browser heap).
RZ_Text_Abstract_t* NewText(const std::u16string& s);
// The characters of a text.
std::u16string TextOf(RZ_Text_Abstract_t* text);

}  // namespace fboxtest
