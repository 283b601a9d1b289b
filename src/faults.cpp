// The fault points' one engine, for every platform: it reads the plan once,
// traces each call and tells each whether it is to fail, and how, by the
// table of kinds (faultkinds.h). The platform layer supplies the
// environment and standard error (faults.h).

#include "faults.h"

#include <cstdlib>
#include <cstring>

namespace faults {

namespace {

// The message for a wrong TRAKCUT_FAULTS, before its value and a quote.
constexpr char wrongplan[] =
    "trakcut: TRAKCUT_FAULTS is not trace or N:KIND: '";

// The plan that the value of TRAKCUT_FAULTS gives: trace set, or the call
// number and its kind; nth 0 for none. Any other text is wrong: a misspelt
// kind must not pass for a run without a fault.
struct plan {
  bool trace;
  unsigned long nth;
  kind suffered;
  bool wrong;
};

bool same(const char *a, const char *b) {
  while (*a != '\0' && *a == *b)
    ++a, ++b;
  return *a == *b;
}

plan parse(const char *text) {
  plan p = {false, 0, kind::none, false};
  if (text == nullptr || *text == '\0')
    return p;
  if (same(text, "trace")) {
    p.trace = true;
    return p;
  }
  unsigned long n = 0;
  const char *at = text;
  while (*at >= '0' && *at <= '9')
    n = n * 10 + static_cast<unsigned long>(*at++ - '0');
  p.wrong = true;
  if (at == text || n == 0 || *at++ != ':')
    return p;
  for (const kindrow &row : kinds)
    if (same(at, row.word))
      p = {false, n, row.suffered, false};
  return p;
}

void say(const char *text) { writeerror(text, std::strlen(text)); }

void saynumber(long n) {
  char text[24];
  std::size_t at = sizeof text;
  unsigned long magnitude =
      n < 0 ? 0 - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
  do
    text[--at] = static_cast<char>('0' + magnitude % 10);
  while ((magnitude /= 10) > 0);
  if (n < 0)
    text[--at] = '-';
  writeerror(text + at, sizeof text - at);
}

} // namespace

kind fault(call what, const char *name, const char *path, long handle) {
  static bool planread = false;
  static plan p;
  static unsigned long count = 0;
  if (!planread) {
    const char *text = environment("TRAKCUT_FAULTS");
    p = parse(text), planread = true;
    if (p.wrong) {
      say(wrongplan);
      say(text);
      say("'\n");
      std::exit(EXIT_FAILURE);
    }
  }
  ++count;
  if (p.trace) {
    say("fault ");
    saynumber(static_cast<long>(count));
    say(" ");
    say(callnames[static_cast<std::size_t>(what)]);
    say(" ");
    say(name);
    say(" ");
    if (path != nullptr)
      say(path);
    else
      saynumber(handle);
    say("\n");
  }
  return count == p.nth ? fitted(p.suffered, what) : kind::none;
}

} // namespace faults
