#pragma once
// Environment variables the app sets for itself and for the web processes it starts (the drawing
// choice: framework/drawing_policy.h), kept out of every other program it starts: a browser opened for
// a link, a folder shown, a new copy of the app (which decides again for itself).

#include <sys/types.h>

#include <gio/gio.h>

namespace vantle::framework {

// Sets `name` for this process and its web processes and remembers it as the app's own. With
// `overwrite` false a value already set (the user's) stays, and stays theirs.
void set_own_env(const char* name, const char* value, bool overwrite);

// Puts `entry` first in the search path `name` (entries split by ':') for this process and its web
// processes; the value before is what unset_own_env puts back and what every other program gets.
void prepend_own_path(const char* name, const char* entry);

// Takes a variable back (it no longer applies), to the value before for a path; nothing when it was not
// the app's own.
void unset_own_env(const char* name);

// This process's environment without the app's own variables; free with g_strfreev.
char** environ_for_others();

// A launch context that starts programs without the app's own variables; unref when done.
GAppLaunchContext* launch_context_for_others();

// The file-creation mask of this process and the web processes it starts (077: what they create only
// the user can read); the mask the app started with stays what every other program gets.
void set_own_umask(mode_t mask);

// The mask other programs get: the one the app started with.
mode_t umask_for_others();

// While it lives, the process's mask is the one other programs get: around a start that cannot set
// its child's mask itself (a launch through GIO). Main thread only; files other threads create
// meanwhile get that mask too.
class OthersUmask {
 public:
  OthersUmask();
  ~OthersUmask();
  OthersUmask(const OthersUmask&) = delete;
  OthersUmask& operator=(const OthersUmask&) = delete;

 private:
  mode_t own_;
};

}  // namespace vantle::framework
