// Booted tests: http.
