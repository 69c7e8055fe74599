"""The record MACs of TLS 1.0 (HMAC-SHA-1, RFC 2246 6.2.3.1) and SSL 3.0 (the
40-byte pad construction over SHA-1), from Python's hmac and hashlib.

Reads lines "protocol type version sequence secret data" (numbers in hex,
sequence, secret and data as hex strings, "-" for none) from the file named
by the argument and prints one MAC in hex per line.
"""
import hashlib
import hmac
import struct
import sys


def unhex(text):
    return b"" if text == "-" else bytes.fromhex(text)


def tls10(content_type, version, sequence, secret, data):
    header = sequence + struct.pack(">BHH", content_type, version, len(data))
    return hmac.new(secret, header + data, hashlib.sha1).digest()


def ssl30(content_type, sequence, secret, data):
    inner = hashlib.sha1(secret + b"\x36" * 40 + sequence + struct.pack(">BH", content_type, len(data)) + data)
    return hashlib.sha1(secret + b"\x5c" * 40 + inner.digest()).digest()


def main(path):
    with open(path) as cases:
        for line in cases:
            protocol, content_type, version, sequence, secret, data = line.split()
            protocol, content_type, version = int(protocol, 16), int(content_type, 16), int(version, 16)
            sequence, secret, data = unhex(sequence), unhex(secret), unhex(data)
            if protocol == 0x0301:
                mac = tls10(content_type, version, sequence, secret, data)
            elif protocol == 0x0300:
                mac = ssl30(content_type, sequence, secret, data)
            else:
                raise SystemExit("unknown protocol %x" % protocol)
            print(mac.hex())


if __name__ == "__main__":
    main(sys.argv[1])
