#!/usr/bin/env python3
"""Runs every session shown in the README and the user guide against the built program.

A session is a ```text block right after a line <!-- session: ARGS --> (ARGS split as
a shell splits them, so a quoted argument may hold blanks). In it,
what the user types is marked «like this» at the end of a line: the marked
answers, each with a line end, are the standard input; the program's output
is the block without the marks and the line ends typed after them.

    check_readme.py PROGRAM FILE.md...
"""
import difflib
import os
import re
import shlex
import subprocess
import sys
import tempfile

SESSION = re.compile(r"<!-- session: (.*?) -->\n```text\n(.*?)```\n", re.S)
ANSWER = re.compile(r"«(.*?)»\n")


def main():
    program = os.path.abspath(sys.argv[1])
    sessions = []
    for name in sys.argv[2:]:
        with open(name, encoding="utf-8") as f:
            found = SESSION.findall(f.read())
        if not found:
            sys.exit("no sessions found in " + name)
        sessions += [(os.path.basename(name), args, block) for args, block in found]
    failed = 0
    for readme, args, block in sessions:
        stdin = "".join(answer + "\n" for answer in ANSWER.findall(block))
        expected = ANSWER.sub("", block)
        with tempfile.TemporaryDirectory() as work:
            done = subprocess.run([program] + shlex.split(args), cwd=work, input=stdin.encode(),
                                  capture_output=True, timeout=60)
        actual = done.stdout.decode()
        if actual != expected or done.returncode != 0 or done.stderr:
            failed += 1
            print(f"{readme} session 'xtalyx {args}' has drifted (status {done.returncode}):")
            sys.stdout.writelines(difflib.unified_diff(
                expected.splitlines(True), actual.splitlines(True), readme, "program"))
    print(f"{len(sessions) - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
