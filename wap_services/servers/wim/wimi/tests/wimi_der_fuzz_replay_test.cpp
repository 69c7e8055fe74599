// Fuzz replay: follows.
