// Stand-in for the WML content handler's form liaison (the WML forms come
// later): a liaison whose every operation answers 0, but for the reading of
// an input's value, which answers 1 with no value (an input box reads its
// value when it is made, and could not be made otherwise).
#pragma once

struct RZ_FBox_FormLiaison_t;
struct RZ_Wml1x_ContentHandler_t;

// Null when out of memory; deleted with RZ_Object_Delete.
RZ_FBox_FormLiaison_t* RZ_Wml1x_FormLiaison_New(RZ_Wml1x_ContentHandler_t* ch);
