// Stand-in for the text layout engine's mirrored-character table, which the
// OutDev object installs at its construction: it counts the calls. Deleted
// by the [Rich text layout] issue.
#pragma once

void txl_mirror_table_init();

// ---- Test view ----
unsigned long txl_mirror_table_init_count();
