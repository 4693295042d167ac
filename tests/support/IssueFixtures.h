#pragma once
// Data files for tests: a temporary folder, and a small valid issue whose
// entries all differ from one another, so that a mixed-up offset or a
// swapped entry shows in any comparison.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "authoring/IssueContent.h"

namespace dovrel::testing {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& Path() const { return path_; }
  [[nodiscard]] std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void WriteBytes(const std::filesystem::path& file, std::span<const uint8_t> bytes);

// 3 pictures, 12 galleries (gallery 12 has 3 pages), 3 texts (text 1 in two
// pages with links, texts 2 and 3 as section lists), 12 band frames of
// 640 × 90, highlights 13-17, the counter box 18, empty sprites 19 and 20,
// and a font whose every glyph differs.
authoring::IssueContent SmallIssue();

// Text entry t as a section list: five one-line titles, title e (1..5)
// reading title(e) and linking to gallery e + t.
authoring::TextEntry SectionList(int t, const std::function<std::string(int e)>& title);

}  // namespace dovrel::testing
