#include "wta_server.h"
