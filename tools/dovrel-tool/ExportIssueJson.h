#pragma once
// issue.json, beside the issue's data file in the page's folder: what the
// page reads first to name the issue, mark its language and know whether
// to fetch a module.
//
//   {"title": "...", "language": "ru", "data": "dovrel4.dat", "module": "dovrel4.s3m"}
//
// "module" is null when the issue has none, so the page never asks the
// server for a file that is not there.

#include <string>
#include <string_view>

namespace dovrel::tool {

inline constexpr std::string_view kIssueJsonName = "issue.json";

// A JSON string literal of UTF-8 text: quotes, backslashes and control
// codes escaped, '<' as \u003c so that the text can stand inside a <script>
// element too, and any byte that is not UTF-8 as U+FFFD.
std::string JsonString(std::string_view utf8);

std::string IssueJson(std::string_view title, std::string_view language, bool hasModule);

}  // namespace dovrel::tool
