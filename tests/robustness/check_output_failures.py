#!/usr/bin/env python3
"""Standard output that cannot be written ends the run at once, in every mode.

    check_output_failures.py PROGRAM ATOMIC_DATA

For each mode: a whole session with standard output on /dev/full, with
standard output closed, and endless answers into a pipe whose reader goes
away after the first line (SIGPIPE ignored); the one-shot commands (usage,
help, licence, version) on /dev/full and closed. Each must end with status 1 and
one line on standard error, "xtalyx: cannot write to standard output: " and
the system's reason. The same sessions into a working pipe end with status 0
and nothing on standard error.
"""
import errno
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

LINE = "xtalyx: cannot write to standard output: {}\n"
# The fault was a run that never ends; a live run notices the dead pipe at its
# next answer, well within this even on a loaded machine.
END_LIMIT_SECONDS = 5

# mode: (whole session, answers before the endless part, the answer repeated)
SESSIONS = {
    "-b": ("c\n5.4309\nCu-Kalfa1\n1 1 1\nx\n", "c\n5.4309\nCu-Kalfa1\n", "1 1 1"),
    "-a": ("c\n5.4309\n1\n1 1 0\nx\n", "c\n5.4309\n", "1 1 1"),
    "-r": ("c\n5.4309\nCu-Kalfa1\nsi\n8\n.\n0\n", "c\n5.4309\nCu-Kalfa1\n", "si 1"),
}


def ignore_sigpipe():
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)


def close_stdout():
    os.close(1)


def expect_failure(what, status, err, reason):
    expected = LINE.format(os.strerror(reason))
    problems = []
    if status != 1:
        problems.append(f"{what}: status {status}, expected 1")
    if err.decode(errors="replace") != expected:
        problems.append(f"{what}: standard error {err[:300]!r}, expected {expected!r}")
    return problems


def run_into(sink, command, work, args, stdin):
    """The run with standard output on /dev/full, closed, or a pipe read to its end."""
    if sink == "/dev/full":
        with open("/dev/full", "wb") as full:
            return subprocess.run([command] + args, cwd=work, input=stdin, stdout=full,
                                  stderr=subprocess.PIPE, timeout=60)
    if sink == "closed":
        return subprocess.run([command] + args, cwd=work, input=stdin, stderr=subprocess.PIPE,
                              preexec_fn=close_stdout, timeout=60)
    return subprocess.run([command] + args, cwd=work, input=stdin, capture_output=True,
                          timeout=60)


def one_shot_runs(command, work):
    problems = []
    for args in ([], ["--help"], ["-L"], ["--version"]):
        for sink, reason in (("/dev/full", errno.ENOSPC), ("closed", errno.EBADF)):
            done = run_into(sink, command, work, args, b"")
            problems += expect_failure(f"{args}, stdout {sink}", done.returncode, done.stderr,
                                       reason)
    return problems


def finite_runs(command, work, mode, whole):
    problems = []
    # The user's own exit, and the end of input in place of the last answer.
    ended_by_input = whole[: whole.rindex("\n", 0, -1) + 1]
    for text, stdin in (("whole session", whole), ("end of input", ended_by_input)):
        for sink, reason in (("/dev/full", errno.ENOSPC), ("closed", errno.EBADF)):
            done = run_into(sink, command, work, [mode], stdin.encode())
            problems += expect_failure(f"{mode} {text}, stdout {sink}", done.returncode,
                                       done.stderr, reason)
        done = run_into("pipe", command, work, [mode], stdin.encode())
        if done.returncode != 0 or done.stderr:
            problems.append(f"{mode} {text} into a pipe: status {done.returncode}, "
                            f"stderr {done.stderr[:300]!r}")
    return problems


def endless_run(command, work, mode, prefix, answer):
    """`printf PREFIX; yes ANSWER | xtalyx MODE | head -1`, SIGPIPE ignored by xtalyx."""
    what = f"{mode} endless {answer!r} after {prefix!r}, reader gone"
    producer = subprocess.Popen(["sh", "-c", 'printf "%s" "$0"; exec yes "$1"', prefix, answer],
                                stdout=subprocess.PIPE)
    program = subprocess.Popen([command, mode], cwd=work, stdin=producer.stdout,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               preexec_fn=ignore_sigpipe)
    producer.stdout.close()
    problems = []
    try:
        program.stdout.readline()
        program.stdout.close()
        gone = time.monotonic()
        status = program.wait(timeout=END_LIMIT_SECONDS)
        print(f"{what}: ended {time.monotonic() - gone:.3f} s after the reader")
        problems += expect_failure(what, status, program.stderr.read(), errno.EPIPE)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait()
        problems.append(f"{what}: still running {END_LIMIT_SECONDS} s after the reader went")
    finally:
        program.stderr.close()
        producer.kill()
        producer.wait()
    return problems


def main():
    program, data = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="xtalyx-output-")
    # The program through a link beside its atomic data.
    os.mkdir(os.path.join(work, "bin"))
    command = os.path.join(work, "bin", "xtalyx")
    os.symlink(program, command)
    shutil.copy(data, os.path.join(work, "bin", "atomsf.dat"))
    problems = []
    for mode, (whole, prefix, answer) in SESSIONS.items():
        problems += finite_runs(command, work, mode, whole)
        problems += endless_run(command, work, mode, prefix, answer)
    problems += endless_run(command, work, "-b", "", "1 1 1")  # straight into the lattice menu
    problems += one_shot_runs(command, work)
    shutil.rmtree(work)
    for problem in problems:
        print(problem)
    print(f"{'FAILED' if problems else 'ok'}: {len(problems)} problems")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
