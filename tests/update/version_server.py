#!/usr/bin/env python3
"""HTTP and HTTPS server on 127.0.0.1 for the update check tests, started and stopped as a CTest
fixture.

  version_server.py start STATE   starts the server in the background; STATE gets five lines:
                                  the HTTP port, a port nobody listens on, the server's process,
                                  the HTTPS port (a certificate for localhost and www.quorvane.com
                                  from a test authority, whose certificate is written to
                                  STATE.ca.der for the tests to trust), and an HTTPS port whose
                                  certificate signed itself (trusted by nobody)
  version_server.py stop STATE    ends it

Every port answers the same paths. The HTTP port also serves as a proxy for https addresses:
CONNECT opens a tunnel to the same paths over TLS with the test authority's certificate.

Paths (query ?version=V&url=U):
  /pad        a version file with Content-Length; url defaults to one naming the User-Agent
  /pad16      the same file in UTF-16 with a byte-order mark
  /latin1     a version file in ISO-8859-1 whose address holds an e-acute
  /nover      no Program_Version          /noweb     no Web_Info
  /malformed  not well-formed XML         /404       a 404 page with a matching Content-Length
  /chunked    a version file sent chunked, without Content-Length
  /short      a Content-Length longer than the body, then the connection closes
  /silent     accepts and never answers
  /trickle    a version file padded to 500 kB, sent 100 bytes every 0.1 s: never silent for
              long (a read of 1 kB completes every second), but minutes for the whole body
  /hits?path=P  how many requests P (path and query) has had
  /korvella/korvella.xml  the program's own version file, for the window's check through this
              server as its proxy, over https only (a CONNECT tunnel); it publishes the version
              in STATE.version (2.2.2.0 without one)
"""
import http.server, os, shutil, signal, socket, ssl, subprocess, sys, tempfile, threading, time, urllib.parse
from collections import Counter

hits = Counter()
state_path = None
tunnel_context = None  # TLS inside a CONNECT tunnel

def pad(version, url, encoding="utf-8", program=True, web=True):
    declared = "UTF-16" if encoding.startswith("utf-16") else encoding
    parts = [f'<?xml version="1.0" encoding="{declared}"?>\n<XML_DIZ_INFO>\n']
    if program:
        parts.append("  <Program_Info>\n    <Program_Name>Korvella</Program_Name>\n")
        if version is not None:
            parts.append(f"    <Program_Version>{version}</Program_Version>\n")
        parts.append("  </Program_Info>\n")
    if web:
        parts.append("  <Web_Info>\n    <Download_URLs>\n"
                     f"      <Primary_Download_URL>{url}</Primary_Download_URL>\n"
                     "    </Download_URLs>\n  </Web_Info>\n")
    parts.append("</XML_DIZ_INFO>\n")
    return "".join(parts).encode(encoding)

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, body, status=200, length=None):
        self.send_response(status)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True

    def do_CONNECT(self):
        self.send_response(200, "Connection established")
        self.end_headers()
        self.close_connection = True
        try:
            tls = tunnel_context.wrap_socket(self.connection, server_side=True)
        except OSError:
            return  # the client refused the certificate
        Handler(tls, self.client_address, self.server)

    def do_GET(self):
        parsed = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(parsed.query))
        path = parsed.path
        hits[self.path] += 1
        version = query.get("version", "2.2.2.0")
        agent = urllib.parse.quote(self.headers.get("User-Agent", ""))
        url = query.get("url", f"http://127.0.0.1/agent/{agent}").replace("&", "&amp;")
        if path == "/pad":
            self.send_body(pad(version, url))
        elif path == "/pad16":
            self.send_body(b"\xff\xfe" + pad(version, url, "utf-16-le"))
        elif path == "/latin1":
            self.send_body(pad(version, "http://127.0.0.1/caf\u00e9", "iso-8859-1"))
        elif path == "/nover":
            self.send_body(pad(None, url))
        elif path == "/noweb":
            self.send_body(pad(version, url, web=False))
        elif path == "/malformed":
            self.send_body(pad(version, url)[:-10])
        elif path == "/404":
            self.send_body(b"<html><body>Not Found</body></html>", status=404)
        elif path == "/chunked":
            body = pad(version, url)
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.send_header("Connection", "close")
            self.end_headers()
            for i in range(0, len(body), 100):
                piece = body[i:i + 100]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
            self.close_connection = True
        elif path == "/short":
            self.send_body(pad(version, url), length=len(pad(version, url)) + 500)
        elif path == "/silent":
            time.sleep(3600)
        elif path == "/trickle":
            body = pad(version, url).ljust(500000, b" ")
            self.send_response(200)
            self.send_header("Content-Type", "text/xml")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            try:
                for i in range(0, len(body), 100):
                    self.wfile.write(body[i:i + 100])
                    self.wfile.flush()
                    time.sleep(0.1)
            except OSError:
                pass  # the client gave up
        elif path == "/korvella/korvella.xml" and isinstance(self.connection, ssl.SSLSocket):
            try:
                with open(state_path + ".version") as f:
                    version = f.read().strip()
            except FileNotFoundError:
                pass
            self.send_body(pad(version, url))
        elif path == "/hits":
            self.send_body(str(hits[query.get("path", "")]).encode())
        else:
            self.send_body(b"unknown", status=404)

