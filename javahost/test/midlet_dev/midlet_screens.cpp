#include "midlet_dev/midlet_dev.h"

namespace midlet_dev {

void CheckScreens(std::ostringstream&) {}

}  // namespace midlet_dev
