#include "wta_sm.h"
