#!/usr/bin/env python3
"""A local stand-in for the public web services, for the tests of the transfer layer.

    http_server.py REPLIES_DIR LOG_FILE [CERT KEY]

Listens on 127.0.0.1 at a free port (printed on the first line of standard output), over
TLS when a certificate and key are given. Serves the recorded replies of REPLIES_DIR under
the services' paths, and a few misbehaving ones; every request (method, path, body) is
appended to LOG_FILE.
"""
import http.server
import os
import socketserver
import ssl
import sys
import time
import urllib.parse

REPLIES, LOG = sys.argv[1], sys.argv[2]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, body=b""):
        with open(LOG, "ab") as f:
            f.write(f"{self.command} {self.path}\n".encode() + body + b"\n--\n")

    def reply(self, status, body, ctype="text/plain", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def recorded(self, name):
        path = os.path.join(REPLIES, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                return f.read()
        return None

    def route(self):
        url = urllib.parse.urlsplit(self.path)
        q = urllib.parse.parse_qs(url.query)
        p = url.path
        if p.startswith("/pdb/files/") or p.startswith("/uniprot/") or p.startswith("/eds/"):
            data = self.recorded(os.path.basename(p))
            if data is None:
                return self.reply(404, b"<html><body>404 Not Found</body></html>", "text/html")
            return self.reply(200, data)
        if p == "/entrez/eutils/esearch.fcgi":
            term = q.get("term", [""])[0]
            ids = {"NP_000509": "<Id>4504349</Id><Id>999</Id>"}.get(term, "")
            return self.reply(200, f"<eSearchResult><IdList>{ids}</IdList></eSearchResult>".encode())
        if p == "/entrez/viewer.fcgi":
            data = self.recorded("entrez_" + q.get("uids", [""])[0] + ".fasta")
            return self.reply(200, data) if data else self.reply(404, b"no such id")
        if p == "/cgi-bin/eds/gen_maps_zip.pl":
            code = q.get("pdbCode", [""])[0]
            link = {"1abc": "/eds/1abc.omap.gz", "evil": "http://elsewhere/x.gz",
                    "up": "/eds/../../etc/passwd"}.get(code)
            body = f'<html><A HREF="{link}">map</A></html>' if link else "<html>no map</html>"
            return self.reply(200, body.encode(), "text/html")
        if p == "/cgi-bin/blast/blast.pl":
            return self.reply(200, b"BLAST result\n")
        if p == "/slow":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"x" * 10)
            self.wfile.flush()
            time.sleep(float(q.get("s", ["30"])[0]))
            return
        if p == "/big":
            n = int(q.get("mb", ["1"])[0]) << 20
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            chunk = b"A" * 65536
            sent = 0
            while sent < n:
                self.wfile.write(chunk[: min(len(chunk), n - sent)])
                sent += min(len(chunk), n - sent)
            return
        if p == "/loop":
            return self.reply(302, b"", headers=[("Location", "/loop")])
        if p == "/truncated":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            self.close_connection = True
            return
        if p == "/error":
            return self.reply(500, b"<html>Internal Server Error</html>", "text/html")
        self.reply(404, b"<html>404</html>", "text/html")

    def do_GET(self):
        self.record()
        self.route()

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(n) if n else b""
        self.record(body)
        self.route()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # clients that hang up early are part of the tests


server = Server(("127.0.0.1", 0), Handler)
if len(sys.argv) > 4:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(sys.argv[3], sys.argv[4])
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
