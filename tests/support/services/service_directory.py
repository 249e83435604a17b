#!/usr/bin/python3
"""A stand-in for the service directory the wizard library asks for the URLs
of its services.

GET /uri/resolve?ids=A~B&redirect=false&version=1 answers an XML document with
one <URI id="A" daystocache="N">URL</URI> element for each requested id that
--service names. Other paths get 404. Every request is appended to the
--record file as one JSON line (method, path, query, headers).

The answer can be scripted, at start with --mode and while running through
--mode-file (read on every request; its first word wins over --mode):
  ok        the XML list (default)
  silent    read the request, never answer
  empty     200 with an empty body
  not-xml   200 with a body that is no XML
  missing   200 with a list that leaves out the requested ids
  error     500 with a short HTML body
  cut-off   announce a longer body than is sent, then close
  deep      the XML list inside 100,000 nested elements (about 700 KB)
  wide      the XML list with a first URI element of 200,000 attributes (about 2.2 MB)
  many      the XML list after 300,000 URI elements of an unknown id (about 10 MB)

On start it prints "listening on PORT" on standard output.
"""

import argparse
import json
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from xml.sax.saxutils import escape, quoteattr

MODES = ("ok", "silent", "empty", "not-xml", "missing", "error", "cut-off", "deep", "wide", "many")


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--address", default="127.0.0.1", help="address to listen on (default 127.0.0.1)")
    parser.add_argument("--port", type=int, default=0, help="port to listen on; 0 picks a free one (default)")
    parser.add_argument("--cert", help="PEM certificate: serve HTTPS with it (needs --key)")
    parser.add_argument("--key", help="PEM private key of --cert")
    parser.add_argument("--service", action="append", default=[], metavar="ID=URL",
                        help="a service the directory knows; may be repeated")
    parser.add_argument("--days", type=int, default=30, help="daystocache of every answer (default 30)")
    parser.add_argument("--encoding", default="UTF-8", help="encoding of the XML answer (default UTF-8)")
    parser.add_argument("--mode", choices=MODES, default="ok", help="how to answer (default ok)")
    parser.add_argument("--mode-file", help="file whose first word, when present, replaces --mode")
    parser.add_argument("--record", help="append each request as a JSON line to this file")
    args = parser.parse_args(argv)
    if bool(args.cert) != bool(args.key):
        parser.error("--cert and --key go together")
    services = {}
    for item in args.service:
        ident, sep, url = item.partition("=")
        if not sep or not ident:
            parser.error("--service wants ID=URL, got %r" % item)
        services[ident] = url
    args.services = services
    return args


class Directory:
    def __init__(self, args):
        self.args = args
        self.lock = threading.Lock()

    def mode(self):
        if self.args.mode_file:
            try:
                with open(self.args.mode_file, encoding="utf-8") as f:
                    words = f.read().split()
                if words and words[0] in MODES:
                    return words[0]
            except OSError:
                pass
        return self.args.mode

    def record(self, handler, parsed):
        if not self.args.record:
            return
        line = json.dumps({
            "method": handler.command,
            "path": parsed.path,
            "query": parsed.query,
            "headers": dict(handler.headers.items()),
        })
        with self.lock, open(self.args.record, "a", encoding="utf-8") as f:
            f.write(line + "\n")

    def answer(self, ids, mode):
        known = [] if mode == "missing" else [i for i in ids if i in self.args.services]
        body = ['<?xml version="1.0" encoding=%s?>' % quoteattr(self.args.encoding), "<URIList>"]
        for ident in known:
            body.append("  <URI id=%s daystocache=\"%d\">%s</URI>"
                        % (quoteattr(ident), self.args.days, escape(self.args.services[ident])))
        body.append("</URIList>")
        return ("\n".join(body) + "\n").encode(self.args.encoding)


def make_handler(directory):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *unused):
            pass

        def send(self, status, body, content_type="application/xml", length=None):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body) if length is None else length))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)
            self.wfile.flush()
            self.close_connection = True

        def do_GET(self):
            parsed = urllib.parse.urlsplit(self.path)
            directory.record(self, parsed)
            mode = directory.mode()
            if mode == "silent":
                time.sleep(3600)
                return
            if parsed.path != "/uri/resolve":
                self.send(404, b"not found\n", "text/plain")
                return
            query = urllib.parse.parse_qs(parsed.query)
            ids = [i for i in "~".join(query.get("ids", [])).split("~") if i]
            if mode == "empty":
                self.send(200, b"")
            elif mode == "not-xml":
                self.send(200, b"this is not XML\n", "text/plain")
            elif mode == "error":
                self.send(500, b"<html><body>Internal error</body></html>\n", "text/html")
            elif mode == "deep":
                levels = 100000
                body = directory.answer(ids, "ok").split(b"<URIList>", 1)
                self.send(200, body[0] + b"<d>" * levels + b"<URIList>" + body[1].rstrip() + b"</d>" * levels)
            elif mode == "wide":
                attributes = b"".join(b' a%d="1"' % i for i in range(200000))
                body = directory.answer(ids, "ok").split(b"<URIList>", 1)
                self.send(200, body[0] + b"<URIList><URI id=\"WIDE\"" + attributes + b">x</URI>" + body[1])
            elif mode == "many":
                filler = b'<URI id="OTHER" daystocache="1">https://x.vesk.test/</URI>' * 300000
                body = directory.answer(ids, "ok").split(b"<URIList>", 1)
                self.send(200, body[0] + b"<URIList>" + filler + body[1])
            elif mode == "cut-off":
                body = directory.answer(ids, "ok")
                self.send(200, body[: len(body) // 2], length=len(body))
            else:
                self.send(200, directory.answer(ids, mode))

    return Handler


def main(argv):
    args = parse_args(argv)
    directory = Directory(args)
    server = ThreadingHTTPServer((args.address, args.port), make_handler(directory))
    server.daemon_threads = True
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("listening on %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
