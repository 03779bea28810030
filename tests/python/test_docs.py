"""The module's own words: its version is the program's, every function says its
arguments, units and an example in its docstring, and the examples of the README, the
Python guide (doc/python.md, which draws a rocking curve with matplotlib) and the
docstrings run as written."""
import doctest
import os
import re
import subprocess
import sys

import pytest

from conftest import SOURCE, run

FUNCTIONS = ["bragg", "angle", "reflect", "rocking_curve", "reflections", "powder_lines",
             "optics", "transmission", "mirror", "multilayer", "multilayer_peaks", "fprime",
             "monochromator", "lines", "crystals", "materials"]


def test_version_is_the_programs(xtalyx):
    status, out, err = run(["--version"])
    assert status == 0 and out == "xtalyx " + xtalyx.__version__ + "\n"


def signature(function):
    first = function.__doc__.split("\n", 1)[0]
    name, arguments = re.fullmatch(r"(\w+)\((.*)\) -> \w+", first).groups()
    return name, [a.split("=")[0] for a in arguments.split(", ") if a and a != "*"]


@pytest.mark.parametrize("name", FUNCTIONS)
def test_every_function_says_its_arguments_and_an_example(xtalyx, name):
    function = getattr(xtalyx, name)
    text = function.__doc__
    named, arguments = signature(function)
    assert named == name
    assert "\nArguments:\n" in text and "\nExample:\n    >>> " in text
    for argument in arguments:
        assert re.search(r"^    " + argument + ": ", text, re.M), argument
    assert all(len(line) <= 88 for line in text.split("\n")[1:] if ">>>" not in line)


def test_help_of_reflect_shows_its_keywords_with_their_units(xtalyx, capsys):
    help(xtalyx.reflect)
    shown = capsys.readouterr().out
    for words in ["reflect(crystal, planes=None, *, line=None", "thickness: a plate's thickness",
                  "thickness_um=100", "energy_keV=", ">>> r = xtalyx.reflect('Si', '111'"]:
        assert words in shown


@pytest.mark.parametrize("name", ["bragg", "reflect", "rocking_curve", "reflections", "optics",
                                  "transmission", "mirror", "fprime", "monochromator"])
def test_the_keywords_of_a_signature_are_taken(xtalyx, name):
    """Each keyword the docstring names is one the function takes (None: its default)."""
    function = getattr(xtalyx, name)
    _, arguments = signature(function)
    keywords = arguments[arguments.index(next(a for a in arguments if a in (
        "line", "energy", "material"))):]
    for keyword in keywords:
        try:
            function("Si", **{keyword: None})
        except TypeError as e:
            pytest.fail(f"{name}() does not take {keyword}: {e}")
        except (ValueError, RuntimeError):
            pass  # the request is incomplete, not the keyword unknown


def test_docstring_examples_run(xtalyx):
    failed, attempted = doctest.testmod(xtalyx, extraglobs={"xtalyx": xtalyx},
                                        optionflags=doctest.ELLIPSIS)
    assert attempted > 20 and failed == 0


def examples(name):
    with open(os.path.join(SOURCE, name), encoding="utf-8") as f:
        return re.findall(r"```python\n(.*?)```", f.read(), re.S)


@pytest.mark.parametrize("document,index", [("README.md", i) for i in range(
    len(examples("README.md")))] + [("doc/python.md", i) for i in range(
        len(examples("doc/python.md")))])
def test_examples_of_the_readme_and_the_guide_run(tmp_path, document, index):
    code = examples(document)[index]
    done = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, capture_output=True,
                          timeout=60, env=dict(os.environ, MPLBACKEND="Agg"))
    assert done.returncode == 0 and done.stderr == b"", done.stderr.decode()
    assert done.stdout or "savefig" in code
    for picture in re.findall(r'savefig\("([^"]+)"', code):
        with open(tmp_path / picture, "rb") as f:
            assert f.read(8) == b"\x89PNG\r\n\x1a\n"


def test_the_readme_shows_one_python_example():
    assert len(examples("README.md")) == 1


def stub():
    import ast
    import xtalyx
    folder = os.path.dirname(xtalyx.__file__)
    with open(os.path.join(folder, "xtalyx.pyi"), encoding="utf-8") as f:
        return ast.parse(f.read())


def test_the_stub_has_the_functions_signatures(xtalyx):
    import ast
    defs = {node.name: node for node in stub().body if isinstance(node, ast.FunctionDef)}
    assert sorted(defs) == sorted(FUNCTIONS + ["data_files"])
    for name in FUNCTIONS:
        node = defs[name]
        names = [a.arg for a in node.args.args + node.args.kwonlyargs]
        assert names == signature(getattr(xtalyx, name))[1], name


def test_the_stub_has_the_classes_members(xtalyx):
    import ast
    classes = {node.name: node for node in stub().body if isinstance(node, ast.ClassDef)}
    assert sorted(classes) == ["Crystal", "Row", "Table"]
    for name, node in classes.items():
        declared = {f.name for f in node.body if isinstance(f, ast.FunctionDef)}
        present = {m for m in dir(getattr(xtalyx, name)) if not m.startswith("_")}
        assert {m for m in declared if not m.startswith("_")} == present, name
        assert all(hasattr(getattr(xtalyx, name), m) for m in declared), name
