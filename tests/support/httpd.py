#!/usr/bin/python3
"""A scriptable HTTP and HTTPS server for tests.

    httpd.py --requests DIR [--address A] [--port P] [--cert F --key F] [--tls-mode MODE]

Prints "port N" once it listens. Then reads commands on standard input, one
JSON object a line, and answers each with "ok" (or "error TEXT"):

    {"route": {"method": "GET"|"*", "path": "/p" or "/prefix*",
               "responses": [RESPONSE, ...]}}   later routes win; the last
                                                response repeats
    {"clear": true}                              forget every route

RESPONSE: {"status": 200, "reason": "", "headers": [[name, value], ...],
           "body": "text", "body_hex": "00ff" (instead of body),
           "silent": false,            accept and never answer
           "close_after": N,           send the head and N body bytes, then close
           "chunk_size": N,            send the body chunked
           "delay_ms": N,              wait before answering
           "close": false,             close the connection after answering
           "basic_auth": {"user": u, "password": p, "realm": r, "proxy": false}}
                                       answer 401 (or 407) unless the request
                                       carries these credentials

Each request is written, as received (body de-chunked), to DIR/NNNNNN.req;
the file appears complete, by rename. A request without a route gets 404.
TLS modes: "plain" (HTTP), "tls" (HTTPS with --cert/--key), "refuse" (accept,
then close without a handshake). End of standard input stops the server.
"""

import argparse
import base64
import itertools
import json
import os
import socket
import ssl
import sys
import threading
import time

REASONS = {200: "OK", 201: "Created", 204: "No Content", 301: "Moved Permanently", 302: "Found",
           304: "Not Modified", 400: "Bad Request", 401: "Unauthorized", 403: "Forbidden",
           404: "Not Found", 407: "Proxy Authentication Required", 500: "Internal Server Error",
           502: "Bad Gateway", 503: "Service Unavailable"}


class Routes:
    def __init__(self):
        self.lock = threading.Lock()
        self.routes = []  # [method, path, responses, served]

    def add(self, route):
        with self.lock:
            self.routes.insert(0, [route.get("method", "*").upper(), route["path"],
                                   route["responses"], 0])

    def clear(self):
        with self.lock:
            self.routes = []

    def pick(self, method, target):
        path = target.split("?", 1)[0]
        with self.lock:
            for route in self.routes:
                want_method, want_path, responses, served = route
                if want_method not in ("*", method):
                    continue
                if want_path.endswith("*"):
                    if not (path.startswith(want_path[:-1]) or target.startswith(want_path[:-1])):
                        continue
                elif want_path not in (path, target):
                    continue
                route[3] = served + 1
                return responses[min(served, len(responses) - 1)]
        return {"status": 404, "body": "no route\n"}


