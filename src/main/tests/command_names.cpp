// Prints the names of the host's command table as one JSON array: what the page's list of host
// commands is checked against (scripts/check-host-commands.ts), read from the compiled table rather
// than its source, so the check holds whatever form the table's source takes.
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "main/command_table.h"

int main() {
  nlohmann::json names = nlohmann::json::array();
  for (const auto& spec : vantle::app::command_table()) names.push_back(std::string(spec.name));
  std::cout << names.dump() << '\n';
  return 0;
}
