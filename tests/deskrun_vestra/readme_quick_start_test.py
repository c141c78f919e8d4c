#!/usr/bin/python3
"""The README's quick starts, run as a reader would run them.

Every fenced block of README.md that follows a `<!-- quick-start: NAME KIND -->` mark is taken
from the README as it stands:

- KIND `shell`: each line runs in turn from a folder whose `build/` holds the console program and
  the simulator under test. A line ending in `&` starts a program in the background, which must
  then listen on the first port the line names. A `kill` line stops the programs its quick start
  started, the last first; each must end with status 0. Any other line runs through `sh`, must
  end with status 0, and its standard output is kept.
- KIND `python`: the block is saved as till.py and run by Debian's /usr/bin/python3; it must end
  with status 0, and its standard output is kept.
- KIND `output`: what the runnable block before it printed must be this block's text, with dates
  and times allowed to differ.

The ports the README names (7778, 8080, 8081) are replaced by free ports of 127.0.0.1, the only
change made to its text.

    readme_quick_start_test.py --readme README.md --deskrun PATH --sim PATH

Exits 77 (a skipped test for CTest) when the `websockets` package is missing.
"""

import argparse
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

try:
    import websockets  # noqa: F401  (the Python quick start needs it)
except ImportError:
    print("SKIP: the Python websockets package is missing (Debian: apt-get install "
          "python3-websockets; scripts/install-deps.sh installs it)")
    sys.exit(77)

HOST = "127.0.0.1"
README_PORTS = ("7778", "8080", "8081")
# A step of a quick start (a program reaching its port, a command, the Python example) that
# takes longer than this counts as a hang.
STEP_LIMIT_S = 60
SYSTEM_PYTHON = "/usr/bin/python3"

ARGS = None

MARK = re.compile(r"^<!-- quick-start: ([a-z0-9-]+) (shell|python|output) -->$")
# Dates and times in the forms the console and the servers print them.
VARIABLE_PARTS = [
    (re.compile(r"\b\d{4}-\d{2}-\d{2}(T\d{2}:\d{2}(:\d{2})?(\.\d+)?(Z|[+-]\d{2}:?\d{2})?)?"),
     "<date>"),
    (re.compile(r"\b\d{2}\.\d{2}\.\d{2}(\d{2})?\b"), "<date>"),
    (re.compile(r"\b\d{2}:\d{2}(:\d{2})?\b"), "<time>"),
]


def quick_starts(readme_text):
    """{name: [(kind, text, line number)]} of the marked fenced blocks, in README order."""
    lines = readme_text.split("\n")
    found = {}
    index = 0
    while index < len(lines):
        mark = MARK.match(lines[index].strip())
        index += 1
        if not mark:
            continue
        if index >= len(lines) or not lines[index].startswith("```"):
            raise AssertionError(f"README line {index}: a quick-start mark without a fenced "
                                 "block right after it")
        start = index + 1
        end = start
        while end < len(lines) and not lines[end].startswith("```"):
            end += 1
        if end == len(lines):
            raise AssertionError(f"README line {start}: the fenced block does not end")
        found.setdefault(mark.group(1), []).append(
            (mark.group(2), "\n".join(lines[start:end]) + "\n", start))
        index = end + 1
    return found


def normalised(text):
    for pattern, replacement in VARIABLE_PARTS:
        text = pattern.sub(replacement, text)
    return text


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind((HOST, 0))
        return probe.getsockname()[1]


