#pragma once
// Managed state: values the app places once and command bodies look up by type.

#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>

#include <cxxabi.h>

namespace vantle::framework {

// Asking for a type that was never placed is a programming error; the framework answers the call
// that asked with this error's text.
class UnmanagedState : public std::logic_error {
 public:
  explicit UnmanagedState(const char* mangled) : std::logic_error("state not managed for type " + readable(mangled)) {}

 private:
  static std::string readable(const char* mangled) {
    int status = 0;
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : mangled;
    std::free(name);
    return out;
  }
};

class StateRegistry {
 public:
  StateRegistry() = default;
  StateRegistry(const StateRegistry&) = delete;
  StateRegistry& operator=(const StateRegistry&) = delete;

  // Places a value; answers false (and keeps the first) when one of that type is already there.
  template <class T>
  bool place(T value) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = values_.try_emplace(std::type_index(typeid(T)));
    if (inserted) it->second = std::make_shared<T>(std::move(value));
    return inserted;
  }

  // The placed value; throws UnmanagedState when none was placed. The value lives as long as the
  // registry; its own fields need their own guard when more than one thread uses them.
  template <class T>
  T& get() const {
    T* value = try_get<T>();
    if (!value) throw UnmanagedState(typeid(T).name());
    return *value;
  }

  template <class T>
  T* try_get() const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace vantle::framework
