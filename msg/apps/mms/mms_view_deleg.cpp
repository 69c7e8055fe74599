#include "mms_view_deleg.h"

void* mms_view_delegApplication_create(OocWord, void*) { return nullptr; }
