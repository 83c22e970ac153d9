// Start-up: the program's state from its environment, then its run.
#include "app/app.h"
#include "app/start.h"

int main() {
  auto app = App::fromEnvironment();
  runPickwire(*app);
}
