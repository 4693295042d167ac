#pragma once
// The names of an issue's files as the user or DOS wrote them, taken to the
// spelling on disk (codec/NameAnyCase), with a line for the user when a
// folder holds the name twice. What the viewer and the toolkit share.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::codec {

// folder / name as spelt on disk, or folder / name itself when the folder
// holds no such name (the reader then says it is missing); `notes` gets a
// line when other spellings were passed over.
std::filesystem::path FindSpeltOnDisk(const std::filesystem::path& folder, std::string_view name,
                                      std::vector<std::string>& notes);

// A path typed for the file `name`: one to a missing `name` (in any case) is
// its spelling on disk; anything else is taken as it is.
std::filesystem::path ResolveSpeltOnDisk(const std::filesystem::path& given, std::string_view name,
                                         std::vector<std::string>& notes);

}  // namespace dovrel::codec
