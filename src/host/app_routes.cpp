/*
 * Hands back a default-constructed route table without touching the App.
 */
#include "host/app.h"

Routes apiRoutes(App&) {
  Routes routes;
  return routes;
}
