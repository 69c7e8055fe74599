# The calendar server's alarm scheduling (part of cldr_server).
