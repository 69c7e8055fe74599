#include "midlet_dev/midlet_dev.h"

namespace midlet_dev {

void CheckBrokenSuites(std::ostringstream&) {}

}  // namespace midlet_dev
