#!/usr/bin/python3
"""Loopback peers for the notification tests: an SMTP server (aiosmtpd), an FTP server
(pyftpdlib) and an HTTP alert server. Each writes what it received under a folder."""
import argparse
import base64
import json
import os
import signal
import ssl
import sys
import threading


def smtp(args):
    import asyncio
    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

    count = [0]

    class Handler:
        async def handle_DATA(self, server, session, envelope):
            count[0] += 1
            base = os.path.join(args.out, "mail%d" % count[0])
            with open(base + ".eml", "wb") as f:
                f.write(envelope.original_content or envelope.content)
            with open(base + ".json", "w") as f:
                json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos,
                           "tls": session.ssl is not None, "auth": session.authenticated}, f)
            return "250 OK"

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == args.user
              and auth_data.password.decode() == args.password)
        return AuthResult(success=ok, handled=False)

    class NoAuth(SMTP):
        async def smtp_AUTH(self, arg):
            await self.push("502 5.5.1 AUTH not supported")

    tls = None
    if args.cert:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(args.cert, args.key)

    class Ctl(Controller):
        def factory(self):
            cls = NoAuth if args.mode == "noauth" else SMTP
            return cls(self.handler, authenticator=authenticator, auth_require_tls=bool(tls),
                       tls_context=tls, hostname="peer.localdomain")

    ctl = Ctl(Handler(), hostname="127.0.0.1", port=args.port)
    ctl.start()
    ready(args)
    wait_for_stop()
    ctl.stop()


def ftp(args):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer

    auth = DummyAuthorizer()
    os.makedirs(os.path.join(args.out, "alarms"), exist_ok=True)
    auth.add_user("writer", "w,pass", args.out, perm="elradfmw")
    auth.add_user("reader", "rpass", args.out, perm="elr")
    handler = FTPHandler
    handler.authorizer = auth
    server = FTPServer(("127.0.0.1", args.port), handler)
    t = threading.Thread(target=server.serve_forever, daemon=True)
    t.start()
    ready(args)
    wait_for_stop()
    server.close_all()


def http(args):
    from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

    class H(BaseHTTPRequestHandler):
        def do_GET(self):
            auth = self.headers.get("Authorization")
            with open(os.path.join(args.out, "requests.log"), "a") as f:
                f.write(json.dumps({"path": self.path, "auth": auth}) + "\n")
            if args.mode == "stall":
                # Takes the request and never answers; bounded so the peer still ends.
                threading.Event().wait(60)
                return
            if not auth:
                self.send_response(401)
                self.send_header("WWW-Authenticate", 'Basic realm="alert"')
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.send_response(200)
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.write(b"OK")

        def log_message(self, *a):
            pass

    server = ThreadingHTTPServer(("127.0.0.1", args.port), H)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    ready(args)
    wait_for_stop()
    server.shutdown()


def ready(args):
    with open(os.path.join(args.out, "ready"), "w") as f:
        f.write("ready")


def wait_for_stop():
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *a: stop.set())
    signal.signal(signal.SIGINT, lambda *a: stop.set())
    while not stop.wait(0.2):
        pass


if __name__ == "__main__":
    p = argparse.ArgumentParser()
    p.add_argument("kind", choices=["smtp", "ftp", "http"])
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--mode", default="auth")
    p.add_argument("--user", default="mailer")
    p.add_argument("--password", default="s3cret")
    p.add_argument("--cert")
    p.add_argument("--key")
    a = p.parse_args()
    {"smtp": smtp, "ftp": ftp, "http": http}[a.kind](a)
