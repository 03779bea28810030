#!/usr/bin/env python3
"""Random-dialogue soak test: many sessions of valid answers mixed with garbage,
and the one-shot commands with random hostile values.

    soak.py PROGRAM [--sessions N] [--seed S] [--modes b,a,r,da,x,cmd] [--failures DIR]

Every dialogue run must end by itself within the time limit, with status 0 or
1, with nothing on standard error, and in -r runs the earlier content of
xtalyx.dat must still begin the file. Every command ends within the time
limit with status 0 (results on standard output, nothing on standard error),
1 or 2 (one line on standard error that begins with the program's name,
nothing on standard output). No run prints an infinite or not-a-number value.
A failing session is written to the failures folder (its arguments and
standard input), so it can be replayed:

    PROGRAM ARGS < session.stdin
"""
import argparse
import concurrent.futures
import os
import random
import re
import subprocess
import sys
import tempfile

TIME_LIMIT_SECONDS = 30
EARLIER_CONTENT = b"earlier record that must survive\n"
MODES = {"b": ["-b"], "a": ["-a"], "r": ["-r"], "da": ["-d", "-a"], "x": ["-x"], "cmd": []}
# A number the program printed as infinite or not a number.
NON_FINITE = re.compile(rb"(?<![A-Za-z])-?(nan|inf|infinity)(?![A-Za-z])", re.I)


def non_finite(output):
    """The first infinite or not-a-number value printed, outside the error
    lines, which echo what was typed."""
    for line in output.splitlines():
        if b"ERROR" not in line:
            found = NON_FINITE.search(line)
            if found:
                return found.group(0).decode()
    return None

GARBAGE_WORDS = [
    b"abc", b"+", b"-", b".", b"..", b"1e308", b"-1e308", b"1e-320", b"-1e-320", b"1e999",
    b"99999999999", b"-2147483648", b"2147483647", b"-5", b"0", b"-0", b"0x1p3", b"nan",
    b"inf", b"-inf", b"1.5.5", b"\x01\x02\x7f", b"\x00", b"a\x00b", b"\xff\xfe", b"\t",
    b"\r", b"?", b"X", b"x", b"L", b"l", b"P", b"1", b"2", b"Cu-Kalfa1", b"si", b"H",
]
KEYS = [b"c", b"t", b"o", b"h", b"m", b"r", b"i", b"C", b"q", b"cubic"]
LINES = [name.encode() for name in ("Cu-Kalfa1", "Mo-Kalfa1", "ag-kalfa", "W-Kalfa1")]
ELEMENTS = [b"si", b"O", b"ga", b"AS", b"fe", b"H", b"cf", b"U", b"xx", b"He"]
CRYSTALS = [b"Si", b"gaas", b"sapphire", b"quartz", b"ZnO", b"W", b"Xx", b"index", b"../x"]
GROUPS = [b"227", b"Fd-3m", b"P 63 m c", b"R-3c", b"-F 4vw 2vw 3", b"231", b"P1", b"x,y,z"]


def random_text(rng, alphabet, length):
    table = bytes(alphabet[i % len(alphabet)] for i in range(256))
    return rng.randbytes(length).translate(table)


def garbage(rng, long_ok):
    """Garbage for one line. Where a menu reads it character by character, each
    character shows the whole menu again, so long lines go only to prompts."""
    roll = rng.random() if long_ok else 0.1 + 0.9 * rng.random()
    if roll < 0.02:
        # A line of a megabyte. One word: every word of a line of short words
        # would be an element look-up in -r, each a pass through the data file.
        return random_text(rng, b"x1-.e", 1 << 20)
    if roll < 0.03:
        return random_text(rng, b"x 1\t-", 20000)  # a line of many short words
    if roll < 0.06:
        return random_text(rng, b"abcdefH-+.0123456789", rng.randint(1000, 8000))  # a long word
    if roll < 0.10:
        return rng.randbytes(rng.randint(1, 40))
    return b" ".join(rng.choice(GARBAGE_WORDS) for _ in range(rng.randint(1, 4)))


def number(rng):
    return rng.choice([b"%g" % rng.uniform(0.5, 20), b"%d" % rng.randint(-9, 9), b"90", b"60",
                       b"120", b"%g" % rng.uniform(10, 170)])


MENU = object()  # marks an answer read as menu characters


def structure_answers(rng):
    """A structure for -x: from the library, a CIF file or typed in."""
    source = rng.choice([b"l", b"c", b"t", b"q"])
    out = [MENU, source]
    if source == b"l":
        out.append(rng.choice(CRYSTALS))
    elif source == b"c":
        out.append(rng.choice([b"missing.cif", b"/dev/null", b"/", b"xtalyx.dat"]))
    elif source == b"t":
        out += [MENU, rng.choice(KEYS)] + [number(rng) for _ in range(rng.randint(1, 6))]
        out.append(rng.choice(GROUPS))
        for _ in range(rng.randint(0, 3)):
            out += [rng.choice(ELEMENTS)] + [number(rng) for _ in range(5)]
        out.append(b".")
    return out


