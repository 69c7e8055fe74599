// The character entities of XHTML pages: the 252 of HTML 4.01 and apos,
// for the DOM helper's replacement of entity references.
#pragma once

#include "rz_hed_domhelper.h"

extern const RZ_HED_EntitySet_t RZ_XHTML_EntitySet;
