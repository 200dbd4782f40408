#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: 2026 The Veltrane developers. All rights reserved.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
module: config
short_description: Write a configuration into USB magnetic-stripe card readers
description:
  - Writes a profile or a raw image into one card reader, or into every reader present, with
    C(veltranectl write). Each reader is locked, read and backed up first; a reader that already
    holds the configuration is left alone, every other one is written and read back, and a
    failed write is tried once more and then undone from the backup.
  - The module runs C(veltranectl --json) on the managed host and never talks to a reader
    itself.
  - In check mode it runs C(veltranectl write --check), which reads each reader and says what a
    write would change, without writing anything or keeping a backup.
  - In diff mode it shows, for each reader, the settings that change, before and after, and the
    bytes of the image that no setting explains.
version_added: "0.1.0"
author:
  - The Veltrane developers
options:
  src:
    description:
      - A profile (a TOML file of settings) or a raw image (the reader's 512 bytes) on the
        managed host.
      - A profile changes only the settings it names, plus the bytes that every write
        normalises; a raw image is written as it is.
      - Exactly one of C(src) and C(settings) is given.
    type: path
  settings:
    description:
      - 'The settings to write, laid out as a profile''s tables, such as
        C({output: {beep: false}, iso: {track1: {prefix: "%"}}}). The keys are those of a
        profile (C(man veltranectl)), and so are the values, each C(true), C(false) or a text;
        the C(settings) that M(veltrane.reader.info) returns have this layout too.'
      - They are written to a temporary profile, readable by its owner only, which is removed
        afterwards.
      - Exactly one of C(src) and C(settings) is given.
    type: dict
  device:
    description:
      - The reader to write, by its device path (C(/dev/hidraw3)) or its serial number.
      - Without C(device) and C(all), the one reader present is written; with several present
        the module fails and lists them.
    type: str
  all:
    description:
      - Write every reader present.
      - One reader's failure does not stop the others; the module fails with the worst outcome.
    type: bool
    default: false
extends_documentation_fragment:
  - veltrane.reader.veltranectl
attributes:
  check_mode:
    support: full
    description: Runs C(veltranectl write --check), which reads each reader but writes nothing.
  diff_mode:
    support: full
    description: The settings that change on each reader, before and after.
notes:
  - Backups go under C(~/.local/state/veltrane/backups/) of the user the module runs as (or
    C($XDG_STATE_HOME/veltrane/backups/)), one file per reader and write.
  - A reader that cannot be put back after a failed write is named in the failure message with
    its backup and the command that writes the backup back into it.
  - The exit status of veltranectl decides the outcome, and the failure message says what it
    means, in the words of C(veltranectl --help).
seealso:
  - module: veltrane.reader.info
"""

EXAMPLES = r"""
- name: Every reader on the till beeps no more
  veltrane.reader.config:
    settings:
      output:
        beep: false
    all: true

- name: The shop's profile into the reader with serial number SN-0042
  veltrane.reader.config:
    src: /etc/veltrane/shop.toml
    device: SN-0042

- name: An exact clone into the one reader present, with the changes shown
  veltrane.reader.config:
    src: /srv/golden.bin
  diff: true

- name: What the profile would change, without writing
  veltrane.reader.config:
    src: /etc/veltrane/shop.toml
    all: true
  check_mode: true
  register: would
"""

RETURN = r"""
changed:
  description: Whether a reader was written (in check mode, whether one would be).
  returned: always
  type: bool
exit_code:
  description: The exit status of veltranectl.
  returned: always
  type: int
  sample: 0
backups:
  description: The backups kept this run, one per reader that was read (none in check mode).
  returned: always
  type: list
  elements: str
  sample: ["/root/.local/state/veltrane/backups/SN-0042-20260131T235959Z.bin"]
readers:
  description:
    - One record per reader, in the order veltranectl lists them, as C(veltranectl --json write)
      gives it.
  returned: when veltranectl got as far as the readers
  type: list
  elements: dict
  contains:
    reader:
      description: The reader's path, vendor and product ids, manufacturer, product and serial.
      type: dict
      sample:
        path: /dev/hidraw3
        vendor_id: "0801"
        product_id: "0003"
        manufacturer: Maker
        product: Card Reader
        serial: SN-0042
    state:
      description:
        - How the reader was left. C(verified) written and read back, C(up_to_date) already held
          it, C(restored) the write failed and the backup went back in, C(unchanged) the write
          failed and the reader still holds its previous image, C(not_restored) left in a
          partial or unknown state, C(not_opened) could not be opened.
        - In check mode C(up_to_date) or C(would_change).
      type: str
      sample: verified
    changed:
      description: Whether this reader was written (in check mode, whether it would be).
      type: bool
    changes:
      description:
        - The settings that changed (in check mode, would change), each with its key, before
          and after, and the bytes that no setting explains, each with its offset.
        - Present for readers written and verified, and in check mode.
      type: list
      elements: dict
      sample: [{key: output.beep, before: true, after: false}]
    exit_code:
      description: This reader's part of the exit status.
      type: int
    message:
      description: What veltranectl says about this reader.
      type: str
    backup:
      description: The backup of this reader, or null when none was kept.
      type: str
    retry:
      description: For a reader left not restored, the command that writes its backup back.
      type: str
    attempts:
      description: Each attempt to write, retry or restore, whether it was verified and why not.
      type: list
      elements: dict
"""

import os
import re
import tempfile

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.veltrane.reader.plugins.module_utils.veltranectl import (
    changes_from_diff,
    device_option,
    diff_for_reader,
    failure_message,
    find_veltranectl,
    profile_text,
    run_json,
)


def reader_changed(record):
    """Whether the run changed the reader (or, checking, would): older veltranectl versions leave
    it to the state."""
    if "changed" in record:
        return bool(record["changed"])
    return record.get("state") in ("verified", "not_restored", "would_change")


def written_changes(module, program, record, source):
    """What a verified write changed: the backup it kept, which holds the image read before,
    against the file written. Nothing touches the reader."""
    status, document, err = run_json(module, program, ["diff", "--", record["backup"], source])
    if document is None or status not in (0, 1):
        module.warn(
            "cannot tell what changed on %s: %s"
            % (record["reader"].get("path"), failure_message(status, document, err))
        )
        return None
    return changes_from_diff(document)


def write_profile(module, settings):
    """The settings as a temporary profile, readable by its owner only (mkstemp makes it 0600)."""
    try:
        text = profile_text(settings)
    except ValueError as error:
        module.fail_json(msg=str(error))
    descriptor, path = tempfile.mkstemp(prefix="settings-", suffix=".toml", dir=module.tmpdir)
    with os.fdopen(descriptor, "w", encoding="utf-8") as profile:
        profile.write(text)
    return path


def run(module, program, source, named_by):
    arguments = []
    if module.params["device"] is not None:
        arguments.append(device_option(module.params["device"]))
    arguments.append("write")
    if module.check_mode:
        arguments.append("--check")
    if module.params["all"]:
        arguments.append("--all")
    arguments += ["--", source]

    status, document, err = run_json(module, program, arguments)
    records = document.get("readers", []) if document else []
    for record in records:
        record["changed"] = reader_changed(record)
        if (
            not module.check_mode
            and "changes" not in record
            and record.get("state") == "verified"
            and record.get("backup")
        ):
            changes = written_changes(module, program, record, source)
            if changes is not None:
                record["changes"] = changes

    result = {
        "changed": any(record["changed"] for record in records),
        "exit_code": status,
        "backups": [record["backup"] for record in records if record.get("backup")],
    }
    if document is not None and "readers" in document:
        result["readers"] = records
    if module._diff:
        result["diff"] = [
            diff_for_reader(record.get("reader", {}), record["changes"])
            for record in records
            if record.get("changes")
        ]

    # A check exits 1 when a reader would change; that is its answer, not a failure.
    succeeded = status == 0 or (module.check_mode and status == 1)
    if not succeeded:
        message = failure_message(status, document, err)
        if named_by:
            # The temporary profile's name means nothing to the play: say where it came from.
            message = re.sub(re.escape(source) + r"(:\d+)?", named_by, message)
        module.fail_json(msg=message, stderr=err, **result)
    module.exit_json(**result)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            src=dict(type="path"),
            settings=dict(type="dict"),
            device=dict(type="str"),
            all=dict(type="bool", default=False),
            executable=dict(type="str"),
        ),
        mutually_exclusive=[("src", "settings"), ("device", "all")],
        required_one_of=[("src", "settings")],
        supports_check_mode=True,
    )
    program = find_veltranectl(module)
    if module.params["src"] is not None:
        run(module, program, os.path.abspath(module.params["src"]), None)
        return
    source = write_profile(module, module.params["settings"])
    try:
        run(module, program, source, "settings")
    finally:
        os.remove(source)


if __name__ == "__main__":
    main()
