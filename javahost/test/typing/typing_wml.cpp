#include "typing.h"

namespace typing {

void CheckWmlFields(std::ostringstream& problems) { (void)problems; }

}  // namespace typing
