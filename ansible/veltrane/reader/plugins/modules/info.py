#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: 2026 The Veltrane developers. All rights reserved.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
module: info
short_description: The USB magnetic-stripe card readers present, and their settings
description:
  - Lists the card readers attached to the managed host with C(veltranectl list), and says of
    each whether it can be opened and, when not, why and what to do.
  - With C(settings), reads each reader that can be opened with C(veltranectl read) and returns
    its settings laid out as a profile's tables, the layout that the C(settings) option of
    M(veltrane.reader.config) takes.
  - The module runs C(veltranectl --json) on the managed host and never talks to a reader
    itself. It changes nothing.
version_added: "0.1.0"
author:
  - The Veltrane developers
options:
  settings:
    description:
      - Read each reader that can be opened and return its settings.
      - Each read takes the reader's lock, waiting up to 10 s for a program that holds it.
    type: bool
    default: false
extends_documentation_fragment:
  - veltrane.reader.veltranectl
attributes:
  check_mode:
    support: full
    description: The module changes nothing, so it runs in check mode as ever.
  diff_mode:
    support: none
notes:
  - No reader present is not a failure; C(readers) is then empty.
seealso:
  - module: veltrane.reader.config
"""

EXAMPLES = r"""
- name: The readers on this till
  veltrane.reader.info:
  register: found

- name: Each reader's serial number and whether it can be opened
  ansible.builtin.debug:
    msg: "{{ found.readers | map(attribute='serial') | list }}"

- name: The settings of every reader
  veltrane.reader.info:
    settings: true
  register: current

- name: Readers that beep
  ansible.builtin.debug:
    msg: "{{ current.readers | selectattr('settings.output.beep') | map(attribute='path') | list }}"
"""

RETURN = r"""
readers:
  description: The readers present, in the order veltranectl lists them.
  returned: always
  type: list
  elements: dict
  contains:
    path:
      description: The reader's device path.
      type: str
      sample: /dev/hidraw3
    vendor_id:
      description: The USB vendor id, four hex digits.
      type: str
      sample: "0801"
    product_id:
      description: The USB product id, four hex digits.
      type: str
      sample: "0003"
    manufacturer:
      description: What the reader reports as its manufacturer.
      type: str
    product:
      description: What the reader reports as its product.
      type: str
    serial:
      description: The reader's serial number, as it reports it.
      type: str
      sample: SN-0042
    can_be_opened:
      description: Whether this user can open the reader.
      type: bool
    problem:
      description:
        - Why the reader cannot be opened, in one word (C(permission_denied), C(busy),
          C(gone), C(not_confirmed), C(failed)).
      returned: when the reader cannot be opened
      type: str
    message:
      description: Why the reader cannot be opened, in words.
      returned: when the reader cannot be opened
      type: str
    advice:
      description: What to do about it.
      returned: when the reader cannot be opened
      type: str
    settings:
      description:
        - The reader's settings, laid out as a profile's tables.
      returned: when C(settings) is true and the reader can be opened
      type: dict
      sample:
        output:
          beep: true
          track_error: Send TrackData + ErrorMsg
        iso:
          track1:
            prefix: "%"
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.veltrane.reader.plugins.module_utils.veltranectl import (
    device_option,
    failure_message,
    find_veltranectl,
    nested_settings,
    run_json,
)

# list exits 3 when no reader is present or none can be opened; its list still says which.
LIST_STATUSES = (0, 3)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            settings=dict(type="bool", default=False),
            executable=dict(type="str"),
        ),
        supports_check_mode=True,
    )
    program = find_veltranectl(module)

    status, document, err = run_json(module, program, ["list"])
    if status not in LIST_STATUSES or document is None or "readers" not in document:
        module.fail_json(msg=failure_message(status, document, err), exit_code=status, stderr=err)
    readers = document["readers"]

    if module.params["settings"]:
        for reader in readers:
            if not reader.get("can_be_opened"):
                continue
            status, read, err = run_json(module, program, [device_option(reader["path"]), "read"])
            if status != 0 or read is None or "settings" not in read:
                module.fail_json(
                    msg=failure_message(status, read, err),
                    exit_code=status,
                    stderr=err,
                    readers=readers,
                )
            reader["settings"] = nested_settings(read["settings"])

    module.exit_json(changed=False, readers=readers)


if __name__ == "__main__":
    main()
