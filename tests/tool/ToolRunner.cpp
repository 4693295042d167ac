/*
 * Runs a program through the shell and hands back its exit code and both outputs as a ToolResult,
 * with RunTool as the short way to the built tool. The other half reads results back:
 * ExplodeEntries takes a file's bytes, parses the directory and unpacks the stream at each offset
 * it names. Failures to read a file, or a file too short for its head, come out as exceptions,
 * which end the calling test.
 */
#include "ToolRunner.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "format/DataDirectory.h"
#include "store/Explode.h"
#include "support/IssueFixtures.h"

namespace dovrel::testing {
namespace {

// A single quote cannot stand inside a single-quoted shell word, so the word is closed, an escaped
// quote added and the word opened again: it's becomes 'it'\''s'.
std::string Quote(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// The caller gives no stream length, so the input offered runs from the offset to the end of the
// file and the decoder stops by itself. Returning 0 bytes tells it that the input has run out, as
// in a file cut short.
std::vector<uint8_t> Explode(const std::vector<uint8_t>& file, uint32_t offset) {
  std::vector<uint8_t> out;
  size_t at = offset;
  std::vector<uint8_t> work(store::kExplodeWorkAreaSize);
  store::Explode(
      [&](std::span<uint8_t> buffer) {
        const size_t n = at < file.size() ? std::min(buffer.size(), file.size() - at) : 0;
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at), n, buffer.begin());
        at += n;
        return static_cast<uint16_t>(n);
      },
      [&](std::span<const uint8_t> piece) { out.insert(out.end(), piece.begin(), piece.end()); },
      std::span<uint8_t, store::kExplodeWorkAreaSize>(work.data(), work.size()));
  return out;
}

}  // namespace

ToolResult RunTool(const std::vector<std::string>& arguments, uint64_t addressSpaceKb) {
#ifndef DOVREL_TOOL_BINARY
  throw std::runtime_error("the tests were built without dovrel-tool");
#else
  return RunProgram(DOVREL_TOOL_BINARY, arguments, addressSpaceKb);
#endif
}

std::filesystem::path ToolBinary() {
#ifndef DOVREL_TOOL_BINARY
  throw std::runtime_error("the tests were built without dovrel-tool");
#else
  return DOVREL_TOOL_BINARY;
#endif
}

// The scratch folder is shared by every run in this process, and each run overwrites its stdout
// and stderr files. They are read before returning, so runs must follow one another and not
// overlap.
ToolResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      uint64_t addressSpaceKb) {
  static TempDir scratch;
  // The limit is set in the shell that then becomes the program through exec. With &&, the program
  // does not start if the limit cannot be set.
  std::string command =
      addressSpaceKb == 0 ? std::string{} : "ulimit -v " + std::to_string(addressSpaceKb) + " && exec ";
  command += Quote(program.string());
  for (const std::string& argument : arguments) {
    command += " " + Quote(argument);
  }
  const std::string out = (scratch / "stdout").string();
  const std::string err = (scratch / "stderr").string();
  command += " >" + Quote(out) + " 2>" + Quote(err) + " </dev/null";
  const int status = std::system(command.c_str());
  ToolResult result;
  // std::system returns a wait status, not an exit code. -1 means that the shell did not exit
  // normally.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadText(out);
  result.err = ReadText(err);
  return result;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + file.string());
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const std::filesystem::path& file) {
  const std::vector<uint8_t> bytes = ReadBytes(file);
  return {bytes.begin(), bytes.end()};
}

void WriteText(const std::filesystem::path& file, const std::string& text) {
  WriteBytes(file, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

std::vector<ExplodedEntry> ExplodeEntries(const std::vector<uint8_t>& file) {
  // Must come before the subspan below, which requires the directory's bytes to be there.
  if (file.size() < format::kHeadSize) {
    throw std::runtime_error("not a data file");
  }
  const format::DataDirectory d = format::ParseDirectory(
      std::span<const uint8_t>{file}.subspan<format::kMagicSize, format::kDirectorySize>());
  std::vector<ExplodedEntry> entries;
  // Tests index this list by number, so the order matters: sprite bank at 0, then pictures,
  // galleries and texts. Records beyond the directory's counts are left out.
  entries.push_back({authoring::kSpriteBankEntry, Explode(file, d.spriteBank.offset)});
  for (int n = 1; n <= d.pictureCount; ++n) {
    entries.push_back({authoring::PictureEntry(n), Explode(file, d.Picture(n).offset)});
  }
  for (int n = 1; n <= d.galleryCount; ++n) {
    entries.push_back({authoring::GalleryEntry(n), Explode(file, d.GalleryEntry(n).offset)});
  }
  for (int n = 1; n <= d.textCount; ++n) {
    entries.push_back({authoring::TextEntryId(n), Explode(file, d.Text(n).offset)});
  }
  return entries;
}

}  // namespace dovrel::testing
