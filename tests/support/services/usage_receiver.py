#!/usr/bin/python3
"""A stand-in for the server that receives usage transcripts.

    usage_receiver.py --record DIR [--address A] [--port P] [--cert F --key F]
                      [--reply MODE]... [--session ID]

Listens (HTTPS with --cert and --key, else plain HTTP) and prints "port N"
once it does. Each POST is read as a multipart/form-data form by Python's own
email parser and its "UsageFile" part as a ZIP archive by Python's zipfile.
What arrived is recorded under DIR/NNNNNN/ (the folder appears complete, by
rename):

    fields.txt     one "name=value" line per text field, in the order received
    summary.txt    "key=value" lines: content_type, payload_present,
                   file_name, file_content_type, zip_test (ok or the
                   reason), zip_entries (count), parts (names in order)
    payload.zip    the archive's bytes, when there was one
    entries/NAME   each archive entry's bytes

Replies come in the order of the --reply options, the last one repeating:

    status:N   200 with an XML reply whose REQ_STATUS_CODE is N (199, 189,
               190, -100, 120, ...) and REQ_SESSION_ID the --session value
    http:N     status N with a short text body (e.g. http:500)
    garbage    200 with bytes that hold no XML
    empty      200 with an empty body
    slow:MS:N  like status:N, after waiting MS milliseconds
    silence    read the request, never answer
    cut        send the head and part of an XML reply, then close

End of standard input, or SIGTERM, stops the server.
"""

import argparse
import email.parser
import email.policy
import http.server
import io
import os
import ssl
import sys
import threading
import time
import zipfile

REPLY_XML = ('<?xml version="1.0" encoding="UTF-8"?>\r\n<UploadReply>'
             '<REQ_SESSION_ID>{session}</REQ_SESSION_ID>'
             '<REQ_STATUS_CODE>{status}</REQ_STATUS_CODE>'
             '<EXT_DEP_STATUS_CODE>0</EXT_DEP_STATUS_CODE>'
             '<EXT_DEP_EXCEPTION_MSG></EXT_DEP_EXCEPTION_MSG></UploadReply>')


class Receiver:
    def __init__(self, record, replies, session):
        self.record = record
        self.replies = replies or ["status:199"]
        self.session = session
        self.count = 0
        self.lock = threading.Lock()

    def next(self):
        with self.lock:
            index = self.count
            self.count += 1
        return index, self.replies[min(index, len(self.replies) - 1)]

    def save(self, index, content_type, body):
        folder = os.path.join(self.record, "%06d" % index)
        partial = folder + ".partial"
        os.makedirs(os.path.join(partial, "entries"), exist_ok=True)
        summary = {"content_type": content_type, "payload_present": "", "file_name": "",
                   "file_content_type": "", "zip_test": "none", "zip_entries": "0", "parts": ""}
        message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
            b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body)
        names = []
        with open(os.path.join(partial, "fields.txt"), "wb") as fields:
            for part in message.iter_parts() if message.is_multipart() else []:
                name = part.get_param("name", header="content-disposition")
                names.append(name or "?")
                data = part.get_payload(decode=True) or b""
                if part.get_filename() is None:
                    fields.write(name.encode() + b"=" + data + b"\n")
                    if name == "PAYLOAD_PRESENT":
                        summary["payload_present"] = data.decode(errors="replace")
                    continue
                summary["file_name"] = part.get_filename()
                summary["file_content_type"] = part.get_content_type()
                with open(os.path.join(partial, "payload.zip"), "wb") as out:
                    out.write(data)
                try:
                    with zipfile.ZipFile(io.BytesIO(data)) as archive:
                        bad = archive.testzip()
                        summary["zip_test"] = "ok" if bad is None else "bad entry " + bad
                        summary["zip_entries"] = str(len(archive.infolist()))
                        for info in archive.infolist():
                            target = os.path.join(partial, "entries", os.path.basename(info.filename))
                            with open(target, "wb") as out:
                                out.write(archive.read(info))
                except zipfile.BadZipFile as error:
                    summary["zip_test"] = "not a zip: %s" % error
        summary["parts"] = " ".join(names)
        with open(os.path.join(partial, "summary.txt"), "w") as out:
            for key, value in summary.items():
                out.write("%s=%s\n" % (key, value))
        os.rename(partial, folder)


def handler_for(receiver):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            index, mode = receiver.next()
            receiver.save(index, self.headers.get("Content-Type", ""), body)
            if mode == "silence":
                time.sleep(3600)
                return
            kind, _, value = mode.partition(":")
            if kind == "slow":
                wait, _, value = value.partition(":")
                time.sleep(int(wait) / 1000.0)
                kind = "status"
            status, payload = 200, b""
            if kind == "status":
                payload = REPLY_XML.format(session=receiver.session, status=value).encode()
            elif kind == "http":
                status, payload = int(value), b"server error page"
            elif kind == "garbage":
                payload = b"\x00\x01<html>no reply here</html>"
            elif kind == "cut":
                payload = REPLY_XML.format(session=receiver.session, status=199).encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/xml")
                self.send_header("Content-Length", str(len(payload)))
                self.end_headers()
                self.wfile.write(payload[:25])
                self.wfile.flush()
                self.close_connection = True
                return
            self.send_response(status)
            self.send_header("Content-Type", "text/xml")
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            self.wfile.write(payload)

    return Handler


def main():
    parser = argparse.ArgumentParser(description="Stand-in for the usage transcripts' receiving server.",
                                     epilog=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--record", required=True, help="folder that receives what arrived")
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0, help="0 for a free port")
    parser.add_argument("--cert", help="TLS certificate (PEM); with --key, serve HTTPS")
    parser.add_argument("--key", help="TLS private key (PEM)")
    parser.add_argument("--reply", action="append", default=[], help="reply mode, repeatable")
    parser.add_argument("--session", default="session-1", help="REQ_SESSION_ID of the replies")
    options = parser.parse_args()

    os.makedirs(options.record, exist_ok=True)
    receiver = Receiver(options.record, options.reply, options.session)
    server = http.server.ThreadingHTTPServer((options.address, options.port), handler_for(receiver))
    server.daemon_threads = True
    if options.cert and options.key:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.cert, options.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("port %d" % server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
