#!/usr/bin/env python3
"""Standard output that cannot be written ends the run at once, in every mode.

    check_output_failures.py PROGRAM ATOMIC_DATA

For each mode: a whole session with standard output on /dev/full, with
standard output closed, and endless answers into a pipe whose reader goes
away after the first line, started with SIGPIPE ignored and at its default
(as a shell or a Python parent may leave it); the one-shot commands (usage,
help, licence, version) on /dev/full and closed. Each must end with status 1 and
one line on standard error, "xtalyx: cannot write to standard output: " and
the system's reason. The same sessions into a working pipe end with status 0
and nothing on standard error. A refraction run of several reports into a
reader gone after one line leaves whole records in xtalyx.dat, and a
command's results into such a reader end with status 1 and "cannot write the
results: Broken pipe", SIGPIPE at its default.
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


def default_sigpipe():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)


DISPOSITIONS = {"SIGPIPE ignored": ignore_sigpipe, "SIGPIPE at its default": default_sigpipe}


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


def endless_run(command, work, mode, prefix, answer, disposition="SIGPIPE ignored"):
    """`printf PREFIX; yes ANSWER | xtalyx MODE | head -1`, SIGPIPE as `disposition` says."""
    what = f"{mode} endless {answer!r} after {prefix!r}, reader gone, {disposition}"
    producer = subprocess.Popen(["sh", "-c", 'printf "%s" "$0"; exec yes "$1"', prefix, answer],
                                stdout=subprocess.PIPE)
    program = subprocess.Popen([command, mode], cwd=work, stdin=producer.stdout,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               preexec_fn=DISPOSITIONS[disposition])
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


def reader_gone(command, work, args, before=b"", after=b"", until=b""):
    """`xtalyx ARGS | head -1` with SIGPIPE at its default: the answers `before`, the
    reader gone after the first line (or the line that holds `until`), then the answers
    `after`. (status, standard error)."""
    program = subprocess.Popen([command] + args, cwd=work, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               preexec_fn=default_sigpipe)
    program.stdin.write(before)
    program.stdin.flush()
    line = program.stdout.readline()
    while until and line and until not in line:
        line = program.stdout.readline()
    program.stdout.close()
    try:
        program.stdin.write(after)
        program.stdin.close()
    except BrokenPipeError:
        pass
    try:
        status = program.wait(timeout=60)
    except subprocess.TimeoutExpired:
        program.kill()
        status = program.wait()
    err = program.stderr.read()
    program.stderr.close()
    return status, err


def whole_records_runs(command, work):
    """A refraction run whose reader goes away after its first report: the run ends at an
    answer after it, and xtalyx.dat holds the whole records of the reports before."""
    first = b"c\n5.4309\nCu-Kalfa1\nsi\n8\n.\n"
    rest = b"-8000\n-9000\n-10000\n0\n"
    results = os.path.join(work, "xtalyx.dat")
    if os.path.exists(results):
        os.remove(results)
    subprocess.run([command, "-r"], cwd=work, input=first + rest, stdout=subprocess.DEVNULL,
                   check=True, timeout=60)
    with open(results, "rb") as f:
        whole = f.read()
    os.remove(results)
    status, err = reader_gone(command, work, ["-r"], first, rest, b"Results saved")
    what = "-r, reader gone after the first report, SIGPIPE at its default"
    problems = expect_failure(what, status, err, errno.EPIPE)
    with open(results, "rb") as f:
        kept = f.read()
    os.remove(results)
    # Every record begins with a line end and a rule of equals signs.
    ends = [i for i in range(1, len(whole)) if whole.startswith(b"\n=====", i)] + [len(whole)]
    if kept not in [whole[:i] for i in ends]:
        problems.append(f"{what}: xtalyx.dat holds {len(kept)} bytes, not whole records")
    return problems


def command_runs(command, work):
    """A command's results into a reader gone after one line, SIGPIPE at its default."""
    args = ["bragg", "--cell", "5.4309", "--energy", "5keV:30keV:0.01keV", "111"]
    status, err = reader_gone(command, work, args)
    expected = b"xtalyx bragg: cannot write the results: Broken pipe\n"
    if status != 1 or err != expected:
        return [f"{' '.join(args)} | head -1: status {status}, standard error {err[:300]!r}, "
                f"expected 1 and {expected!r}"]
    return []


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
        for disposition in DISPOSITIONS:
            problems += endless_run(command, work, mode, prefix, answer, disposition)
    problems += endless_run(command, work, "-b", "", "1 1 1")  # straight into the lattice menu
    problems += one_shot_runs(command, work)
    problems += whole_records_runs(command, work)
    problems += command_runs(command, work)
    shutil.rmtree(work)
    for problem in problems:
        print(problem)
    print(f"{'FAILED' if problems else 'ok'}: {len(problems)} problems")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
