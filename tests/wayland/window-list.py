"""Waits until the window of a process lists the given lines, reading its
device list ("Devices") from outside, through the accessibility tree
(AT-SPI), as a screen reader does. Gives up after DEADLINE seconds, saying
what the list held then.

  window-list.py PID DEADLINE [LINE...]
"""

import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def device_list(accessible):
    if accessible.get_role() == Atspi.Role.LIST and accessible.get_name() == "Devices":
        return accessible
    for index in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(index)
        found = child and device_list(child)
        if found:
            return found
    return None


def listed(pid):
    """The lines of the process's device list, or None while it shows none."""
    desktop = Atspi.get_desktop(0)
    desktop.clear_cache()
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is None or application.get_process_id() != pid:
            continue
        found = device_list(application)
        if found:
            return [found.get_child_at_index(i).get_name() for i in range(found.get_child_count())]
    return None


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    pid, deadline, expected = int(sys.argv[1]), time.monotonic() + float(sys.argv[2]), sys.argv[3:]
    seen = None
    while time.monotonic() < deadline:
        try:
            seen = listed(pid)
        except gi.repository.GLib.Error:
            seen = None  # the tree changed while being read
        if seen == expected:
            return
        time.sleep(0.05)
    sys.exit("the window lists %r, not %r" % (seen, expected))


if __name__ == "__main__":
    main()
