#pragma once
// The names an issue's files go by. DOS matched names whatever their case, so
// a file on disk may spell them in capitals (see codec/NameAnyCase).

#include <string_view>

namespace dovrel::format {

inline constexpr std::string_view kDataFileName = "dovrel4.dat";
inline constexpr std::string_view kModuleFileName = "dovrel4.s3m";

}  // namespace dovrel::format
