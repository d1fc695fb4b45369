// Where the interpreter's text goes: standard output, standard error or a redirection file.
#pragma once

#include <string_view>

namespace tunecut::batchsh {

class Output {
 public:
  virtual ~Output() = default;
  // Writes all of bytes; false when they could not be written.
  virtual bool write(std::string_view bytes) = 0;
  // The open file descriptor that a program started with this output as its standard
  // output gets; -1 when there is none (test outputs).
  virtual int descriptor() const { return -1; }
};

// Standard output and standard error of the running program, written unbuffered.
Output& standard_output();
Output& standard_error();

}  // namespace tunecut::batchsh
