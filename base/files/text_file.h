// Text file output: open_output creates or empties a file under a file number,
// select_file directs one print statement at it, close_all writes out and closes all.
// Lines end in CR LF; files are written in 512-byte blocks.
#pragma once

#include <string_view>

namespace tunecut {

class TextFileSystem;

void open_output(std::string_view name, int file_number);
void select_file(int file_number);
void close_all();

// Registers the error step (output back to the console) and the end step (close_all).
void start_text_files();

// The file system that text file output uses; nullptr: the host's. For tests.
void use_file_system(TextFileSystem* file_system);

}  // namespace tunecut
