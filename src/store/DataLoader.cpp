#include "store/DataLoader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "codec/Cp866.h"
#include "codec/RegularFile.h"
#include "host/Host.h"
#include "host/ProgramEnd.h"
#include "store/Explode.h"

namespace dovrel::store {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr std::array<char, format::kMagicSize> kMagic = {'D', 'V', '3'};
// The memory check asks for this much beyond the entries: the 2 KB of slack
// in the store block and room for the strip blocks the screens save later.
constexpr uint32_t kReserveKb = 627;
constexpr uint32_t kSlackKb = 2;

bool CountsFit(const format::DataDirectory& d) {
  return d.pictureCount <= format::kPictureCapacity && d.galleryCount <= format::kGalleryCapacity &&
         d.textCount <= format::kTextCapacity;
}

}  // namespace

DataLoader::DataLoader(host::Host& host, ExtendedMemory& memory) : host_(host), memory_(memory) {}

DataLoader::~DataLoader() = default;

void DataLoader::Message(const char* utf8Line) {
  host_.Write(kLineEnd);
  host_.Write(codec::Cp866(utf8Line));
  host_.Write(kLineEnd);
}

void DataLoader::EndDamaged() {
  Message("0ШИБКА: Файл данных поврежден");
  throw host::ProgramEnd{0};
}

void DataLoader::EndShortOfMemory(uint32_t needKb) {
  // The free amount is asked once more for the message.
  const std::string line = "[У Вас] ПР0БЛЕМА: памяти только " + std::to_string(memory_.XmsTotalFreeKb()) +
                           "Kбайт XMS, а нужно " + std::to_string(needKb + kReserveKb) + "Kбайт";
  Message(line.c_str());
  throw host::ProgramEnd{0};
}

void DataLoader::EndReadError(const std::string& fileName) {
  throw host::RuntimeError{host::kExitDiskRead,
                           "cannot read the data file " + fileName +
                               " (a disk read error); check the disk or copy the file again"};
}

void DataLoader::ReadHead(const std::string& fileName) {
  std::FILE* file = dataFile_.get();
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long end = std::ftell(file);
    fileSize_ = end < 0 ? 0 : static_cast<uint64_t>(end);
  }
  if (fileSize_ < format::kHeadSize) {
    throw host::RuntimeError{host::kExitDiskRead,
                             "cannot read the head of the data file " + fileName + ": it has " +
                                 std::to_string(fileSize_) + " bytes, fewer than the " +
                                 std::to_string(format::kHeadSize) +
                                 " of magic, directory and font (the file is incomplete; copy it again)"};
  }
  std::array<uint8_t, format::kDirectorySize> directory{};
  const bool read =
      std::fseek(file, 0, SEEK_SET) == 0 &&
      std::fread(magic_.data(), 1, magic_.size(), file) == magic_.size() &&
      std::fread(directory.data(), 1, directory.size(), file) == directory.size() &&
      std::fread(issue_.rawFont.data(), 1, issue_.rawFont.size(), file) == issue_.rawFont.size();
  if (!read) {
    EndReadError(fileName);
  }
  issue_.directory = format::ParseDirectory(directory);
}