def answers(rng, mode):
    """Plausible answers for the mode, in order; garbage is mixed in by session().
    An answer read by a menu comes after the MENU mark."""
    if mode == "x":
        out = structure_answers(rng) + [rng.choice(LINES + [number(rng), b"-8047.8", b"0"])]
        for _ in range(rng.randint(1, 8)):
            out += [b"%d %d %d" % (rng.randint(-6, 6), rng.randint(-6, 6), rng.randint(-6, 6)),
                    MENU, rng.choice([b"", b"x", b"l", b"a", b"A", b"L"])]
            if out[-1] in (b"l", b"L"):
                out.append(rng.choice(LINES + [b"0", b"-12000", b"1.2"]))
            elif out[-1] in (b"a", b"A"):
                out.append(rng.choice([b"0", b"5", b"-30", b"95", b"abc"]))
        return out
    out = [MENU, rng.choice(KEYS)] + [number(rng) for _ in range(rng.randint(1, 6))]
    if mode in ("b", "r"):
        out.append(rng.choice(LINES + [number(rng), b"-8047.8", b"0"]))
    for _ in range(rng.randint(1, 12)):
        if mode == "b":
            out += [b"%d %d %d" % (rng.randint(-9, 9), rng.randint(-9, 9), rng.randint(-9, 9)),
                    MENU, rng.choice([b"", b"x", b"l", b"k", b"L"])]
            if out[-1] in (b"l", b"L"):
                out.append(rng.choice(LINES + [b"0", b"-12000", b"1.2"]))
        elif mode in ("a", "da"):
            choice = rng.choice([b"1", b"2", b"p", b"P", b"?", b"x"])
            out += [MENU, choice]
            if choice in (b"1", b"2"):
                out.append(b"%d %d %d" % (rng.randint(-5, 5), rng.randint(-5, 5), rng.randint(-5, 5)))
            elif choice in (b"p", b"P"):
                out.append(b"%d" % rng.randint(0, 20))
        else:
            out += [rng.choice(ELEMENTS), rng.choice([b"1", b"8", b"0.5", b"0", b"-1"])]
            if rng.random() < 0.2:
                out += [b".", rng.choice(LINES + [b"0", b"1.2", b"-17000"])]
    return out


HOSTILE_NUMBERS = ["0", "-0", "-1", "1e308", "-1e308", "1e-320", "1e-300", "1e999", "nan", "inf",
                   "-inf", "0x1p3", "99999999999999999999", "1e6", "2.5", "0.0001", "", " ", "x",
                   "1,2", "1:2:0", "1:1e6:1e-6", "\u03b1", "1" * 300]

def hostile(rng):
    if rng.random() < 0.5:
        return rng.choice(HOSTILE_NUMBERS)
    return rng.choice(["5.4309", "4.9,5.4", "5,6,7,100", "3,4,5,10,10,90", "5,5,5,100,100,170",
                       "8keV", "8048eV", "1keV:100keV:1keV", "0.1keV", "1000keV", "1.5406",
                       "Cu-Ka1", "Mo-Kalfa1", "Si", "GaAs", "Xx", "sapphire", "111", "1,-1,0",
                       "000", "11-20", "99999,0,0", "csv", "json", "table", "hexagonal",
                       "triclinic", "monoclinic", "Si8", "GaAs", "H2O", "Au", "10", "-10", "89.9"])


# Command lines that work, each option with a valid value; a session changes
# some values to hostile ones, drops some options and adds others.
TEMPLATES = [
    "bragg --cell 5.4309 --line Cu-Kalfa1 111 220",
    "bragg --cell 4.9,5.4 --system hexagonal --energy 8keV:9keV:0.5keV 1,0,-1,1",
    "angle --cell 5,6,7,100 --system monoclinic --variants 111 1,1,0",
    "optics --crystal GaAs --energy 5keV:30keV:5keV",
    "optics --cell 5.43 --formula Si8 --line Mo-Kalfa1 --format json",
    "reflect --crystal Si --line Cu-Kalfa1 111 004 --asymmetry 5",
    "list --crystal Si --line Cu-Kalfa1 --two-theta-max 90 --format csv",
    "list --cell 10,11,12 --system orthorhombic --energy 8keV --d-min 2",
    "curve rocking --crystal Ge --energy 10keV 220 --points 21",
    "curve mirror --crystal Au --energy 8keV --angles 0:20:1mrad --roughness 3",
    "curve dispersion --element Ga --energy 10keV:11keV:0.1keV",
    "lines --format csv",
    "crystals",
    "optics --formula H --density 0.09g/cm3 --energy 8keV --format csv",
    "curve optics --material water --energy 1keV:100keV:11keV --draw lengths",
    "reflect --crystal Si --energy 9.7keV 444 --thickness 1nm --format json",
    "monochromator --crystal Si --energy 8keV --rocking-points 11 --points 11 --harmonics=3 111",
]
OPTIONS = ["--cell", "--system", "--crystal", "--line", "--energy", "--wavelength", "--format",
           "--asymmetry", "--d-min", "--two-theta-max", "--formula", "--z", "--points",
           "--window", "--angles", "--roughness", "--element", "--unique-axis", "--divergence",
           "--detune", "--bandwidth", "--bounces", "--second"]


