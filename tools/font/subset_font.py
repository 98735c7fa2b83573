#!/usr/bin/env python3
"""The game's font: a subset of a font file with every character the game's texts use.

usage: subset_font.py --font FILE [--index N] --output FILE SOURCE...

The texts are read from their sources: the "text" fields of the symbol libraries (library.json,
the kit's symbols.json), every attribute of the XML tables (level.xml, tips.xml) and the string
literals of the game's C++ code. Printable ASCII is always kept (numbers and names made at run
time). A character the font lacks stops the build with the list of such characters and where
they are used; nothing is written then.
"""

import argparse
import json
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

from fontTools import subset
from fontTools.ttLib import TTFont

ALWAYS = {chr(c) for c in range(0x20, 0x7F)}


def json_texts(path):
    def walk(node):
        if isinstance(node, dict):
            for key, value in node.items():
                if key == "text" and isinstance(value, str):
                    yield value
                else:
                    yield from walk(value)
        elif isinstance(node, list):
            for value in node:
                yield from walk(value)

    with open(path, encoding="utf-8") as file:
        yield from walk(json.load(file))


def xml_texts(path):
    for element in ElementTree.parse(path).iter():
        yield from element.attrib.values()
        if element.text:
            yield element.text


# Comments, raw strings, string literals and character literals, in the order a compiler reads
# them; only the string literals are texts.
CPP_TOKEN = re.compile(
    r'//[^\n]*|/\*.*?\*/'
    r'|R"(?P<delimiter>[^(\s]*)\((?P<raw>.*?)\)(?P=delimiter)"'
    r'|"(?P<string>(?:\\.|[^"\\\n])*)"'
    r"|(?<![0-9A-Fa-f])'(?:\\.|[^'\\\n])+'",
    re.DOTALL)


def cpp_texts(path):
    with open(path, encoding="utf-8") as file:
        code = file.read()
    for match in CPP_TOKEN.finditer(code):
        if match.group("raw") is not None:
            yield match.group("raw")
        elif match.group("string") is not None:
            yield match.group("string")


def texts_of(path):
    name = os.path.basename(path)
    if name.endswith(".json"):
        return json_texts(path)
    if name.endswith(".xml"):
        return xml_texts(path)
    if name.endswith((".cpp", ".h")):
        return cpp_texts(path)
    raise SystemExit(f"font: {path}: not a kind of file texts are read from")


def characters_used(sources):
    """Each character of the texts (control characters aside), with the files using it."""
    used = {}
    for path in sources:
        for text in texts_of(path):
            for character in text:
                if ord(character) >= 0x20 and ord(character) != 0x7F:
                    used.setdefault(character, []).append(path)
    for character in ALWAYS:
        used.setdefault(character, [])
    return used


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--font", required=True)
    parser.add_argument("--index", type=int, default=0, help="the face in a font collection (.ttc)")
    parser.add_argument("--output", required=True)
    parser.add_argument("sources", nargs="+")
    arguments = parser.parse_args()

    try:
        used = characters_used(arguments.sources)
    except (OSError, ValueError, ElementTree.ParseError) as error:
        raise SystemExit(f"font: cannot read the texts: {error}")

    options = subset.Options()
    options.font_number = arguments.index
    # Every name, so the copyright and the licence go along with the cut-down copy.
    options.name_IDs = ["*"]
    try:
        font = subset.load_font(arguments.font, options)
    except Exception as error:
        raise SystemExit(f"font: cannot read {arguments.font}: {error}")
    family = font["name"].getDebugName(1)
    present = set(font.getBestCmap())
    missing = sorted(c for c, paths in used.items() if ord(c) not in present and paths)
    if missing:
        lines = [f"font: {len(missing)} characters of the game's texts are not in {family} ({arguments.font}):"]
        for character in missing:
            where = sorted(set(used[character]))
            shown = ", ".join(where[:3]) + (f" and {len(where) - 3} more" if len(where) > 3 else "")
            lines.append(f"  '{character}' U+{ord(character):04X} in {shown}")
        raise SystemExit("\n".join(lines))

    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in used if ord(c) in present])
    subsetter.subset(font)
    os.makedirs(os.path.dirname(os.path.abspath(arguments.output)), exist_ok=True)
    partial = arguments.output + ".partial"
    subset.save_font(font, partial, options)
    os.replace(partial, arguments.output)
    print(f"font: {family} {font['name'].getDebugName(2)}: {len(used)} characters, "
          f"{os.path.getsize(arguments.output)} bytes")


if __name__ == "__main__":
    main()
