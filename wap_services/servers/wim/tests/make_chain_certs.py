#!/usr/bin/python3
"""Certificate chains for the chain verification's tests, made by
python3-cryptography in the folder given, with fixed validity times around
the tests' phone time (2027-01-01 12:00:00). Every signature is RSA with
SHA-1, 1024-bit keys.

Writes (DER):
  root      a self-signed CA, 2020 to 2040
  inter     a CA issued by root, 2021 to 2039
  leaf      an end-entity certificate issued by inter, 2026 to 2030
  expired   an end-entity certificate issued by inter, ended 2026-12-31 12:00
  other     a self-signed CA that issued nothing here
  oldca     a self-signed CA, 2010 to 2015
  eemid     an end-entity certificate issued by root
  under     an end-entity certificate signed with eemid's key, named by it
  self      a self-signed CA, 2020 to 2040
  big       a 1500-byte certificate issued by root
  v1root    a self-signed version-1 X.509 root by openssl, from now for 10 years
  v1leaf    a version-1 certificate issued by v1root, from now for a year
  wtlsroot  a self-signed WTLS certificate, 2020 to 2040
  wtlsleaf  a WTLS certificate issued by wtlsroot, 2026 to 2030
"""
import datetime
import os
import struct
import subprocess
import warnings
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding, rsa
from cryptography.x509.oid import NameOID

out = sys.argv[1]
warnings.simplefilter("ignore")


def key(bits=1024):
    return rsa.generate_private_key(public_exponent=65537, key_size=bits)


def name(cn):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, cn), x509.NameAttribute(NameOID.ORGANIZATION_NAME, "Chain Test")])


def when(y, m=1, d=1, h=0):
    return datetime.datetime(y, m, d, h, tzinfo=datetime.timezone.utc)


serial = [100]


def cert(subject, subject_key, issuer, issuer_key, start, end, ca, extra=None):
    serial[0] += 1
    b = (x509.CertificateBuilder().subject_name(subject).issuer_name(issuer).public_key(subject_key.public_key())
         .serial_number(serial[0]).not_valid_before(start).not_valid_after(end)
         .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True))
    if ca:
        b = b.add_extension(x509.KeyUsage(digital_signature=False, content_commitment=False, key_encipherment=False,
                                          data_encipherment=False, key_agreement=False, key_cert_sign=True,
                                          crl_sign=True, encipher_only=False, decipher_only=False), critical=True)
    if extra:
        b = b.add_extension(extra, critical=False)
    return b.sign(issuer_key, hashes.SHA1()).public_bytes(serialization.Encoding.DER)


def write(file, data):
    with open(out + "/" + file, "wb") as f:
        f.write(data)


k_root, k_inter, k_leaf, k_other, k_old, k_mid, k_under, k_self, k_big = (key() for _ in range(9))
n_root, n_inter, n_mid = name("Chain Root"), name("Chain Intermediate"), name("mid.example")
write("root", cert(n_root, k_root, n_root, k_root, when(2020), when(2040), True))
write("inter", cert(n_inter, k_inter, n_root, k_root, when(2021), when(2039), True))
write("leaf", cert(name("leaf.example"), k_leaf, n_inter, k_inter, when(2026), when(2030), False))
write("expired", cert(name("old.example"), k_leaf, n_inter, k_inter, when(2025), when(2026, 12, 31, 12), False))
write("other", cert(name("Other CA"), k_other, name("Other CA"), k_other, when(2020), when(2040), True))
write("oldca", cert(name("Old CA"), k_old, name("Old CA"), k_old, when(2010), when(2015), True))
write("eemid", cert(n_mid, k_mid, n_root, k_root, when(2021), when(2039), False))
write("under", cert(name("under.example"), k_under, n_mid, k_mid, when(2026), when(2030), False))
write("self", cert(name("Self Signed"), k_self, name("Self Signed"), k_self, when(2020), when(2040), True))

# Padded by a subject alternative name to exactly 1500 bytes.
pad = 1500 - len(cert(name("big.example"), k_big, n_root, k_root, when(2026), when(2030), False,
                      x509.SubjectAlternativeName([x509.DNSName("a")])))
for _ in range(8):
    big = cert(name("big.example"), k_big, n_root, k_root, when(2026), when(2030), False,
               x509.SubjectAlternativeName([x509.DNSName("a" * (1 + pad))]))
    if len(big) == 1500:
        break
    pad += 1500 - len(big)
assert len(big) == 1500, len(big)
write("big", big)


# WTLS: version 1, rsa_sha, issuer (text identifier, charset 4), validity
# (seconds since 1970), subject, RSA key (parameter index 0), signature.
def identifier(text):
    return b"\x01" + struct.pack(">HB", 4, len(text)) + text


def wtls(subject, subject_key, issuer, issuer_key, start, end):
    numbers = subject_key.public_key().public_numbers()
    modulus = numbers.n.to_bytes((numbers.n.bit_length() + 7) // 8, "big")
    exponent = numbers.e.to_bytes((numbers.e.bit_length() + 7) // 8, "big")
    signed = (b"\x01\x02" + identifier(issuer) + struct.pack(">II", int(start.timestamp()), int(end.timestamp())) +
              identifier(subject) + b"\x02\x00" + struct.pack(">H", len(exponent)) + exponent +
              struct.pack(">H", len(modulus)) + modulus)
    signature = issuer_key.sign(signed, padding.PKCS1v15(), hashes.SHA1())
    return signed + struct.pack(">H", len(signature)) + signature


k_wroot, k_wleaf = key(), key()
write("wtlsroot", wtls(b"WTLS Chain Root", k_wroot, b"WTLS Chain Root", k_wroot, when(2020), when(2040)))
write("wtlsleaf", wtls(b"wtls.example", k_wleaf, b"WTLS Chain Root", k_wroot, when(2026), when(2030)))

# Version 1 (no extensions) by openssl x509 -req.
def openssl(*args):
    subprocess.run(("openssl",) + args, check=True, capture_output=True, cwd=out)


for name in ("v1", "v1leaf"):
    openssl("genrsa", "-out", name + ".key", "1024")
openssl("req", "-new", "-key", "v1.key", "-subj", "/CN=Version One Root/O=Chain Test", "-out", "v1.csr")
openssl("x509", "-req", "-in", "v1.csr", "-signkey", "v1.key", "-sha1", "-days", "3650", "-out", "v1root.pem")
openssl("x509", "-in", "v1root.pem", "-outform", "DER", "-out", "v1root")
openssl("req", "-new", "-key", "v1leaf.key", "-subj", "/CN=v1.example/O=Chain Test", "-out", "v1leaf.csr")
openssl("x509", "-req", "-in", "v1leaf.csr", "-CA", "v1root.pem", "-CAkey", "v1.key", "-sha1", "-set_serial", "77",
        "-days", "365", "-outform", "DER", "-out", "v1leaf")
for name in ("v1.key", "v1leaf.key", "v1.csr", "v1leaf.csr", "v1root.pem"):
    os.remove(os.path.join(out, name))
