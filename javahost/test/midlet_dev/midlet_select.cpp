#include "midlet_dev/midlet_dev.h"

namespace midlet_dev {

void CheckSelectKey(std::ostringstream&) {}

}  // namespace midlet_dev
