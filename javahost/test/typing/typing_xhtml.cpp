#include "typing.h"

namespace typing {

void CheckXhtmlFields(std::ostringstream& problems) { (void)problems; }

}  // namespace typing
