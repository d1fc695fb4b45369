// cdclip.log read back as a script would: each record ('disc:' or 'track:' and then
// '  key: value' lines) as its kind and its keys.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tunecut::testing {

struct LogRecord {
  std::string kind;  // 'disc' or 'track'
  std::map<std::string, std::string> values;
  std::string at(const std::string& key) const {
    const auto found = values.find(key);
    return found == values.end() ? "(no " + key + ")" : found->second;
  }
};

inline std::vector<LogRecord> log_records(const std::string& log) {
  std::vector<LogRecord> records;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("  ") && line.ends_with(":")) {
      records.push_back({line.substr(0, line.size() - 1), {}});
      continue;
    }
    const std::size_t colon = line.find(": ");
    if (records.empty() || !line.starts_with("  ") || colon == std::string::npos) continue;
    records.back().values[line.substr(2, colon - 2)] = line.substr(colon + 2);
  }
  return records;
}

}  // namespace tunecut::testing
