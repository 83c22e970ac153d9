// Start-up: the program's state from its environment, then its run. Every
// thread has stopped by the time runPickwire returns, so the App ends here
// like any other object.
#include "app/app.h"
#include "app/start.h"
#include "platform/platform.h"

int main() {
  platform::watchStopRequests();
  auto app = App::fromEnvironment();
  return runPickwire(*app);
}
