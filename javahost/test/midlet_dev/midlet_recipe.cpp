#include "midlet_dev/midlet_dev.h"

namespace midlet_dev {

void CheckCompileRecipe(std::ostringstream&) {}

}  // namespace midlet_dev
