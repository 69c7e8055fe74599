#include "mms_url_loader.h"
