"""What the end-to-end tests, the Wine test and the benchmark need to run a program on a desktop
of its own and watch it, one module a concern:

  facts          the program's design as its own core holds it (through the tessaryn-design tool)
  waiting        waiting on conditions
  processes      process groups, marked-process scans, process trees, memory and CPU, left mounts
  display        Xvfb (with its first key), openbox, a session bus, an XSETTINGS manager
  home           a fresh home with its XDG folders and a recording default browser
  proxy          a recording HTTP proxy that answers every request itself
  xwindows       X queries, input and screenshots of windows; images and PPM parsing
  accessibility  the program's push buttons and page read through the accessibility bus
  users          running a program as an unprivileged user, and whether the machine allows it
"""
