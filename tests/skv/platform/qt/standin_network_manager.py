#!/usr/bin/python3
"""A stand-in NetworkManager for tests: on the bus at the given address it
takes the name org.freedesktop.NetworkManager and answers its Metered
property with the given number, or never answers ("stall"). It prints
"ready" once the name is its own and runs until it is ended.

    standin_network_manager.py <bus address> <metered value | stall>
"""
import sys
import time

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.NetworkManager">
    <property name="Metered" type="u" access="read"/>
  </interface>
</node>
"""


def main():
    address, value = sys.argv[1], sys.argv[2]
    bus = Gio.DBusConnection.new_for_address_sync(
        address,
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)

    def get_property(_bus, _sender, _path, _interface, name):
        if value == "stall":
            time.sleep(30)  # longer than any caller waits
        return GLib.Variant("u", int(value))

    bus.register_object("/org/freedesktop/NetworkManager", node.interfaces[0], None,
                        get_property, None)
    loop = GLib.MainLoop()

    def acquired(_bus, _name):
        print("ready", flush=True)

    def lost(_bus, _name):
        print("name taken", file=sys.stderr, flush=True)
        loop.quit()

    Gio.bus_own_name_on_connection(bus, "org.freedesktop.NetworkManager",
                                   Gio.BusNameOwnerFlags.NONE, acquired, lost)
    loop.run()


if __name__ == "__main__":
    main()
