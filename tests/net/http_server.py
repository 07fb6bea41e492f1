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

# The modelling server's state: the valid session token, the logins so far, and how many
# times each job was polled.
STATE = {"token": None, "logins": 0, "polls": {}}
PASSWORD = "s3cret&pw"


def modelling_server(handler, q, body):
    """The modelling server's endpoints: login, status, jobs, results, submissions."""
    func = q.get("func", [""])[0]
    if func == "account_login2":
        fields = urllib.parse.parse_qs(body.decode())
        if fields.get("password", [""])[0] != PASSWORD:
            return handler.reply(200, b'<a href="ws?x=1&token=TOKEN>">', "text/html")
        STATE["logins"] += 1
        STATE["token"] = "TK%04d" % STATE["logins"]
        return handler.reply(200, ('<a href="ws?x=1&token=%s">go</a>' % STATE["token"]).encode(), "text/html")
    if q.get("pid", [""])[0] == "kmw10":
        if q.get("token", [""])[0] != STATE["token"] or STATE["token"] is None:
            return handler.reply(200, b"<STATUS>Logout</STATUS>")
        wid = q.get("wid", [""])[0]
        if not wid:
            return handler.reply(200, b"<STATUS>Ready</STATUS>")
        n = STATE["polls"].get(wid, 0) + 1
        STATE["polls"][wid] = n
        if wid.startswith("failed"):
            return handler.reply(200, b"<STATUS>Failed</STATUS>\nno results")
        if n < 3:
            return handler.reply(200, ("<STATUS>Running since %d minutes</STATUS>\nStatus: running\n" % n).encode())
        return handler.reply(200, b"<STATUS>OK</STATUS>\nTemplate hits for " + wid.encode() + b"\n")
    if func == "getFile":
        if q.get("token", [""])[0] != STATE["token"]:
            return handler.reply(200, b"Status: running\n")
        prj = q.get("prjid", [""])[0]
        data = handler.recorded("model_" + prj + ".pdb")
        if data is None:
            return handler.reply(200, b"Status: running\n")
        return handler.reply(200, data)
    if func in ("modelling_project2", "tools_targetidentification2"):
        if q.get("token", [""])[0] != STATE["token"]:
            return handler.reply(200, b"<html>Logout</html>")
        if b'name="title"\r\n\r\nnoid\r\n' in body:
            return handler.reply(200, b"<html>accepted</html>")
        return handler.reply(200, b'<a href="ws?x=1&prjid=P42">project</a>', "text/html")
    if q.get("expire", [""])[0] == "1":
        STATE["token"] = "EXPIRED"
        return handler.reply(200, b"expired")
    return handler.reply(404, b"<html>404</html>", "text/html")


def form_part(body, name):
    """The content of the multipart part `name` of a posted form, or None."""
    at = body.find(b'name="' + name + b'"')
    if at < 0:
        return None
    start = body.find(b"\r\n\r\n", at) + 4
    return body[start:body.find(b"\r\n--", start)]


def realigned(section):
    """A stand-in realignment of an alignment section (records ">layer lo hi name" and their
    letters): every record comes back one column longer, with a gap before the letters of the
    first, third ... record and after those of the others."""
    out, k = [], 0
    for line in section.split(b"\n"):
        if line.startswith(b">"):
            out.append(b" ".join(line.split()[:3]))
        elif line:
            out.append(b"-" + line if k % 2 == 0 else line + b"-")
            k += 1
    return b"\n".join(out) + b"\n"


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

    def route(self, body=b""):
        url = urllib.parse.urlsplit(self.path)
        q = urllib.parse.parse_qs(url.query)
        p = url.path
        if p == "/workspace/index.php":
            return modelling_server(self, q, body)
        if p == "/cgi-bin/motifsearch.cgi":
            return self.reply(200, b"<html><body>12345\n</body></html>", "text/html")
        if p == "/cgi-bin/viewmotif.cgi":
            jid = q.get("id", [""])[0]
            n = STATE["polls"].get(jid, 0) + 1
            STATE["polls"][jid] = n
            text = b"Done.\nno hits\n" if n >= 2 else b"Queued\n"
            return self.reply(200, text)
        if p == "/cgi-bin/prodrg_beta":
            return self.reply(200, b'<html><a href="/cgi-bin/prodrg_beta/JOB123/index.html">r</a></html>',
                              "text/html")
        if p == "/cgi-bin/prodrg_beta/JOB123/asdl/DRGFIN.MOL":
            data = self.recorded("DRGFIN.MOL")
            return self.reply(200, data) if data else self.reply(404, b"none")
        if p == "/cgi-bin/align.cgi":
            section = form_part(body, b"fasta")
            return self.reply(200, realigned(section) if section is not None else b"no section\n")
        if p == "/submit":
            return self.reply(200, b"<html>request received</html>", "text/html")
        if p.startswith("/pdb/files/") or p.startswith("/uniprot/") or p.startswith("/eds/"):
            data = self.recorded(os.path.basename(p))
            if data is None:
                return self.reply(404, b"<html><body>404 Not Found</body></html>", "text/html")
            return self.reply(200, data)
        if p == "/entrez/eutils/esearch.fcgi":
            term = q.get("term", [""])[0]
            db = q.get("db", [""])[0]
            ids = {("protein", "NP_000509"): "<Id>4504349</Id><Id>999</Id>",
                   ("nucleotide", "NP_000509"): "<Id>4504349</Id><Id>999</Id>",
                   ("nucleotide", "NM_cds"): "<Id>77</Id>"}.get((db, term), "")
            return self.reply(200, f"<eSearchResult><IdList>{ids}</IdList></eSearchResult>".encode())
        if p == "/entrez/viewer.fcgi":
            data = self.recorded("entrez_" + q.get("uids", [""])[0] + ".fasta")
            return self.reply(200, data) if data else self.reply(404, b"no such id")
        if p == "/cgi-bin/eds/gen_maps_zip.pl":
            code = q.get("pdbCode", [""])[0]
            link = {"1abc": "/eds/1abc.omap.gz", "bomb": "/eds/bomb.omap.gz",
                    "evil": "http://elsewhere/x.gz", "up": "/eds/../../etc/passwd"}.get(code)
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
        self.route(body)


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
