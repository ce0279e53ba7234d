"""The baseline: Python's ThreadingHTTPServer answering GET /time with the bytes that the program
sends (HTTP/1.0, Server, Date, Content-Type, {"server_ms": N}, close after the body)."""
import json
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    def do_GET(self):
        body = json.dumps({"server_ms": int(time.time() * 1000)}).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Server(ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 1024


if __name__ == "__main__":
    server = Server(("", int(sys.argv[1])), Handler)  # the namespace has only loopback
    print("ready", flush=True)
    server.serve_forever()
