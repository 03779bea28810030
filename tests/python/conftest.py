"""What the module's tests share: the program to compare with (XTALYX_PROGRAM), its JSON
output and its messages, and the comparison of the module's tables with them.

The module is imported from PYTHONPATH, as ctest sets it to the build's folder of it.
"""
import json
import math
import os
import re
import subprocess
import sys
import tempfile

import pytest

SOURCE = os.environ.get("XTALYX_SOURCE_DIR",
                        os.path.dirname(os.path.dirname(os.path.dirname(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))

PROGRAM = os.environ.get("XTALYX_PROGRAM", "xtalyx")

# The largest relative difference a value of the module may have from the JSON's.
PARITY = 1e-12


def run(args, cwd=None):
    """The program's run: (status, standard output, standard error)."""
    with tempfile.TemporaryDirectory() as work:
        done = subprocess.run([PROGRAM] + list(args), cwd=cwd or work, capture_output=True,
                              timeout=60)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def json_rows(args):
    """The rows of the command's JSON output."""
    status, out, err = run(list(args) + ["--format", "json"])
    assert status == 0, err
    return json.loads(out)


def cli_failure(args):
    """The command's status and message, without its "xtalyx COMMAND: " lead."""
    status, out, err = run(args)
    assert status != 0 and out == "", (status, out)
    lines = err.rstrip("\n").split("\n")
    command = " ".join(a for a in args[:2] if not a.startswith("-"))
    first = re.sub(r"^xtalyx [a-z]+( [a-z]+)?: ", "", lines[0])
    return status, "\n".join([first] + lines[1:])


def keyword_spelling(message):
    """The options a message names ("--theta-max") as the module's keywords ("theta_max")."""
    # --fprime-table, once an element, is the one keyword fprime_tables={element: file}.
    return re.sub(r"(?<![a-z0-9-])--([a-z][a-z0-9-]*)",
                  lambda m: {"fprime-table": "fprime_tables"}.get(
                      m.group(1), m.group(1).replace("-", "_")), message)


class Parity:
    """The values compared and the largest relative difference found, for the summary."""
    values = 0
    rows = 0
    largest = 0.0


def assert_same_rows(rows, expected):
    """The module's rows (dicts) hold the JSON's keys in its order and its values: texts
    and nulls equal, numbers within PARITY relative."""
    assert len(rows) == len(expected)
    for got, want in zip(rows, expected):
        assert list(got.keys()) == list(want.keys())
        for key, value in want.items():
            mine = got[key]
            if value is None or isinstance(value, str):
                assert mine == value, (key, mine, value)
                continue
            assert isinstance(mine, (int, float)) and not isinstance(mine, bool), (key, mine)
            Parity.values += 1
            if value == mine:
                continue
            difference = abs(mine - value) / max(abs(value), abs(mine))
            Parity.largest = max(Parity.largest, difference)
            assert difference <= PARITY, (key, mine, value)
        Parity.rows += 1


def pytest_terminal_summary(terminalreporter):
    if Parity.values:
        terminalreporter.write_line(
            f"parity: {Parity.rows} rows, {Parity.values} numbers against the commands' JSON, "
            f"largest relative difference {Parity.largest:.3g}")


@pytest.fixture(scope="session")
def xtalyx():
    import xtalyx as module
    return module
