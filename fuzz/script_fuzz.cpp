// The headless host's script parser over arbitrary text, and the host
// running what it parsed. Promises:
// - a malformed line is refused with a message naming its line, nothing
//   else escapes;
// - every step's canonical form parses back to the same step;
// - the host executes every step in order (one "step" trace line each),
//   the mouse stays inside its ranges, and the quit request comes after the
//   last step, within the script's waits plus a poll or two per step.
//
// Input: the script text.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/headless/HeadlessHost.h"
#include "host/headless/ScriptParser.h"

namespace {

namespace headless = dovrel::host::headless;

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

bool Same(const headless::ScriptStep& a, const headless::ScriptStep& b) {
  return a.kind == b.kind && a.x == b.x && a.y == b.y && a.button == b.button && a.keyCodes == b.keyCodes &&
         a.ms == b.ms && a.name == b.name && a.text == b.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<headless::ScriptStep> steps;
  try {
    steps = headless::ParseScript(text, "fuzz");
  } catch (const std::runtime_error& error) {
    if (!std::string_view(error.what()).starts_with("fuzz line ")) {
      Broken("a refusal that does not name its line");
    }
    return 0;
  }
  uint64_t waits = 0;
  std::string runnable;
  for (const headless::ScriptStep& step : steps) {
    const headless::ParsedLine again = headless::ParseScriptLine(step.text);
    if (!again.step || !Same(*again.step, step)) {
      Broken("a step's canonical form does not parse back to the step");
    }
    if (step.kind == headless::StepKind::kSnap) {
      continue;  // it would write files
    }
    waits += step.kind == headless::StepKind::kWait ? step.ms : 0;
    runnable += step.text + "\n";
  }
  if (waits > 20000) {
    return 0;  // correct, but slow to run through at a millisecond a poll
  }

  dovrel::host::HostSettings settings;
  settings.host = "headless";
  headless::HeadlessHost host(settings, headless::HeadlessHost::ConsoleSink{});
  host.AddScript(runnable);
  host.MouseReset();
  host.MouseSetXRange(0, 639);
  host.MouseSetYRange(0, 479);
  host.MouseSetEventHandler([](int16_t x, int16_t y) {
    if (x < 0 || x > 639 || y < 0 || y > 479) {
      Broken("a mouse event outside the driver's ranges");
    }
  });
  const size_t executable = host.StepsLeft();
  const uint64_t bound = 3 * (waits + 10 * executable) + 100;
  for (uint64_t poll = 0; !host.QuitRequested(); ++poll) {
    if (poll > bound) {
      Broken("the script did not end within its waits");
    }
    switch (poll % 3) {
      case 0:
        host.MouseRead();
        break;
      case 1:
        if (host.KeyWaiting()) {
          host.ReadKey();
        }
        break;
      default:
        host.KeyWaiting();
        break;
    }
  }
  size_t begun = 0;
  for (const std::string& line : host.TraceLines()) {
    begun += line.find(" step ") != std::string::npos ? 1 : 0;
  }
  if (begun != executable || host.StepsLeft() != 0) {
    Broken("not every step was executed once");
  }
  return 0;
}
