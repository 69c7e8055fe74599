"""The TLS operations' peers at test time: the server's RSA key made by
openssl, the PRF by openssl's TLS1-PRF, and the SSL 3.0 constructions by
hashlib. Every value is hex on the command line and on standard output.

  key DIR                       the key in DIR/server.pem; prints n and e
  decrypt DIR HEX               openssl pkeyutl -decrypt with that key
  prf SECRET SEED LENGTH        TLS 1.0 PRF (seed = label + both seeds)
  ssl3 SECRET R1 R2 LENGTH      SSL 3.0 expansion
  tlsfin MASTER LABEL HANDSHAKE TLS 1.0 Finished (12 bytes) over the MD5
                                and SHA-1 digests of the handshake bytes
  ssl3fin HANDSHAKE SENDER MASTER   SSL 3.0 Finished (36 bytes)
"""
import hashlib
import os
import subprocess
import sys

from cryptography.hazmat.primitives import serialization


def key(folder):
    pem = os.path.join(folder, "server.pem")
    subprocess.run(["openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024",
                    "-out", pem], check=True, capture_output=True)
    with open(pem, "rb") as f:
        numbers = serialization.load_pem_private_key(f.read(), None).public_key().public_numbers()
    n = numbers.n.to_bytes((numbers.n.bit_length() + 7) // 8, "big")
    e = numbers.e.to_bytes((numbers.e.bit_length() + 7) // 8, "big")
    print(n.hex(), e.hex())


def decrypt(folder, data):
    pem = os.path.join(folder, "server.pem")
    blob = os.path.join(folder, "encrypted.bin")
    with open(blob, "wb") as f:
        f.write(bytes.fromhex(data))
    out = subprocess.run(["openssl", "pkeyutl", "-decrypt", "-inkey", pem, "-in", blob],
                         check=True, capture_output=True).stdout
    print(out.hex())


def prf(secret, seed, length):
    out = subprocess.run(["openssl", "kdf", "-keylen", length, "-kdfopt", "digest:MD5-SHA1",
                          "-kdfopt", "hexsecret:" + secret, "-kdfopt", "hexseed:" + seed, "TLS1-PRF"],
                         check=True, capture_output=True, text=True).stdout
    print(out.strip().replace(":", "").lower())


def tlsfin(master, label, handshake):
    handshake = bytes.fromhex(handshake)
    seed = label.encode() + hashlib.md5(handshake).digest() + hashlib.sha1(handshake).digest()
    prf(master, seed.hex(), "12")


def ssl3(secret, r1, r2, length):
    secret, r1, r2, length = bytes.fromhex(secret), bytes.fromhex(r1), bytes.fromhex(r2), int(length)
    out = b""
    i = 1
    while len(out) < length:
        inner = hashlib.sha1(bytes([64 + i]) * i + secret + r1 + r2).digest()
        out += hashlib.md5(secret + inner).digest()
        i += 1
    print(out[:length].hex())


def ssl3fin(handshake, sender, master):
    handshake, sender, master = bytes.fromhex(handshake), bytes.fromhex(sender), bytes.fromhex(master)
    md5 = hashlib.md5(master + b"\x5c" * 48 + hashlib.md5(handshake + sender + master + b"\x36" * 48).digest())
    sha = hashlib.sha1(master + b"\x5c" * 40 + hashlib.sha1(handshake + sender + master + b"\x36" * 40).digest())
    print((md5.digest() + sha.digest()).hex())


if __name__ == "__main__":
    commands = {"key": key, "decrypt": decrypt, "prf": prf, "tlsfin": tlsfin, "ssl3": ssl3, "ssl3fin": ssl3fin}
    commands[sys.argv[1]](*sys.argv[2:])
