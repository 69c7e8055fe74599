// Script strings: counted UCS-2 strings that may hold any code unit, zero
// included. Every operation that returns a string returns a new one owned
// by the caller (str_free); on an allocation failure it returns null and
// records interpreter error 9.
#pragma once

#include "scr_types.h"

// n in 0..65535 (the caller never asks for more); copies n units from src,
// or zero-fills when src is null.
ScriptStr* str_new(RZ_Uint32 n, const RZ_Ucs2* src);
void str_free(ScriptStr* s);
RZ_Uint16 str_length(const ScriptStr* s);
RZ_Ucs2* str_chars(ScriptStr* s);
const RZ_Ucs2* str_chars(const ScriptStr* s);
ScriptStr* str_empty();
ScriptStr* str_dup(const ScriptStr* s);             // null for null
ScriptStr* str_from_ucs2(const RZ_Ucs2* text);      // the empty string for null
ScriptStr* str_concat(const ScriptStr* a, const ScriptStr* b);
ScriptStr* str_concat3(const ScriptStr* a, const ScriptStr* b, const ScriptStr* c);
int str_compare(const ScriptStr* a, const ScriptStr* b);  // -1, 0, 1
RZ_Ucs2 str_char_at(const ScriptStr* s, RZ_Int32 index);   // 0 and error 3 outside
ScriptStr* str_substring(const ScriptStr* s, RZ_Int32 start, RZ_Int32 count);
RZ_Int32 str_find(const ScriptStr* s, const ScriptStr* pattern, RZ_Int32 start);
ScriptStr* str_replace(const ScriptStr* s, const ScriptStr* oldText, const ScriptStr* newText);
RZ_Int32 str_count_char(const ScriptStr* s, RZ_Ucs2 ch);
ScriptStr* str_element_at(const ScriptStr* s, RZ_Int32 index, RZ_Ucs2 separator);
ScriptStr* str_remove_at(const ScriptStr* s, RZ_Int32 index, RZ_Ucs2 separator);
ScriptStr* str_replace_at(const ScriptStr* s, const ScriptStr* element, RZ_Int32 index, RZ_Ucs2 separator);
ScriptStr* str_insert_at(const ScriptStr* s, const ScriptStr* element, RZ_Int32 index, RZ_Ucs2 separator);
ScriptStr* str_squeeze(const ScriptStr* s);
ScriptStr* str_trim(const ScriptStr* s);
bool str_is_empty(const ScriptStr* s);
