// A stand-in for the running app in the update-swap test: records its place at start, waits until the
// test has swapped its folder, then says where it thinks it runs and relaunches from there.
#include <unistd.h>

#include <iostream>
#include <string>

#include "framework/start_after_exit.h"
#include "main/relaunch.h"

int main() {
  (void)vantle::framework::program_path();  // recorded at start, as the app does
  std::cout << "ready" << std::endl;
  std::string line;
  std::getline(std::cin, line);
  const auto program = vantle::app::running_program();
  std::cout << program.path.string() << std::endl;
  const auto folder = vantle::app::find_app_folder(program.path);
  std::cout << (folder ? folder->string() : std::string("(none)")) << std::endl;
  const auto error = vantle::app::start_detached(vantle::app::relaunch_command(program.path, getpid()));
  std::cout << (error ? *error : std::string("relaunching")) << std::endl;
  return 0;
}
