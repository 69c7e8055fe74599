# The WAP settings store: the setting sets in permanent memory (pmm), their
# memory blocks (phone_os). Its tests run on a fresh data folder each.
list(APPEND WAPSET_LIBS pmm phone_os)
list(APPEND WAPSET_TEST_INCLUDES ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
