// What the application's object and its states share.
#pragma once

#include "cod_app.h"

namespace cod {

// Frees the copy of the dispatched descriptor.
void FreeContent(CodApp* app);

}  // namespace cod
