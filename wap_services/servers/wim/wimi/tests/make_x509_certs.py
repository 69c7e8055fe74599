#!/usr/bin/python3
"""Certificates for the X.509 field reader's tests, made by openssl and
python3-cryptography in the folder given, each NAME.der with what
cryptography reads from it, for the test to compare against:
NAME.tbs, NAME.sig, NAME.serial, NAME.issuer, NAME.subject (DER bytes),
NAME.n and NAME.e (the key's modulus and exponent, unsigned big-endian) and
NAME.aki (the authority key identifier, when there is one); noseconds has
none of these (nor gentime_noseconds): cryptography refuses their times.

  root_v1   version 1, self-signed, no extensions (openssl x509 -signkey)
  ca_v3     version 3 CA with basic constraints and key usage (openssl req)
  leaf      version 3 leaf signed by ca_v3, SANs, authority key id, 1024-bit key
  leaf1023  the same with a 1023-bit key (a modulus of 128 bytes)
  dates     valid from 1950-01-01 00:00:00 to 2049-12-31 23:59:59 (cryptography)
  noseconds leaf with its notBefore rewritten without seconds (YYMMDDHHMMZ)
  gentime_noseconds gentime with its notAfter without seconds (YYYYMMDDHHMMZ)
  gentime   valid to 2060, notAfter a GeneralizedTime (cryptography)
  turn2050  valid from 2049-12-31 23:59:59 (UTCTime) to 2050-01-01 00:00:00
            (GeneralizedTime)
"""
import datetime
import os
import subprocess
import sys
import warnings

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.x509.oid import NameOID

out = sys.argv[1]
warnings.simplefilter("ignore")  # SHA-1 signatures are what the readers know


def path(name):
    return os.path.join(out, name)


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True)


def write(name, data):
    with open(path(name), "wb") as f:
        f.write(data)


