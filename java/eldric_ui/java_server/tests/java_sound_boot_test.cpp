// Booted tests: sound.
