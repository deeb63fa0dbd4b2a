#!/usr/bin/env python3
# SMTP server for the e-mail tests, on 127.0.0.1 only: makes a test CA,
# a server certificate for the name localhost only and a second,
# unrelated CA in DIR with the openssl command, then listens in clear
# text without STARTTLS, with STARTTLS required, and with TLS from the
# first byte. Prints "PLAIN STARTTLS TLS" (the three ports) on a line
# once all listen. Each message accepted is written to DIR/mail-N.txt
# before the server answers 250: the envelope sender on a line, the
# recipients on a line separated by blanks, then the data as received.
import asyncio
import os
import ssl
import subprocess
import sys

from aiosmtpd.smtp import SMTP

DIR = sys.argv[1]


def openssl(*args):
    subprocess.run(["openssl", *args], cwd=DIR, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates():
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
          "-nodes"]
    for ca in ("ca", "other_ca"):
        openssl("req", "-x509", *ec, "-keyout", ca + ".key", "-out",
                ca + ".pem", "-days", "2", "-subj", "/CN=tyx test " + ca)
    openssl("req", *ec, "-keyout", "server.key", "-out", "server.csr",
            "-subj", "/CN=localhost")
    with open(os.path.join(DIR, "server.ext"), "w") as f:
        f.write("subjectAltName=DNS:localhost\n"
                "basicConstraints=CA:FALSE\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem",
            "-CAkey", "ca.key", "-CAcreateserial", "-out", "server.pem",
            "-days", "2", "-extfile", "server.ext")


class Keep:
    count = 0

    async def handle_DATA(self, server, session, envelope):
        Keep.count += 1
        path = os.path.join(DIR, "mail-%d.txt" % Keep.count)
        with open(path + ".tmp", "wb") as f:
            f.write(envelope.mail_from.encode() + b"\n" +
                    " ".join(envelope.rcpt_tos).encode() + b"\n" +
                    envelope.original_content)
        os.rename(path + ".tmp", path)
        return "250 OK"


async def main():
    make_certificates()
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(os.path.join(DIR, "server.pem"),
                            os.path.join(DIR, "server.key"))
    loop = asyncio.get_running_loop()
    handler = Keep()
    listeners = [
        {},
        {"tls_context": context, "require_starttls": True},
        {},
    ]
    ports = []
    for i, options in enumerate(listeners):
        server = await loop.create_server(
            lambda options=options: SMTP(handler, hostname="localhost",
                                         **options),
            "127.0.0.1", 0, ssl=context if i == 2 else None)
        ports.append(server.sockets[0].getsockname()[1])
    print(*ports, flush=True)
    await asyncio.Event().wait()


asyncio.run(main())
