#!/usr/bin/env python3
"""Runs every session shown in the README and the user guide against the built program.

A session is a ```text block right after a line <!-- session: ARGS --> (ARGS split as
a shell splits them, so a quoted argument may hold blanks). In it,
what the user types is marked «like this» at the end of a line: the marked
answers, each with a line end, are the standard input; the program's output
is the block without the marks and the line ends typed after them.

    check_readme.py PROGRAM FILE.md...
    check_readme.py --update PROGRAM FILE.md...

With --update, a session that has drifted is written anew from what the
program prints, its answers marked after the same prompts as before; the
files are rewritten, and the run fails when a session cannot be (an answer
whose prompt the program no longer prints, or a failed run).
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


def run_session(program, args, block):
    stdin = "".join(answer + "\n" for answer in ANSWER.findall(block))
    with tempfile.TemporaryDirectory() as work:
        return subprocess.run([program] + shlex.split(args), cwd=work, input=stdin.encode(),
                              capture_output=True, timeout=60)


def marked(block, actual):
    """The program's output with the block's answers marked after the same prompts (the
    text each answer followed on its line); None when a prompt is no longer printed."""
    pieces = ANSWER.split(block)  # text, answer, text, answer, ..., text
    text, at = "", 0
    for i in range(1, len(pieces), 2):
        prompt = pieces[i - 1].rsplit("\n", 1)[-1]
        found = actual.find(prompt, at)
        if found < 0:
            return None
        end = found + len(prompt)
        text += actual[at:end] + "«" + pieces[i] + "»\n"
        at = end
    return text + actual[at:]


def main():
    update = sys.argv[1] == "--update"
    arguments = sys.argv[2:] if update else sys.argv[1:]
    program = os.path.abspath(arguments[0])
    failed = 0
    count = 0
    for name in arguments[1:]:
        with open(name, encoding="utf-8") as f:
            document = f.read()
        found = SESSION.findall(document)
        if not found:
            sys.exit("no sessions found in " + name)
        readme = os.path.basename(name)
        for args, block in found:
            count += 1
            expected = ANSWER.sub("", block)
            done = run_session(program, args, block)
            actual = done.stdout.decode()
            if actual == expected and done.returncode == 0 and not done.stderr:
                continue
            renewed = marked(block, actual) if done.returncode == 0 and not done.stderr else None
            if update and renewed is not None:
                head = f"<!-- session: {args} -->\n```text\n"
                document = document.replace(head + block + "```\n", head + renewed + "```\n", 1)
                print(f"{readme} session 'xtalyx {args}' written anew")
                continue
            failed += 1
            print(f"{readme} session 'xtalyx {args}' has drifted (status {done.returncode}):")
            sys.stdout.writelines(difflib.unified_diff(
                expected.splitlines(True), actual.splitlines(True), readme, "program"))
            sys.stdout.write(done.stderr.decode(errors="replace"))
        if update:
            with open(name, "w", encoding="utf-8") as f:
                f.write(document)
    print(f"{count - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
