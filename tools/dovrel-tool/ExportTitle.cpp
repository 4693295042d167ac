/*
 * Cuts a title out of a line of issue text, and adds or strips the markup around such text.
 */
#include "ExportTitle.h"

#include "ExportHtml.h"
#include "ExportIssue.h"

namespace dovrel::tool {
namespace {

constexpr std::string_view kLinkMark = "->";
// Two spaces or more separate a line's columns.
constexpr std::string_view kColumnGap = "  ";

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string TitleFromLine(std::string_view line) {
  // `title` is a view into this string, which has to live until the return.
  const std::string text = WithoutEscapes(line);
  std::string_view title = Trim(text);
  if (title.starts_with(kLinkMark)) {
    title = Trim(title.substr(kLinkMark.size()));
  }
  // The gap is sought after trimming, so indentation is not taken for one. "-> Games  and more"
  // gives "Games"; with no gap the whole text stays.
  return std::string(title.substr(0, title.find(kColumnGap)));
}

std::string InIssueLanguage(const std::string& html, const std::string& language) {
  return "<span lang=\"" + HtmlFromUtf8(language) + "\">" + html + "</span>";
}

// Entities are left encoded, so the result is still HTML text.
std::string WithoutTags(std::string_view html) {
  std::string text;
  bool inTag = false;
  for (const char c : html) {
    if (c == '<') {
      inTag = true;
    } else if (c == '>') {
      inTag = false;
    } else if (!inTag) {
      text += c;
    }
  }
  return text;
}

}  // namespace dovrel::tool
