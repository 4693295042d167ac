#pragma once
// The data file loader: reads the file's head (magic, directory, font),
// checks that enough extended memory is free, allocates the ResourceStore
// and explodes every entry into it, back to back in loading order: the
// sprite bank at store offset 0, then pictures 1..pictureCount, galleries
// 1..galleryCount, texts 1..textCount. Afterwards the file is closed and the
// store is never written again.
//
// Ends of the program (each message after an empty line, "\r\n" line ends,
// code page 866):
//   file cannot be opened, or is not a regular file (a folder, FIFO, device)
//                                    "0ШИБКА: Не найден файл данных"      ProgramEnd{0}
//   file shorter than its 5849-byte head                                  RuntimeError{100}
//   magic not "DV3", or a count above its table's capacity
//                                    "0ШИБКА: Файл данных поврежден"      ProgramEnd{0}, nothing allocated
//   need + 627 KB > free, or the store's allocation fails
//                                    the memory message                   ProgramEnd{0}
//   any entry fails to explode, or its output would pass the store's end
//   (that entry then stops decoding at its next read)
//                                    the damaged message, after every entry
//                                    was loaded; the store released       ProgramEnd{0}
//   a read error inside the file     the store released                   RuntimeError{100}

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "format/DataDirectory.h"
#include "format/FileNames.h"
#include "format/MoveRecord.h"
#include "format/SpriteIndex.h"
#include "store/Explode.h"
#include "store/ExtendedMemory.h"

namespace dovrel::host {
class Host;
}

namespace dovrel::store {

// What a successful load leaves behind. The store block belongs to the
// caller from here on (shutdown releases it).
struct LoadedIssue {
  format::DataDirectory directory;  // loaded records hold store offsets
  format::SpriteIndex sprites;      // spriteOffset holds store offsets
  uint16_t storeHandle = 0;
  std::array<uint8_t, format::kRawFontSize> rawFont{};
};

class DataLoader {
 public:
  DataLoader(host::Host& host, ExtendedMemory& memory);
  ~DataLoader();
  DataLoader(const DataLoader&) = delete;
  DataLoader& operator=(const DataLoader&) = delete;

  // Loads the whole file or ends the program (see above). Runs once.
  LoadedIssue LoadDataFile(const std::string& fileName = std::string(format::kDataFileName));

  // The loader's state, for inspection after a load (also after one that
  // ended the program): where the next exploded byte would have gone, and
  // whether any entry was damaged.
  [[nodiscard]] uint32_t NextStoreOffset() const { return static_cast<uint32_t>(nextStoreOffset_); }
  [[nodiscard]] bool DataDamaged() const { return dataDamaged_; }
  // Why the file did not open, in a few words; empty when it did or was not
  // tried. Missing: there is no file of that name at all.
  [[nodiscard]] const std::string& OpenFailure() const { return openFailure_; }
  [[nodiscard]] bool DataFileMissing() const { return dataFileMissing_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  void ReadHead(const std::string& fileName);
  [[noreturn]] void EndDamaged();
  [[noreturn]] void EndShortOfMemory(uint32_t needKb);
  [[noreturn]] void EndReadError(const std::string& fileName);
  void NoteStreamStarts();
  void LoadEntry(format::DirectoryEntry& entry);
  bool ExplodeInPlace(uint32_t fileOffset);
  void ExplodeEntry(uint32_t fileOffset);
  uint16_t ReadPackedBytes(std::span<uint8_t> buffer);
  void StoreExplodedBytes(std::span<const uint8_t> piece);
  void LoadSpriteIndex();
  void Message(const char* utf8Line);

  host::Host& host_;
  ExtendedMemory& memory_;
  std::string fileName_;
  std::unique_ptr<std::FILE, FileCloser> dataFile_;
  uint64_t fileSize_ = 0;
  std::string openFailure_;
  bool dataFileMissing_ = false;
  bool readFailed_ = false;
  // 64-bit so that no stream, however long, can wrap it back into the block.
  uint64_t nextStoreOffset_ = 0;
  uint64_t storeSize_ = 0;
  bool dataDamaged_ = false;
  format::MoveRecord move_;
  std::vector<uint32_t> streamStarts_;  // file offsets of the entries to load, sorted
  std::vector<uint8_t> stream_;         // one entry's packed bytes
  std::unique_ptr<std::array<uint8_t, kExplodeWorkAreaSize>> workArea_;
  LoadedIssue issue_;
  std::array<char, format::kMagicSize> magic_{};
};

}  // namespace dovrel::store
