// The cost of one command: run_command through batchsh, against starting the same trivial
// program directly and through sh -c, and run_command with a program standing as COMSPEC.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "base/commands/command_handover.h"
#include "base/commands/run_command.h"

extern char** environ;

namespace {

constexpr const char* trivial_program = "/bin/true";

std::filesystem::path bin_dir() {
  const char* dir = ::getenv("TUNECUT_BIN_DIR");
  return dir != nullptr ? dir : TUNECUT_BIN_DIR;
}

// posix_spawn and waitpid, nothing else: the floor every command pays.
void spawn_and_wait(benchmark::State& state, char* const* argv) {
  for (auto _ : state) {
    pid_t pid;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("posix_spawn failed");
      return;
    }
    int status;
    while (::waitpid(pid, &status, 0) < 0) {
    }
  }
}

void BM_DirectSpawn(benchmark::State& state) {
  char* argv[] = {const_cast<char*>(trivial_program), nullptr};
  spawn_and_wait(state, argv);
}

void BM_ShellDashC(benchmark::State& state) {
  char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                  const_cast<char*>(trivial_program), nullptr};
  spawn_and_wait(state, argv);
}

// run_command with COMSPEC naming the trivial program itself: run_command's own cost on
// top of one spawn.
void BM_RunCommandComspecTrue(benchmark::State& state) {
  tunecut::clear_command_handover();
  ::setenv("COMSPEC", trivial_program, 1);
  for (auto _ : state) tunecut::run_command("x");
  ::unsetenv("COMSPEC");
}

// The real path of a track: run_command, batchsh, and the program batchsh starts.
void BM_RunCommandBatchsh(benchmark::State& state) {
  const std::filesystem::path batchsh = bin_dir() / "batchsh";
  if (!std::filesystem::exists(batchsh)) {
    state.SkipWithError(("no interpreter at " + batchsh.string()).c_str());
    return;
  }
  tunecut::clear_command_handover();
  ::setenv("COMSPEC", batchsh.c_str(), 1);
  for (auto _ : state) tunecut::run_command(trivial_program);
  ::unsetenv("COMSPEC");
}

BENCHMARK(BM_DirectSpawn)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShellDashC)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunCommandComspecTrue)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunCommandBatchsh)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
