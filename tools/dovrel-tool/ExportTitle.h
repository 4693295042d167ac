#pragma once
// A line of the issue's text as a title: without its escapes, without the
// link mark ("->") a linked line starts with, and only its first column (a
// line that pads its name out to a description keeps the name).

#include <string>
#include <string_view>

namespace dovrel::tool {

std::string TitleFromLine(std::string_view line);

// Issue text (already HTML) marked with the issue's language, inside the
// site's English.
std::string InIssueLanguage(const std::string& html, const std::string& language);

// The text of an HTML fragment without its tags, for <title> and attributes.
std::string WithoutTags(std::string_view html);

}  // namespace dovrel::tool
