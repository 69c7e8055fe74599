// PKCS#15 record decoders: cases follow.
