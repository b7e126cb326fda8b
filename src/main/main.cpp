// vantle-desktop: the desktop host.
#include "main/app.h"

int main(int argc, char** argv) {
  vantle::app::prepare_process();
  return vantle::app::run_app(argc, argv);
}
