"""Test certificates of the certificate library, made at test time.

Usage: make_certs.py FOLDER

Writes into FOLDER, for each certificate NAME, NAME.der (DER), and for each
signing key KEY, KEY.pem (private key), KEY.n and KEY.e (modulus and public
exponent, big-endian bytes). facts.txt holds one line "NAME FIELD VALUE" per
fact the peers report: version, serial (hex), notbefore and notafter (seconds
since 1970), sha1 and md5 (openssl's fingerprints, hex).

The version 1 root comes from openssl req and x509; the version 3 ones from
python3-cryptography; the version 2 one and the odd validities from a small
DER writer here, signed with cryptography.
"""
import datetime
import ipaddress
import os
import subprocess
import sys
import warnings

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding, rsa
from cryptography.x509.oid import NameOID

warnings.filterwarnings("ignore")  # SHA-1 signatures are what the phone checks
OUT = sys.argv[1]
FACTS = []


def path(name):
    return os.path.join(OUT, name)


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def write_key(name, key):
    with open(path(name + ".pem"), "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.TraditionalOpenSSL,
                                  serialization.NoEncryption()))
    numbers = key.public_key().public_numbers()
    with open(path(name + ".n"), "wb") as f:
        f.write(numbers.n.to_bytes((numbers.n.bit_length() + 7) // 8, "big"))
    with open(path(name + ".e"), "wb") as f:
        f.write(numbers.e.to_bytes((numbers.e.bit_length() + 7) // 8, "big"))


def read_key(name):
    with open(path(name + ".pem"), "rb") as f:
        return serialization.load_pem_private_key(f.read(), None)


def facts(name, given=None):
    """The peers' facts of a certificate; `given` (version, serial, not
    before, not after) for one that cryptography does not read."""
    if given is None:
        with open(path(name + ".der"), "rb") as f:
            cert = x509.load_der_x509_certificate(f.read())
        given = (cert.version.value + 1, cert.serial_number, cert.not_valid_before, cert.not_valid_after)
    epoch = datetime.datetime(1970, 1, 1)
    FACTS.append((name, "version", str(given[0])))
    FACTS.append((name, "serial", "%x" % given[1]))
    FACTS.append((name, "notbefore", str(int((given[2] - epoch).total_seconds()))))
    FACTS.append((name, "notafter", str(int((given[3] - epoch).total_seconds()))))
    for digest in ("sha1", "md5"):
        line = run("openssl", "x509", "-inform", "DER", "-in", path(name + ".der"), "-noout", "-fingerprint",
                   "-" + digest)
        FACTS.append((name, digest, line.strip().split("=", 1)[1].replace(":", "").lower()))


def name(*pairs):
    return x509.Name([x509.NameAttribute(oid, value) for oid, value in pairs])


def build(file, subject, issuer, issuer_key, key, serial, before, after, extensions=(), digest=hashes.SHA1()):
    builder = (x509.CertificateBuilder().subject_name(subject).issuer_name(issuer).public_key(key.public_key())
               .serial_number(serial).not_valid_before(before).not_valid_after(after))
    for extension, critical in extensions:
        builder = builder.add_extension(extension, critical)
    cert = builder.sign(issuer_key, digest)
    with open(path(file + ".der"), "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.DER))
    facts(file)


# ---- A small DER writer ----
def tlv(tag, body):
    n = len(body)
    if n < 0x80:
        head = bytes([n])
    elif n < 0x100:
        head = bytes([0x81, n])
    else:
        head = bytes([0x82, n >> 8, n & 0xFF])
    return bytes([tag]) + head + body


def seq(*parts):
    return tlv(0x30, b"".join(parts))


def integer(value):
    body = value.to_bytes((value.bit_length() + 8) // 8, "big")
    return tlv(0x02, body)


SHA1_RSA = seq(tlv(0x06, bytes.fromhex("2a864886f70d010105")), b"\x05\x00")


def written(file, version, serial, issuer, issuer_key, subject, key, before, after):
    """A certificate from the DER writer: version 1 to 3 without extensions,
    the validity as two given (tag, text) times."""
    spki = key.public_key().public_bytes(serialization.Encoding.DER,
                                         serialization.PublicFormat.SubjectPublicKeyInfo)
    tbs = seq(tlv(0xA0, integer(version - 1)) if version > 1 else b"", integer(serial), SHA1_RSA,
              issuer.public_bytes(), seq(tlv(before[0], before[1].encode()), tlv(after[0], after[1].encode())),
              subject.public_bytes(), spki)
    signature = issuer_key.sign(tbs, padding.PKCS1v15(), hashes.SHA1())
    with open(path(file + ".der"), "wb") as f:
        f.write(seq(tbs, SHA1_RSA, tlv(0x03, b"\x00" + signature)))


def main():
    # The version 1 root: openssl req and x509.
    run("openssl", "genrsa", "-out", path("root.pem"), "1024")
    run("openssl", "req", "-new", "-key", path("root.pem"), "-subj", "/O=Test Root Org/CN=Test Root", "-out",
        path("root.csr"))
    run("openssl", "x509", "-req", "-in", path("root.csr"), "-signkey", path("root.pem"), "-days", "3650",
        "-sha1", "-set_serial", "0x1234", "-outform", "DER", "-out", path("root.der"))
    root_key = read_key("root")
    write_key("root", root_key)
    facts("root")
    with open(path("root.der"), "rb") as f:
        root = x509.load_der_x509_certificate(f.read()).subject

    ca_key = rsa.generate_private_key(65537, 1024)
    write_key("ca", ca_key)
    leaf_key = rsa.generate_private_key(65537, 1024)
    write_key("leaf", leaf_key)
    other_key = rsa.generate_private_key(3, 1024)
    write_key("other", other_key)
    dt = datetime.datetime

    ca = name((NameOID.ORGANIZATION_NAME, "Example CA Org"), (NameOID.COMMON_NAME, "Example Test CA"))
    ca_usage = x509.KeyUsage(False, False, False, False, False, True, True, False, False)
    build("ca", ca, root, root_key, ca_key, 0x0100, dt(2020, 1, 1), dt(2049, 12, 31, 23, 59, 59),
          [(x509.BasicConstraints(True, 0), True), (ca_usage, True)])

    leaf_usage = x509.KeyUsage(True, False, True, False, False, False, False, False, False)
    leaf = name((NameOID.COUNTRY_NAME, "FI"), (NameOID.ORGANIZATION_NAME, "Shop Org"),
                (NameOID.COMMON_NAME, "shop.example.com"))
    build("leaf", leaf, ca, ca_key, leaf_key, 0x00C0FFEE0102030405, dt(2024, 2, 1, 9, 30), dt(2026, 12, 31),
          [(x509.SubjectAlternativeName([x509.DNSName("shop.example.com"),
                                         x509.IPAddress(ipaddress.ip_address("127.0.0.1")),
                                         x509.RFC822Name("admin@example.com")]), False),
           (leaf_usage, True),
           (x509.ExtendedKeyUsage([x509.oid.ExtendedKeyUsageOID.SERVER_AUTH,
                                   x509.oid.ExtendedKeyUsageOID.CODE_SIGNING]), False),
           (x509.BasicConstraints(False, None), False),
           (x509.SubjectKeyIdentifier.from_public_key(leaf_key.public_key()), False),
           (x509.AuthorityKeyIdentifier.from_issuer_public_key(ca_key.public_key()), False)])

    # Valid to 2060: GeneralizedTime; only an e-mail name beside the subject.
    build("leaf2060", name((NameOID.COMMON_NAME, "mail.example.com")), ca, ca_key, leaf_key, 7,
          dt(2030, 1, 1), dt(2060, 6, 30, 12, 0, 0),
          [(x509.SubjectAlternativeName([x509.RFC822Name("mail@example.com")]), False)])

    # One dNSName; the CA mark with a key usage but no keyCertSign.
    build("dnsonly", name((NameOID.COMMON_NAME, "cn.example.com")), ca, ca_key, leaf_key, 8, dt(2024, 1, 1),
          dt(2030, 1, 1), [(x509.SubjectAlternativeName([x509.DNSName("www.example.com")]), False),
                           (x509.BasicConstraints(True, None), True),
                           (x509.KeyUsage(True, False, False, False, False, False, False, False, False), True)])
    # The CA mark without any key usage.
    build("canousage", name((NameOID.COMMON_NAME, "CA Without Usage")), root, root_key, ca_key, 9,
          dt(2024, 1, 1), dt(2030, 1, 1), [(x509.BasicConstraints(True, None), False)])
    # Basic constraints critical and empty; an unknown extension; two
    # attributes in one RDN.
    two = x509.Name([x509.RelativeDistinguishedName([x509.NameAttribute(NameOID.ORGANIZATION_NAME, "Two Org")]),
                     x509.RelativeDistinguishedName([x509.NameAttribute(NameOID.ORGANIZATIONAL_UNIT_NAME, "Unit"),
                                                     x509.NameAttribute(NameOID.COMMON_NAME, "Both")])])
    build("oddities", two, ca, ca_key, leaf_key, 10, dt(2024, 1, 1), dt(2030, 1, 1),
          [(x509.BasicConstraints(False, None), True),
           (x509.UnrecognizedExtension(x509.ObjectIdentifier("1.2.3.4.5"), b"\x04\x02hi"), False)])
    # Signed with SHA-256, which the phone does not check.
    build("sha256", name((NameOID.COMMON_NAME, "shop.example.com")), ca, ca_key, leaf_key, 14,
          dt(2024, 1, 1), dt(2030, 1, 1), digest=hashes.SHA256())
    # Signed by another key than its issuer's.
    build("forged", name((NameOID.COMMON_NAME, "shop.example.com")), ca, other_key, leaf_key, 11,
          dt(2024, 1, 1), dt(2030, 1, 1))

    # The DER writer: version 2, validity 1950 to 2049 in UTCTime.
    written("v2", 2, 12, root, root_key, name((NameOID.COMMON_NAME, "Version Two")), leaf_key,
            (0x17, "500101000000Z"), (0x17, "491231235959Z"))
    facts("v2", (2, 12, dt(1950, 1, 1), dt(2049, 12, 31, 23, 59, 59)))
    run("openssl", "x509", "-inform", "DER", "-in", path("v2.der"), "-noout")
    # A not-after that cannot be read and a not-before in 1950.
    written("badtime", 3, 13, root, root_key, name((NameOID.COMMON_NAME, "Bad Time")), leaf_key,
            (0x17, "991301000000Z"), (0x17, "49123123595Z"))

    with open(path("facts.txt"), "w") as f:
        for fact in FACTS:
            f.write(" ".join(fact) + "\n")


main()
