// Starting a child program and waiting until it has ended: posix_spawn with the signal
// state and the standard output the child is to start with, then waitpid, taken up again
// after every interruption.
#pragma once

#include <signal.h>

#include <string>
#include <vector>

#include "base/sys/wait_status.h"

namespace tunecut::sys {

// One child to start.
struct ChildStart {
  const char* path = nullptr;
  char* const* argv = nullptr;  // argv[0] included, ended by a null pointer
  char* const* envp = nullptr;  // its whole environment
  sigset_t default_signals{};   // these start at their default disposition
  // The signal mask it starts with; nullptr: the one in force here.
  const sigset_t* signal_mask = nullptr;
  // Its standard output; below 0: the one in force here.
  int output_fd = -1;
};

// How a child ended, as far as its parent could learn.
struct ChildEnd {
  // The errno of a failed start (no such file, no permission, not a program, no memory);
  // 0 when it started. Nothing else counts when it did not.
  int start_error = 0;
  // The wait failed for another reason than an interruption (when SIGCHLD is ignored the
  // system collects the child itself): it has ended, but how is not known.
  bool lost = false;
  ChildStatus how;  // when it started and was not lost
};

// Starts the child and waits until it has ended. posix_spawn reports a failed exec as its
// result, so a start that fails is never mistaken for a child that ran.
ChildEnd run_child(const ChildStart& start);

// Pointers to the texts of args, ended by a null pointer: the argv that ChildStart and
// execve take. They stay valid while args lives unchanged.
inline std::vector<char*> argument_pointers(const std::vector<std::string>& args) {
  std::vector<char*> pointers;
  pointers.reserve(args.size() + 1);
  for (const std::string& arg : args) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace tunecut::sys
