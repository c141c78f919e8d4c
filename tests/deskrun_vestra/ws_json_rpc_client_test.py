#!/usr/bin/python3
"""The websocket JSON-RPC server as a point-of-sale program in Python sees it.

Starts `deskrun run-ws-json-rpc-server` and the device simulator (`vestra-sim --tcp 0`) on
127.0.0.1, then drives device contexts with the `websockets` client: contexts are created over
HTTP, a context is connected to the simulator by URI, and every method and property name of the
classic tables (read from the same .def rows the server is built from) is called by name.

    ws_json_rpc_client_test.py --deskrun PATH --sim PATH --source-dir DIR

Exits 77 (a skipped test for CTest) when the `websockets` package is missing.
"""

import argparse
import asyncio
import http.client
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import time
import unittest

try:
    import websockets
except ImportError:
    print("SKIP: the Python websockets package is missing (Debian: apt-get install "
          "python3-websockets; scripts/install-deps.sh installs it)")
    sys.exit(77)

HOST = "127.0.0.1"
# No single answer may take longer than this: a call past it counts as a hang.
REPLY_LIMIT_S = 60
# Calls per batch message in the sweeps over every name.
BATCH_SIZE = 40
UNBUILT_RESULT = -12

ARGS = None
SERVER = None
SIMULATOR = None


def read_rows(path, macro):
    """The argument lists of the rows `macro(...)` of a .def file, as lists of stripped texts."""
    pattern = re.compile(r"^" + macro + r"\((.*)\)\s*$")
    rows = []
    with open(path, encoding="utf-8") as rows_file:
        for line in rows_file:
            found = pattern.match(line)
            if found:
                rows.append([part.strip() for part in found.group(1).split(",")])
    return rows


def method_rows():
    """(name, state) of every method row."""
    path = os.path.join(ARGS.source_dir, "classic", "classic_methods.def")
    return [(row[0], row[1]) for row in read_rows(path, "VESTRA_CLASSIC_METHOD")]


def property_rows():
    """(name, access) of every property row."""
    path = os.path.join(ARGS.source_dir, "classic", "classic_properties.def")
    return [(row[0], row[2]) for row in read_rows(path, "VESTRA_CLASSIC_PROPERTY")]


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind((HOST, 0))
        return probe.getsockname()[1]


def test_environment():
    env = dict(os.environ)
    for name in ("VESTRA_CT_URL", "VESTRA_CT_PASSWORD", "VESTRA_DEVICE_ADDRESS",
                 "VESTRA_ADMIN_PASSWORD", "VESTRA_DEBUG_CONSOLE"):
        env.pop(name, None)
    env.setdefault("VESTRA_LANG", "en")
    env.setdefault("TZ", "Europe/Moscow")
    env.setdefault("VESTRA_LOG_PATH", "/dev/null")
    return env


