// Booted tests: device.
