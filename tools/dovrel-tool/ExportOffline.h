#pragma once
// offline.json of an exported page's folder: the files the page needs to run
// without a network (all of the folder but the web site, the single file's
// template and the service worker itself) and a key made from their names
// and contents. The page's service worker caches them under that key, so a
// new export, whose key differs, replaces the old cache.
//
//   {"key": "0123abcd", "files": ["a11y.js", "chiptune3/libopenmpt.worklet.js", ...]}

#include <filesystem>
#include <string>
#include <vector>

namespace dovrel::tool {

inline constexpr std::string_view kOfflineListName = "offline.json";

struct OfflineList {
  std::string key;                 // hexadecimal
  std::vector<std::string> files;  // relative, '/'-separated, in name order
};

// The list for the files now in `folder`.
OfflineList ListOfflineFiles(const std::filesystem::path& folder);
std::string OfflineListJson(const OfflineList& list);
// Writes folder/offline.json for the files now in `folder`.
void WriteOfflineList(const std::filesystem::path& folder);

}  // namespace dovrel::tool
