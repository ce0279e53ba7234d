"""A phone, as the desktop server sees one: discovery, pairing and signed, encrypted requests.

Written from the wire protocol only, with Python's standard library and python3-cryptography, so
that it shares no code with the server. Black-box tests import it; `phone.py` wraps it in a small
command line.

Protocol summary (every byte of it is on the wire):

- Request signature: HMAC-SHA256 keyed with the secret bytes (the 64 hex digits decoded) over
  "METHOD\\nTARGET\\nX-Ts\\nX-Nonce\\nBODY", written as 64 lower-case hex digits in X-Sig.
- Answer signature: the same HMAC over "resp\\nX-Ts\\nX-Nonce\\nBODY", where BODY is the answer's
  envelope text as received and X-Ts / X-Nonce are the request's texts.
- Transport key: HKDF-SHA256(secret bytes, salt TRANSPORT_HKDF_SALT, empty info), 32 bytes.
- Envelope: Base64(nonce 12 | AES-256-GCM ciphertext | tag 16), no associated data.
- Pairing: POST /pair {"code", "eph_pub"}; the answer {"v": 3, "server_pub", "nonce", "ct",
  "hostname"} opens with X25519(own private key, server_pub) -> HKDF-SHA256(salt PAIR_HKDF_SALT,
  info "secret-wrap|" + code) -> AES-256-GCM with associated data phone key | server key.
- Discovery: UDP "QUENDERLIN_DISCOVER" to port 8767, reply "QUENDERLIN_SERVER:ip:port:hostname".
"""
import base64
import binascii
import hashlib
import hmac
import json
import os
import secrets
import socket
import time
from dataclasses import dataclass, field

from cryptography.exceptions import InvalidTag
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

TRANSPORT_HKDF_SALT = b"quenderlin-transport-v1"
PAIR_HKDF_SALT = b"quenderlin-pair-v3"
PAIR_INFO_PREFIX = b"secret-wrap|"
SEALED_VERSION = 3

DEFAULT_PORT = 8765
DISCOVERY_PORT = 8767
DISCOVERY_MAGIC = "QUENDERLIN_DISCOVER"
DISCOVERY_RESPONSE = "QUENDERLIN_SERVER"
# Discovery queries go to loopback only: this tool never broadcasts.
DISCOVERY_HOST = "127.0.0.1"

NONCE_BYTES = 12
TAG_BYTES = 16

_HEX_BLANKS = " \t\n\r\v\f"


class ProtocolError(Exception):
    """The server answered something that the protocol does not allow."""


class SignatureError(ProtocolError):
    """An answer carried an X-Sig that does not match the response signing string."""


class PairingError(Exception):
    """The server refused a pairing; `answer` holds its reply."""

    def __init__(self, answer):
        super().__init__("pairing refused: %s %s" % (answer.status, answer.text))
        self.answer = answer


# ---------------------------------------------------------------------------------------------
# Primitives


def hex_bytes(text):
    """Hex digits in either case, ASCII white space around digit pairs skipped."""
    digits = []
    pending = ""
    for ch in text:
        if ch in _HEX_BLANKS:
            if pending:
                raise ValueError("white space inside a digit pair")
            continue
        if ch not in "0123456789abcdefABCDEF":
            raise ValueError("not a hex digit")
        if pending:
            digits.append(pending + ch)
            pending = ""
        else:
            pending = ch
    if pending:
        raise ValueError("odd number of hex digits")
    return bytes(int(d, 16) for d in digits)


def sign(secret_hex, message):
    """HMAC-SHA256 of the message's UTF-8 bytes, keyed with the secret bytes, in lower-case hex."""
    if isinstance(message, str):
        message = message.encode("utf-8")
    return hmac.new(hex_bytes(secret_hex), message, hashlib.sha256).hexdigest()


def transport_key(secret_hex):
    return HKDF(algorithm=hashes.SHA256(), length=32, salt=TRANSPORT_HKDF_SALT,
                info=b"").derive(hex_bytes(secret_hex))


def encrypt(key, plaintext, nonce=None):
    """The envelope text of `plaintext` (text or bytes)."""
    if isinstance(plaintext, str):
        plaintext = plaintext.encode("utf-8")
    nonce = os.urandom(NONCE_BYTES) if nonce is None else nonce
    return base64.b64encode(nonce + AESGCM(key).encrypt(nonce, plaintext, None)).decode("ascii")


def decrypt(key, envelope):
    """Opens an envelope as the server writes it (strict Base64, strict UTF-8)."""
    try:
        raw = base64.b64decode(envelope, validate=True)
    except (binascii.Error, ValueError) as e:
        raise ProtocolError("answer body is not Base64") from e
    if len(raw) < NONCE_BYTES + TAG_BYTES:
        raise ProtocolError("answer envelope too short")
    try:
        plain = AESGCM(key).decrypt(raw[:NONCE_BYTES], raw[NONCE_BYTES:], None)
    except InvalidTag as e:
        raise ProtocolError("answer envelope does not authenticate") from e
    return plain.decode("utf-8")


def request_signing_string(method, target, ts, nonce, body):
    return "\n".join([method, target, ts, nonce, body])