class TlsServer(http.server.ThreadingHTTPServer):
    """Each connection's handshake runs in its own thread: a client that refuses the certificate
    costs only its own request."""
    def __init__(self, context):
        super().__init__(("127.0.0.1", 0), Handler)
        self.context = context
        self.daemon_threads = True

    def finish_request(self, request, client_address):
        try:
            request = self.context.wrap_socket(request, server_side=True)
        except OSError:
            return
        Handler(request, client_address, self)

def make_certificates(folder):
    """A test authority and a server certificate it signed, and a certificate that signed itself."""
    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True)
    config = os.path.join(folder, "openssl.cnf")
    with open(config, "w") as f:
        f.write("[req]\ndistinguished_name=dn\n[dn]\n"
                "[authority]\nbasicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n"
                "[server]\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\nsubjectAltName=DNS:localhost,DNS:www.quorvane.com\n")
    f = lambda name: os.path.join(folder, name)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30", "-subj", "/CN=Korvella Test Authority",
            "-config", config, "-extensions", "authority", "-keyout", f("ca.key"), "-out", f("ca.pem"))
    openssl("req", "-new", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-config", config,
            "-keyout", f("server.key"), "-out", f("server.csr"))
    openssl("x509", "-req", "-days", "30", "-in", f("server.csr"), "-CA", f("ca.pem"), "-CAkey", f("ca.key"),
            "-CAcreateserial", "-extfile", config, "-extensions", "server", "-out", f("server.pem"))
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30", "-subj", "/CN=localhost",
            "-config", config, "-extensions", "server", "-keyout", f("self.key"), "-out", f("self.pem"))
    openssl("x509", "-in", f("ca.pem"), "-outform", "der", "-out", f("ca.der"))

def tls_context(folder, name):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, name + ".pem"), os.path.join(folder, name + ".key"))
    return context

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]

def start(state):
    global state_path, tunnel_context
    state_path = state
    folder = tempfile.mkdtemp(prefix="korvella-tls-")
    make_certificates(folder)
    with open(state + ".ca.der.partial", "wb") as out, open(os.path.join(folder, "ca.der"), "rb") as der:
        out.write(der.read())
    os.replace(state + ".ca.der.partial", state + ".ca.der")
    tunnel_context = tls_context(folder, "server")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    trusted = TlsServer(tls_context(folder, "server"))
    untrusted = TlsServer(tls_context(folder, "self"))
    shutil.rmtree(folder)  # the keys are loaded
    if os.fork():
        os._exit(0)  # the fixture step returns once the child has written the state file
    os.setsid()
    devnull = os.open(os.devnull, os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(devnull, fd)
    with open(state + ".partial", "w") as f:
        f.write(f"{server.server_address[1]}\n{free_port()}\n{os.getpid()}\n"
                f"{trusted.server_address[1]}\n{untrusted.server_address[1]}\n")
    os.replace(state + ".partial", state)
    for tls in (trusted, untrusted):  # threads made before the fork would not be in this process
        threading.Thread(target=tls.serve_forever, daemon=True).start()
    server.serve_forever()

def main():
    command, state = sys.argv[1], sys.argv[2]
    if command == "start":
        for stale in (state, state + ".version", state + ".ca.der"):
            try:
                os.remove(stale)
            except FileNotFoundError:
                pass
        pid = os.fork()
        if pid == 0:
            start(state)
            return
        os.waitpid(pid, 0)
        for _ in range(200):
            if os.path.exists(state):
                return
            time.sleep(0.05)
        sys.exit("the server did not start")
    elif command == "stop":
        try:
            with open(state) as f:
                pid = int(f.read().split()[2])
            os.kill(pid, signal.SIGTERM)
        except (FileNotFoundError, ProcessLookupError):
            pass

main()
