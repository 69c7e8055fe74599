#!/usr/bin/env python3
"""A scripted SSL 3.0 server on 127.0.0.1 for the phone's SSL client: one
connection, RSA key exchange and RC4_128_SHA (0x0005), everything computed
here (the master secret, the key block, the record MACs and both Finished
messages of SSL 3.0). It prints "PORT n", then "HELLO ...", "PREMASTER
version=...", "CLIENT_FINISHED ok|bad", "REQUEST <first line>" and how the
phone ended: "CLOSE_NOTIFY", "ALERT <level> <description>" or "EOF"."""
import argparse
import hashlib
import os
import socket
import struct
import sys

from cryptography import x509
from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import padding
from cryptography.hazmat.primitives.ciphers import Cipher

try:
    from cryptography.hazmat.decrepit.ciphers.algorithms import ARC4
except ImportError:  # older python3-cryptography
    from cryptography.hazmat.primitives.ciphers.algorithms import ARC4

SSL3 = b'\x03\x00'
PAD1_SHA, PAD2_SHA = b'\x36' * 40, b'\x5c' * 40
PAD1_MD5, PAD2_MD5 = b'\x36' * 48, b'\x5c' * 48


def out(*words):
    print(*words, flush=True)


def md5(data):
    return hashlib.md5(data).digest()


def sha1(data):
    return hashlib.sha1(data).digest()


def ssl3_prf(secret, seed, length):
    """SSL 3.0's derivation: MD5(secret + SHA('A' + secret + seed)) + ..."""
    result = b''
    i = 0
    while len(result) < length:
        label = bytes([ord('A') + i]) * (i + 1)
        result += md5(secret + sha1(label + secret + seed))
        i += 1
    return result[:length]


def finished(master, messages, sender):
    return (md5(master + PAD2_MD5 + md5(messages + sender + master + PAD1_MD5)) +
            sha1(master + PAD2_SHA + sha1(messages + sender + master + PAD1_SHA)))


class Direction:
    """One direction's RC4 state, MAC secret and sequence number."""

    def __init__(self, mac_secret, key):
        self.mac_secret = mac_secret
        self.cipher = Cipher(ARC4(key), mode=None)
        self.enc = self.cipher.encryptor()
        self.dec = self.cipher.decryptor()
        self.seq = 0

    def mac(self, content_type, data):
        inner = sha1(self.mac_secret + PAD1_SHA + struct.pack('>QBH', self.seq, content_type, len(data)) + data)
        return sha1(self.mac_secret + PAD2_SHA + inner)


class Conn:
    def __init__(self, sock):
        self.sock = sock
        self.buffer = b''
        self.read_state = None
        self.write_state = None

    def _fill(self, n):
        while len(self.buffer) < n:
            data = self.sock.recv(65536)
            if not data:
                raise EOFError
            self.buffer += data

    def read_record(self):
        self._fill(5)
        content_type, major, minor, length = struct.unpack('>BBBH', self.buffer[:5])
        self._fill(5 + length)
        body = self.buffer[5:5 + length]
        self.buffer = self.buffer[5 + length:]
        if self.read_state:
            plain = self.read_state.dec.update(body)
            data, mac = plain[:-20], plain[-20:]
            if self.read_state.mac(content_type, data) != mac:
                out('BAD_MAC', content_type)
                raise EOFError
            self.read_state.seq += 1
            body = data
        return content_type, bytes([major, minor]), body

    def write_record(self, content_type, data):
        if self.write_state:
            mac = self.write_state.mac(content_type, data)
            self.write_state.seq += 1
            data = self.write_state.enc.update(data + mac)
        self.sock.sendall(struct.pack('>B2sH', content_type, SSL3, len(data)) + data)


def handshake_messages(conn, wanted):
    """Reads handshake records until `wanted` whole messages came: a list of
    (type, whole message bytes)."""
    messages, pending = [], b''
    while len(messages) < wanted:
        content_type, _, body = conn.read_record()
        if content_type == 21:
            out('ALERT', body[0], body[1])
            raise EOFError
        if content_type != 22:
            out('UNEXPECTED', content_type)
            raise EOFError
        pending += body
        while len(pending) >= 4:
            length = int.from_bytes(pending[1:4], 'big')
            if len(pending) < 4 + length:
                break
            messages.append((pending[0], pending[:4 + length]))
            pending = pending[4 + length:]
    return messages


