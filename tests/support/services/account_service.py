#!/usr/bin/python3
"""A stand-in for the user-account service that signs users in with OAuth 1.0a.

It serves, over HTTPS:
  POST /OAuth/RequestToken      temporary credentials
  GET  /OAuth/Authorize         the authorization page with its "Allow" link
  GET  /OAuth/Allow             marks the temporary token as allowed
  POST /OAuth/AccessToken       token credentials and "x_oauth_user_guid";
                                the verifier must be the temporary token secret
  GET  /api/accounts/v1/user/ID the user record, <OrduGuid> inside

Every OAuth signature is checked by oauthlib's server endpoints, never by the
client's code. A request that fails the check is answered with
"xoauth_problem=signature_invalid" (401).

Scripted replies (--reply STEP=REPLY, repeatable) replace the normal answer of
a step, in the order given, before the normal answers resume. STEP is one of
request_token, authorize, allow, access_token, user. REPLY is one of
  body:TEXT          status 200 with TEXT as the body (text/plain, or
                     text/html for the page steps)
  status:CODE:TEXT   that status with TEXT as the body
  empty              status 200 with an empty body
  silent             never answers
  cut                sends the head and part of the body, then closes
  flood:N            status 200 without a length, N bytes, then never ends
  deep:N             the user record with <OrduGuid> inside N nested elements
In TEXT, "\\n" stands for a line break.

Every request is appended to the record file (--record) as one JSON line:
step, method, path, query, headers, params (decoded body and query
parameters), signature (true/false, or null where none is checked), checks
(each of oauthlib's checks), status and reply (the body sent back).

When it listens it prints "listening PORT" on standard output.
"""

import argparse
import html
import json
import secrets
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from oauthlib.oauth1 import (AccessTokenEndpoint, RequestTokenEndpoint, RequestValidator,
                             ResourceEndpoint)


class Store:
    """Clients, tokens and nonces; shared by the handler threads."""

    def __init__(self, options):
        self.lock = threading.Lock()
        self.options = options
        self.request_tokens = {}  # token -> {"secret", "client", "allowed"}
        self.access_tokens = {}  # token -> {"secret", "client"}
        self.nonces = set()
        self.scripts = {}
        for entry in options.reply or []:
            step, _, reply = entry.partition("=")
            self.scripts.setdefault(step, []).append(reply)

    def next_script(self, step):
        with self.lock:
            queue = self.scripts.get(step)
            return queue.pop(0) if queue else None

    def new_token(self):
        # Tokens with blanks, "+", "&", "%" and letters outside ASCII show that
        # the client encodes and decodes them right in every place.
        core = secrets.token_hex(8)
        return ("tök en+&%" + core) if self.options.tricky_tokens else core


