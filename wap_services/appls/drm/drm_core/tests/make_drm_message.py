#!/usr/bin/env python3
"""Writes a DRM message built with the email package: a binary image/jpeg
part (the bytes of JPEG_FILE as they are, with a Content-ID) and a base64
application/octet-stream part (the bytes of DATA_FILE). The message body
(what follows the top header lines) goes to OUT_FILE; the boundary is
printed."""
import email.policy
import io
import sys
from email import encoders
from email.generator import BytesGenerator
from email.mime.application import MIMEApplication
from email.mime.image import MIMEImage
from email.mime.multipart import MIMEMultipart


class RawBinaryGenerator(BytesGenerator):
    """Writes a binary part's bytes untouched (the generator would turn
    every CR and LF in them into the line separator)."""

    def _handle_text(self, msg):
        if msg.get("Content-Transfer-Encoding") == "binary":
            self._fp.write(msg.get_payload(decode=True))
        else:
            super()._handle_text(msg)

    _writeBody = _handle_text

    def clone(self, fp):
        return RawBinaryGenerator(fp, self._mangle_from_, None, policy=self.policy)


def main():
    jpeg_file, data_file, out_file = sys.argv[1:4]
    with open(jpeg_file, "rb") as f:
        jpeg = f.read()
    with open(data_file, "rb") as f:
        data = f.read()
    message = MIMEMultipart()
    image = MIMEImage(jpeg, "jpeg", _encoder=encoders.encode_noop)
    image["Content-Transfer-Encoding"] = "binary"
    image["Content-ID"] = "<picture@drm.test>"
    message.attach(image)
    message.attach(MIMEApplication(data))
    out = io.BytesIO()
    RawBinaryGenerator(out, policy=email.policy.HTTP).flatten(message)
    flat = out.getvalue()
    body = flat[flat.index(b"\r\n\r\n") + 4:]
    with open(out_file, "wb") as f:
        f.write(body)
    print(message.get_boundary())


if __name__ == "__main__":
    main()
