/*
 * Keeps a record, under one mutex, of the variables this process set for itself and the value each
 * has for other programs. The setters change the live environment and the record together; the two
 * functions for other programs undo the recorded entries in a copied environment or a launch
 * context. The file-creation mask is handled likewise, but in plain variables outside the mutex.
 */
#include "framework/own_env.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace vantle::framework {

namespace {

std::mutex& lock() {
  static std::mutex m;
  return m;
}

// The app's own variables, each with the value others get: none, or a path's value before the app's entry.
std::map<std::string, std::optional<std::string>>& own() {
  static std::map<std::string, std::optional<std::string>> names;
  return names;
}

}  // namespace

void set_own_env(const char* name, const char* value, bool overwrite) {
  std::lock_guard guard(lock());
  // A recorded variable may be set again without overwrite, because the value found is then the
  // app's own.
  if (!overwrite && g_getenv(name) != nullptr && !own().contains(name)) return;
  g_setenv(name, value, TRUE);
  own().try_emplace(name);
}

void prepend_own_path(const char* name, const char* entry) {
  std::lock_guard guard(lock());
  auto [it, fresh] = own().try_emplace(name);
  if (fresh) {
    // Read for a fresh entry only: prepending "/a" and then "/b" to "/usr" gives "/b:/usr", not
    // "/b:/a:/usr".
    const char* before = g_getenv(name);
    if (before && *before) it->second = before;
  }
  const std::string value = it->second ? std::string(entry) + ":" + *it->second : std::string(entry);
  g_setenv(name, value.c_str(), TRUE);
}

void unset_own_env(const char* name) {
  std::lock_guard guard(lock());
  const auto it = own().find(name);
  if (it == own().end()) return;
  if (it->second)
    g_setenv(name, it->second->c_str(), TRUE);
  else
    g_unsetenv(name);
  own().erase(it);
}

char** environ_for_others() {
  std::lock_guard guard(lock());
  char** env = g_get_environ();
  for (const auto& [name, before] : own())
    env = before ? g_environ_setenv(env, name.c_str(), before->c_str(), TRUE) : g_environ_unsetenv(env, name.c_str());
  return env;
}

GAppLaunchContext* launch_context_for_others() {
  GAppLaunchContext* context = g_app_launch_context_new();
  std::lock_guard guard(lock());
  for (const auto& [name, before] : own()) {
    if (before)
      g_app_launch_context_setenv(context, name.c_str(), before->c_str());
    else
      g_app_launch_context_unsetenv(context, name.c_str());
  }
  return context;
}

namespace {
// The mask the app started with, once it set its own; read in a forked child, so a plain value.
bool g_own_umask = false;
mode_t g_umask_before = 022;
}  // namespace

void set_own_umask(mode_t mask) {
  const mode_t before = ::umask(mask);
  // A second call would get the app's own mask back from umask, so the first answer is kept.
  if (!g_own_umask) g_umask_before = before;
  g_own_umask = true;
}

mode_t umask_for_others() {
  if (g_own_umask) return g_umask_before;
  // The mask can be read only by setting it, so it is put back at once.
  const mode_t now = ::umask(022);
  ::umask(now);
  return now;
}

OthersUmask::OthersUmask() : own_(::umask(umask_for_others())) {}

OthersUmask::~OthersUmask() { ::umask(own_); }

}  // namespace vantle::framework
