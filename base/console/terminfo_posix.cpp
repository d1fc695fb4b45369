// Terminal controls from terminfo (the tinfo library): setupterm, tigetstr, tiparm.
#include <term.h>  // last: its capability macros (bell, columns, clear_screen...) are many

#include <string_view>

#include "base/console/terminfo.h"

namespace tunecut {
namespace {

std::string capability(const char* name) {
  char* value = tigetstr(name);
  // tigetstr gives (char*)-1 for a name that is no string capability.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return strip_padding(value);
}

}  // namespace

bool load_terminal_controls(const char* term, int fd, TerminalControls& controls) {
  if (term == nullptr || *term == '\0') return false;
  int status = 0;
  if (setupterm(term, fd, &status) != 0) return false;
  TERMINAL* loaded = cur_term;
  controls.cup = capability("cup");
  controls.csr = capability("csr");
  controls.ind = capability("ind");
  controls.dl1 = capability("dl1");
  controls.il1 = capability("il1");
  controls.clear = capability("clear");
  controls.el = capability("el");
  controls.civis = capability("civis");
  controls.cnorm = capability("cnorm");
  controls.rmam = capability("rmam");
  controls.smam = capability("smam");
  controls.sgr0 = capability("sgr0");
  controls.bel = capability("bel");
  controls.u7 = capability("u7");
  // The strings are copies: the loaded entry is not kept.
  set_curterm(nullptr);
  del_curterm(loaded);
  return true;
}

std::string expand_control(const std::string& control, int first, int second) {
  if (control.empty()) return {};
  const char* out = tiparm(control.c_str(), first, second);
  return out != nullptr ? out : "";
}

std::string strip_padding(std::string_view control) {
  std::string out;
  for (size_t i = 0; i < control.size(); ++i) {
    if (control[i] == '$' && i + 1 < control.size() && control[i + 1] == '<') {
      size_t end = control.find('>', i);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += control[i];
  }
  return out;
}

}  // namespace tunecut
