// Membership of a character in thirteen Unicode general categories, as
// Unicode 3.1 assigned them. Each category is a constant object whose class
// record holds a sorted table of code-point ranges.
#pragma once

#include "rz_object.h"

// `first`, `first` + step, ... up to `last`; step 0 is the single `first`.
struct RZ_Unicode_Range_t {
    RZ_Uint32 first;
    RZ_Uint32 last;
    RZ_Uint32 step;
};

struct RZ_Unicode_CategoryClass_t {
    RZ_Object_Class_t core;
    RZ_Uint16 numRanges;
    const RZ_Unicode_Range_t* ranges;
};

extern const RZ_Unicode_CategoryClass_t RZ_Unicode_Category_Class;

// The category objects (Lu, Ll, Lm, Nd, Pc, Pd, Ps, Pe, Po, Sm, Sc, Sk, So).
extern const RZ_Object_Core_t RZ_Unicode_LetterUppercase;
extern const RZ_Object_Core_t RZ_Unicode_LetterLowercase;
extern const RZ_Object_Core_t RZ_Unicode_LetterModifier;
extern const RZ_Object_Core_t RZ_Unicode_NumberDecimalDigit;
extern const RZ_Object_Core_t RZ_Unicode_PunctuationConnector;
extern const RZ_Object_Core_t RZ_Unicode_PunctuationDash;
extern const RZ_Object_Core_t RZ_Unicode_PunctuationOpen;
extern const RZ_Object_Core_t RZ_Unicode_PunctuationClose;
extern const RZ_Object_Core_t RZ_Unicode_PunctuationOther;
extern const RZ_Object_Core_t RZ_Unicode_SymbolMath;
extern const RZ_Object_Core_t RZ_Unicode_SymbolCurrency;
extern const RZ_Object_Core_t RZ_Unicode_SymbolModifier;
extern const RZ_Object_Core_t RZ_Unicode_SymbolOther;

// Their class records.
extern const RZ_Unicode_CategoryClass_t RZ_Unicode_LetterUppercase_Class;
extern const RZ_Unicode_CategoryClass_t RZ_Unicode_LetterLowercase_Class;
extern const RZ_Unicode_CategoryClass_t RZ_Unicode_LetterModifier_Class;
extern const RZ_Unicode_CategoryClass_t RZ_Unicode_NumberDecimalDigit_Class;
extern const RZ_Unicode_CategoryClass_t RZ_Unicode_PunctuationConnector_Class;
extern const RZ_Unicode_CategoryClass_t RZ_Unicode_PunctuationDash_Class;
extern const RZ_Unicode_CategoryClass_t RZ_Unicode_PunctuationOpen_Class;
extern const RZ_Unicode_CategoryClass_t RZ_Unicode_PunctuationClose_Class;
extern const RZ_Unicode_CategoryClass_t RZ_Unicode_PunctuationOther_Class;
extern const RZ_Unicode_CategoryClass_t RZ_Unicode_SymbolMath_Class;
extern const RZ_Unicode_CategoryClass_t RZ_Unicode_SymbolCurrency_Class;
extern const RZ_Unicode_CategoryClass_t RZ_Unicode_SymbolModifier_Class;
extern const RZ_Unicode_CategoryClass_t RZ_Unicode_SymbolOther_Class;

bool RZ_Unicode_Category_IsMember(const void* category, RZ_Uint32 character);
