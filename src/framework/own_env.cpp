#include "framework/own_env.h"

#include <mutex>
#include <set>
#include <string>

namespace vantle::framework {

namespace {

std::mutex& lock() {
  static std::mutex m;
  return m;
}

std::set<std::string>& own() {
  static std::set<std::string> names;
  return names;
}

}  // namespace

void set_own_env(const char* name, const char* value, bool overwrite) {
  std::lock_guard guard(lock());
  if (!overwrite && g_getenv(name) != nullptr && !own().contains(name)) return;
  g_setenv(name, value, TRUE);
  own().insert(name);
}

void unset_own_env(const char* name) {
  std::lock_guard guard(lock());
  if (own().erase(name) > 0) g_unsetenv(name);
}

char** environ_for_others() {
  std::lock_guard guard(lock());
  char** env = g_get_environ();
  for (const std::string& name : own()) env = g_environ_unsetenv(env, name.c_str());
  return env;
}

GAppLaunchContext* launch_context_for_others() {
  GAppLaunchContext* context = g_app_launch_context_new();
  std::lock_guard guard(lock());
  for (const std::string& name : own()) g_app_launch_context_unsetenv(context, name.c_str());
  return context;
}

}  // namespace vantle::framework
