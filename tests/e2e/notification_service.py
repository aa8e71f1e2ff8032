#!/usr/bin/python3
"""A stand-in desktop notification service (org.freedesktop.Notifications)
on the session bus for the end-to-end tests. Every Notify call is written as
one JSON line (app_name, summary, body, actions, id) to the record file. It
offers the "actions" capability; with --choose KEY it reports the action KEY
as chosen for each notification it shows, half a second later.

Usage: notification_service.py <record file> [--choose KEY]
Runs until ended; it writes "ready" to standard output once it owns the name.
"""
import json
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>
"""
PATH = "/org/freedesktop/Notifications"
NAME = "org.freedesktop.Notifications"


def main():
    record = sys.argv[1]
    choose = sys.argv[3] if len(sys.argv) > 3 and sys.argv[2] == "--choose" else None
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    shown = [0]

    def emit(member, args):
        bus.emit_signal(None, PATH, NAME, member, args)
        return False

    def call(_conn, _sender, _path, _iface, method, params, invocation):
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body", "actions"],)))
        elif method == "Notify":
            app, _replaces, _icon, summary, body, actions, _hints, _timeout = params.unpack()
            shown[0] += 1
            ident = shown[0]
            with open(record, "a", encoding="utf-8") as out:
                out.write(json.dumps({"app_name": app, "summary": summary, "body": body,
                                      "actions": actions, "id": ident}) + "\n")
            invocation.return_value(GLib.Variant("(u)", (ident,)))
            if choose is not None and choose in actions[0::2]:
                GLib.timeout_add(500, emit, "ActionInvoked",
                                 GLib.Variant("(us)", (ident, choose)))
        elif method == "CloseNotification":
            invocation.return_value(None)
            emit("NotificationClosed", GLib.Variant("(uu)", (params.unpack()[0], 3)))
        else:
            invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "skyvane", "1", "1.2")))

    bus.register_object(PATH, node.interfaces[0], call, None, None)
    loop = GLib.MainLoop()

    def acquired(*_):
        print("ready", flush=True)

    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE, acquired,
                                   lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
