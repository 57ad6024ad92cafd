// The stores of the player's data that the program opens itself, in the folder it gives the
// engine. The engine keeps a store it cannot read as it is and goes on without it, silently, run
// after run: a log-in would never be kept again.
#pragma once

namespace tessaryn::gtk {

// Where the SQLite database at `path` cannot be read (not a database, cut short), moves it and
// its journal aside under a name that says so, and says so once on standard error, so that the
// engine starts a new one. A store that reads, an empty one and a missing one are left alone.
void set_aside_if_unreadable(const char* path, const char* program_name);

}  // namespace tessaryn::gtk