class Validator(RequestValidator):
    enforce_ssl = True

    def __init__(self, store):
        super().__init__()
        self.store = store
        self.local = threading.local()

    @property
    def last_request(self):
        return getattr(self.local, "request", None)

    @last_request.setter
    def last_request(self, request):
        self.local.request = request

    # The client's keys, nonces and tokens follow no fixed alphabet or length.
    def check_client_key(self, client_key):
        return bool(client_key)

    def check_request_token(self, request_token):
        return bool(request_token)

    def check_access_token(self, access_token):
        return bool(access_token)

    def check_nonce(self, nonce):
        return bool(nonce) and len(nonce) <= 128

    def check_verifier(self, verifier):
        return bool(verifier)

    def check_realms(self, realms):
        return True

    @property
    def dummy_client(self):
        return "dummy-client"

    @property
    def dummy_request_token(self):
        return "dummy-request-token"

    @property
    def dummy_access_token(self):
        return "dummy-access-token"

    def validate_client_key(self, client_key, request):
        return client_key == self.store.options.consumer_key

    def get_client_secret(self, client_key, request):
        return self.store.options.consumer_secret if client_key == self.store.options.consumer_key else "x"

    def validate_timestamp_and_nonce(self, client_key, timestamp, nonce, request, request_token=None,
                                     access_token=None):
        self.last_request = request
        with self.store.lock:
            key = (client_key, timestamp, nonce, request_token, access_token)
            if key in self.store.nonces:
                return False
            self.store.nonces.add(key)
        return True

    def validate_requested_realms(self, client_key, realms, request):
        return True

    def validate_realms(self, client_key, token, request, uri=None, realms=None):
        return True

    def get_default_realms(self, client_key, request):
        return []

    def get_realms(self, token, request):
        return []

    def validate_redirect_uri(self, client_key, redirect_uri, request):
        return redirect_uri == "oob"

    def save_request_token(self, token, request):
        with self.store.lock:
            self.store.request_tokens[token["oauth_token"]] = {
                "secret": token["oauth_token_secret"], "client": request.client_key, "allowed": False}

    def validate_request_token(self, client_key, token, request):
        with self.store.lock:
            entry = self.store.request_tokens.get(token)
            return bool(entry) and entry["client"] == client_key

    def get_request_token_secret(self, client_key, token, request):
        with self.store.lock:
            entry = self.store.request_tokens.get(token)
            return entry["secret"] if entry else "x"

    def validate_verifier(self, client_key, token, verifier, request):
        # The service takes the temporary token secret as the verifier, once
        # the user has allowed access.
        with self.store.lock:
            entry = self.store.request_tokens.get(token)
            return bool(entry) and entry["allowed"] and verifier == entry["secret"]

    def invalidate_request_token(self, client_key, request_token, request):
        with self.store.lock:
            self.store.request_tokens.pop(request_token, None)

    def save_access_token(self, token, request):
        with self.store.lock:
            self.store.access_tokens[token["oauth_token"]] = {
                "secret": token["oauth_token_secret"], "client": request.client_key}

    def validate_access_token(self, client_key, token, request):
        with self.store.lock:
            entry = self.store.access_tokens.get(token)
            return bool(entry) and entry["client"] == client_key

    def get_access_token_secret(self, client_key, token, request):
        with self.store.lock:
            entry = self.store.access_tokens.get(token)
            return entry["secret"] if entry else "x"


