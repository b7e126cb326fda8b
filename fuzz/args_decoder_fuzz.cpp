// Feeds arbitrary requests to the command lookup and the argument decoder: a command name, a newline,
// then the arguments as JSON text. Fails on a crash, on a failure text of another form than the
// decoder's, on a text that is not valid UTF-8 (the page could not receive it), or on decoded
// arguments that cannot all be read back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "main/args.h"
#include "main/command_table.h"

using namespace vantle::app;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void read_back(const Args& args, const CommandSpec& spec) {
  for (const ArgSpec& a : spec.args) {
    switch (a.kind) {
      case ArgKind::String: (void)args.str(a.key); break;
      case ArgKind::OptString: (void)args.opt_str(a.key); break;
      case ArgKind::Boolean: (void)args.boolean(a.key); break;
      case ArgKind::U64: (void)args.u64(a.key); break;
      case ArgKind::U32: check(args.u64(a.key) <= 0xFFFFFFFFull); break;
      case ArgKind::Port: check(args.u64(a.key) <= 65535); break;
      case ArgKind::Number: (void)args.number(a.key); break;
      case ArgKind::OptNumber: (void)args.opt_number(a.key); break;
      case ArgKind::Json:
      case ArgKind::OptJson: (void)args.json(a.key).dump(); break;
      case ArgKind::OptStringList: (void)args.opt_str_list(a.key); break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string_view name = input.substr(0, newline);
  const std::string_view text = newline == std::string_view::npos ? std::string_view{} : input.substr(newline + 1);

  // A name that is no command still exercises the decoder, against a command picked by its length.
  const CommandSpec* spec = find_command(name);
  const auto table = command_table();
  if (!spec) spec = &table[name.size() % table.size()];
  check(find_command(spec->name) == spec);

  const nlohmann::json raw = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (raw.is_discarded()) return 0;

  const DecodeResult r = decode_args(spec->name, spec->args, raw);
  if (r.ok()) {
    check(r.error.empty());
    read_back(*r.args, *spec);
    return 0;
  }
  const std::string name_text(spec->name);
  check(r.error.starts_with("command " + name_text + " missing required key ") ||
        r.error.starts_with("invalid args `") || r.error.starts_with("invalid args for command `" + name_text));
  try {
    (void)nlohmann::json(r.error).dump();  // throws on invalid UTF-8
  } catch (...) {
    std::abort();
  }
  return 0;
}
