#include "wta_controllers.h"
