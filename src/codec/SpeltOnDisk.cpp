/*
 * Turns a file name into the path the disk really uses, matching letters in either case.
 * ResolveSpeltOnDisk keeps a typed path that exists and hands a missing one, if its last part
 * matches the name, to FindSpeltOnDisk, which searches the folder and notes other spellings.
 */
#include "codec/SpeltOnDisk.h"

#include <optional>
#include <system_error>

#include "codec/Escaped.h"
#include "codec/NameAnyCase.h"

namespace dovrel::codec {

std::filesystem::path FindSpeltOnDisk(const std::filesystem::path& folder, std::string_view name,
                                      std::vector<std::string>& notes) {
  const std::optional<NameAnyCase> found = FindNameAnyCase(folder, name);
  if (!found) {
    return folder / std::string(name);
  }
  if (!found->others.empty()) {
    const std::string taken = Escaped(found->path.filename().string());
    std::string others;
    for (const std::string& other : found->others) {
      others += (others.empty() ? "" : ", ") + Escaped(other);
    }
    // An empty folder stands for the current one; the note shows it as "." rather than as nothing.
    const std::filesystem::path shown = folder.empty() ? std::filesystem::path(".") : folder;
    notes.push_back(Escaped(shown.string(), std::string::npos) + " holds " + taken + " and " + others + "; " +
                    taken + " is read");
  }
  return found->path;
}

std::filesystem::path ResolveSpeltOnDisk(const std::filesystem::path& given, std::string_view name,
                                         std::vector<std::string>& notes) {
  std::error_code error;
  // The error_code overload keeps a failed status from throwing.
  if (!std::filesystem::exists(std::filesystem::status(given, error)) &&
      SameNameAnyCase(given.filename().string(), name)) {
    return FindSpeltOnDisk(given.parent_path(), name, notes);
  }
  return given;
}

}  // namespace dovrel::codec
