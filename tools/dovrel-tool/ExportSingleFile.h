#pragma once
// `export --single-file`: one HTML file holding the program, the page, the
// player, the issue and its music, which opens by itself from the file
// system. The browser build's template (single.html in the page's folder)
// has everything but the issue; the issue goes in at its one marker as a
// JSON script element:
//
//   {"title": "...", "language": "ru", "data": "<base64>", "module": "<base64>" | null}
//
// with "<" written as \u003c, so that nothing in it can end the element.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Cli.h"

namespace dovrel::tool {

inline constexpr std::string_view kSingleFileTemplate = "single.html";
inline constexpr std::string_view kSingleFileMarker = "<!--dovrel-issue-->";

struct SingleFileIssue {
  std::string title;     // UTF-8
  std::string language;  // BCP 47
  std::vector<uint8_t> data;
  std::optional<std::vector<uint8_t>> module;
};

std::string Base64(std::span<const uint8_t> bytes);
// The issue's script element, as the template's marker is replaced by.
std::string SingleFileIssueElement(const SingleFileIssue& issue);
// The template with its marker replaced; throws ToolFailure when it has
// none, or more than one.
std::string FillSingleFile(std::string_view pageTemplate, const SingleFileIssue& issue,
                           const std::string& templateName);

// dovrel-tool export --single-file FILE.dat -o FILE.html: the rest of export's
// options as parsed.
int RunExportSingleFile(const Arguments& arguments, const std::string& path, Streams streams);

}  // namespace dovrel::tool
