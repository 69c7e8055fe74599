#!/usr/bin/python3
"""The simulated WIM card's content, made in the folder given with
python3-cryptography (Debian's): keys, certificates and the PKCS#15 files
of the WIM application, whose DER is written here.

The application (DF 3F00/5015, AID "PKCS-15") holds:
  5032 TokenInfo: version 0, serial 0102030405, "R740 Test", label "WIM-1",
       security environments 1 (owner arc 1), 2 (owner arc 3) and 3
       (owner arc 2, the one signatures are made in), one supported
       algorithm;
  5031 ODF: AODF 4401, PrKDF 4402, CDF 4403, trusted CDF 4404, DODF 4405;
  4401 AODF: "General PIN" (authId 1, reference 1, lengths 4..8, pad 0xFF,
       disable allowed) and "Signing PIN" (authId 2, reference 2);
  4402 PrKDF: "Auth key" (authId 1, key reference 1) and "Sign key"
       (authId 2, key reference 2), 1024-bit RSA, iD the SHA-1 of the
       public key's modulus;
  4403 CDF: the two user certificates (files 4341, 4342), modifiable, then
       60 bytes of free space (0xFF);
  4404 trusted CDF: the CA certificate (file 4343), an authority;
  4405 DODF: a data object of OID 2.23.43.1.2.1 whose file 4406 (110
       bytes) has no length in its Path.
PINs: General "1234", Signing "5678" (stored padded with 0xFF to 8), three
tries each; their PUKs "12345678" (reference 0x81) and "87654321" (0x82).

Writes card.txt, the card for wimi_sim_card.h's loader, one item a line:
  df PATH AID|-          ef PATH CONTENT
  pin REF STORED PAD VALUE TRIES PUKREF
  key REF PINREF PEMFILE
(hex for bytes), and ca.der, auth.der, sign.der, auth.key, sign.key,
ca.key, fingerprints.txt ("NAME SHA1-HEX")."""
import datetime
import hashlib
import os
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import NameOID

out = sys.argv[1]
os.chdir(out)


# ---- DER of our own ----

def length(n):
    if n < 0x80:
        return bytes([n])
    if n < 0x100:
        return bytes([0x81, n])
    return bytes([0x82, n >> 8, n & 0xFF])


def e(tag, *parts):
    content = b"".join(parts)
    return bytes([tag]) + length(len(content)) + content


