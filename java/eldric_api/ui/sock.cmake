# What the raw socket natives add to the library and its tests (list(APPEND ...) only).
# The natives reach the PC's sockets through the simulation runtime, read
# the raw protocols' switch and hand their answers over at the port's
# scheduling points (jam_runtime).
list(APPEND ELDRIC_UI_API_LIBS simlib jam_runtime kvm_port_switches)
