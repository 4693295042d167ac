/*
 * Makes one HTML page by putting the issue, as a JSON script element, where the template has its
 * marker. The command checks its options and the template first, then loads the issue with the
 * viewer's rules, and only then gathers the bytes. The page is put together in memory before the
 * output is written, so a refused issue or template leaves the output untouched.
 */
#include "ExportSingleFile.h"

#include <filesystem>
#include <ostream>
#include <system_error>

#include "ExportCommand.h"
#include "ExportIssue.h"
#include "ExportIssueJson.h"
#include "ExportViewer.h"
#include "FileIo.h"
#include "codec/Escaped.h"
#include "format/FileNames.h"

namespace dovrel::tool {
namespace {
namespace fs = std::filesystem;
}  // namespace

// Each three bytes form a 24-bit group that is cut into four 6-bit digits.
std::string Base64(std::span<const uint8_t> bytes) {
  static constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  // The count of groups is rounded up: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t at = 0; at < bytes.size(); at += 3) {
    const size_t left = bytes.size() - at;
    // Bytes past the end count as zero and their digits become '='. The single byte 0x4d gives the
    // group 0x4d0000, digits 19 and 16, and so "TQ==".
    const uint32_t group = (uint32_t{bytes[at]} << 16) | (left > 1 ? uint32_t{bytes[at + 1]} << 8 : 0U) |
                           (left > 2 ? uint32_t{bytes[at + 2]} : 0U);
    text += kDigits[(group >> 18) & 63];
    text += kDigits[(group >> 12) & 63];
    text += left > 1 ? kDigits[(group >> 6) & 63] : '=';
    text += left > 2 ? kDigits[group & 63] : '=';
  }
  return text;
}

std::string SingleFileIssueElement(const SingleFileIssue& issue) {
  // Title and language are free text and need escaping. The base64 alphabet holds no quote,
  // backslash or '<', so the two files go between plain quotes.
  std::string json = "{\"title\":" + JsonString(issue.title) + ",\"language\":" + JsonString(issue.language) +
                     ",\"data\":\"" + Base64(issue.data) + "\",\"module\":";
  json += issue.module ? "\"" + Base64(*issue.module) + "\"" : std::string("null");
  return "<script type=\"application/json\" id=\"dovrel-issue\">" + json + "}</script>";
}

std::string FillSingleFile(std::string_view pageTemplate, const SingleFileIssue& issue,
                           const std::string& templateName) {
  const size_t at = pageTemplate.find(kSingleFileMarker);
  // The second search starts after the first marker. Only the template is searched, before the
  // issue goes in, so a title that contains the marker's text does no harm.
  if (at == std::string_view::npos ||
      pageTemplate.find(kSingleFileMarker, at + kSingleFileMarker.size()) != std::string_view::npos) {
    throw ToolFailure{codec::Escaped(templateName) + ": not the single file's template (it must hold " +
                      std::string(kSingleFileMarker) +
                      " once): build the page again with 'cmake --build --preset web'"};
  }
  std::string page(pageTemplate.substr(0, at));
  page += SingleFileIssueElement(issue);
  page += pageTemplate.substr(at + kSingleFileMarker.size());
  return page;
}

int RunExportSingleFile(const Arguments& arguments, const std::string& path, Streams streams) {
  if (arguments.Has("text")) {
    throw UsageError{"--single-file writes a web page, --text a text: give one of them"};
  }
  const std::string output = arguments.Value("output");
  if (output.empty()) {
    throw UsageError{"no HTML file given (-o FILE.html) for --single-file"};
  }
  const fs::path viewerFiles =
      arguments.Has("viewer-files") ? fs::path(arguments.Value("viewer-files")) : DefaultViewerFiles();
  const fs::path pageTemplate = viewerFiles / kSingleFileTemplate;
  std::error_code error;
  // With an error code passed, a path that cannot be examined gives false and the message below,
  // not a filesystem_error.
  if (!fs::is_regular_file(pageTemplate, error)) {
    throw ToolFailure{
        codec::Escaped(pageTemplate.string()) +
        ": no single file's template there: build the page with "
        "'cmake --preset web && cmake --build --preset web', or name its folder with --viewer-files"};
  }

  // Read as the viewer reads it: a file the viewer would refuse is not exported.
  const ExportedIssue exported = ReadIssueForExport(path);
  // The laid-out issue serves only for its warnings here; the page gets the file's own bytes, read
  // below.
  for (const std::string& warning : exported.warnings) {
    WarnExport(streams, path, warning);
  }
  SingleFileIssue issue;
  // Without --title the file's name stands in, less its folder and last extension:
  // "issues/four.dat" gives "four".
  issue.title = arguments.Has("title") ? arguments.Value("title") : fs::path(path).stem().string();
  issue.language = arguments.Has("language") ? arguments.Value("language") : "ru";
  issue.data = ReadFileBytes(path);
  if (const auto module = PageModule(arguments, path, streams)) {
    issue.module = ReadFileBytes(*module);
  }
  WriteFileText(output, FillSingleFile(ReadFileText(pageTemplate), issue, pageTemplate.string()));
  streams.out << codec::Escaped(output) << ": the program, the page, the player and the issue"
              << (issue.module ? " with its music" : "") << " in one file\n";
  return kExitOk;
}

}  // namespace dovrel::tool
