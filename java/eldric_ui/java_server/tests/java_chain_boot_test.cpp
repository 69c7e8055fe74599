// Booted tests: chain.