def wait_for_port(port, process, what):
    deadline = time.monotonic() + STEP_LIMIT_S
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise AssertionError(f"{what}: ended with {process.returncode} before it listened")
        try:
            socket.create_connection((HOST, port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.05)
    raise AssertionError(f"{what}: does not listen on port {port}")


class QuickStartRun:
    """One quick start: its programs in the background and the output of its last block."""

    def __init__(self, folder, ports, env):
        self.folder = folder
        self.ports = ports
        self.env = env
        self.background = []  # (line, process)
        self.output = None

    def with_ports(self, text):
        return re.sub(r"\b(" + "|".join(README_PORTS) + r")\b",
                      lambda found: str(self.ports[found.group(1)]), text)

    def run_shell(self, block):
        printed = []
        for line in block.splitlines():
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            line = self.with_ports(line)
            if line.endswith("&"):
                self.start(line[:-1].strip())
            elif line.split()[0] == "kill":
                self.stop_all(line)
            else:
                answer = subprocess.run(["sh", "-c", line], cwd=self.folder, env=self.env,
                                        stdin=subprocess.DEVNULL, capture_output=True,
                                        timeout=STEP_LIMIT_S)
                if answer.returncode != 0:
                    raise AssertionError(f"{line}: ended with {answer.returncode}: "
                                         + answer.stderr.decode("utf-8", "replace"))
                printed.append(answer.stdout.decode("utf-8"))
        self.output = "".join(printed)

    def run_python(self, block):
        script = os.path.join(self.folder, "till.py")
        with open(script, "w", encoding="utf-8") as out:
            out.write(self.with_ports(block))
        answer = subprocess.run([SYSTEM_PYTHON, "till.py"], cwd=self.folder, env=self.env,
                                stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=STEP_LIMIT_S)
        if answer.returncode != 0:
            raise AssertionError("till.py ended with {}: {}".format(
                answer.returncode, answer.stderr.decode("utf-8", "replace")))
        self.output = answer.stdout.decode("utf-8")

    def start(self, line):
        ports = [int(p) for p in re.findall(r"\d+", line) if int(p) in self.ports.values()]
        if not ports:
            raise AssertionError(f"{line}: a background program that names no port")
        process = subprocess.Popen(["sh", "-c", "exec " + line], cwd=self.folder, env=self.env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE)
        self.background.append((line, process))
        wait_for_port(ports[0], process, line)

    def stop_all(self, line):
        if not self.background:
            raise AssertionError(f"{line}: nothing runs in the background")
        failures = []
        for started, process in reversed(self.background):
            process.send_signal(signal.SIGTERM)
            try:
                status = process.wait(timeout=STEP_LIMIT_S)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
                status = "no end"
            if status != 0:
                failures.append(f"{started}: ended with {status}: "
                                + process.stderr.read().decode("utf-8", "replace"))
            process.stderr.close()
        self.background = []
        if failures:
            raise AssertionError("; ".join(failures))

    def abandon(self):
        for _, process in self.background:
            process.kill()
            process.wait()
            process.stderr.close()
        self.background = []


def environment():
    env = dict(os.environ)
    for name in ("VESTRA_CT_URL", "VESTRA_CT_PASSWORD", "VESTRA_DEVICE_ADDRESS",
                 "VESTRA_ADMIN_PASSWORD", "VESTRA_OPERATOR_PASSWORD", "VESTRA_DEBUG_CONSOLE"):
        env.pop(name, None)
    env.setdefault("VESTRA_LANG", "en")
    env.setdefault("TZ", "Europe/Moscow")
    env.setdefault("VESTRA_LOG_PATH", "/dev/null")
    return env


def build_folder(folder):
    """`folder`/build/... holding the two programs where the README names them."""
    for target, place in ((ARGS.deskrun, "build/deskrun_vestra/deskrun"),
                          (ARGS.sim, "build/tests/sim/vestra-sim")):
        path = os.path.join(folder, place)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.symlink(os.path.abspath(target), path)


class ReadmeQuickStartTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(ARGS.readme, encoding="utf-8") as readme:
            cls.starts = quick_starts(readme.read())

    def test_the_readme_has_its_quick_starts(self):
        self.assertEqual(sorted(self.starts), ["http-api", "json-rpc"])
        kinds = [kind for kind, _, _ in self.starts["json-rpc"]]
        self.assertIn("python", kinds)
        for name, blocks in self.starts.items():
            shell = "".join(text for kind, text, _ in blocks if kind == "shell")
            self.assertIn("curl ", shell, name)
        self.assertIn("-X POST http://127.0.0.1:8081/classic/",
                      "".join(text for _, text, _ in self.starts["json-rpc"]))

    def test_http_api(self):
        self.run_quick_start("http-api")

    def test_json_rpc(self):
        self.run_quick_start("json-rpc")

    def run_block(self, run, kind, text, following):
        if kind == "output":
            self.assertIsNotNone(run.output, "an output block with nothing run before it")
            self.assertEqual(normalised(run.output), normalised(text))
            run.output = None
            return
        if kind == "shell":
            run.run_shell(text)
        else:
            run.run_python(text)
        if following != "output":
            self.assertEqual(run.output, "", "printed without an output block after it")

    def run_quick_start(self, name):
        ports = {port: free_port() for port in README_PORTS}
        with tempfile.TemporaryDirectory() as folder:
            build_folder(folder)
            run = QuickStartRun(folder, ports, environment())
            try:
                blocks = self.starts[name]
                for position, (kind, text, line) in enumerate(blocks):
                    following = blocks[position + 1][0] if position + 1 < len(blocks) else ""
                    try:
                        self.run_block(run, kind, text, following)
                    except (AssertionError, subprocess.TimeoutExpired) as failure:
                        raise AssertionError(f"README line {line} ({kind}): {failure}") from None
                self.assertEqual(run.background, [], "left running by the README")
            finally:
                run.abandon()


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--readme", required=True)
    parser.add_argument("--deskrun", required=True)
    parser.add_argument("--sim", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
