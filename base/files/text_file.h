// Text file output: open_output creates or empties a file under a file number,
// select_file directs one print statement at it, close_all writes out and closes all.
// Lines end in CR LF; files are written in 512-byte blocks.
#pragma once

#include <string_view>

namespace tunecut {

class TextFileSystem;

void open_output(std::string_view name, int file_number);
// open_output for a file that must be the tool's own even in a folder that others may
// write: every spelling of the name (in any case) is removed, then the file is made anew,
// a link never followed, with mode 0600. Anything but a plain file at the name, or one
// that cannot be removed, raises 75 "Path/File access error" and nothing is written.
void open_new_output(std::string_view name, int file_number);
void select_file(int file_number);
void close_all();

// Registers the error step (output back to the console) and the end step (close_all).
void start_text_files();

// The file system that text file output uses; nullptr: the host's. For tests.
void use_file_system(TextFileSystem* file_system);

}  // namespace tunecut
