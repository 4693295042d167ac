#pragma once
// Runs the whole magazine in-process on the headless host, as the fuzz
// targets need it: a data file from memory, a script, no module, and the
// promises every run must keep checked afterwards.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dovrel::fuzz {

struct WholeRun {
  int exitCode = -1;
  std::string console;  // code page 866 bytes
  std::vector<std::string> trace;
  size_t liveBlocksAtEnd = 0;
  uint64_t endMs = 0;  // virtual time at the end, from the start of the run
};

// Writes a file of that name into this process's own temporary folder.
std::filesystem::path WriteRunFile(const std::string& name, std::span<const uint8_t> bytes);

struct WholeSetup {
  uint32_t xmsKb = 65535;
  std::vector<std::string> parameters;  // the command line
  std::optional<std::string> midas;     // the MIDAS variable
  bool module = false;                  // the example module as dovrel4.s3m
};

// Writes the data file into this process's own folder and runs the magazine
// over it with the script (no "snap" steps, please: they write files).
WholeRun RunWholeMagazine(std::span<const uint8_t> dataFile, const std::string& script,
                          const WholeSetup& setup = {});

// Aborts, naming what broke, unless the run ended in order: exit code 0
// with the credits or one of the start-up's messages (the loader's, a bad
// sound option's, the music's), or 100 for a file shorter than its head;
// no extended-memory block left, text mode last, every audio output
// closed, and no stop by the host (a program that outlived its script).
void CheckOrderlyEnd(const WholeRun& run);

// A fuzz input that begins with a script: a 16-bit length (little-endian)
// and that many bytes of script text, then the rest of the input. Lines
// that do not parse and snap steps are dropped, waits are cut to
// `maxWaitMs` and the script to `maxSteps` steps, so that every run stays
// short in virtual time.
struct ScriptAndRest {
  std::string script;
  std::span<const uint8_t> rest;
};
ScriptAndRest TakeScript(std::span<const uint8_t> input, size_t maxSteps = 64, uint32_t maxWaitMs = 2000);
// The other way round, for seeds.
std::vector<uint8_t> PutScript(const std::string& script, std::span<const uint8_t> rest);

}  // namespace dovrel::fuzz
