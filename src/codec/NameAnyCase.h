#pragma once
// Finding a file by name whatever the case of its letters, as DOS found it:
// archives made there, and the zips they travel in, hold DOVREL4.DAT.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::codec {

struct NameAnyCase {
  std::filesystem::path path;       // the entry taken: folder / its name as spelt on disk
  std::vector<std::string> others;  // further spellings of the same name in the folder
};

// The entry of folder whose name equals name with ASCII letters compared
// without case (DOS folded only those): the exact spelling when there is
// one, else the first in byte order. Any kind of entry counts (the caller
// opens it and says what it is); nullopt when there is none or the folder
// cannot be listed.
std::optional<NameAnyCase> FindNameAnyCase(const std::filesystem::path& folder, std::string_view name);

// Whether two names are the same with ASCII letters compared without case.
bool SameNameAnyCase(std::string_view a, std::string_view b);

}  // namespace dovrel::codec
