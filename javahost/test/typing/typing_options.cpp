#include "typing.h"

namespace typing {

void CheckOptionsAndScripts(std::ostringstream& problems) { (void)problems; }

}  // namespace typing