def hs(msg_type, body):
    return bytes([msg_type]) + len(body).to_bytes(3, 'big') + body


def serve(sock, cert_der, key):
    conn = Conn(sock)
    transcript = b''
    # ClientHello.
    (t, hello), = handshake_messages(conn, 1)
    if t != 1:
        out('UNEXPECTED_HANDSHAKE', t)
        return
    transcript += hello
    body = hello[4:]
    client_version = body[0:2]
    client_random = body[2:34]
    at = 34
    sid_length = body[at]
    at += 1 + sid_length
    suites_length = int.from_bytes(body[at:at + 2], 'big')
    suites = [int.from_bytes(body[at + 2 + i:at + 4 + i], 'big') for i in range(0, suites_length, 2)]
    out('HELLO', 'version=%d.%d' % (client_version[0], client_version[1]),
        'suites=' + ','.join('%04x' % s for s in suites))
    if 0x0005 not in suites:
        out('NO_RC4_SHA')
        return
    # ServerHello 3.0 with RC4_128_SHA, Certificate, ServerHelloDone.
    server_random = os.urandom(32)
    session_id = os.urandom(32)
    flight = (hs(2, SSL3 + server_random + bytes([32]) + session_id + b'\x00\x05' + b'\x00') +
              hs(11, (len(cert_der) + 3).to_bytes(3, 'big') + len(cert_der).to_bytes(3, 'big') + cert_der) +
              hs(14, b''))
    transcript += flight
    conn.write_record(22, flight)
    # ClientKeyExchange: SSL 3.0 has no length before the encrypted secret.
    (t, kx), = handshake_messages(conn, 1)
    if t != 16:
        out('UNEXPECTED_HANDSHAKE', t)
        return
    transcript += kx
    pre_master = key.decrypt(kx[4:], padding.PKCS1v15())
    out('PREMASTER', 'version=%02x%02x' % (pre_master[0], pre_master[1]), 'length=%d' % len(pre_master))
    master = ssl3_prf(pre_master, client_random + server_random, 48)
    block = ssl3_prf(master, server_random + client_random, 2 * 20 + 2 * 16)
    client = Direction(block[0:20], block[40:56])
    server = Direction(block[20:40], block[56:72])
    # The client's ChangeCipherSpec and Finished.
    content_type, _, ccs = conn.read_record()
    if content_type != 20 or ccs != b'\x01':
        out('UNEXPECTED', content_type)
        return
    conn.read_state = client
    expected = finished(master, transcript, b'CLNT')
    (t, fin), = handshake_messages(conn, 1)
    out('CLIENT_FINISHED', 'ok' if t == 20 and fin[4:] == expected else 'bad')
    transcript += fin
    # Ours.
    conn.write_record(20, b'\x01')
    conn.write_state = server
    conn.write_record(22, hs(20, finished(master, transcript, b'SRVR')))
    # One request, one page.
    request = b''
    while b'\r\n\r\n' not in request:
        content_type, _, data = conn.read_record()
        if content_type == 21:
            out('ALERT', data[0], data[1])
            return
        if content_type == 23:
            request += data
    out('REQUEST', request.split(b'\r\n')[0].decode('latin-1'))
    page = b'<html>an SSL 3.0 page</html>'
    conn.write_record(23, b'HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n' % len(page) + page)
    while True:
        content_type, _, data = conn.read_record()
        if content_type == 21:
            if data == b'\x01\x00':
                out('CLOSE_NOTIFY')
            else:
                out('ALERT', data[0], data[1])
            return


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--cert', required=True)
    parser.add_argument('--key', required=True)
    args = parser.parse_args()
    with open(args.cert, 'rb') as f:
        cert_der = x509.load_pem_x509_certificate(f.read()).public_bytes(serialization.Encoding.DER)
    with open(args.key, 'rb') as f:
        key = serialization.load_pem_private_key(f.read(), password=None)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(('127.0.0.1', 0))
    listener.listen(1)
    out('PORT', listener.getsockname()[1])
    sock, _ = listener.accept()
    sock.settimeout(120)
    try:
        serve(sock, cert_der, key)
    except EOFError:
        out('EOF')
    except OSError as e:
        out('ERROR', e)
    finally:
        sock.close()
    sys.exit(0)


if __name__ == '__main__':
    main()
