#!/usr/bin/python
# -*- coding: utf-8 -*-
"""The image a simulated reader holds, as the state file (SIMREADER_STATE) of the last
veltranectl run left it: kept in a file, compared with one kept before, or checked to hold a
profile. The plays look at the reader this way, past the modules they test."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import os
import subprocess
import tomllib

from ansible.module_utils.basic import AnsibleModule


def image_of(module, device):
    # One [[device]] table per device, in order, each with its image in hex.
    state = os.environ.get("SIMREADER_STATE", "")
    try:
        with open(state, "rb") as file:
            images = [device["image"] for device in tomllib.load(file)["device"]]
    except (OSError, KeyError, tomllib.TOMLDecodeError) as error:
        module.fail_json(msg="cannot read the simulated reader's state %s: %s" % (state, error))
    if device >= len(images):
        module.fail_json(msg="the state %s holds no image of device %d" % (state, device))
    return bytes.fromhex(images[device])


def main():
    module = AnsibleModule(
        argument_spec=dict(
            device=dict(type="int", required=True),
            save=dict(type="path"),
            same_as=dict(type="path"),
            holds=dict(type="path"),
        ),
        required_one_of=[("save", "same_as", "holds")],
        mutually_exclusive=[("save", "same_as", "holds")],
    )
    device = module.params["device"]
    image = image_of(module, device)
    if module.params["save"]:
        with open(module.params["save"], "wb") as file:
            file.write(image)
    elif module.params["same_as"]:
        with open(module.params["same_as"], "rb") as file:
            kept = file.read()
        if kept != image:
            differ = [i for i in range(len(image)) if i >= len(kept) or kept[i] != image[i]]
            module.fail_json(
                msg="device %d's image differs from %s at offsets %s"
                % (device, module.params["same_as"], differ[:16])
            )
    else:
        # veltranectl compares files alone here; it holds the codec the profile is read with.
        path = module.tmpdir + "/image.bin"
        with open(path, "wb") as file:
            file.write(image)
        run = subprocess.run(
            ["veltranectl", "diff", path, module.params["holds"]],
            capture_output=True,
            text=True,
            check=False,
        )
        if run.returncode != 0:
            module.fail_json(
                msg="device %d does not hold %s: %s%s"
                % (device, module.params["holds"], run.stdout, run.stderr)
            )
    module.exit_json(changed=False)


if __name__ == "__main__":
    main()
