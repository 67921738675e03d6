#!/usr/bin/python3
"""Writes the JSON Schema of one command's --json output: the whole schema,
with the command's definition at the top, so that any validator takes the
file as it is, without a definition to pick.

    command-schema.py SOURCE COMMAND OUTPUT
"""

import json
import sys


def main():
    source, command, output = sys.argv[1:]
    with open(source, encoding="utf-8") as file:
        schema = json.load(file)
    if command not in schema.get("$defs", {}):
        sys.exit(f"{source} has no output of {command}")
    if "$schema" not in schema:
        sys.exit(f'{source} names no "$schema"')
    top = {
        "$schema": schema["$schema"],
        "title": f"skorvalin-cli {command} --json",
        "$ref": f"#/$defs/{command}",
    }
    top.update((key, value) for key, value in schema.items() if key not in top)
    with open(output, "w", encoding="utf-8") as file:
        json.dump(top, file, indent=2, ensure_ascii=False)
        file.write("\n")


if __name__ == "__main__":
    main()
