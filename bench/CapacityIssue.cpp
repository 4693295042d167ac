/*
 * Generates one entry for every picture, gallery and text number the format allows, has the issue
 * builder pack them, and keeps the result in memory and on disk. Construction does all the work;
 * destruction deletes the folder.
 */
#include "CapacityIssue.h"

#include <unistd.h>

#include <fstream>
#include <string>

#include "Corpus.h"

namespace dovrel::bench {

namespace {

authoring::BuiltIssue Build() {
  authoring::IssueContent content;
  authoring::BuildOptions options;
  content.pictures.resize(format::kPictureCapacity);
  content.galleries.resize(format::kGalleryCapacity);
  content.texts.resize(format::kTextCapacity);
  constexpr PictureKind kKinds[] = {PictureKind::kCartoon, PictureKind::kGradient, PictureKind::kPhoto};
  for (int n = 1; n <= format::kPictureCapacity; ++n) {
    // The kinds rotate from n = 1: picture 1 is a gradient, 2 a photo, 3 a cartoon. The number is
    // also the seed.
    options.exploded[authoring::PictureEntry(n)] = MakePicture(kKinds[n % 3], static_cast<uint32_t>(n));
  }
  for (int n = 1; n <= format::kGalleryCapacity; ++n) {
    options.exploded[authoring::GalleryEntry(n)] = MakeGallery(static_cast<uint32_t>(n));
  }
  for (int n = 1; n <= format::kTextCapacity; ++n) {
    options.exploded[authoring::TextEntryId(n)] = MakeTextEntry(static_cast<uint32_t>(n));
  }
  return authoring::BuildIssue(content, options);
}

}  // namespace

CapacityIssue::CapacityIssue()
    : built_(Build()),
      folder_(std::filesystem::temp_directory_path() / ("dovrel-bench-" + std::to_string(::getpid()))) {
  std::filesystem::create_directories(folder_);
  // The temporary stream closes at the end of this statement, so the data is flushed before the
  // constructor returns.
  std::ofstream(Path(), std::ios::binary)
      .write(reinterpret_cast<const char*>(built_.file.data()),
             static_cast<std::streamsize>(built_.file.size()));
}

CapacityIssue::~CapacityIssue() {
  // With an error_code, a failed removal throws no filesystem_error out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::vector<CapacityIssue::Stream> CapacityIssue::Streams() const {
  std::vector<Stream> streams;
  for (const authoring::BuiltEntry& entry : built_.entries) {
    // A view into built_.file, not a copy, so it is valid only while this object lives.
    streams.push_back({std::span<const uint8_t>(built_.file).subspan(entry.fileOffset, entry.streamSize),
                       entry.exploded.size()});
  }
  return streams;
}

}  // namespace dovrel::bench
