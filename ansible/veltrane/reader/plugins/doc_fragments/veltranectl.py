# -*- coding: utf-8 -*-
# Copyright: 2026 The Veltrane developers. All rights reserved.
"""What every module of the collection documents alike: the veltranectl it runs."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):
    DOCUMENTATION = r"""
requirements:
  - veltranectl on the managed host (the C(veltrane) package), on its C(PATH) or named by
    C(executable)
options:
  executable:
    description:
      - The veltranectl program to run, by path or by a name looked up on C(PATH).
      - Default is C(veltranectl) on the managed host's C(PATH).
    type: str
"""
