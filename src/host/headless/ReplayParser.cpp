/*
 * Turns a recorded session's text into replay entries. ParseReplay hands each line to ParseLine,
 * which peels words off the front with Split: the service point first, then the verb. Clock and
 * audio lines are read here; everything else but a bare quit goes to ParseScriptLine, so input
 * steps have one grammar in both script forms. A failure travels back as a non-empty error string,
 * which ForEachLine turns into the exception.
 */
#include "host/headless/ReplayParser.h"

#include <cstdio>
#include <stdexcept>

#include "host/headless/ScriptParser.h"
#include "host/headless/ScriptText.h"
#include "host/machine/ScriptWords.h"

namespace dovrel::host::headless {
namespace {

// The first word and what follows it.
std::pair<std::string_view, std::string_view> Split(std::string_view text) {
  const std::vector<std::string_view> words = Words(text);
  if (words.empty()) {
    return {};
  }
  // Words gives views into text, so the pointer difference is the first word's offset, even after
  // leading blanks. "44100 2 16" gives "44100" and "2 16".
  return {words[0], Trim(text.substr(static_cast<size_t>(words[0].data() - text.data()) + words[0].size()))};
}

std::optional<ClockReading> ParseClock(std::string_view text) {
  unsigned h = 0;
  unsigned m = 0;
  unsigned s = 0;
  unsigned hs = 0;
  char tail = 0;
  // sscanf needs a terminated string, which a view does not promise.
  const std::string copy(text);
  // Exactly four conversions must succeed: a fifth means %c found something after the hundredths,
  // so "12:30:45.501" fails on its last digit.
  if (std::sscanf(copy.c_str(), "%2u:%2u:%2u.%2u%c", &h, &m, &s, &hs, &tail) != 4 || h > 23 || m > 59 ||
      s > 59 || hs > 99) {
    return std::nullopt;
  }
  return ClockReading{static_cast<uint8_t>(h), static_cast<uint8_t>(m), static_cast<uint8_t>(s),
                      static_cast<uint8_t>(hs)};
}

std::optional<AudioFormat> ParseAudio(std::string_view text, std::string& error) {
  // nullopt stands for both no audio and a bad line; only error tells them apart, so it must be
  // empty on entry.
  if (text == machine::kNoAudioWord) {
    return std::nullopt;
  }
  AudioFormat format;
  const auto [rate, rest] = Split(text);
  const auto [channels, bits] = Split(rest);
  const auto r = Number<int>(rate);
  const auto c = Number<int>(channels);
  const auto b = Number<int>(bits);
  if (!r || !c || !b || *r <= 0 || (*c != 1 && *c != 2) || (*b != 8 && *b != 16)) {
    error = "audio takes RATE CHANNELS BITS (channels 1 or 2, bits 8 or 16), or none";
    return std::nullopt;
  }
  format.rate = *r;
  format.channels = *c;
  format.bits = *b;
  return format;
}

// One line, or an error; nullopt for a comment or a blank line.
std::optional<ReplayEntry> ParseLine(std::string_view line, std::string& error) {
  const std::string_view text = Trim(line);
  if (text.empty() || text.front() == '#') {
    return std::nullopt;
  }
  const auto [at, rest] = Split(text);
  const auto [number, what] = Split(rest);
  const auto call = Number<uint64_t>(number);
  if (at != machine::kAtWord || !call) {
    error = "a replay line begins with 'at' and a service point's number";
    return std::nullopt;
  }
  ReplayEntry entry;
  entry.at = *call;
  const auto [verb, arguments] = Split(what);
  if (verb == machine::kQuitWord && arguments.empty()) {
    entry.step.kind = machine::StepKind::kQuit;
    entry.step.text = std::string(machine::kQuitWord);
    return entry;
  }
  if (verb == machine::kClockWord) {
    const std::optional<ClockReading> clock = ParseClock(arguments);
    if (!clock) {
      error = "clock takes a time of day HH:MM:SS.hh";
      return std::nullopt;
    }
    entry.kind = ReplayEntry::Kind::kClock;
    entry.clock = *clock;
    return entry;
  }
  if (verb == machine::kAudioWord) {
    entry.kind = ReplayEntry::Kind::kAudio;
    entry.audio = ParseAudio(arguments, error);
    if (!error.empty()) {
      return std::nullopt;
    }
    return entry;
  }
  ParsedLine step = ParseScriptLine(what);
  if (!step.error.empty()) {
    error = step.error;
    return std::nullopt;
  }
  // A line with nothing after its number gets here too, since ParseScriptLine returns neither a
  // step nor an error for empty text.
  if (!step.step || step.step->kind == machine::StepKind::kWait) {
    error = "a replay's input comes at service points, not after waits";
    return std::nullopt;
  }
  entry.step = std::move(*step.step);
  return entry;
}

}  // namespace

bool IsReplay(std::string_view text) {
  // substr stops at the end of a shorter text, which then compares unequal instead of throwing.
  return text.substr(0, machine::kReplayHeader.size()) == machine::kReplayHeader;
}

std::vector<ReplayEntry> ParseReplay(std::string_view text, const std::string& source) {
  std::vector<ReplayEntry> entries;
  ForEachLine(text, source, [&entries](std::string_view line) {
    std::string error;
    std::optional<ReplayEntry> entry = ParseLine(line, error);
    // Equal numbers pass, so several inputs can share one service point: 5, 5, 8 is accepted, a 7
    // after it is not.
    if (entry && !entries.empty() && entry->at < entries.back().at) {
      return std::string("the service points go back (a replay is in the order it was recorded)");
    }
    if (entry) {
      entries.push_back(std::move(*entry));
    }
    return error;
  });
  return entries;
}

}  // namespace dovrel::host::headless
