#pragma once
// A file written so that a failure leaves nothing half-written: the bytes go
// to a temporary file in the target's folder, which is synced, closed and
// renamed over the target only when every write succeeded. A symbolic link
// as the target has its target replaced (or is refused, on request); a FIFO
// or character device is written directly, since renaming over it would
// replace the device; a folder or any other kind of file is refused.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace dovrel::codec {

enum class FinalLink { kFollow, kRefuse };

class OutputFile {
 public:
  explicit OutputFile(const std::string& path, FinalLink link = FinalLink::kFollow);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False once anything has failed; later writes are ignored.
  bool Write(std::span<const uint8_t> bytes);
  bool Write(std::string_view text);
  bool Flush();
  // Puts the file in place; an empty result on success, otherwise why not
  // ("cannot write: No space left on device"), with nothing left behind.
  std::string Commit();
  // Commit's first half: every byte written out, synced and closed, but not
  // yet put in place (a FIFO or device, written directly, is done). An empty
  // result when Commit can now only fail at the rename.
  std::string Complete();
  // Removes the file Commit put in place, when it made a new one (several
  // files written as one take back those already in place).
  void TakeBack();
  // Drops what was written; the target stays as it was.
  void Discard();

  [[nodiscard]] bool Failed() const { return !error_.empty(); }
  [[nodiscard]] const std::string& Error() const { return error_; }

 private:
  void Fail(const std::string& what);

  std::string target_;     // the file that is replaced (links resolved)
  std::string temporary_;  // empty when writing directly
  std::FILE* file_ = nullptr;
  std::string error_;
  bool done_ = false;
  bool completed_ = false;
  bool replaced_ = false;  // Commit renamed over a file that was there before
};

// Whether fd is a pipe whose reading end is closed: what a write failed on
// when its errno is long gone.
bool PipeWithoutReader(int fd);

// The whole file at once; an empty result on success.
std::string WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes,
                           FinalLink link = FinalLink::kFollow);

struct WholeFile {
  std::string path;
  std::span<const uint8_t> bytes;
};

// Several files written as one, all or none: each is written and synced
// beside its target first, and only when all are complete are they put in
// place; a failure leaves no new file of the set. An empty result on
// success, otherwise the failing file's path and why.
std::string WriteWholeFiles(std::span<const WholeFile> files, FinalLink link = FinalLink::kFollow);

}  // namespace dovrel::codec
