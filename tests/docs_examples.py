#!/usr/bin/env python3
"""Runs every command example of README.md and docs/*.md with the real
quorvel-pack and holds its output against what the text shows.

Two kinds of fenced block run:

- a session: a block whose first line starts with "$ ". Each "$ " line is a
  command; the lines after it, up to the next one, are what it prints
  (standard output and standard error together, as a terminal shows them).
- an `sh` block: each line is a command (a line ending in a backslash goes
  on in the next); what it prints is not compared.

Each block runs on its own in bash, in a fresh home folder that holds a
copy of examples/Content and nothing else, with HOME pointing there, the
home as the working directory and the quorvel-pack under test first on
PATH. Whatever else a block needs, it makes itself, with commands the
reader can type too. In what a session shows, /home/me stands for that
home folder. A command must exit 0, unless its line ends in "# exit N".
Output that is JSON is compared as JSON: the same fields, types and
values, whatever the line breaks. A block after the line
"<!-- not run: WHY -->" is not run; it is counted and named with WHY.

usage: docs_examples.py QUORVEL_PACK SOURCE_DIR
"""

import difflib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

SHOWN_HOME = "/home/me"
NOT_RUN = re.compile(r"^<!-- not run: (.+) -->$")
EXIT = re.compile(r"#\s*exit (\d+)\s*$")
# Printed after each command: its exit status, on a line no program prints.
MARK = "\x1e"
MARK_LINE = re.compile("\n" + MARK + r" (\d+)\n")


class Block:
    def __init__(self, doc, line, info, lines, not_run):
        self.doc, self.line, self.info, self.lines, self.not_run = doc, line, info, lines, not_run

    def where(self):
        return f"{self.doc}:{self.line}"

    def is_session(self):
        first = next((text for text in self.lines if text.strip()), "")
        return first.startswith("$ ")

    def commands(self):
        """[(command, shown output lines or None)] in the block's order."""
        if self.is_session():
            steps = []
            for text in self.lines:
                if text.startswith("$ "):
                    steps.append((text[2:], []))
                else:
                    steps[-1][1].append(text)
            for _, shown in steps:
                while shown and not shown[-1].strip():
                    shown.pop()
            return steps
        steps, pending = [], ""
        for text in self.lines:
            pending += text
            if pending.endswith("\\"):
                pending = pending[:-1] + " "
                continue
            if pending.strip() and not pending.lstrip().startswith("#"):
                steps.append((pending, None))
            pending = ""
        return steps


def fenced_blocks(root, doc):
    """The fenced blocks of DOC, with the marker line before each."""
    with open(os.path.join(root, doc), encoding="utf-8") as file:
        text = file.read().split("\n")
    blocks, previous = [], ""
    number = 0
    while number < len(text):
        line = text[number]
        if line.startswith("```"):
            start, body = number + 1, []
            number += 1
            while number < len(text) and not text[number].startswith("```"):
                body.append(text[number])
                number += 1
            marker = NOT_RUN.match(previous.strip())
            blocks.append(Block(doc, start, line[3:].strip(), body, marker.group(1) if marker else None))
            previous = ""
        elif line.strip():
            previous = line
        number += 1
    return blocks


def json_values(text):
    """The JSON documents TEXT holds one after another, or None."""
    decoder, values, at = json.JSONDecoder(), [], 0
    text = text.strip()
    while at < len(text):
        try:
            value, at = decoder.raw_decode(text, at)
        except json.JSONDecodeError:
            return None
        values.append(value)
        while at < len(text) and text[at].isspace():
            at += 1
    return values or None


def json_difference(shown, actual, path="$"):
    """Where SHOWN and ACTUAL differ in fields, types or values, or None."""
    if type(shown) is not type(actual):
        return f"{path}: shown {json.dumps(shown)}, printed {json.dumps(actual)}"
    if isinstance(shown, dict):
        if list(shown) != list(actual):
            return f"{path}: shown fields {list(shown)}, printed {list(actual)}"
        for key in shown:
            found = json_difference(shown[key], actual[key], f"{path}.{key}")
            if found:
                return found
        return None
    if isinstance(shown, list):
        if len(shown) != len(actual):
            return f"{path}: shown {len(shown)} elements, printed {len(actual)}"
        for index, (one, other) in enumerate(zip(shown, actual)):
            found = json_difference(one, other, f"{path}[{index}]")
            if found:
                return found
        return None
    return None if shown == actual else f"{path}: shown {json.dumps(shown)}, printed {json.dumps(actual)}"


