// The steps run before and after every outside command.
#include "base/commands/command_handover.h"

#include <vector>

namespace tunecut {
namespace {

// Built on the first call, so a step can be registered even while another file's static objects
// are still being initialized.
std::vector<Step>& before_steps() {
  static std::vector<Step> steps;
  return steps;
}
std::vector<Step>& after_steps() {
  static std::vector<Step> steps;
  return steps;
}

}  // namespace

void register_command_handover(Step before, Step after) {
  // A nullptr is dropped here, so the loops below call each entry unchecked.
  if (before != nullptr) before_steps().push_back(before);
  if (after != nullptr) after_steps().push_back(after);
}

void hand_over_machine() {
  // A step must not register another: push_back may move the vector being walked.
  for (Step step : before_steps()) step();
}

void take_machine_back() {
  for (Step step : after_steps()) step();
}

void clear_command_handover() {
  before_steps().clear();
  after_steps().clear();
}

}  // namespace tunecut
