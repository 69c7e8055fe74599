#include "typing.h"

namespace typing {

void CheckOpenWhileShowing(std::ostringstream& problems) { (void)problems; }

}  // namespace typing