class Server:
    """`deskrun run-ws-json-rpc-server` on a free port of 127.0.0.1."""

    def __init__(self):
        self.port = free_port()
        self.err = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            [ARGS.deskrun, "run-ws-json-rpc-server", f"{HOST}:{self.port}"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.err,
            env=test_environment())
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError(f"the server ended with {self.process.returncode}: "
                                   + self.error_text())
            try:
                socket.create_connection((HOST, self.port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("the server does not listen: " + self.error_text())

    def error_text(self):
        self.err.seek(0)
        return self.err.read().decode("utf-8", "replace")

    def stop(self):
        """SIGINT, then the exit status (None when it did not end within 20 s)."""
        self.process.send_signal(2)
        try:
            return self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None


class Simulator:
    """The device simulator on a free TCP port of 127.0.0.1, protocol V1."""

    def __init__(self):
        self.process = subprocess.Popen([ARGS.sim, "--tcp", "0"], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, env=test_environment())
        line = self.process.stdout.readline().decode().strip()
        if not line.isdigit():
            self.process.kill()
            raise RuntimeError(f"the simulator printed no port: {line!r}")
        self.port = int(line)

    def uri(self):
        return f"tcp://{HOST}:{self.port}?timeout=3000"

    def stop(self):
        self.process.send_signal(2)
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def setUpModule():
    global SERVER, SIMULATOR
    SIMULATOR = Simulator()
    SERVER = Server()


def tearDownModule():
    status = SERVER.stop()
    SIMULATOR.stop()
    if status != 0:
        raise RuntimeError(f"the server ended with {status}: {SERVER.error_text()}")


def http_request(method, target):
    """(status, body) of one HTTP request to the server."""
    connection = http.client.HTTPConnection(HOST, SERVER.port, timeout=REPLY_LIMIT_S)
    try:
        connection.request(method, target)
        answer = connection.getresponse()
        return answer.status, answer.read().decode()
    finally:
        connection.close()


class RpcClient:
    """One websocket to one device context; requests numbered from 1."""

    def __init__(self, ws):
        self.ws = ws
        self.next_id = 1

    def request(self, method, params=None):
        message = {"jsonrpc": "2.0", "id": self.next_id, "method": method}
        self.next_id += 1
        if params is not None:
            message["params"] = params
        return message

    async def send(self, message):
        await self.ws.send(json.dumps(message))
        reply = await asyncio.wait_for(self.ws.recv(), REPLY_LIMIT_S)
        return json.loads(reply)

    async def call(self, method, params=None):
        """The whole response object of one request."""
        return await self.send(self.request(method, params))

    async def result(self, method, params=None):
        response = await self.call(method, params)
        if "result" not in response:
            raise AssertionError(f"{method}: {response}")
        return response["result"]

    async def batch(self, calls):
        """The responses of (method, params) calls sent in batches of BATCH_SIZE, in order."""
        responses = []
        for start in range(0, len(calls), BATCH_SIZE):
            requests = [self.request(m, p) for m, p in calls[start:start + BATCH_SIZE]]
            answers = await self.send(requests)
            if not isinstance(answers, list) or len(answers) != len(requests):
                raise AssertionError(f"batch of {len(requests)} answered {answers!r}")
            for request, answer in zip(requests, answers):
                if answer.get("id") != request["id"] or answer.get("jsonrpc") != "2.0":
                    raise AssertionError(f"{request['method']}: {answer}")
            responses.extend(answers)
        return responses


def with_context(context_id):
    """Runs the decorated coroutine with an RpcClient on a new context, deleted afterwards."""

    def wrap(body):
        def run(self):
            status, _ = http_request("POST", f"/classic/{context_id}")
            self.assertEqual(status, 201)

            async def session():
                async with websockets.connect(f"ws://{HOST}:{SERVER.port}/classic/{context_id}",
                                              max_size=None, open_timeout=REPLY_LIMIT_S) as ws:
                    await body(self, RpcClient(ws))

            try:
                asyncio.run(session())
            finally:
                self.assertEqual(http_request("DELETE", f"/classic/{context_id}")[0], 200)

        return run

    return wrap


class ContextsTest(unittest.TestCase):
    def test_created_once_listed_and_deleted(self):
        self.assertEqual(http_request("POST", "/classic/py_ctx")[0], 201)
        self.assertEqual(http_request("POST", "/classic/py_ctx")[0], 409)
        status, body = http_request("GET", "/classic")
        self.assertEqual(status, 200)
        self.assertIn({"id": "py_ctx"}, json.loads(body))
        self.assertEqual(http_request("DELETE", "/classic/py_ctx")[0], 200)
        self.assertEqual(http_request("DELETE", "/classic/py_ctx")[0], 404)
        self.assertEqual(http_request("POST", "/classic/py-ctx")[0], 404)


class SimulatorRoundTest(unittest.TestCase):
    @with_context("py_round")
    async def test_connect_read_long_status_beep_disconnect(self, client):
        self.assertIsNone(await client.result("Set_ConnectionURI", [SIMULATOR.uri()]))
        self.assertEqual(await client.result("Get_ConnectionURI"), SIMULATOR.uri())
        self.assertEqual(await client.result("Connect"), 0)
        written = await client.result("GetECRStatus", {"Password": 30})
        self.assertEqual(written["ResultCode"], 0, written)
        self.assertEqual(written["ResultCodeDescription"], "No errors")
        self.assertIn("ECRMode", written)
        self.assertIn("ECRModeDescription", written)
        # Every property the long status wrote reads back as answered.
        names = sorted(written)
        reads = await client.batch([("Get_" + name, None) for name in names])
        for name, read in zip(names, reads):
            self.assertEqual(read.get("result"), written[name], name)
        self.assertEqual(await client.result("Get_ECRMode"), written["ECRMode"])
        self.assertEqual(await client.result("Beep"), 0)
        self.assertEqual(await client.result("Get_ResultCode"), 0)
        self.assertEqual(await client.result("Disconnect"), 0)
        # Disconnected, the device is out of reach: a failure code, not a success.
        self.assertNotEqual(await client.result("Beep"), 0)


class EveryNameTest(unittest.TestCase):
    @with_context("py_methods")
    async def test_every_method_answers(self, client):
        rows = method_rows()
        self.assertGreater(len(rows), 300)
        self.assertIsNone(await client.result("Set_ConnectionURI", [SIMULATOR.uri()]))
        self.assertEqual(await client.result("Connect"), 0)
        # Without parameters a method answers its result code; with named ones, the properties
        # it wrote, ResultCode among them.
        plain = await client.batch([(name, None) for name, _ in rows])
        named = await client.batch([(name, {"Password": 30}) for name, _ in rows])
        for (name, state), bare, with_params in zip(rows, plain, named):
            self.assertIsInstance(bare.get("result"), int, f"{name}: {bare}")
            self.assertIsInstance(with_params.get("result"), dict, f"{name}: {with_params}")
            code = with_params["result"].get("ResultCode")
            self.assertIsInstance(code, int, f"{name}: {with_params}")
            if state != "Built":
                self.assertEqual(bare["result"], UNBUILT_RESULT, name)
                self.assertEqual(code, UNBUILT_RESULT, name)
                self.assertEqual(with_params["result"]["ResultCodeDescription"],
                                 "Not supported", name)
        unknown = await client.call("NoSuchMethod")
        self.assertEqual(unknown["error"]["code"], -32601)

    @with_context("py_properties")
    async def test_every_property_reads_and_writes_back(self, client):
        rows = property_rows()
        self.assertGreater(len(rows), 700)
        reads = await client.batch([("Get_" + name, None) for name, _ in rows])
        for (name, _), read in zip(rows, reads):
            self.assertIn("result", read, f"Get_{name}: {read}")
        # Each value written back in the form a write takes: settable ones store it, read-only
        # ones refuse the write as a missing method; every value reads back unchanged but the
        # connection URI, whose text is made again from the connection settings written after it.
        writes = await client.batch([("Set_" + name, [writable(read["result"])])
                                     for (name, _), read in zip(rows, reads)])
        wrong = []
        for (name, access), write in zip(rows, writes):
            if access == "ReadOnly":
                if write.get("error", {}).get("code") != -32601:
                    wrong.append(f"Set_{name}: {write}")
            elif "result" not in write or write["result"] is not None:
                wrong.append(f"Set_{name}: {write}")
        again = await client.batch([("Get_" + name, None) for name, _ in rows])
        for (name, _), before, after in zip(rows, reads, again):
            if name != "ConnectionURI" and after.get("result") != before["result"]:
                wrong.append(f"Get_{name}: {before} then {after}")
        self.assertEqual(wrong, [])


def writable(value):
    """A value as read, in the form a write takes: a flag reads as true or false and is written
    as an integer; an unsigned value above the signed 64-bit range is written as the negative
    number of the same bits."""
    if isinstance(value, bool):
        return int(value)
    if isinstance(value, int) and value >= 2**63:
        return value - 2**64
    return value


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--deskrun", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--source-dir", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
