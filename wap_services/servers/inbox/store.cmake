# The inbox store and its document readers: permanent memory (pmm) and the
# environment-settings record (wapset), the byte reader of the WML user agent
# (browser_wml), the dates (corelibs). Their tests run on a fresh data folder
# each; the SI and SL documents are made at test time by xml2wbxml.
list(APPEND WAP_INBOX_SRV_LIBS pmm wapset browser_wml corelibs phone_os simlib)
list(APPEND WAP_INBOX_SRV_TEST_INCLUDES ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
# The settings records reach the engine's and the WIM's stores by name: the
# tests link the phone with its stand-ins.
list(APPEND WAP_INBOX_SRV_TEST_LIBS phone_start r740_standins)
