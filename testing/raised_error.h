// For tests of the base services: the number of the error that a call raised, 0 when it
// raised none.
#pragma once

#include <utility>

#include "base/error/error.h"

namespace tunecut::testing {

template <typename Call>
ErrorNumber raised_number(Call&& call) {
  try {
    std::forward<Call>(call)();
  } catch (const RaisedError& error) {
    return error.number;
  }
  return 0;
}

}  // namespace tunecut::testing
