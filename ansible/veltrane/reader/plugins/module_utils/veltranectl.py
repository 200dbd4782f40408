# -*- coding: utf-8 -*-
# Copyright: 2026 The Veltrane developers. All rights reserved.
"""What the collection's modules share: running veltranectl with --json, saying what its exit
codes mean, and moving settings between a profile's layout and the dotted keys veltranectl
prints. The modules never speak to a reader themselves; veltranectl does, under its lock."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import re

# What each exit status of veltranectl means, in the words of its --help.
EXIT_CODE_MEANINGS = {
    0: "success: every reader written and verified or already up to date; list found a usable reader; diff found no difference",
    1: "diff: the two differ",
    2: "bad usage or a bad file; no reader was touched",
    3: "no usable reader: none present, or none can be opened",
    4: "a write failed, but every reader it failed on was restored, or read back unchanged, and verified",
    5: "a reader was left in a partial or unknown state; the message names its backup and the command that retries",
    6: "failed before any reader was changed: the reader was busy (lock) or could not be read",
}

# The first lines of every profile.
PROFILE_HEADER = 'format = "veltrane-profile"\nversion = 1\n'

_BARE_KEY = re.compile(r"^[A-Za-z0-9_-]+$")


def find_veltranectl(module):
    """The program named by the executable option, else veltranectl on the host's PATH."""
    named = module.params.get("executable")
    if named and "/" in named:
        if not os.access(named, os.X_OK) or os.path.isdir(named):
            module.fail_json(msg="executable: %s is not a program that can be run" % named)
        return named
    return module.get_bin_path(named or "veltranectl", required=True)


def device_option(device):
    """veltranectl's --device for a reader's path or serial, in one word, so that a serial
    starting with "-" is not taken for an option."""
    return "--device=" + device


def run_json(module, program, arguments):
    """Runs veltranectl --json ARGUMENTS; gives its status, its JSON document (None when stdout
    holds none) and its stderr."""
    status, out, err = module.run_command([program, "--json"] + list(arguments))
    try:
        document = json.loads(out)
    except ValueError:
        document = None
    if not isinstance(document, dict):
        document = None
    return status, document, err


def exit_code_meaning(status):
    meaning = EXIT_CODE_MEANINGS.get(status)
    if meaning is None:
        return "veltranectl exited with %d, which it never gives on its own" % status
    return "veltranectl exited with %d: %s" % (status, meaning)


def failure_message(status, document, stderr):
    """What went wrong, for a module's msg: the meaning of the status, then what veltranectl
    said about each reader it failed on, or about the run."""
    details = []
    if document is not None:
        if document.get("error"):
            details.append(document["error"])
        for record in document.get("readers", []):
            if record.get("exit_code", 0) != 0 and record.get("message"):
                details.append(record["message"])
    if not details and stderr:
        details.append(stderr.strip())
    return "\n".join([exit_code_meaning(status)] + details)


def nested_settings(flat):
    """{"iso.track1.prefix": "%"} as a profile lays it out: {"iso": {"track1": {"prefix": "%"}}}."""
    nested = {}
    for key, value in flat.items():
        parts = key.split(".")
        table = nested
        for part in parts[:-1]:
            table = table.setdefault(part, {})
        table[parts[-1]] = value
    return nested


def describe_reader(reader):
    """A reader as veltranectl names it: its path, and its serial number when it has one."""
    path = reader.get("path", "")
    serial = reader.get("serial")
    return "%s (serial %s)" % (path, json.dumps(serial)) if serial else path


def toml_key(key):
    return key if _BARE_KEY.match(key) else toml_string(key)


def toml_string(text):
    # A JSON string is a TOML basic string, but for DEL, which TOML allows only escaped.
    return json.dumps(text, ensure_ascii=False).replace("\x7f", "\\u007f")


def toml_value(value, where):
    """A profile's value: true, false or a text. Anything else is refused here, where the key
    can still be named."""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, str):
        return toml_string(value)
    raise ValueError(
        "settings: %s: %r is not true, false or a text (quote a number to give it as a text)"
        % (where, value)
    )


def profile_text(settings):
    """The profile that holds these settings, laid out as a profile's tables:
    {"output": {"beep": False}} is [output] beep = false."""
    lines = [PROFILE_HEADER.rstrip("\n")]

    def emit(table, path):
        scalars = [(k, v) for k, v in table.items() if not isinstance(v, dict)]
        tables = [(k, v) for k, v in table.items() if isinstance(v, dict)]
        for key, _ in scalars + tables:
            if not isinstance(key, str):
                raise ValueError("settings: %r is not a key" % (key,))
        if scalars:
            if not path:
                raise ValueError(
                    "settings: %s is not a table: a profile keeps its settings in tables, such "
                    "as output: {beep: false}" % scalars[0][0]
                )
            lines.append("")
            lines.append("[%s]" % ".".join(toml_key(part) for part in path))
            for key, value in scalars:
                where = ".".join(path + [key])
                lines.append("%s = %s" % (toml_key(key), toml_value(value, where)))
        for key, value in tables:
            emit(value, path + [key])

    emit(settings, [])
    return "\n".join(lines) + "\n"


def changes_from_diff(document):
    """The changes in the JSON of `veltranectl diff A B`, as the records of `write --check`:
    {"key", "before", "after"} per setting, {"offset", "before", "after"} per byte that no
    setting explains."""
    changes = []
    for setting in document.get("settings", []):
        changes.append({"key": setting["key"], "before": setting["a"], "after": setting["b"]})
    for byte in document.get("bytes", []):
        changes.append({"offset": byte["offset"], "before": byte["a"], "after": byte["b"]})
    return changes


def _shown(value):
    return toml_value(value, "") if isinstance(value, (bool, str)) else json.dumps(value)


def _offset_text(offset):
    return offset if isinstance(offset, str) else "0x%03x" % offset


def diff_for_reader(reader, changes):
    """Ansible's diff of one reader: the settings that change, before and after, as profile
    lines ("output.beep = true"), then the bytes no setting explains ("0x010 = 0x55")."""
    before, after = [], []
    for change in changes:
        if "key" in change:
            name = change["key"]
            old, new = _shown(change["before"]), _shown(change["after"])
        else:
            name = _offset_text(change["offset"])
            old, new = "0x%02x" % change["before"], "0x%02x" % change["after"]
        before.append("%s = %s\n" % (name, old))
        after.append("%s = %s\n" % (name, new))
    header = describe_reader(reader)
    return {
        "before_header": header,
        "after_header": header,
        "before": "".join(before),
        "after": "".join(after),
    }
