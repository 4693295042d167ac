/*
 * Looks a name up by listing the folder and comparing every entry with ASCII case folded; the
 * matches are sorted, so the choice does not depend on listing order.
 */
#include "codec/NameAnyCase.h"

#include <algorithm>
#include <system_error>

namespace dovrel::codec {
namespace {

char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool SameNameAnyCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

std::optional<NameAnyCase> FindNameAnyCase(const std::filesystem::path& folder, std::string_view name) {
  std::error_code error;
  const std::filesystem::path listed = folder.empty() ? std::filesystem::path(".") : folder;
  std::filesystem::directory_iterator entries(listed, error);
  if (error) {
    return std::nullopt;
  }
  std::vector<std::string> spellings;
  for (const auto& entry : entries) {
    std::string spelling = entry.path().filename().string();
    if (SameNameAnyCase(spelling, name)) {
      spellings.push_back(std::move(spelling));
    }
  }
  if (spellings.empty()) {
    return std::nullopt;
  }
  std::sort(spellings.begin(), spellings.end());
  // With DATA and Data on disk, asking for Data takes Data, while asking for data takes DATA,
  // since capitals sort first.
  auto taken = std::find(spellings.begin(), spellings.end(), name);
  if (taken == spellings.end()) {
    taken = spellings.begin();
  }
  NameAnyCase found;
  // Built from folder, not listed, so an empty folder gives the bare name. The path is made before
  // the erase, which invalidates taken.
  found.path = folder / *taken;
  spellings.erase(taken);
  found.others = std::move(spellings);
  return found;
}

}  // namespace dovrel::codec
