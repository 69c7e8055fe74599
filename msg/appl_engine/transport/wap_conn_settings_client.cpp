#include "wap_conn_settings_client.h"
