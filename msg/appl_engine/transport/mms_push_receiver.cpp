#include "mms_push_receiver.h"
