// Booted tests: socket.