def response_signing_string(ts, nonce, body):
    return "\n".join(["resp", ts, nonce, body])


def now_ms():
    return int(time.time() * 1000)


def new_nonce():
    return secrets.token_hex(16)


# ---------------------------------------------------------------------------------------------
# Pairing envelope


def new_phone_key():
    """A fresh one-time X25519 key pair: (private key, raw 32-byte public key)."""
    priv = X25519PrivateKey.generate()
    pub = priv.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
    return priv, pub


def wrap_key(shared, code):
    return HKDF(algorithm=hashes.SHA256(), length=32, salt=PAIR_HKDF_SALT,
                info=PAIR_INFO_PREFIX + code.encode("utf-8")).derive(shared)


def open_sealed(priv, phone_pub, sealed, code):
    """The secret text inside a sealed secret; raises ProtocolError when it does not open."""
    if sealed.get("v") != SEALED_VERSION:
        raise ProtocolError("sealed secret of version %r" % (sealed.get("v"),))
    for name, size in (("server_pub", 32), ("nonce", 12)):
        value = sealed.get(name)
        if not isinstance(value, str) or len(value) != 2 * size or value != value.lower():
            raise ProtocolError("%s is not %d bytes of lower-case hex" % (name, size))
    ct = sealed.get("ct")
    if not isinstance(ct, str) or ct != ct.lower() or len(ct) % 2:
        raise ProtocolError("ct is not lower-case hex")
    server_pub = bytes.fromhex(sealed["server_pub"])
    shared = priv.exchange(X25519PublicKey.from_public_bytes(server_pub))
    try:
        plain = AESGCM(wrap_key(shared, code)).decrypt(
            bytes.fromhex(sealed["nonce"]), bytes.fromhex(ct), phone_pub + server_pub)
    except InvalidTag as e:
        raise ProtocolError("sealed secret does not open") from e
    return plain.decode("ascii")


# ---------------------------------------------------------------------------------------------
# HTTP, byte for byte


@dataclass
class Answer:
    """One HTTP answer. `status` is None when the server closed the connection without one.
    For a signed answer `signed` is true (its signature was checked) and `text` / `obj` hold the
    decrypted plaintext; otherwise they hold the clear body."""

    status: object
    headers: list = field(default_factory=list)
    body: bytes = b""
    signed: bool = False
    text: str = ""
    obj: object = None

    def read_clear_body(self):
        """Takes the body as clear UTF-8 text, and as JSON when it parses."""
        self.text = self.body.decode("utf-8")
        try:
            self.obj = json.loads(self.text)
        except ValueError:
            self.obj = None

    def header(self, name):
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return None


def http_exchange(host, port, data, timeout=30.0):
    """Sends exact bytes on a new connection and reads until the server closes it."""
    with socket.create_connection((host, port), timeout=timeout) as s:
        s.sendall(data)
        chunks = []
        while True:
            try:
                chunk = s.recv(65536)
            except ConnectionResetError:
                break
            if not chunk:
                break
            chunks.append(chunk)
    return b"".join(chunks)


def parse_http(raw):
    if not raw:
        return Answer(status=None)
    head, sep, body = raw.partition(b"\r\n\r\n")
    if not sep:
        raise ProtocolError("answer without the end of its headers")
    lines = head.decode("iso-8859-1").split("\r\n")
    parts = lines[0].split(" ", 2)
    if len(parts) < 2 or not parts[0].startswith("HTTP/"):
        raise ProtocolError("bad status line %r" % lines[0])
    headers = []
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers.append((name.strip(), value.strip()))
    return Answer(status=int(parts[1]), headers=headers, body=body)


def build_request(method, target, headers=(), body=b""):
    if isinstance(body, str):
        body = body.encode("utf-8")
    lines = ["%s %s HTTP/1.1" % (method, target), "Host: phone"]
    lines += ["%s: %s" % (k, v) for k, v in headers]
    if method == "POST" or body:
        lines.append("Content-Length: %d" % len(body))
    head = ("\r\n".join(lines) + "\r\n\r\n").encode("iso-8859-1")
    return head + body


# ---------------------------------------------------------------------------------------------
# The phone


