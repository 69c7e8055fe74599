#!/usr/bin/python3
"""Certificates for the WIM's certificate decoding tests, made by openssl
req/x509 in the folder given, with what each must decode to as told by
openssl and python3-cryptography (Debian's, version 38).

Writes NAME.der for each certificate and expected.txt with lines
"NAME FIELD VALUE" (hex for bytes, decimal for numbers)."""
import calendar
import hashlib
import os
import subprocess
import sys

from cryptography import x509
from cryptography.hazmat.primitives import serialization

out = sys.argv[1]
os.chdir(out)


def run(*args, stdin=None):
    return subprocess.run(args, check=True, capture_output=True, input=stdin).stdout


def key(name):
    run("openssl", "genrsa", "-out", name + ".key", "1024")


EXT = """[v3_ca]
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
basicConstraints = critical, CA:true
keyUsage = keyCertSign, cRLSign
[v3_leaf]
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
basicConstraints = CA:false
[plain]
basicConstraints = CA:false
"""
with open("ext.cnf", "w") as f:
    f.write(EXT)

key("ca")
key("leaf")


# A version 3 root whose text is ou, o, cn; and the leaf it issues.
run("openssl", "req", "-x509", "-new", "-key", "ca.key", "-sha1", "-subj", "/CN=Example CA/O=Example/OU=Sales",
    "-days", "3650", "-set_serial", "1", "-config", "ext.cnf", "-extensions", "v3_ca", "-outform", "PEM",
    "-out", "ca.pem")
run("openssl", "x509", "-in", "ca.pem", "-outform", "DER", "-out", "ca.der")
run("openssl", "req", "-new", "-key", "leaf.key", "-subj", "/C=FI/O=Leaf Org/CN=leaf.example",
    "-config", "/dev/null", "-out", "leaf.csr")
run("openssl", "x509", "-req", "-in", "leaf.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-sha1",
    "-set_serial", "0x0123456789ABCDEF", "-days", "400", "-extfile", "ext.cnf", "-extensions", "v3_leaf",
    "-outform", "DER", "-out", "leaf.der")
# A version 1 leaf without extensions (no authority key identifier).
run("openssl", "x509", "-req", "-in", "leaf.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-sha1",
    "-set_serial", "7", "-days", "30", "-outform", "DER", "-out", "leaf_v1.der")

# A leaf valid past 2049, its notAfter a GeneralizedTime.
run("openssl", "x509", "-req", "-in", "leaf.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-sha1",
    "-set_serial", "8", "-days", "12500", "-outform", "DER", "-out", "leaf_2060.der")

# Names.
for name, subject in [
    ("two_cn", "/CN=First/CN=Second"),
    ("street_only", "/street=Main Street 1"),
    ("org_surname", "/SN=Smith/O=Org"),
    ("all_slots", "/serialNumber=42/generationQualifier=III/initials=JQ/GN=John/SN=Smith/name=JS"
     "/emailAddress=js@example.com/dnQualifier=q1/title=Dr/L=Espoo/ST=Uusimaa/CN=John Smith/C=FI"
     "/O=Org/OU=Unit/OU=Second Unit"),
]:
    run("openssl", "req", "-x509", "-new", "-key", "ca.key", "-sha1", "-subj", subject, "-days", "30",
        "-set_serial", "2", "-config", "/dev/null", "-outform", "DER", "-out", name + ".der")

# Self-signed by other digests.
for name, digest in [("self_sha256", "-sha256"), ("self_md5", "-md5")]:
    run("openssl", "req", "-x509", "-new", "-key", "ca.key", digest, "-subj", "/CN=Self/O=Example", "-days", "30",
        "-set_serial", "3", "-config", "/dev/null", "-outform", "DER", "-out", name + ".der")

# A forgery of the root: its signature opens to a well-padded block whose
# payload ends with the right digest but has other bytes than the DigestInfo
# in front of it.
ca = x509.load_der_x509_certificate(open("ca.der", "rb").read())
with open("ca.key", "rb") as f:
    private = serialization.load_pem_private_key(f.read(), password=None)
numbers = private.private_numbers()
n, d = numbers.public_numbers.n, numbers.d
k = (n.bit_length() + 7) // 8
payload = b"\x42" * 15 + hashlib.sha1(ca.tbs_certificate_bytes).digest()
block = b"\x00\x01" + b"\xff" * (k - 3 - len(payload)) + b"\x00" + payload
forged_signature = pow(int.from_bytes(block, "big"), d, n).to_bytes(k, "big")
der = open("ca.der", "rb").read()
assert der.endswith(ca.signature)
open("ca_forged.der", "wb").write(der[: -len(ca.signature)] + forged_signature)
# And a correct block made the same way (the DigestInfo in front).
good = b"\x30\x21\x30\x09\x06\x05\x2b\x0e\x03\x02\x1a\x05\x00\x04\x14" + payload[15:]
block = b"\x00\x01" + b"\xff" * (k - 3 - len(good)) + b"\x00" + good
good_signature = pow(int.from_bytes(block, "big"), d, n).to_bytes(k, "big")
assert good_signature == ca.signature  # PKCS#1 v1.5 is deterministic

lines = []
for name in ["ca", "leaf", "leaf_v1", "leaf_2060", "two_cn", "org_surname", "all_slots", "self_sha256", "self_md5"]:
    der = open(name + ".der", "rb").read()
    cert = x509.load_der_x509_certificate(der)
    fingerprint = run("openssl", "x509", "-inform", "DER", "-in", name + ".der", "-noout", "-fingerprint",
                      "-sha1").decode().strip().split("=", 1)[1].replace(":", "")
    serial = run("openssl", "x509", "-inform", "DER", "-in", name + ".der", "-noout",
                 "-serial").decode().strip().split("=", 1)[1]
    public = cert.public_key().public_numbers()
    modulus = public.n.to_bytes((public.n.bit_length() + 7) // 8, "big")
    exponent = public.e.to_bytes((public.e.bit_length() + 7) // 8, "big")
    lines += [
        f"{name} length {len(der)}",
        f"{name} fingerprint {fingerprint}",
        f"{name} serial {serial}",
        f"{name} subject_hash {hashlib.sha1(cert.subject.public_bytes()).hexdigest()}",
        f"{name} issuer_hash {hashlib.sha1(cert.issuer.public_bytes()).hexdigest()}",
        f"{name} modulus {modulus.hex()}",
        f"{name} exponent {exponent.hex()}",
        f"{name} key_hash {hashlib.sha1(modulus).hexdigest()}",
        f"{name} signature {cert.signature.hex()}",
        f"{name} tbs_length {len(cert.tbs_certificate_bytes)}",
    ]
    lines.append(f"{name} not_before_s {calendar.timegm(cert.not_valid_before.utctimetuple())}")
    lines.append(f"{name} not_after_s {calendar.timegm(cert.not_valid_after.utctimetuple())}")
    try:
        aki = cert.extensions.get_extension_for_class(x509.AuthorityKeyIdentifier).value.key_identifier
        lines.append(f"{name} authority_key_id {aki.hex()}")
    except x509.ExtensionNotFound:
        pass
open("expected.txt", "w").write("\n".join(lines) + "\n")
