// LoadDataFile of a full issue: 40 pictures, 100 galleries and 3 texts,
// built once with the issue builder from the deterministic corpus, written
// to a temporary file, then loaded into a fresh store per iteration.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Corpus.h"
#include "authoring/IssueBuilder.h"
#include "host/headless/HeadlessHost.h"
#include "store/DataLoader.h"

namespace dovrel::bench {
namespace {

// The file, removed when the benchmark is done with it.
class IssueFile {
 public:
  IssueFile() {
    codec::IssueContent content;
    codec::BuildOptions options;
    content.pictures.resize(store::kPictureCapacity);
    content.galleries.resize(store::kGalleryCapacity);
    content.texts.resize(store::kTextCapacity);
    constexpr PictureKind kKinds[] = {PictureKind::kCartoon, PictureKind::kGradient, PictureKind::kPhoto};
    for (int n = 1; n <= store::kPictureCapacity; ++n) {
      options.exploded[codec::PictureEntry(n)] = MakePicture(kKinds[n % 3], static_cast<uint32_t>(n));
    }
    for (int n = 1; n <= store::kGalleryCapacity; ++n) {
      options.exploded[codec::GalleryEntry(n)] = MakeGallery(static_cast<uint32_t>(n));
    }
    for (int n = 1; n <= store::kTextCapacity; ++n) {
      options.exploded[codec::TextEntryId(n)] = MakeTextEntry(static_cast<uint32_t>(n));
    }
    const codec::BuiltIssue built = codec::BuildIssue(content, options);
    totalSize_ = built.directory.totalSize;
    fileSize_ = built.file.size();
    path_ =
        std::filesystem::temp_directory_path() / ("dovrel-loadbench-" + std::to_string(::getpid()) + ".dat");
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(built.file.data()),
               static_cast<std::streamsize>(built.file.size()));
  }
  ~IssueFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  IssueFile(const IssueFile&) = delete;
  IssueFile& operator=(const IssueFile&) = delete;

  [[nodiscard]] const std::filesystem::path& Path() const { return path_; }
  [[nodiscard]] uint32_t TotalSize() const { return totalSize_; }
  [[nodiscard]] size_t FileSize() const { return fileSize_; }

 private:
  std::filesystem::path path_;
  uint32_t totalSize_ = 0;
  size_t fileSize_ = 0;
};

void BM_LoadDataFile(benchmark::State& state) {
  const IssueFile file;
  host::headless::HeadlessHost host(host::HostSettings{}, {nullptr, false});
  for ([[maybe_unused]] auto _ : state) {
    store::ExtendedMemory memory(65535);
    store::DataLoader loader(host, memory);
    const store::LoadedIssue issue = loader.LoadDataFile(file.Path().string());
    benchmark::DoNotOptimize(issue.storeHandle);
  }
  // Exploded bytes a second; the counters give the issue's size.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * file.TotalSize());
  state.counters["exploded_MB"] = static_cast<double>(file.TotalSize()) / 1e6;
  state.counters["file_MB"] = static_cast<double>(file.FileSize()) / 1e6;
}
BENCHMARK(BM_LoadDataFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace dovrel::bench
