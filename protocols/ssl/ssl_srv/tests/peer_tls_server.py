#!/usr/bin/env python3
"""A TLS 1.0 server on 127.0.0.1 (AES128-SHA only, a session cache) for the
phone's SSL client: it prints "PORT n", then for each connection n in turn
"HANDSHAKE n reused=0|1 cipher=... version=...", "REQUEST n <first line>",
and how the phone ended it: "CLOSE_NOTIFY n", "EOF n ..." or "ALERT n
<reason>". Each request is answered with a small page; with --tamper a byte
of the answer's application record is flipped on the wire."""
import argparse
import socket
import ssl
import warnings


def out(*words):
    print(*words, flush=True)


def records(data):
    """The (offset, type, length) of each whole record of `data`."""
    at = 0
    while at + 5 <= len(data):
        length = data[at + 3] << 8 | data[at + 4]
        yield at, data[at], length
        at += 5 + length


def close_notify(tls, flush, n):
    """The phone's close_notify came: answered with the server's own (an
    orderly shutdown keeps the session in the cache)."""
    out('CLOSE_NOTIFY', n)
    try:
        tls.unwrap()
    except ssl.SSLError:
        pass
    flush()


def serve(ctx, sock, n, tamper):
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    tls = ctx.wrap_bio(incoming, outgoing, server_side=True)

    def flush():
        data = outgoing.read()
        if data:
            sock.sendall(data)

    first = [True]

    def feed():
        data = sock.recv(65536)
        if first[0] and len(data) > 43:
            # The ClientHello's session id length (record and message heads,
            # version and random before it).
            out('HELLO', n, 'session_id=%d' % data[43])
        first[0] = False
        if not data:
            incoming.write_eof()
            return False
        incoming.write(data)
        return True

    try:
        while True:
            try:
                tls.do_handshake()
                break
            except ssl.SSLWantReadError:
                flush()
                if not feed():
                    out('EOF', n, 'in the handshake')
                    return
        flush()
        out('HANDSHAKE', n, 'reused=%d' % tls.session_reused, 'cipher=%s' % tls.cipher()[0],
            'version=%s' % tls.version())
        request = b''
        while b'\r\n\r\n' not in request:
            try:
                request += tls.read(65536)
            except ssl.SSLWantReadError:
                if not feed():
                    out('EOF', n, 'before the request')
                    return
        out('REQUEST', n, request.split(b'\r\n')[0].decode('latin-1'))
        body = b'<html>python page %d</html>' % n
        tls.write(b'HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n' % len(body) + body)
        data = bytearray(outgoing.read())
        if tamper:
            last = [r for r in records(data) if r[1] == 23][-1]
            data[last[0] + 5 + last[2] // 2] ^= 0x01
            out('TAMPERED', n)
        sock.sendall(data)
        while True:
            try:
                if not tls.read(65536):
                    close_notify(tls, flush, n)
                    return
            except ssl.SSLZeroReturnError:
                close_notify(tls, flush, n)
                return
            except ssl.SSLWantReadError:
                if not feed():
                    out('EOF', n, 'without close_notify')
                    return
    except ssl.SSLError as e:
        out('ALERT', n, e.reason or '-', str(e).replace('\n', ' '))
    except OSError as e:
        out('ERROR', n, str(e))
    finally:
        sock.close()


def main():
    # TLS 1.0 is what the phone speaks: no warning about it.
    warnings.simplefilter('ignore', DeprecationWarning)
    parser = argparse.ArgumentParser()
    parser.add_argument('--cert', required=True)
    parser.add_argument('--key', required=True)
    parser.add_argument('--tamper', action='store_true')
    args = parser.parse_args()
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.minimum_version = ssl.TLSVersion.TLSv1
    ctx.maximum_version = ssl.TLSVersion.TLSv1
    ctx.set_ciphers('AES128-SHA:@SECLEVEL=0')
    ctx.options |= ssl.OP_NO_TICKET
    ctx.load_cert_chain(args.cert, args.key)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(('127.0.0.1', 0))
    listener.listen(4)
    out('PORT', listener.getsockname()[1])
    n = 0
    while True:
        conn, _ = listener.accept()
        conn.settimeout(120)
        n += 1
        serve(ctx, conn, n, args.tamper)


if __name__ == '__main__':
    main()