AUTHORIZE_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Sign in</title>
<style>
 body {{ margin: 0; font-family: sans-serif; background: #ffffff; }}
 #box {{ width: 380px; padding: 20px; }}
 h1 {{ font-size: 20px; color: #28609f; margin: 0 0 12px 0; }}
 p {{ font-size: 14px; color: #333333; }}
 a.button {{ display: inline-block; padding: 8px 24px; background: #28609f; color: #ffffff;
            text-decoration: none; border-radius: 4px; }}
</style></head>
<body><div id="box">
<h1>Sign in to your account</h1>
<p>{product} would like to use your account to sign you in.</p>
<p><a class="button" id="allow" href="/OAuth/Allow?oauth_token={token}">Allow</a></p>
<p style="font-size:12px"><a id="help" href="mailto:help@vesk.test">Help</a>
 &middot; <a id="terms" target="_blank" href="https://www.vesk.test/terms">Terms</a></p>
</div></body></html>
"""

ALLOWED_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Allowed</title></head>
<body style="margin:0"><div style="width:300px;padding:20px;font-family:sans-serif">
<p>Access allowed. You may close this window.</p></div></body></html>
"""

PROBLEM_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Problem</title></head>
<body><p>xoauth_problem={problem}</p></body></html>
"""


def make_handler(store, validator, record_path):
    request_endpoint = RequestTokenEndpoint(validator, token_generator=lambda *_: store.new_token())
    access_endpoint = AccessTokenEndpoint(validator, token_generator=lambda *_: store.new_token())
    resource_endpoint = ResourceEndpoint(validator)
    record_lock = threading.Lock()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        server_version = "AccountService/1.0"

        def log_message(self, *args):
            pass

        def do_GET(self):
            self.handle_request("GET")

        def do_POST(self):
            self.handle_request("POST")

        def handle_request(self, method):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length).decode("utf-8", "replace") if length else ""
            parsed = urllib.parse.urlsplit(self.path)
            path = parsed.path
            step = self.step_for(method, path)
            self.entry = {"step": step, "method": method, "path": path, "query": parsed.query,
                          "headers": {k: v for k, v in self.headers.items()},
                          "params": dict(urllib.parse.parse_qsl(parsed.query, keep_blank_values=True)),
                          "signature": None, "status": None}
            self.entry["params"].update(urllib.parse.parse_qsl(body, keep_blank_values=True))
            script = store.next_script(step) if step else None
            if script is not None:
                self.scripted(step, script)
            elif step is None:
                self.answer(404, "text/plain", "not found")
            else:
                getattr(self, "serve_" + step)(method, parsed, body)

        @staticmethod
        def step_for(method, path):
            if method == "POST" and path == "/OAuth/RequestToken":
                return "request_token"
            if method == "GET" and path == "/OAuth/Authorize":
                return "authorize"
            if method == "GET" and path == "/OAuth/Allow":
                return "allow"
            if method == "POST" and path == "/OAuth/AccessToken":
                return "access_token"
            if method == "GET" and path.startswith("/api/accounts/v1/user/"):
                return "user"
            return None

        def uri(self, parsed):
            query = ("?" + parsed.query) if parsed.query else ""
            return "https://" + self.headers.get("Host", "") + parsed.path + query

        def oauth_headers(self):
            return {k: v for k, v in self.headers.items()}

        def signature_result(self):
            request = validator.last_request
            validator.last_request = None
            if request is None:
                return False
            self.entry["checks"] = {k: bool(v) for k, v in request.validator_log.items()}
            return bool(request.validator_log.get("signature"))

        def scripted(self, step, reply):
            page = step in ("authorize", "allow")
            kind, _, rest = reply.partition(":")
            if kind == "silent":
                self.record()
                time.sleep(3600)
                return
            if kind == "cut":
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", "4096")
                self.end_headers()
                self.wfile.write(b"<html><body><p>Allo")
                self.wfile.flush()
                self.entry["status"] = 200
                self.record()
                self.close_connection = True
                self.connection.shutdown(2)
                return
            if kind == "flood":
                self.send_response(200)
                self.send_header("Content-Type", "text/plain")
                self.end_headers()
                left = int(rest)
                while left > 0:
                    self.wfile.write(b"a" * min(left, 65536))
                    left -= 65536
                self.wfile.flush()
                self.entry["status"] = 200
                self.record()
                time.sleep(3600)
                return
            if kind == "deep":
                levels = int(rest)
                record = ("<User>" + "<a>" * levels + "<OrduGuid>" + html.escape(store.options.guid) +
                          "</OrduGuid>" + "</a>" * levels + "</User>")
                self.answer(200, "application/xml", record)
                return
            if kind == "empty":
                self.answer(200, "text/plain", "")
            elif kind == "status":
                code, _, text = rest.partition(":")
                self.answer(int(code), "text/html" if page else "text/plain", text.replace("\\n", "\n"))
            else:
                self.answer(200, "text/html; charset=utf-8" if page else "text/plain", rest.replace("\\n", "\n"))

        def serve_request_token(self, method, parsed, body):
            headers, text, status = request_endpoint.create_request_token_response(
                self.uri(parsed), method, body, self.oauth_headers())
            self.entry["oauthlib"] = text if status != 200 else ""
            self.entry["signature"] = self.signature_result()
            self.token_reply(status, text)

        def serve_access_token(self, method, parsed, body):
            user = store.options.user_id
            headers, text, status = access_endpoint.create_access_token_response(
                self.uri(parsed), method, body, self.oauth_headers(), credentials={"x_oauth_user_guid": user})
            self.entry["signature"] = self.signature_result()
            self.token_reply(status, text)

        def token_reply(self, status, text):
            if status == 200:
                self.answer(200, "application/x-www-form-urlencoded", text)
            elif self.entry["signature"] is False:
                self.answer(401, "text/plain", "xoauth_problem=signature_invalid")
            else:
                self.answer(401, "text/plain", "xoauth_problem=token_rejected")

        def serve_authorize(self, method, parsed, body):
            token = dict(urllib.parse.parse_qsl(parsed.query)).get("oauth_token", "")
            with store.lock:
                known = token in store.request_tokens
            if not known:
                self.answer(200, "text/html; charset=utf-8", PROBLEM_PAGE.format(problem="token_rejected"))
                return
            product = html.escape(store.options.product_name)
            self.answer(200, "text/html; charset=utf-8",
                        AUTHORIZE_PAGE.format(product=product, token=urllib.parse.quote(token, safe="")))

        def serve_allow(self, method, parsed, body):
            token = dict(urllib.parse.parse_qsl(parsed.query)).get("oauth_token", "")
            with store.lock:
                entry = store.request_tokens.get(token)
                if entry:
                    entry["allowed"] = True
            if entry:
                self.answer(200, "text/html; charset=utf-8", ALLOWED_PAGE)
            else:
                self.answer(200, "text/html; charset=utf-8", PROBLEM_PAGE.format(problem="token_rejected"))

        def serve_user(self, method, parsed, body):
            valid, request = resource_endpoint.validate_protected_resource_request(
                self.uri(parsed), method, body, self.oauth_headers())
            self.entry["signature"] = bool(request.validator_log.get("signature"))
            validator.last_request = None
            if not valid:
                self.answer(401, "text/plain", "xoauth_problem=signature_invalid")
                return
            guid = html.escape(store.options.guid)
            user = html.escape(urllib.parse.unquote(parsed.path.rsplit("/", 1)[-1]))
            self.answer(200, "application/xml",
                        '<?xml version="1.0" encoding="utf-8"?>\n'
                        f"<User><Id>{user}</Id><OrduGuid>{guid}</OrduGuid></User>\n")

        def answer(self, status, content_type, text):
            data = text.encode("utf-8")
            self.entry["reply"] = text
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            self.wfile.write(data)
            self.entry["status"] = status
            self.record()

        def record(self):
            if not record_path:
                return
            with record_lock, open(record_path, "a", encoding="utf-8") as out:
                out.write(json.dumps(self.entry, ensure_ascii=False) + "\n")

    return Handler


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--address", default="127.0.0.1", help="address to listen on (127.0.0.1)")
    parser.add_argument("--port", type=int, default=0, help="port; 0 picks a free one (0)")
    parser.add_argument("--cert", required=True, help="PEM file of the server certificate")
    parser.add_argument("--key", required=True, help="PEM file of the certificate's private key")
    parser.add_argument("--consumer-key", required=True, help="the client's consumer key")
    parser.add_argument("--consumer-secret", required=True, help="the client's consumer secret")
    parser.add_argument("--user-id", default="7c1e2f40-0b7d-4a55-9d0e-3f8a6b2c9e11",
                        help="the user id the access-token reply names")
    parser.add_argument("--guid", default="0f6a1d2e-3b4c-4d5e-8f90-a1b2c3d4e5f6",
                        help="the identity GUID of the user record")
    parser.add_argument("--product-name", default="Vesk", help="product named on the authorization page")
    parser.add_argument("--tricky-tokens", action="store_true",
                        help='issue tokens and secrets holding blanks, "+", "&", "%%" and non-ASCII letters')
    parser.add_argument("--record", help="file to append one JSON line per request to")
    parser.add_argument("--reply", action="append", metavar="STEP=REPLY", help="a scripted reply (see above)")
    options = parser.parse_args()

    store = Store(options)
    validator = Validator(store)
    server = ThreadingHTTPServer((options.address, options.port), make_handler(store, validator, options.record))
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(options.cert, options.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(f"listening {server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
