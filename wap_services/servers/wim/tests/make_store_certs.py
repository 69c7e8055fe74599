#!/usr/bin/python3
"""Certificates and structures for the certificate store's tests, made by
openssl req/x509 and python3-cryptography in the folder given.

Writes:
  ca.der      a self-signed X.509 CA (the trusted signer)
  twin.der    a self-signed X.509 CA with the same subject, another key
  other.der   a self-signed X.509 CA the signed structure brings
  leaf.der    an end-entity certificate issued by ca
  wtls_ca.bin a self-signed WTLS CA certificate signed with its own key
  signed.bin  a signed trusted-CA structure: other.der signed by ca
"""
import os
import struct
import subprocess
import sys

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding

out = sys.argv[1]
os.chdir(out)


def run(*args):
    subprocess.run(args, check=True, capture_output=True)


EXT = """[v3_ca]
subjectKeyIdentifier = hash
basicConstraints = critical, CA:true
keyUsage = keyCertSign, cRLSign
[v3_leaf]
basicConstraints = CA:false
"""
with open("ext.cnf", "w") as f:
    f.write(EXT)

for name in ("ca", "twin", "other", "leaf"):
    run("openssl", "genrsa", "-out", name + ".key", "1024")


def root(name, subject, serial):
    run("openssl", "req", "-x509", "-new", "-key", name + ".key", "-sha1", "-subj", subject, "-days", "3650",
        "-set_serial", serial, "-config", "ext.cnf", "-extensions", "v3_ca", "-out", name + ".pem")
    run("openssl", "x509", "-in", name + ".pem", "-outform", "DER", "-out", name + ".der")


root("ca", "/CN=Store Test CA/O=Example", "1")
root("twin", "/CN=Store Test CA/O=Example", "2")
root("other", "/CN=Other CA/O=Example", "3")
run("openssl", "req", "-new", "-key", "leaf.key", "-subj", "/CN=leaf.example/O=Leaf", "-config", "/dev/null",
    "-out", "leaf.csr")
run("openssl", "x509", "-req", "-in", "leaf.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-sha1", "-set_serial", "9",
    "-days", "400", "-extfile", "ext.cnf", "-extensions", "v3_leaf", "-outform", "DER", "-out", "leaf.der")


def private(name):
    with open(name + ".key", "rb") as f:
        return serialization.load_pem_private_key(f.read(), password=None)


def sign(key, data):
    return key.sign(data, padding.PKCS1v15(), hashes.SHA1())


# A WTLS certificate: version, rsa_sha, issuer (text identifier, charset
# 4), validity, subject, RSA key (parameter index 0), signature.
ca_key = private("ca")
numbers = ca_key.public_key().public_numbers()
modulus = numbers.n.to_bytes((numbers.n.bit_length() + 7) // 8, "big")
exponent = numbers.e.to_bytes((numbers.e.bit_length() + 7) // 8, "big")
name = b"WTLS Test CA"
identifier = b"\x01" + struct.pack(">HB", 4, len(name)) + name
signed_part = (b"\x01\x02" + identifier + struct.pack(">II", 1000000000, 2000000000) + identifier +
               b"\x02\x00" + struct.pack(">H", len(exponent)) + exponent + struct.pack(">H", len(modulus)) + modulus)
signature = sign(ca_key, signed_part)
with open("wtls_ca.bin", "wb") as f:
    f.write(signed_part + struct.pack(">H", len(signature)) + signature)

# The signed trusted-CA structure: head, other.der, extra text, the signer
# ca.der, algorithm 2, the signature of ca over everything before it.
with open("other.der", "rb") as f:
    other = f.read()
with open("ca.der", "rb") as f:
    ca = f.read()
display = b"Other CA"
extra = b"Brought by the store test"
body = (b"\x01" + struct.pack(">HB", 106, len(display)) + display + b"\x02" + struct.pack(">H", len(other)) + other +
        bytes([len(extra)]) + extra + b"\x02" + struct.pack(">H", len(ca)) + ca + b"\x02")
signature = sign(ca_key, body)
with open("signed.bin", "wb") as f:
    f.write(body + struct.pack(">H", len(signature)) + signature)