def command_line(rng):
    """A working command line with some values made hostile."""
    words = rng.choice(TEMPLATES).split()
    for i in range(len(words)):
        if rng.random() < 0.2 and (i == 0 or not words[i].startswith("--")):
            if i > 0 and words[i - 1] not in ("curve",):
                words[i] = hostile(rng)
    if rng.random() < 0.3:
        words += [rng.choice(OPTIONS), hostile(rng)]
    if rng.random() < 0.1:
        words.append(hostile(rng))
    return words


def run_command(program, index, seed):
    rng = random.Random(f"{seed}-cmd-{index}")
    args = command_line(rng)
    with tempfile.TemporaryDirectory() as work:
        try:
            done = subprocess.run([program] + args, cwd=work, capture_output=True,
                                  stdin=subprocess.DEVNULL, timeout=TIME_LIMIT_SECONDS)
        except subprocess.TimeoutExpired:
            return args, b"", f"no end within {TIME_LIMIT_SECONDS} s"
    problems = []
    if done.returncode == 0:
        # A success may say what it changed (a spacing raised to lambda/2) in notes.
        others = [line for line in done.stderr.splitlines()
                  if not re.match(rb"xtalyx [a-z]+: note: ", line)]
        if others or not done.stdout:
            problems.append("status 0 with standard error " + repr(done.stderr[:300]))
    elif done.returncode in (1, 2):
        lines = done.stderr.splitlines()
        if done.stdout and done.returncode == 2:
            problems.append("status 2 with results on standard output")
        if len(lines) != 1 or not lines[0].startswith(b"xtalyx"):
            problems.append("standard error: " + done.stderr[:300].decode(errors="replace"))
    else:
        problems.append(f"exit status {done.returncode}: " + done.stderr[-300:].decode(errors="replace"))
    found = non_finite(done.stdout)
    if found:
        problems.append("printed " + found)
    return args, b"", "; ".join(problems)


def session(rng, mode):
    lines = []
    given = answers(rng, mode)
    # After a first menu answer that is no key (q), the menu goes on reading whatever
    # comes, character by character: no answer of the session is safe from it.
    stuck = [a for a in given if a is not MENU][:1] == [b"q"]
    long_ok = not stuck
    for answer in given:
        if answer is MENU:
            long_ok = False
            continue
        while rng.random() < 0.15:
            lines.append(garbage(rng, long_ok))
        lines.append(answer)
        long_ok = not stuck
    data = b"\n".join(lines)
    roll = rng.random()
    if roll < 0.6:
        data += b"\n"
    elif roll < 0.8:
        data = data[: rng.randint(0, len(data))]  # cut at a random byte
    return data


def run_one(program, mode, index, seed):
    if mode == "cmd":
        return run_command(program, index, seed)
    rng = random.Random(f"{seed}-{mode}-{index}")
    stdin = session(rng, mode)
    args = MODES[mode]
    with tempfile.TemporaryDirectory() as work:
        results = os.path.join(work, "xtalyx.dat")
        with open(results, "wb") as f:
            f.write(EARLIER_CONTENT)
        try:
            done = subprocess.run([program] + args, cwd=work, input=stdin, capture_output=True,
                                  timeout=TIME_LIMIT_SECONDS)
        except subprocess.TimeoutExpired:
            return args, stdin, f"no end within {TIME_LIMIT_SECONDS} s"
        problems = []
        if done.returncode not in (0, 1):
            problems.append(f"exit status {done.returncode}")
        if done.stderr:
            problems.append("standard error: " + done.stderr[:2000].decode(errors="replace"))
        found = non_finite(done.stdout)
        if found:
            problems.append("printed " + found)
        with open(results, "rb") as f:
            if not f.read().startswith(EARLIER_CONTENT):
                problems.append("earlier content of xtalyx.dat lost")
    return args, stdin, "; ".join(problems)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--sessions", type=int, default=2000, help="sessions per mode")
    parser.add_argument("--seed", default="xtalyx")
    parser.add_argument("--modes", default="b,a,r,da,x,cmd")
    parser.add_argument("--failures", default="soak-failures")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    options = parser.parse_args()
    program = os.path.abspath(options.program)
    modes = options.modes.split(",")
    failures = 0
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        futures = {pool.submit(run_one, program, mode, i, options.seed): (mode, i)
                   for mode in modes for i in range(options.sessions)}
        for future in concurrent.futures.as_completed(futures):
            mode, index = futures[future]
            args, stdin, problem = future.result()
            if not problem:
                continue
            failures += 1
            os.makedirs(options.failures, exist_ok=True)
            stem = os.path.join(options.failures, f"{mode}-{index}")
            with open(stem + ".stdin", "wb") as f:
                f.write(stdin)
            with open(stem + ".args", "w") as f:
                f.write(" ".join(repr(a) for a in args) + "\n" + problem + "\n")
            print(f"FAILED {mode} session {index}: {problem[:300]} (written to {stem}.stdin)")
    total = len(modes) * options.sessions
    print(f"{total - failures} passed, {failures} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