LoadedIssue DataLoader::LoadDataFile(const std::string& fileName) {
  // Any failure to open is "not found": a folder, a FIFO or a device under
  // that name too, as none of them can be read as a file (and a FIFO must
  // not block the start).
  codec::ReadFailure failure = codec::ReadFailure::kNone;
  std::string reason;
  const int fd = codec::OpenRegularFile(fileName, failure, reason);
  dataFileMissing_ = fd < 0 && failure == codec::ReadFailure::kCannotOpen && errno == ENOENT;
  openFailure_ = reason;
  if (fd >= 0) {
    dataFile_.reset(::fdopen(fd, "rb"));
    if (!dataFile_) {
      openFailure_ = std::strerror(errno);
      ::close(fd);
    }
  }
  if (!dataFile_) {
    Message("0ШИБКА: Не найден файл данных");
    throw host::ProgramEnd{0};
  }
  fileName_ = fileName;
  ReadHead(fileName);

  // A count above its table's capacity would make the loader read records
  // beyond the directory: refused with the magic, before any memory is taken.
  if (magic_ != kMagic || !CountsFit(issue_.directory)) {
    EndDamaged();
  }

  // Thousands of bytes, not KB; held in 32 bits so that a huge totalSize
  // asks for what it really needs instead of wrapping to a small number.
  const uint32_t needKb = issue_.directory.totalSize / 1000;
  if (needKb + kReserveKb > memory_.XmsTotalFreeKb()) {
    EndShortOfMemory(needKb);
  }
  // needKb + 627 fits the 16-bit free amount, so needKb + 2 fits too.
  issue_.storeHandle = memory_.XmsAllocate(static_cast<uint16_t>(needKb + kSlackKb));
  storeSize_ = memory_.BlockSize(issue_.storeHandle);
  if (storeSize_ == 0) {
    // The check passed but the block could not be had: the same message
    // tells the reader what is missing.
    EndShortOfMemory(needKb);
  }

  move_ = format::MoveRecord{};
  move_.sourceHandle = 0;
  move_.destHandle = issue_.storeHandle;
  nextStoreOffset_ = 0;
  dataDamaged_ = false;

  try {
    format::DataDirectory& d = issue_.directory;
    NoteStreamStarts();
    LoadEntry(d.spriteBank);
    LoadSpriteIndex();
    for (size_t n = 0; n < d.pictureCount; ++n) {
      LoadEntry(d.pictures[n]);
    }
    for (size_t n = 0; n < d.galleryCount; ++n) {
      LoadEntry(d.galleries[n]);
    }
    for (size_t n = 0; n < d.textCount; ++n) {
      LoadEntry(d.texts[n]);
    }
    dataFile_.reset();
    if (dataDamaged_) {
      Message("0ШИБКА: Файл данных поврежден");
      memory_.XmsRelease(issue_.storeHandle);
      throw host::ProgramEnd{0};
    }
  } catch (const host::ProgramEnd&) {
    throw;
  } catch (...) {
    // A read error or an exhausted heap: the run-time's report follows, but
    // the store goes back first like at every other end after loading.
    dataFile_.reset();
    memory_.XmsRelease(issue_.storeHandle);
    throw;
  }
  return issue_;
}

void DataLoader::NoteStreamStarts() {
  streamStarts_ = format::LoadedEntryOffsets(issue_.directory);
  std::sort(streamStarts_.begin(), streamStarts_.end());
}

void DataLoader::LoadEntry(format::DirectoryEntry& entry) {
  const uint32_t fileOffset = entry.offset;
  if (std::fseek(dataFile_.get(), static_cast<long>(fileOffset), SEEK_SET) != 0) {
    readFailed_ = true;
  }
  entry.offset = static_cast<uint32_t>(nextStoreOffset_);
  if (!readFailed_ && !ExplodeInPlace(fileOffset) && !readFailed_) {
    ExplodeEntry(fileOffset);
  }
  if (readFailed_) {
    EndReadError(fileName_);
  }
}

bool DataLoader::ExplodeInPlace(uint32_t fileOffset) {
  // Streams normally lie back to back, so one read up to the next stream's
  // start (or the file's end) holds the whole stream.
  const std::span<uint8_t> block = memory_.BlockBytes(issue_.storeHandle);
  if (nextStoreOffset_ >= block.size()) {
    return false;
  }
  const auto nextStart = std::upper_bound(streamStarts_.begin(), streamStarts_.end(), fileOffset);
  // Capped at the file's end: a later entry's offset may lie far beyond it.
  const uint64_t streamEnd =
      nextStart == streamStarts_.end() ? fileSize_ : std::min<uint64_t>(*nextStart, fileSize_);
  // Capped too at what the room left can take: no token costs more than 14
  // bits per byte it outputs, so a longer read (a stream whose next start
  // lies far off) would only fill memory; the decoder then runs out of room
  // or of input short of the file's end, and the pieces path takes over.
  const uint64_t roomCap = 2 * (block.size() - nextStoreOffset_) + 8;
  const size_t wanted =
      fileOffset < streamEnd ? static_cast<size_t>(std::min<uint64_t>(streamEnd - fileOffset, roomCap)) : 0;
  stream_.resize(wanted);
  const size_t got = std::fread(stream_.data(), 1, wanted, dataFile_.get());
  if (got < wanted && std::ferror(dataFile_.get()) != 0) {
    readFailed_ = true;
    return false;
  }
  const std::span<uint8_t> place = block.subspan(static_cast<size_t>(nextStoreOffset_));
  const ExplodeIntoResult result = ExplodeInto(std::span<const uint8_t>(stream_.data(), got), place);
  // The decoder's scratch past its output goes back to the zeros it found.
  std::fill_n(place.begin() + static_cast<std::ptrdiff_t>(result.produced),
              std::min<size_t>(kExplodeScratch, place.size() - result.produced), uint8_t{0});
  // Near the block's end, or a stream that runs on past the next one's
  // start: the pieces path below decodes it again, cutting at the block.
  const bool runsOn = result.status == ExplodeStatus::kTruncated && fileOffset + uint64_t{got} < fileSize_;
  if (result.outOfRoom || runsOn) {
    return false;
  }
  nextStoreOffset_ += result.produced;
  if (result.status != ExplodeStatus::kOk) {
    dataDamaged_ = true;
  }
  return true;
}