def unsigned(value):
    return value.to_bytes(max(1, (value.bit_length() + 7) // 8), "big")


def signed(value):
    return value.to_bytes(value.bit_length() // 8 + 1, "big", signed=True)


def oracle(name):
    with open(path(name + ".der"), "rb") as f:
        der = f.read()
    cert = x509.load_der_x509_certificate(der)
    write(name + ".tbs", cert.tbs_certificate_bytes)
    write(name + ".sig", cert.signature)
    write(name + ".serial", signed(cert.serial_number))
    write(name + ".issuer", cert.issuer.public_bytes())
    write(name + ".subject", cert.subject.public_bytes())
    numbers = cert.public_key().public_numbers()
    write(name + ".n", unsigned(numbers.n))
    write(name + ".e", unsigned(numbers.e))
    try:
        aki = cert.extensions.get_extension_for_class(x509.AuthorityKeyIdentifier).value
        write(name + ".aki", aki.key_identifier)
    except (x509.ExtensionNotFound, ValueError):
        pass


def to_der(pem, name):
    openssl("x509", "-in", path(pem), "-outform", "DER", "-out", path(name + ".der"))


# --- DER rewriting for the certificate without seconds ---
def tlv(data, i):
    tag = data[i]
    first = data[i + 1]
    if first < 0x80:
        return tag, i + 2, first
    n = first & 0x7F
    return tag, i + 2 + n, int.from_bytes(data[i + 2:i + 2 + n], "big")


def encode(tag, content):
    n = len(content)
    if n < 0x80:
        head = bytes([n])
    else:
        b = unsigned(n)
        head = bytes([0x80 | len(b)]) + b
    return bytes([tag]) + head + content


def children(data):
    i, items = 0, []
    while i < len(data):
        tag, start, length = tlv(data, i)
        items.append((tag, data[start:start + length]))
        i = start + length
    return items


def drop_seconds(der, which):
    (_, cert), = children(der)
    parts = children(cert)
    tbs = children(parts[0][1])
    at = 4 if tbs[0][0] == 0xA0 else 3  # version, serial, signature, issuer, validity
    validity = children(tbs[at][1])
    tag, text = validity[which]
    validity[which] = (tag, text[:-3] + b"Z")
    tbs[at] = (0x30, b"".join(encode(t, c) for t, c in validity))
    parts[0] = (0x30, b"".join(encode(t, c) for t, c in tbs))
    return encode(0x30, b"".join(encode(t, c) for t, c in parts))


def main():
    # Version 1 root.
    openssl("genrsa", "-out", path("root.key"), "1024")
    openssl("req", "-new", "-key", path("root.key"), "-subj", "/C=FI/O=Example/OU=Sales/CN=Example Root",
            "-out", path("root.csr"))
    openssl("x509", "-req", "-in", path("root.csr"), "-signkey", path("root.key"), "-days", "3650", "-sha1",
            "-out", path("root_v1.pem"))
    to_der("root_v1.pem", "root_v1")

    # Version 3 CA.
    openssl("genrsa", "-out", path("ca.key"), "1024")
    openssl("req", "-x509", "-new", "-key", path("ca.key"), "-subj", "/O=Example/CN=Example CA", "-days", "3650",
            "-sha1", "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=keyCertSign,cRLSign",
            "-out", path("ca_v3.pem"))
    to_der("ca_v3.pem", "ca_v3")

    # Leaves signed by the CA.
    with open(path("leaf.ext"), "w") as f:
        f.write("subjectAltName=DNS:www.example.com,IP:127.0.0.1,email:info@example.com\n"
                "authorityKeyIdentifier=keyid\nsubjectKeyIdentifier=hash\n")
    for name, bits in (("leaf", "1024"), ("leaf1023", "1023")):
        openssl("genrsa", "-out", path(name + ".key"), bits)
        openssl("req", "-new", "-key", path(name + ".key"), "-subj", "/CN=www.example.com", "-out",
                path(name + ".csr"))
        openssl("x509", "-req", "-in", path(name + ".csr"), "-CA", path("ca_v3.pem"), "-CAkey", path("ca.key"),
                "-set_serial", "0x00C0FFEE", "-days", "365", "-sha1", "-extfile", path("leaf.ext"),
                "-out", path(name + ".pem"))
        to_der(name + ".pem", name)

    # Validity edges, signed by the CA key with cryptography.
    with open(path("ca.key"), "rb") as f:
        ca_key = serialization.load_pem_private_key(f.read(), None)
    with open(path("ca_v3.pem"), "rb") as f:
        ca = x509.load_pem_x509_certificate(f.read())

    def made(name, not_before, not_after):
        cert = (x509.CertificateBuilder()
                .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, name)]))
                .issuer_name(ca.subject)
                .public_key(ca_key.public_key())
                .serial_number(4660)
                .not_valid_before(not_before)
                .not_valid_after(not_after)
                .sign(ca_key, hashes.SHA1()))
        write(name + ".der", cert.public_bytes(serialization.Encoding.DER))

    made("dates", datetime.datetime(1950, 1, 1, 0, 0, 0), datetime.datetime(2049, 12, 31, 23, 59, 59))
    made("gentime", datetime.datetime(2020, 1, 1, 0, 0, 0), datetime.datetime(2060, 6, 30, 12, 0, 0))
    made("turn2050", datetime.datetime(2049, 12, 31, 23, 59, 59), datetime.datetime(2050, 1, 1, 0, 0, 0))

    with open(path("leaf.der"), "rb") as f:
        write("noseconds.der", drop_seconds(f.read(), 0))
    with open(path("gentime.der"), "rb") as f:
        write("gentime_noseconds.der", drop_seconds(f.read(), 1))

    # (cryptography reads no time without seconds: the *noseconds have no oracle.)
    for name in ("root_v1", "ca_v3", "leaf", "leaf1023", "dates", "gentime", "turn2050"):
        oracle(name)


main()
