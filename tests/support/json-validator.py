"""Finds what the JSON Schema of a command's --json output finds wrong with a
document, with Debian's python3-jsonschema (draft 2020-12): one line per
fault, naming where it is. Each schema is checked first, so that a schema
that no longer means what it says fails every test rather than letting
documents through. A fault under oneOf or anyOf is given by its closest
branch.

  json-validator.py SCHEMA < DOCUMENT   prints the faults; status 1 when there are any
  json-validator.py --serve NAME        answers on the abstract Unix socket NAME, in
                                        the background, once it listens; ends when
                                        stopped, or after a minute without a request
  json-validator.py --stop NAME         stops the one that answers on NAME, if any

Serving spares the tests of a whole run a Python start for each document: a
request is the schema's path, the document's size in bytes and the document,
the first two each ended by a line feed; the answer is "ok" or "faults", a
line feed, then the faults.
"""

import json
import os
import socket
import socketserver
import sys
import threading

from jsonschema import Draft202012Validator
from jsonschema.exceptions import best_match

IDLE_SECONDS = 60

_validators = {}
_validators_lock = threading.Lock()


def validator_for(schema_path):
    with _validators_lock:
        if schema_path not in _validators:
            with open(schema_path, encoding="utf-8") as file:
                schema = json.load(file)
            Draft202012Validator.check_schema(schema)
            _validators[schema_path] = Draft202012Validator(schema)
        return _validators[schema_path]


def faults_of(schema_path, document_bytes):
    validator = validator_for(schema_path)
    try:
        document = json.loads(document_bytes)
    except ValueError as error:
        return "not JSON: %s\n" % error
    faults = sorted(validator.iter_errors(document), key=lambda fault: list(map(str, fault.absolute_path)))
    lines = []
    for fault in faults:
        while fault.context:
            fault = best_match(fault.context)
        lines.append("/" + "/".join(map(str, fault.absolute_path)) + ": " + fault.message[:400] + "\n")
    return "".join(lines)


def address(name):
    return "\0" + name


class Requests(socketserver.StreamRequestHandler):
    def handle(self):
        schema_path = self.rfile.readline().decode("utf-8").rstrip("\n")
        if schema_path == "stop":
            threading.Thread(target=self.server.shutdown).start()
            return
        size = int(self.rfile.readline())
        try:
            faults = faults_of(schema_path, self.rfile.read(size))
        except Exception as error:  # a schema that cannot be read or is no schema
            faults = "%s: %s\n" % (type(error).__name__, error)
        self.wfile.write((("faults\n" + faults) if faults else "ok\n").encode("utf-8"))


class Server(socketserver.ThreadingMixIn, socketserver.UnixStreamServer):
    daemon_threads = True
    requests = 0

    def finish_request(self, request, client_address):
        self.requests += 1
        super().finish_request(request, client_address)


def answers(name):
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
            client.connect(address(name))
        return True
    except OSError:
        return False


def serve(name):
    try:
        server = Server(address(name), Requests)
    except OSError:
        # One already answers there, from a run that was cut short: it serves
        # this run as well, and goes when stopped or idle.
        sys.exit(0 if answers(name) else "cannot listen on the socket %r" % name)
    # Listening already: the caller may go on as soon as this returns.
    if os.fork():
        return
    os.setsid()
    devnull = os.open(os.devnull, os.O_RDWR)
    for stream in (0, 1, 2):
        os.dup2(devnull, stream)

    def stop_when_idle():
        seen = -1
        while server.requests != seen:
            seen = server.requests
            threading.Event().wait(IDLE_SECONDS)
        server.shutdown()

    threading.Thread(target=stop_when_idle, daemon=True).start()
    server.serve_forever()
    os._exit(0)


def stop(name):
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
            client.connect(address(name))
            client.sendall(b"stop\n")
    except OSError:
        pass


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--serve":
        serve(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "--stop":
        stop(sys.argv[2])
    elif len(sys.argv) == 2:
        faults = faults_of(sys.argv[1], sys.stdin.buffer.read())
        sys.stdout.write(faults)
        sys.exit(1 if faults else 0)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
