// The explode decoder's speed over the benchmark corpus, as one small
// program built natively and for the browser, so that the two figures
// compare like with like (bench/web-bench.mjs prints their ratio).
// Prints "ITEM MB/s" a line and "total MB/s" last.

#include <chrono>
#include <cstdio>
#include <vector>

#include "../Corpus.h"
#include "authoring/Implode.h"
#include "store/Explode.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kSecondsAnItem = 0.4;

// Decodes `stream` once; returns the bytes written.
size_t DecodeOnce(const std::vector<uint8_t>& stream, std::vector<uint8_t>& out, std::vector<uint8_t>& work) {
  size_t in = 0;
  size_t at = 0;
  dovrel::store::Explode(
      [&](std::span<uint8_t> buffer) {
        const size_t n = std::min(buffer.size(), stream.size() - in);
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(in), n, buffer.begin());
        in += n;
        return static_cast<uint16_t>(n);
      },
      [&](std::span<const uint8_t> piece) {
        const size_t n = std::min(piece.size(), out.size() - at);
        std::copy_n(piece.begin(), n, out.begin() + static_cast<std::ptrdiff_t>(at));
        at += n;
      },
      std::span<uint8_t, dovrel::store::kExplodeWorkAreaSize>(work.data(), work.size()));
  return at;
}

}  // namespace

int main() {
  std::vector<uint8_t> work(dovrel::store::kExplodeWorkAreaSize);
  double allBytes = 0;
  double allSeconds = 0;
  for (const dovrel::bench::CorpusItem& item : dovrel::bench::MakeCorpus()) {
    const std::vector<uint8_t> stream = dovrel::authoring::Implode(item.bytes);
    std::vector<uint8_t> out(item.bytes.size());
    double bytes = 0;
    const Clock::time_point start = Clock::now();
    double seconds = 0;
    while (seconds < kSecondsAnItem) {
      bytes += static_cast<double>(DecodeOnce(stream, out, work));
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    if (out != item.bytes) {
      std::printf("%s: the decoded bytes differ from the entry\n", item.name.c_str());
      return 1;
    }
    std::printf("%s %.1f MB/s\n", item.name.c_str(), bytes / seconds / 1e6);
    allBytes += bytes;
    allSeconds += seconds;
  }
  std::printf("total %.1f MB/s\n", allBytes / allSeconds / 1e6);
  return 0;
}
