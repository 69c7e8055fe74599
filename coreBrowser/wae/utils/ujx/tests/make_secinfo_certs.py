"""Server certificates for the security information's tests, made at test
time with python3-cryptography.

Usage: make_secinfo_certs.py FOLDER

Writes shop.der (organisation "Shop Org", issued by "Example Test CA Org",
valid from 2024-02-01 09:00 to 2026-12-31), other.der (organisation "Other
Org", the same otherwise) and plain.der (no organisation, the same
otherwise), and NAME.sha1 with openssl's SHA-1 fingerprint of each.
"""
import datetime
import os
import subprocess
import sys
import warnings

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import NameOID

warnings.filterwarnings("ignore")  # SHA-1 signatures are what the phone checks
OUT = sys.argv[1]
key = rsa.generate_private_key(65537, 1024)
issuer = x509.Name([x509.NameAttribute(NameOID.ORGANIZATION_NAME, "Example Test CA Org"),
                    x509.NameAttribute(NameOID.COMMON_NAME, "Example Test CA")])
for name, organisation in (("shop", "Shop Org"), ("other", "Other Org"), ("plain", None)):
    subject = x509.Name(([x509.NameAttribute(NameOID.ORGANIZATION_NAME, organisation)] if organisation else []) +
                        [x509.NameAttribute(NameOID.COMMON_NAME, "shop.example.com")])
    cert = (x509.CertificateBuilder().subject_name(subject).issuer_name(issuer).public_key(key.public_key())
            .serial_number(5).not_valid_before(datetime.datetime(2024, 2, 1, 9, 0))
            .not_valid_after(datetime.datetime(2026, 12, 31)).sign(key, hashes.SHA1()))
    der = os.path.join(OUT, name + ".der")
    with open(der, "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.DER))
    line = subprocess.run(["openssl", "x509", "-inform", "DER", "-in", der, "-noout", "-fingerprint", "-sha1"],
                          check=True, capture_output=True, text=True).stdout
    with open(os.path.join(OUT, name + ".sha1"), "w") as f:
        f.write(line.strip().split("=", 1)[1])
