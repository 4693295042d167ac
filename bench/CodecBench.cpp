// Our decoder and encoder against StormLib's on each corpus item, in both
// codings and at each dictionary size.
// Explode: throughput in bytes of output (the exploded entry) per second,
// both decoders reading the same stream (ours) through
// the same call-backs into the same sink. The work areas start on a page and
// the sink half a page off: where a copy's source and destination fall
// relative to each other modulo 4096 changes the sink's copy speed by up to
// half, so free placement made the results vary from run to run.
// Implode: throughput in bytes of the entry per second, with the packed size
// and the ratio packed / entry as counters.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Corpus.h"
#include "Registrations.h"
#include "authoring/Implode.h"
#include "store/Explode.h"

#ifdef DOVREL_HAVE_STORMLIB
#include "StormExports.h"
#endif

namespace dovrel::bench {
namespace {

using Bytes = std::vector<uint8_t>;

const std::vector<CorpusItem>& Items() {
  static const std::vector<CorpusItem> items = MakeCorpus();
  return items;
}

constexpr size_t kPage = 4096;

// A buffer that starts `pageOffset` bytes past a page boundary.
class PlacedBuffer {
 public:
  PlacedBuffer(size_t size, size_t pageOffset) : storage_(size + pageOffset + kPage), size_(size) {
    const auto address = reinterpret_cast<uintptr_t>(storage_.data());
    data_ = storage_.data() + (kPage - address % kPage) % kPage + pageOffset;
  }
  uint8_t* data() { return data_; }
  size_t size() const { return size_; }
  std::span<const uint8_t> bytes() const { return {data_, size_}; }

