#!/usr/bin/env python3
"""Runs a Windows test program under Wine with the peers its downloads need.

Usage: with_http_peers.py PREFIX PROGRAM [ARGS...]

Starts tests/servers/http_test_server.py on 127.0.0.1 (and a second one on
another IPv4 address of this machine when it has one) and two tinyproxy
processes (one open, one asking for Basic credentials ann:proxypw), hands
their ports to the program in the environment, runs it through
cmake/wine-run.sh and ends the peers afterwards. Listing the tests needs no
peers.

Environment given to the program:
  SKYVANE_TEST_HTTP_PORT            the server on 127.0.0.1
  SKYVANE_TEST_OTHER_HOST/_PORT     the server on the other address (absent without one)
  SKYVANE_TEST_PROXY_PORT           tinyproxy without credentials
  SKYVANE_TEST_AUTH_PROXY_PORT      tinyproxy with credentials
  SKYVANE_TEST_PROXY_LOG            the open proxy's log, as a Windows path
"""

import os
import random
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", "..", "..", "..", ".."))
SERVER = os.path.join(SOURCE, "tests", "servers", "http_test_server.py")
WINE_RUN = os.path.join(SOURCE, "cmake", "wine-run.sh")


def start_server(host):
    process = subprocess.Popen([sys.executable, SERVER, "--host", host],
                               stdout=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    if not line.startswith("PORT "):
        process.terminate()
        raise RuntimeError("the test server on %s did not start" % host)
    return process, int(line.split()[1])


def other_address():
    """An IPv4 address of this machine that is not loopback, or None."""
    try:
        out = subprocess.run(["ip", "-4", "-o", "addr", "show"], capture_output=True,
                             text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    for line in out.splitlines():
        fields = line.split()
        if "inet" in fields:
            address = fields[fields.index("inet") + 1].split("/")[0]
            if not address.startswith("127."):
                return address
    return None


def free_port():
    """A free port below 32768: the proxy port of the preferences is 16-bit signed."""
    for _ in range(200):
        port = random.randint(20000, 32767)
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
            except OSError:
                continue
            return port
    raise RuntimeError("no free port on 127.0.0.1")


def wait_for_port(port):
    for _ in range(300):
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return
        time.sleep(0.02)
    raise RuntimeError("tinyproxy did not start on port %d" % port)


def start_tinyproxy(folder, name, connect_port, auth=None):
    port = free_port()
    log = os.path.join(folder, name + ".log")
    conf = ("Port %d\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\n"
            "LogLevel Connect\nViaProxyName \"tinyproxy\"\nLogFile \"%s\"\nConnectPort %d\n"
            % (port, log, connect_port))
    if auth:
        conf += "BasicAuth %s %s\n" % auth
    path = os.path.join(folder, name + ".conf")
    with open(path, "w") as f:
        f.write(conf)
    process = subprocess.Popen(["tinyproxy", "-d", "-c", path], stdout=subprocess.DEVNULL)
    wait_for_port(port)
    return process, port, log


def main():
    prefix, program = sys.argv[1], sys.argv[2:]
    if any(a.startswith("--gtest_list_tests") for a in program):
        os.execv(WINE_RUN, [WINE_RUN, prefix] + program)
    peers = []
    env = dict(os.environ)
    with tempfile.TemporaryDirectory() as folder:
        try:
            server, port = start_server("127.0.0.1")
            peers.append(server)
            env["SKYVANE_TEST_HTTP_PORT"] = str(port)
            other = other_address()
            if other:
                remote, remote_port = start_server(other)
                peers.append(remote)
                env["SKYVANE_TEST_OTHER_HOST"] = other
                env["SKYVANE_TEST_OTHER_PORT"] = str(remote_port)
            proxy, proxy_port, log = start_tinyproxy(folder, "open", port)
            peers.append(proxy)
            env["SKYVANE_TEST_PROXY_PORT"] = str(proxy_port)
            env["SKYVANE_TEST_PROXY_LOG"] = "Z:" + log.replace("/", "\\")
            auth, auth_port, _ = start_tinyproxy(folder, "auth", port, ("ann", "proxypw"))
            peers.append(auth)
            env["SKYVANE_TEST_AUTH_PROXY_PORT"] = str(auth_port)
            return subprocess.run([WINE_RUN, prefix] + program, env=env).returncode
        finally:
            for process in peers:
                process.terminate()
            for process in peers:
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()


if __name__ == "__main__":
    sys.exit(main())