def output_difference(shown, printed):
    """Why PRINTED is not what SHOWN shows, or None."""
    shown_json = json_values("\n".join(shown)) if shown and shown[0].lstrip().startswith(("{", "[")) else None
    if shown_json is not None:
        printed_json = json_values("\n".join(printed))
        if printed_json is None:
            return "shown JSON, printed text that is not JSON:\n" + "\n".join(printed)
        if len(shown_json) != len(printed_json):
            return f"shown {len(shown_json)} JSON documents, printed {len(printed_json)}"
        return json_difference(shown_json, printed_json)
    if shown == printed:
        return None
    return "\n".join(difflib.unified_diff(shown, printed, "shown", "printed", lineterm=""))


def run_block(block, program, examples, work):
    """[(command, problem or None)] for each command of BLOCK."""
    home = os.path.join(work, "me")
    bin_folder = os.path.join(work, "bin")
    os.makedirs(bin_folder)
    os.symlink(program, os.path.join(bin_folder, "quorvel-pack"))
    shutil.copytree(os.path.join(examples, "Content"), os.path.join(home, "Content"), symlinks=True)
    steps = block.commands()
    script = ["exec 2>&1", 'cd "$HOME"']
    for command, _ in steps:
        script += ["{ " + command, "}", f"printf '\\n{MARK} %d\\n' $?"]
    environment = dict(os.environ, HOME=home, PATH=bin_folder + os.pathsep + os.environ["PATH"])
    environment.pop("CDPATH", None)
    try:
        finished = subprocess.run(["bash", "-c", "\n".join(script) + "\n"], cwd=home, env=environment,
                                  stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=120)
        output = finished.stdout.decode("utf-8", "backslashreplace")
    except subprocess.TimeoutExpired as expired:
        output = (expired.stdout or b"").decode("utf-8", "backslashreplace") + "\n(still running after 120 s)"
    output = output.replace("\r", "").replace(home, SHOWN_HOME)
    pieces = MARK_LINE.split(output)
    results = []
    for index, (command, shown) in enumerate(steps):
        if 2 * index + 1 >= len(pieces):
            results.append((command, "did not run to its end:\n" + pieces[-1]))
            break
        printed, status = pieces[2 * index].split("\n"), int(pieces[2 * index + 1])
        if printed and printed[-1] == "":
            printed.pop()
        wanted = EXIT.search(command)
        wanted_status = int(wanted.group(1)) if wanted else 0
        problem = None
        if status != wanted_status:
            problem = f"exit {status}, the text says {wanted_status}:\n" + "\n".join(printed)
        elif shown is not None:
            problem = output_difference(shown, printed)
        results.append((command, problem))
    return results


def main():
    program, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    docs = ["README.md"] + sorted("docs/" + name for name in os.listdir(os.path.join(root, "docs"))
                                  if name.endswith(".md"))
    passed = failed = 0
    not_run = []
    for doc in docs:
        for block in fenced_blocks(root, doc):
            if not (block.is_session() or block.info == "sh"):
                continue
            if block.not_run:
                not_run.append(f"{block.where()}: {block.not_run}")
                continue
            work = tempfile.mkdtemp(prefix="docs-example-")
            try:
                for command, problem in run_block(block, program, os.path.join(root, "examples"), work):
                    if problem is None:
                        passed += 1
                    else:
                        failed += 1
                        print(f"FAIL: {block.where()}: $ {command}\n{problem}", file=sys.stderr)
            finally:
                shutil.rmtree(work, ignore_errors=True)
    for line in not_run:
        print(f"not run: {line}")
    print(f"docs_examples: {passed} passed, {len(not_run)} not run, {failed} failed")
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