void DataLoader::ExplodeEntry(uint32_t fileOffset) {
  if (std::fseek(dataFile_.get(), static_cast<long>(fileOffset), SEEK_SET) != 0) {
    readFailed_ = true;
    return;
  }
  if (!workArea_) {
    workArea_ = std::make_unique<std::array<uint8_t, kExplodeWorkAreaSize>>();
  }
  const ExplodeStatus status =
      Explode([this](std::span<uint8_t> buffer) { return ReadPackedBytes(buffer); },
              [this](std::span<const uint8_t> piece) { StoreExplodedBytes(piece); }, *workArea_);
  if (status != ExplodeStatus::kOk) {
    dataDamaged_ = true;
  }
}

uint16_t DataLoader::ReadPackedBytes(std::span<uint8_t> buffer) {
  // Once the output has passed the store's end the damage is recorded:
  // the end of input stops the entry instead of decoding the rest.
  if (readFailed_ || nextStoreOffset_ > storeSize_) {
    return 0;
  }
  // Fewer bytes at the end of the file, none beyond it; a seek past the end
  // is not an error, only an empty read.
  const size_t wanted = std::min<size_t>(buffer.size(), std::numeric_limits<uint16_t>::max());
  const size_t got = std::fread(buffer.data(), 1, wanted, dataFile_.get());
  if (got < wanted && std::ferror(dataFile_.get()) != 0) {
    readFailed_ = true;
    return 0;
  }
  return static_cast<uint16_t>(got);
}

void DataLoader::StoreExplodedBytes(std::span<const uint8_t> piece) {
  // totalSize is trusted for the block's size, but output that would pass
  // the block's end is cut at it, and the file then counts as damaged.
  if (nextStoreOffset_ < storeSize_) {
    move_.length = static_cast<uint32_t>(std::min<uint64_t>(piece.size(), storeSize_ - nextStoreOffset_));
    move_.sourceOffset = 0;
    move_.sourceMemory = piece;
    move_.destOffset = static_cast<uint32_t>(nextStoreOffset_);
    memory_.XmsMove(move_);
    move_.sourceMemory = {};
  }
  nextStoreOffset_ += piece.size();
  if (nextStoreOffset_ > storeSize_) {
    dataDamaged_ = true;
  }
}

void DataLoader::LoadSpriteIndex() {
  std::array<uint8_t, format::kSpriteIndexSize> bytes{};
  format::MoveRecord copy;
  copy.length = format::kSpriteIndexSize;
  copy.sourceHandle = issue_.storeHandle;
  copy.sourceOffset = issue_.directory.spriteBank.offset;
  copy.destHandle = 0;
  copy.destOffset = 0;
  copy.destMemory = bytes;
  memory_.XmsMove(copy);
  issue_.sprites = format::ParseSpriteIndex(bytes);
  for (uint32_t& offset : issue_.sprites.spriteOffset) {
    offset += issue_.directory.spriteBank.offset + format::kSpriteIndexSize;
  }
}

}  // namespace dovrel::store