 private:
  Bytes storage_;
  size_t size_;
  uint8_t* data_;
};

// Where decoded bytes go: a buffer of the entry's size, as the store is.
struct Sink {
  explicit Sink(size_t size) : buffer(size, kPage / 2) {}
  PlacedBuffer buffer;
  size_t at = 0;
  void Put(const uint8_t* data, size_t n) {
    n = std::min(n, buffer.size() - at);
    std::copy_n(data, n, buffer.data() + at);
    at += n;
  }
  bool Holds(const Bytes& expected) const {
    return std::equal(expected.begin(), expected.end(), buffer.bytes().begin(), buffer.bytes().end());
  }
};

struct Source {
  const Bytes* stream;
  size_t at = 0;
  size_t Get(uint8_t* data, size_t n) {
    n = std::min(n, stream->size() - at);
    std::copy_n(stream->begin() + static_cast<std::ptrdiff_t>(at), n, data);
    at += n;
    return n;
  }
};

std::string CodingName(authoring::LiteralCoding coding) {
  return coding == authoring::LiteralCoding::kAscii ? "ascii" : "binary";
}

void ExplodeOurs(benchmark::State& state, size_t item, authoring::LiteralCoding coding, uint32_t dictionary) {
  const Bytes& entry = Items()[item].bytes;
  const Bytes stream = authoring::Implode(entry, {coding, dictionary});
  PlacedBuffer work(store::kExplodeWorkAreaSize, 0);
  Sink sink(entry.size());
  for ([[maybe_unused]] auto _ : state) {
    Source source{&stream, 0};
    sink.at = 0;
    const store::ExplodeStatus status = store::Explode(
        [&](std::span<uint8_t> buffer) {
          return static_cast<uint16_t>(source.Get(buffer.data(), buffer.size()));
        },
        [&](std::span<const uint8_t> piece) { sink.Put(piece.data(), piece.size()); },
        std::span<uint8_t, store::kExplodeWorkAreaSize>(work.data(), work.size()));
    benchmark::DoNotOptimize(status);
    benchmark::ClobberMemory();
  }
  if (!sink.Holds(entry)) {
    state.SkipWithError("our decoder's output differs from the entry");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(entry.size()));
}

void ImplodeOurs(benchmark::State& state, size_t item, authoring::LiteralCoding coding, uint32_t dictionary) {
  const Bytes& entry = Items()[item].bytes;
  size_t packed = 0;
  for ([[maybe_unused]] auto _ : state) {
    const Bytes stream = authoring::Implode(entry, {coding, dictionary});
    packed = stream.size();
    benchmark::DoNotOptimize(stream.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(entry.size()));
  state.counters["packed"] = static_cast<double>(packed);
  state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(entry.size());
}

#ifdef DOVREL_HAVE_STORMLIB
// Larger than either of StormLib's work structures on any platform.
constexpr size_t kStormWorkSize = 65536;

struct StormIo {
  Source source;
  Sink sink;
  Bytes packed;
};

unsigned int StormRead(char* buf, unsigned int* size, void* param) {
  return static_cast<unsigned int>(
      static_cast<StormIo*>(param)->source.Get(reinterpret_cast<uint8_t*>(buf), *size));
}
void StormSink(char* buf, unsigned int* size, void* param) {
  static_cast<StormIo*>(param)->sink.Put(reinterpret_cast<const uint8_t*>(buf), *size);
}
void StormPack(char* buf, unsigned int* size, void* param) {
  auto& packed = static_cast<StormIo*>(param)->packed;
  packed.insert(packed.end(), reinterpret_cast<const uint8_t*>(buf),
                reinterpret_cast<const uint8_t*>(buf) + *size);
}

void ExplodeStorm(benchmark::State& state, size_t item, authoring::LiteralCoding coding,
                  uint32_t dictionary) {
  const Bytes& entry = Items()[item].bytes;
  const Bytes stream = authoring::Implode(entry, {coding, dictionary});
  PlacedBuffer work(kStormWorkSize, 0);
  StormIo io{{&stream, 0}, Sink(entry.size()), {}};
  for ([[maybe_unused]] auto _ : state) {
    io.source.at = 0;
    io.sink.at = 0;
    const unsigned int status = explode(StormRead, StormSink, reinterpret_cast<char*>(work.data()), &io);
    benchmark::DoNotOptimize(status);
    benchmark::ClobberMemory();
  }
  if (!io.sink.Holds(entry)) {
    state.SkipWithError("StormLib's output differs from the entry");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(entry.size()));
}

void ImplodeStorm(benchmark::State& state, size_t item, authoring::LiteralCoding coding,
                  uint32_t dictionary) {
  const Bytes& entry = Items()[item].bytes;
  std::vector<char> work(kStormWorkSize);
  StormIo io{{&entry, 0}, Sink(0), {}};
  for ([[maybe_unused]] auto _ : state) {
    io.source.at = 0;
    io.packed.clear();
    unsigned int type = static_cast<unsigned int>(coding);
    unsigned int dictionarySize = dictionary;
    const unsigned int status = implode(StormRead, StormPack, work.data(), &io, &type, &dictionarySize);
    benchmark::DoNotOptimize(status);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(entry.size()));
  state.counters["packed"] = static_cast<double>(io.packed.size());
  state.counters["ratio"] = static_cast<double>(io.packed.size()) / static_cast<double>(entry.size());
}
#endif

}  // namespace

// Names read "Explode/ours/cartoon/binary/4096". Each of ours is registered
// just before StormLib's of the same case, so that the two run back to back
// in every pass and bench/ratios can pair them.
void RegisterCodecBenchmarks() {
  using Function = void (*)(benchmark::State&, size_t, authoring::LiteralCoding, uint32_t);
  struct Side {
    const char* name;
    Function function;
  };
  struct Kind {
    const char* name;
    std::vector<Side> sides;
  };
  const Kind kinds[] = {
#ifdef DOVREL_HAVE_STORMLIB
      {"Explode", {{"ours", ExplodeOurs}, {"storm", ExplodeStorm}}},
      {"Implode", {{"ours", ImplodeOurs}, {"storm", ImplodeStorm}}},
#else
      {"Explode", {{"ours", ExplodeOurs}}},
      {"Implode", {{"ours", ImplodeOurs}}},
#endif
  };
  for (const Kind& kind : kinds) {
    for (size_t item = 0; item < Items().size(); ++item) {
      for (const auto coding : {authoring::LiteralCoding::kBinary, authoring::LiteralCoding::kAscii}) {
        for (const uint32_t dictionary : {1024u, 2048u, 4096u}) {
          for (const Side& side : kind.sides) {
            const std::string name = std::string(kind.name) + "/" + side.name + "/" + Items()[item].name +
                                     "/" + CodingName(coding) + "/" + std::to_string(dictionary);
            benchmark::RegisterBenchmark(name.c_str(), side.function, item, coding, dictionary)
                ->Unit(benchmark::kMicrosecond);
          }
        }
      }
    }
  }
}

}  // namespace dovrel::bench
