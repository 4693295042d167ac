// dovrel-tool font FONT.psf[.gz] -o font.png

#include <ostream>

#include "Cli.h"
#include "Images.h"
#include "PsfFont.h"
#include "codec/Cp866.h"

namespace dovrel::tool {

// Checks the arguments, reads and unpacks the input, imports the font and writes the image last,
// so a wrong call or an unreadable font writes no image. Misuse throws UsageError and bad input
// ToolFailure; gaps in the font only warn on the error stream, and the command still returns
// kExitOk.
int RunFont(const std::vector<std::string>& words, Streams streams) {
  const Arguments arguments = ParseArguments(words, {{"output", 'o', true}});
  if (arguments.positional.size() != 1) {
    throw UsageError{arguments.positional.empty() ? "no console font given" : "give one console font"};
  }
  if (!arguments.Has("output")) {
    throw UsageError{"no output file given (-o font.png)"};
  }
  const std::string& input = arguments.positional.front();
  std::string error;
  const std::optional<std::vector<uint8_t>> bytes = ReadMaybeGzip(input, error);
  if (!bytes) {
    throw ToolFailure{error};
  }
  const PsfImport font = ImportPsf(*bytes);
  if (!font.error.empty()) {
    throw ToolFailure{input + ": " + font.error};
  }
  if (!font.hadUnicodeTable) {
    streams.err << input
                << ": warning: no Unicode table; glyph c is taken for code c, as if the font were in "
                   "code page 866 order\n";
  }
  if (!font.missing.empty()) {
    std::string list;
    // Each code is shown as its code page 866 character, with a space before all but the first.
    for (const int code : font.missing) {
      list += (list.empty() ? "" : " ") +
              codec::Cp866ToUtf8(std::string(1, static_cast<char>(code)), codec::Controls::kGlyphs);
    }
    streams.err << input << ": warning: no glyph for " << font.missing.size() << " code"
                << (font.missing.size() == 1 ? "" : "s") << ", left blank: " << list << "\n";
  }
  WriteFontPng(arguments.Value("output"), font.font);
  // Reached only when the write did not throw, so this line tells the user that the image was
  // written.
  streams.out << "wrote " << arguments.Value("output") << " from " << input << "\n";
  return kExitOk;
}

}  // namespace dovrel::tool
