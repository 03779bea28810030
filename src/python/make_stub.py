#!/usr/bin/python3
"""Writes the type stub xtalyx.pyi beside the built module: its functions' signatures as the
module types them (_stub_signatures, made from the same keyword tables as the functions),
and its classes. The test python.docs checks the stub against the module.

    make_stub.py MODULE_FOLDER
"""
import os
import sys

HEAD = '''"""Types of the xtalyx module: X-ray diffraction and optics of crystals.

Written by the build from the module's signatures (src/python/make_stub.py).
"""
import os
from typing import Iterator, Sequence, Union, overload

import numpy

Number = Union[int, float]
# Numbers in the unit a keyword names: energy_keV=8, thickness_um=[10, 20], an array.
Numbers = Union[Number, Sequence[Number], numpy.ndarray]
# A quantity as the program reads it ('8keV', '1.54A', '5keV:30keV:0.5keV'), a plain number
# in its field's unit, or several.
Quantity = Union[str, Number, Sequence[Union[str, Number]], numpy.ndarray]
# A plane: '111', '1,-1,0', (1, 1, 1); several words: a plane, a foil, or a list of them.
Plane = Union[str, Sequence[int], numpy.ndarray]
Words = Union[str, Sequence[Union[str, Sequence[int]]], numpy.ndarray]
# A value of a row, as the command's JSON output has it.
Value = Union[int, float, str, None]
Column = Union[numpy.ndarray, list[Union[str, None]]]

__version__: str


class Row:
    def __getattr__(self, key: str) -> Value: ...
    def __getitem__(self, key: str) -> Value: ...
    def __contains__(self, key: str) -> bool: ...
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[str]: ...
    def keys(self) -> list[str]: ...
    def to_dict(self) -> dict[str, Value]: ...


class Table:
    def __len__(self) -> int: ...
    @overload
    def __getitem__(self, index: int) -> Row: ...
    @overload
    def __getitem__(self, key: str) -> Column: ...
    def __getattr__(self, key: str) -> Column: ...
    def __contains__(self, key: str) -> bool: ...
    def __iter__(self) -> Iterator[Row]: ...
    def keys(self) -> list[str]: ...
    def units(self) -> dict[str, str]: ...
    def to_dict(self) -> dict[str, Column]: ...
    def to_list(self) -> list[dict[str, Value]]: ...
    def to_text(self, format: str = 'table', wide: bool = False) -> str: ...


class Crystal:
    def __init__(self, name: str | None = None, *, cif: str | os.PathLike[str] | None = None,
                 cell: Quantity | None = None, system: str | None = None,
                 unique_axis: str | None = None, space_group: str | int | None = None,
                 sites: Sequence[Union[Sequence[Union[str, Number]], dict[str, Union[str, Number]]]]
                 | None = None, temperature: Quantity | None = None,
                 debye_temperature: Quantity | None = None, scale_displacements: bool = False,
                 fprime_source: str | None = None,
                 fprime_tables: dict[str, str | os.PathLike[str]] | None = None,
                 **units: Numbers) -> None: ...
    @property
    def name(self) -> str: ...
    @property
    def system(self) -> str: ...
    @property
    def cell(self) -> dict[str, float]: ...
    @property
    def volume_A3(self) -> float: ...
    @property
    def space_group(self) -> str | None: ...
    @property
    def space_group_number(self) -> int | None: ...
    @property
    def formula(self) -> str | None: ...
    @property
    def density_g_per_cm3(self) -> float | None: ...
    @property
    def sites(self) -> list[dict[str, Union[str, float]]]: ...
    @property
    def notes(self) -> list[str]: ...


def data_files() -> dict[str, str]: ...
'''


def main():
    folder = sys.argv[1]
    sys.path.insert(0, folder)
    import xtalyx
    text = HEAD
    for signature in xtalyx._stub_signatures:
        text += "\n\ndef " + signature + ": ...\n"
    with open(os.path.join(folder, "xtalyx.pyi"), "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
