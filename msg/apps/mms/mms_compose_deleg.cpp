#include "mms_compose_deleg.h"

void* mms_compose_delegApplication_create(OocWord, void*) { return nullptr; }