def integer(value, tag=0x02):
    content = value.to_bytes(max(1, (value.bit_length() + 7) // 8), "big")
    if content[0] & 0x80:
        content = b"\x00" + content
    return e(tag, content)


def utf8(text, tag=0x0C):
    return e(tag, text.encode())


def octets(data, tag=0x04):
    return e(tag, data)


def bits(unused, data):
    return e(0x03, bytes([unused]), data)


def path_of(path, index=None, size=None):
    content = octets(path)
    if index is not None:
        content += integer(index)
    if size is not None:
        content += integer(size, 0x80)
    return e(0x30, content)


APP = bytes.fromhex("3F005015")


def fid(hexid):
    return APP + bytes.fromhex(hexid)


# ---- Keys and certificates ----

def new_key():
    return rsa.generate_private_key(public_exponent=65537, key_size=1024)


def save_key(key, name):
    with open(name + ".key", "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))


def name(cn):
    return x509.Name([x509.NameAttribute(NameOID.COUNTRY_NAME, "FI"),
                      x509.NameAttribute(NameOID.ORGANIZATION_NAME, "R740 Test"),
                      x509.NameAttribute(NameOID.COMMON_NAME, cn)])


NOW = datetime.datetime(2026, 1, 1, tzinfo=datetime.timezone.utc)


def certificate(subject, key, issuer, issuer_key, serial, ca):
    b = (x509.CertificateBuilder().subject_name(subject).issuer_name(issuer).public_key(key.public_key())
         .serial_number(serial).not_valid_before(NOW).not_valid_after(NOW + datetime.timedelta(days=3650))
         .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True))
    return b.sign(issuer_key, hashes.SHA1())


ca_key, auth_key, sign_key = new_key(), new_key(), new_key()
ca = certificate(name("R740 Test CA"), ca_key, name("R740 Test CA"), ca_key, 1, True)
auth = certificate(name("WIM Auth"), auth_key, ca.subject, ca_key, 2, False)
sign = certificate(name("WIM Sign"), sign_key, ca.subject, ca_key, 3, False)
for key, nm in ((ca_key, "ca"), (auth_key, "auth"), (sign_key, "sign")):
    save_key(key, nm)
ders = {}
for cert, nm in ((ca, "ca"), (auth, "auth"), (sign, "sign")):
    ders[nm] = cert.public_bytes(serialization.Encoding.DER)
    with open(nm + ".der", "wb") as f:
        f.write(ders[nm])


def modulus(key):
    n = key.public_key().public_numbers().n
    return n.to_bytes((n.bit_length() + 7) // 8, "big")


def key_id(key):
    return hashlib.sha1(modulus(key)).digest()


def name_hash(n):
    return hashlib.sha1(n.public_bytes()).digest()


# ---- PKCS#15 files ----

def se(number, arc):
    return e(0x30, integer(number), e(0x06, bytes([0x67, 0x2B, 0x01, 0x03, arc])))


token_info = e(0x30, integer(0), octets(bytes.fromhex("0102030405")), utf8("R740 Test"), utf8("WIM-1", 0x80),
               bits(7, b"\x80"), e(0x30, se(1, 1), se(2, 3), se(3, 2)),
               # supportedAlgorithms: RSA PKCS#1 for signatures
               e(0xA2, e(0x30, integer(1), integer(0), e(0x05), bits(6, b"\x40"))))

odf = b"".join(e(tag, path_of(fid(f))) for tag, f in
               ((0xA8, "4401"), (0xA0, "4402"), (0xA4, "4403"), (0xA5, "4404"), (0xA7, "4405")))


def pin_object(label, auth_id, reference, flags):
    attributes = flags + e(0x0A, b"\x01") + integer(4) + integer(8) + integer(reference, 0x80) + \
        octets(b"\xFF") + path_of(APP)
    return e(0x30, e(0x30, utf8(label), bits(7, b"\x80")), e(0x30, octets(bytes([auth_id]))),
             e(0xA1, e(0x30, attributes)))


# PinFlags: initialized and needs-padding (bits 4, 5), the general PIN also
# disable-allowed (bit 8).
aodf = pin_object("General PIN", 1, 1, bits(7, b"\x0C\x80")) + pin_object("Signing PIN", 2, 2, bits(4, b"\x0C"))


def private_key(label, auth_id, key, usage, reference, file):
    attributes = octets(key_id(key)) + bits(5, usage) + integer(reference)
    return e(0x30, e(0x30, utf8(label), bits(7, b"\x80"), octets(bytes([auth_id]))), e(0x30, attributes),
             e(0xA1, e(0x30, path_of(fid(file)) + integer(1024))))


prkdf = private_key("Auth key", 1, auth_key, b"\x20", 1, "4B01") + \
    private_key("Sign key", 2, sign_key, b"\x40", 2, "4B02")


def cert_entry(label, cert, key, issuer_key, file, authority, flags):
    ids = e(0x30, integer(5), octets(hashlib.sha1(modulus(issuer_key)).digest())) + \
        e(0x30, integer(6), octets(name_hash(cert.issuer))) + \
        e(0x30, integer(7), octets(name_hash(cert.subject)))
    attributes = octets(key_id(key)) + (e(0x01, b"\xFF") if authority else b"") + ids
    size = len(cert.public_bytes(serialization.Encoding.DER))
    return e(0x30, e(0x30, utf8(label), flags), e(0x30, attributes),
             e(0xA1, e(0x30, path_of(fid(file), 0, size))))


MODIFIABLE = bits(6, b"\x40")
cdf = cert_entry("WIM Auth", auth, auth_key, ca_key, "4341", False, MODIFIABLE) + \
    cert_entry("WIM Sign", sign, sign_key, ca_key, "4342", False, MODIFIABLE) + b"\xFF" * 60
trusted_cdf = cert_entry("R740 Test CA", ca, ca_key, ca_key, "4343", True, bits(7, b"\x80"))

dodf = e(0x30, e(0x30, utf8("WIM records"), bits(7, b"\x80")),
         e(0x30, utf8("wim", 0x04), e(0x06, bytes([0x67, 0x2B, 0x01, 0x02, 0x01]))),
         e(0xA1, path_of(fid("4406"))))

files = [("5032", token_info), ("5031", odf), ("4401", aodf), ("4402", prkdf), ("4403", cdf),
         ("4404", trusted_cdf), ("4405", dodf), ("4406", b"\x00" * 110),
         ("4341", ders["auth"]), ("4342", ders["sign"]), ("4343", ders["ca"])]

with open("card.txt", "w") as f:
    f.write("df %s %s\n" % (APP.hex()[4:], b"\xA0\x00\x00\x00\x63PKCS-15".hex()))
    for file, content in files:
        f.write("ef %s %s\n" % (fid(file).hex()[4:], content.hex()))
    for ref, value, puk in ((1, "1234", 0x81), (2, "5678", 0x82), (0x81, "12345678", 0), (0x82, "87654321", 0)):
        padded = value.encode() + b"\xFF" * (8 - len(value))
        f.write("pin %d 8 255 %s 3 %d\n" % (ref, padded.hex(), puk))
    f.write("key 1 1 auth.key\nkey 2 2 sign.key\n")

with open("fingerprints.txt", "w") as f:
    for nm in ("ca", "auth", "sign"):
        f.write("%s %s\n" % (nm, hashlib.sha1(ders[nm]).hexdigest()))
