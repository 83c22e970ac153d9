#pragma once
// What the player asked for on the phone that the program carries out by
// itself: accepting every ready check, holding back after a decline, the
// armed lock-in and the plan.
//
// Threads: the API's POST routes write them from the server's connection
// threads; the auto-accept, alerts and lock-in loops and the state
// build read them, each from its own thread. Guards: the switch is atomic,
// and each record holds a lock of its own; nothing here is held across them.
#include <atomic>

#include "champselect/armed_record.h"
#include "champselect/plan_record.h"
#include "champselect/ready_check.h"

struct PlayerOrders {
  explicit PlayerOrders(champselect::ArmedRecord::Clock clock) : armed(std::move(clock)) {}

  // Off at every start; never saved.
  std::atomic<bool> autoAcceptOn{false};
  // Keeps the auto-accept loop from answering over the phone's decline.
  champselect::ReadyCheckAnswers readyCheckAnswers;
  champselect::ArmedRecord armed;
  // For the current champion select only; never saved.
  champselect::PlanRecord plan;
};