class Phone:
    """One phone talking to one server. `secret` is the 64-digit text once paired."""

    def __init__(self, host="127.0.0.1", port=DEFAULT_PORT, secret=None, timeout=30.0):
        self.host = host
        self.port = port
        self.secret = secret
        self.timeout = timeout
        self.clock_offset_ms = 0
        self.hostname = None

    # -- clear requests

    def request(self, method, target, headers=(), body=b""):
        raw = http_exchange(self.host, self.port, build_request(method, target, headers, body),
                            self.timeout)
        answer = parse_http(raw)
        if answer.status is not None:
            if answer.header("X-Sig") is not None:
                raise ProtocolError("a clear request got a signed answer")
            answer.read_clear_body()
        return answer

    def post_json(self, target, obj):
        body = obj if isinstance(obj, (str, bytes)) else json.dumps(obj)
        return self.request("POST", target, [("Content-Type", "application/json")], body)

    def server_time(self):
        return self.request("GET", "/time").obj["server_ms"]

    def sync_clock(self):
        """Takes the server's clock as this phone's, as a phone with a wrong clock must."""
        self.clock_offset_ms = self.server_time() - now_ms()

    # -- signed requests

    def signed(self, method, target, plaintext=None, *, body=None, ts=None, nonce=None,
               sig=None, secret=None, extra_headers=()):
        """Sends a signed request and checks the answer.

        plaintext: a JSON-able object or a text, encrypted into the body (POST); body: the exact
        body (text or bytes) instead, not encrypted; ts, nonce: header texts (default: now and a fresh
        nonce); sig: a function from the correct signature to the one sent, or a text; secret:
        sign with another secret than the phone's own. A signed answer is verified over the
        request's own X-Ts and X-Nonce texts and decrypted; a bad signature raises SignatureError.
        """
        secret = secret or self.secret
        if secret is None:
            raise ValueError("not paired")
        key = transport_key(self.secret or secret)
        if body is None:
            if plaintext is None:
                body = ""
            else:
                text = plaintext if isinstance(plaintext, str) else json.dumps(plaintext)
                body = encrypt(key, text)
        ts = str(now_ms() + self.clock_offset_ms) if ts is None else ts
        nonce = new_nonce() if nonce is None else nonce
        # The server signs the body as text: its bytes read as UTF-8, bad sequences as U+FFFD.
        body_text = body.decode("utf-8", "replace") if isinstance(body, bytes) else body
        signature = sign(secret, request_signing_string(method, target, ts, nonce,
                                                         body_text if method == "POST" else ""))
        if callable(sig):
            signature = sig(signature)
        elif sig is not None:
            signature = sig
        headers = [("X-Ts", ts), ("X-Nonce", nonce), ("X-Sig", signature)]
        headers += list(extra_headers)
        if method == "POST":
            headers.append(("Content-Type", "application/json"))
        raw = http_exchange(self.host, self.port, build_request(method, target, headers, body),
                            self.timeout)
        answer = parse_http(raw)
        if answer.status is None:
            return answer
        got = answer.header("X-Sig")
        if got is None:
            answer.read_clear_body()
            return answer
        try:
            envelope = answer.body.decode("ascii")
        except UnicodeDecodeError as e:
            raise ProtocolError("signed answer body is not ASCII") from e
        want = sign(self.secret or secret, response_signing_string(ts, nonce, envelope))
        if not hmac.compare_digest(want, got):
            raise SignatureError("answer signature does not match")
        answer.signed = True
        answer.text = decrypt(key, envelope)
        answer.obj = json.loads(answer.text)
        return answer

    def status(self, target="/status"):
        return self.signed("GET", target)

    def type_text(self, text, target="/type"):
        return self.signed("POST", target, {"text": text})

    def key(self, name, target="/key"):
        return self.signed("POST", target, {"key": name})

    # -- pairing

    def pair(self, code, *, send_code=None, eph_pub=None):
        """Pairs with `code` and keeps the secret. send_code: the JSON value sent as "code" when it
        differs from the text used to open the seal (a number, say); eph_pub: the text sent as
        "eph_pub" instead of the key's plain lower-case hex. Raises PairingError on refusal."""
        priv, pub = new_phone_key()
        answer = self.post_json("/pair", {"code": code if send_code is None else send_code,
                                          "eph_pub": pub.hex() if eph_pub is None else eph_pub})
        if answer.status != 200:
            raise PairingError(answer)
        sealed = answer.obj
        if list(sealed) != ["v", "server_pub", "nonce", "ct", "hostname"]:
            raise ProtocolError("pairing answer members %r" % list(sealed))
        self.secret = open_sealed(priv, pub, sealed, code)
        self.hostname = sealed["hostname"]
        return answer


# ---------------------------------------------------------------------------------------------
# Discovery


def parse_discovery_reply(payload):
    """(ip, port, hostname) of a reply, or None when it is not one."""
    try:
        text = payload.decode("utf-8")
    except UnicodeDecodeError:
        return None
    parts = text.split(":", 3)
    if len(parts) != 4 or parts[0] != DISCOVERY_RESPONSE or not parts[2].isdigit():
        return None
    return parts[1], int(parts[2]), parts[3]


def discovery_socket(timeout=5.0, source="127.0.0.1"):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((source, 0))
    s.settimeout(timeout)
    return s


def discover(payload=DISCOVERY_MAGIC, timeout=5.0, tries=1, source="127.0.0.1"):
    """Asks the responder on this machine, as a phone does: the query is sent again (up to
    `tries` times, `timeout` seconds in all) until one is answered. Gives (ip, port, hostname,
    sender address), or None. `source` is the (loopback) address the query comes from."""
    if isinstance(payload, str):
        payload = payload.encode("utf-8")
    with discovery_socket(timeout / tries, source) as s:
        for _ in range(tries):
            s.sendto(payload, (DISCOVERY_HOST, DISCOVERY_PORT))
            try:
                data, sender = s.recvfrom(2048)
            except socket.timeout:
                continue
            reply = parse_discovery_reply(data)
            if reply is not None:
                return reply + (sender,)
    return None
