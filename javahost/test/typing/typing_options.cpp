#include "typing.h"

namespace typing {

void CheckOptionsAndScripts(std::ostringstream& problems) {
    CheckScriptNotes(problems);
}

}  // namespace typing