class Server:
    def __init__(self, args):
        self.args = args
        self.routes = Routes()
        self.counter = itertools.count(1)
        self.stopping = threading.Event()
        self.context = None
        if args.tls_mode == "tls":
            self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.context.load_cert_chain(args.cert, args.key)
        self.listener = socket.socket(socket.AF_INET6 if ":" in args.address else socket.AF_INET)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((args.address, args.port))
        self.listener.listen(128)

    def port(self):
        return self.listener.getsockname()[1]

    def accept_loop(self):
        while not self.stopping.is_set():
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self.serve, args=(conn,), daemon=True).start()

    def serve(self, conn):
        try:
            if self.args.tls_mode == "refuse":
                conn.close()
                return
            if self.context is not None:
                conn.settimeout(10)
                conn = self.context.wrap_socket(conn, server_side=True)
                conn.settimeout(None)
            reader = conn.makefile("rb")
            while self.handle_one(conn, reader):
                pass
        except (OSError, ssl.SSLError, ValueError):
            pass
        finally:
            try:
                conn.close()
            except OSError:
                pass

    def record(self, raw):
        name = "%06d" % next(self.counter)
        directory = self.args.requests
        with open(os.path.join(directory, name + ".part"), "wb") as f:
            f.write(raw)
        os.rename(os.path.join(directory, name + ".part"), os.path.join(directory, name + ".req"))

    def handle_one(self, conn, reader):
        line = reader.readline(65537)
        if not line:
            return False
        head = [line]
        headers = []
        while True:
            h = reader.readline(65537)
            if not h:
                return False
            head.append(h)
            if h in (b"\r\n", b"\n"):
                break
            name, _, value = h.decode("latin-1").partition(":")
            headers.append((name.strip().lower(), value.strip()))
        fields = dict(headers)
        body = b""
        if fields.get("transfer-encoding", "").lower() == "chunked":
            while True:
                size = int(reader.readline().split(b";")[0].strip(), 16)
                if size == 0:
                    while reader.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    break
                body += reader.read(size)
                reader.readline()
        elif "content-length" in fields:
            body = reader.read(int(fields["content-length"]))
        if "transfer-encoding" in fields:
            # A de-chunked body is recorded with the length it has now.
            head = [h for h in head[:-1] if not h.lower().startswith(b"transfer-encoding:")]
            head += [b"Content-Length: %d\r\n" % len(body), b"\r\n"]
        self.record(b"".join(head) + body)

        parts = line.decode("latin-1").split()
        method, target = (parts + ["", ""])[:2]
        response = self.routes.pick(method.upper(), target)
        return self.respond(conn, response, fields, method.upper() == "HEAD")

    def respond(self, conn, response, fields, head_only):
        if response.get("delay_ms"):
            if self.stopping.wait(response["delay_ms"] / 1000.0):
                return False
        if response.get("silent"):
            self.stopping.wait()
            return False
        auth = response.get("basic_auth")
        if auth is not None:
            field = "proxy-authorization" if auth.get("proxy") else "authorization"
            wanted = "Basic " + base64.b64encode(
                ("%s:%s" % (auth["user"], auth["password"])).encode()).decode()
            if fields.get(field) != wanted:
                status = 407 if auth.get("proxy") else 401
                challenge = "Proxy-Authenticate" if auth.get("proxy") else "WWW-Authenticate"
                response = {"status": status, "body": "credentials needed\n",
                            "headers": [[challenge, 'Basic realm="%s"' % auth.get("realm", "vesk")]]}
        status = int(response.get("status", 200))
        reason = response.get("reason") or REASONS.get(status, "Status")
        body = bytes.fromhex(response["body_hex"]) if "body_hex" in response \
            else response.get("body", "").encode()
        headers = [(k, v) for k, v in response.get("headers", [])]
        names = {k.lower() for k, _ in headers}
        chunk = int(response.get("chunk_size", 0))
        if chunk > 0:
            headers.append(("Transfer-Encoding", "chunked"))
        elif "content-length" not in names:
            headers.append(("Content-Length", str(len(body))))
        close = bool(response.get("close")) or fields.get("connection", "").lower() == "close"
        if close:
            headers.append(("Connection", "close"))
        out = ("HTTP/1.1 %d %s\r\n" % (status, reason)).encode("latin-1")
        out += b"".join(("%s: %s\r\n" % (k, v)).encode("latin-1") for k, v in headers) + b"\r\n"
        if head_only:
            body = b""
        if chunk > 0:
            payload = b"".join(b"%x\r\n" % len(body[i:i + chunk]) + body[i:i + chunk] + b"\r\n"
                               for i in range(0, len(body), chunk)) + b"0\r\n\r\n"
        else:
            payload = body
        if "close_after" in response:
            conn.sendall(out + payload[:int(response["close_after"])])
            return False
        conn.sendall(out + payload)
        return not close

    def control_loop(self):
        for line in sys.stdin:
            line = line.strip()
            if not line:
                continue
            try:
                command = json.loads(line)
                if "route" in command:
                    self.routes.add(command["route"])
                if command.get("clear"):
                    self.routes.clear()
                print("ok", flush=True)
            except (ValueError, KeyError, TypeError) as error:
                print("error %s" % str(error).replace("\n", " "), flush=True)
        self.stopping.set()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--requests", required=True)
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--tls-mode", choices=["plain", "tls", "refuse"], default="plain")
    args = parser.parse_args()
    server = Server(args)
    threading.Thread(target=server.accept_loop, daemon=True).start()
    print("port %d" % server.port(), flush=True)
    server.control_loop()
    os._exit(0)


if __name__ == "__main__":
    main()
