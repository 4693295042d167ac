#include "ExportOffline.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "ExportIssueJson.h"
#include "ExportSingleFile.h"
#include "FileIo.h"
#include "codec/Crc32.h"

namespace dovrel::tool {
namespace {

namespace fs = std::filesystem;

// Not for the page: the web site has its own pages, the template is only
// the tool's, and the browser keeps the worker's script itself.
bool KeptOffline(const std::string& name) {
  return name.rfind("site/", 0) != 0 && name != kSingleFileTemplate && name != "sw.js" &&
         name != kOfflineListName;
}

// Two CRC-32s, over the names and contents in order and over the same in
// reverse order, so that the key has 64 bits.
std::string KeyOf(const fs::path& folder, const std::vector<std::string>& files) {
  uint32_t forward = 0;
  uint32_t backward = 0;
  std::vector<std::vector<uint8_t>> contents;
  for (const std::string& name : files) {
    std::vector<uint8_t> piece(name.begin(), name.end());
    piece.push_back(0);
    const std::vector<uint8_t> bytes = ReadFileBytes(folder / name);
    piece.insert(piece.end(), bytes.begin(), bytes.end());
    forward = codec::Crc32(piece, forward);
    contents.push_back(std::move(piece));
  }
  for (auto it = contents.rbegin(); it != contents.rend(); ++it) {
    backward = codec::Crc32(*it, backward);
  }
  std::array<char, 17> key{};
  std::snprintf(key.data(), key.size(), "%08x%08x", forward, backward);
  return key.data();
}

}  // namespace

OfflineList ListOfflineFiles(const fs::path& folder) {
  OfflineList list;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) {
      continue;
    }
    const std::string name = fs::relative(entry.path(), folder).generic_string();
    if (KeptOffline(name)) {
      list.files.push_back(name);
    }
  }
  std::sort(list.files.begin(), list.files.end());
  list.key = KeyOf(folder, list.files);
  return list;
}

std::string OfflineListJson(const OfflineList& list) {
  std::string json = "{\"key\": " + JsonString(list.key) + ", \"files\": [";
  for (size_t i = 0; i < list.files.size(); ++i) {
    json += (i == 0 ? "" : ", ") + JsonString(list.files[i]);
  }
  return json + "]}\n";
}

void WriteOfflineList(const fs::path& folder) {
  WriteFileText(folder / kOfflineListName, OfflineListJson(ListOfflineFiles(folder)));
}

}  // namespace dovrel::tool
