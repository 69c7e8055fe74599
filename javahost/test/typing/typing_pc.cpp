#include "typing.h"

namespace typing {

void CheckPcCharacters(std::ostringstream& problems) { (void)problems; }

}  // namespace typing
