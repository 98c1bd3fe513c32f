/*
 * Implements memory, file and resource streams over TStream, whose Size, ReadBuffer, WriteBuffer
 * and CopyFrom are built only on the virtual Read, Write and Seek. TMemoryStream holds its bytes
 * in a shared vector and copies it on the first change while another stream shares it. TFileStream
 * wraps a stdio FILE opened in one mode. TResourceStream reads a block found by FindResource and
 * holds its Keeper so the bytes outlive a provider change. Memory and resource seeks go through
 * SeekIn, which clamps at 0 and saturates instead of overflowing.
 */
#include "vesket/platform/streams.h"

#include "vesket/platform/resources.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesket {

namespace {

// Saturates rather than overflowing: base INT64_MAX - 5 with offset 10 gives INT64_MAX. A result
// below zero, such as base 3 with offset -7, gives 0.
std::int64_t ClampPosition(std::int64_t base, std::int64_t offset) {
  if (offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset)
    return std::numeric_limits<std::int64_t>::max();
  const std::int64_t p = base + offset;
  return p < 0 ? 0 : p;
}

// The origin picks the base: 0, the current position or the size.
std::int64_t SeekIn(std::size_t size, std::size_t position, std::int64_t offset, TSeekOrigin origin) {
  const std::int64_t base = origin == soBeginning ? 0
                            : origin == soCurrent ? static_cast<std::int64_t>(position)
                                                  : static_cast<std::int64_t>(size);
  return ClampPosition(base, offset);
}

} // namespace

std::int64_t TStream::Size() {
  // Learns the size by seeking to the end, then restores the earlier position, so the position is
  // unchanged afterwards.
  const std::int64_t position = Seek(0, soCurrent);
  const std::int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::ReadBuffer(void *buffer, std::size_t count) {
  // A count of 0 never calls Read, so it succeeds even on a stream that cannot read.
  if (count != 0 && Read(buffer, count) != count)
    throw Exception("Stream read error");
}

void TStream::WriteBuffer(const void *buffer, std::size_t count) {
  if (count != 0 && Write(buffer, count) != count)
    throw Exception("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream &source, std::int64_t count) {
  // A count of 0 rewinds source and takes its whole size; any other count copies from source's
  // current position.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  std::int64_t copied = 0;
  // The buffer holds at most 64 KiB. For example, 200000 bytes are copied in chunks of 65536,
  // 65536, 65536 and 3392.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 16)));
  while (copied < count) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(count - copied, buffer.size()));
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    copied += static_cast<std::int64_t>(n);
  }
  return copied;
}

// TMemoryStream

std::vector<std::uint8_t> &TMemoryStream::OwnBytes() {
  // Another owner exists only after ShareBytes. In that case this stream takes a private copy, so
  // the other stream never sees the write.
  if (FBytes.use_count() > 1)
    FBytes = std::make_shared<std::vector<std::uint8_t>>(*FBytes);
  return *FBytes;
}

void TMemoryStream::ShareBytes(const TMemoryStream &other) {
  FBytes = other.FBytes;
  FPosition = 0;
}

std::size_t TMemoryStream::Read(void *buffer, std::size_t count) {
  const std::vector<std::uint8_t> &bytes = *FBytes;
  // A position at or past the end reads nothing.
  if (FPosition >= bytes.size() || count == 0)
    return 0;
  const std::size_t n = std::min(count, bytes.size() - FPosition);
  std::memcpy(buffer, bytes.data() + FPosition, n);
  FPosition += n;
  return n;
}

std::size_t TMemoryStream::Write(const void *buffer, std::size_t count) {
  if (count == 0)
    return 0;
  std::vector<std::uint8_t> &bytes = OwnBytes();
  // Writing past the end grows the vector, and resize zero-fills the gap. For example, size 4,
  // position 10 and 2 bytes written give size 12, with bytes 4..9 zero.
  if (FPosition + count > bytes.size())
    bytes.resize(FPosition + count);
  std::memcpy(bytes.data() + FPosition, buffer, count);
  FPosition += count;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const std::int64_t p = SeekIn(FBytes->size(), FPosition, offset, origin);
  // A position past the end is kept; writing there fills the gap with zeros.
  FPosition = static_cast<std::size_t>(std::min<std::int64_t>(p, std::numeric_limits<std::int32_t>::max()));
  return static_cast<std::int64_t>(FPosition);
}

void TMemoryStream::SetSize(std::size_t size) {
  OwnBytes().resize(size);
  // Shrinking pulls the position back to the new end.
  FPosition = std::min(FPosition, size);
}

void TMemoryStream::Clear() {
  // A fresh vector leaves any stream still sharing the old bytes untouched.
  FBytes = std::make_shared<std::vector<std::uint8_t>>();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream &stream) {
  stream.SetPosition(0);
  const std::int64_t size = stream.Size();
  // Reads into a local vector first, so if ReadBuffer raises on a short read, the old content
  // stays.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  stream.ReadBuffer(bytes.data(), bytes.size());
  FBytes = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string &fileName) {
  // The file is closed when the local TFileStream goes out of scope, including when loading
  // raises.
  TFileStream file(fileName, fmOpenRead);
  LoadFromStream(file);
}

bool TMemoryStream::LoadFromFileAtMost(const std::string &fileName, std::uint64_t maxBytes) {
  // Opened without waiting and asked what it is before anything is read: a
  // FIFO nobody writes would block an ordinary open forever, and a device
  // never ends. Only regular files are read; anything else is refused as a
  // file that cannot be opened.
  struct TDescriptor {
    int Fd;
    // Closes the descriptor on every return and throw below.
    ~TDescriptor() {
      if (Fd >= 0)
        ::close(Fd);
    }
  } file{::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.Fd < 0)
    throw Exception("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  struct stat status;
  if (fstat(file.Fd, &status) != 0)
    throw Exception("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  if (S_ISDIR(status.st_mode))
    throw Exception("Cannot open file \"" + fileName + "\". " + std::strerror(EISDIR));
  if (!S_ISREG(status.st_mode))
    throw Exception("Cannot open file \"" + fileName + "\". Not a regular file");
  // A negative st_size counts as 0.
  const std::uint64_t declared = static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0));
  if (declared > maxBytes)
    return false;
  // Reads of a regular file never wait; the descriptor blocks again so that
  // none returns early.
  ::fcntl(file.Fd, F_SETFL, ::fcntl(file.Fd, F_GETFL) & ~O_NONBLOCK);

  // Read up to one byte past the limit, which tells a file that grew since it
  // declared its size.
  const std::uint64_t cap = maxBytes + (maxBytes < UINT64_MAX ? 1 : 0);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(declared));
  constexpr std::uint64_t chunk = 64 * 1024;
  // Reads chunks of up to 64 KiB until cap or end of file. For example, with maxBytes 100 the cap
  // is 101. A 100-byte file reads 100 bytes, then 0, and is accepted. A file that grew to 150
  // stops at 101 bytes and is refused.
  while (bytes.size() < cap) {
    const std::size_t want = static_cast<std::size_t>(std::min(chunk, cap - bytes.size()));
    const std::size_t old = bytes.size();
    bytes.resize(old + want);
    const ssize_t got = ::read(file.Fd, bytes.data() + old, want);
    // An interrupted read is retried after dropping the unfilled room.
    if (got < 0 && errno == EINTR) {
      bytes.resize(old);
      continue;
    }
    if (got < 0)
      throw Exception("Cannot read file \"" + fileName + "\". " + std::strerror(errno));
    // Trims the room not filled by a short read.
    bytes.resize(old + static_cast<std::size_t>(got));
    if (got == 0)
      break;
  }
  // Only here is the content replaced, so a refusal leaves the stream as it was.
  if (bytes.size() > maxBytes)
    return false;
  FBytes = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
  FPosition = 0;
  return true;
}

void TMemoryStream::SaveToStream(TStream &stream) const { stream.WriteBuffer(FBytes->data(), FBytes->size()); }

// TFileStream

TFileStream::TFileStream(const std::string &fileName, TFileMode mode) : FMode(mode) {
  // "wb" creates or truncates the file; both modes are binary, so no line-end conversion happens.
  FFile.reset(std::fopen(fileName.c_str(), mode == fmCreate ? "wb" : "rb"));
  if (!FFile) {
    // errno is saved before building the message, since later calls could change it.
    const std::string reason = std::strerror(errno);
    throw Exception((mode == fmCreate ? "Cannot create file \"" : "Cannot open file \"") + fileName + "\". " + reason);
  }
  // A directory opens for reading here, and then reports an absurd size.
  struct stat status;
  // If fstat fails, the stream stays open; only a confirmed directory is refused.
  if (fstat(fileno(FFile.get()), &status) == 0 && S_ISDIR(status.st_mode)) {
    FFile.reset();
    throw Exception("Cannot open file \"" + fileName + "\". " + std::strerror(EISDIR));
  }
}

TFileStream::~TFileStream() = default;

std::size_t TFileStream::Read(void *buffer, std::size_t count) {
  // The wrong mode reads or writes nothing, which makes ReadBuffer and WriteBuffer raise.
  if (FMode != fmOpenRead || count == 0)
    return 0;
  return std::fread(buffer, 1, count, FFile.get());
}

std::size_t TFileStream::Write(const void *buffer, std::size_t count) {
  if (FMode != fmCreate || count == 0)
    return 0;
  return std::fwrite(buffer, 1, count, FFile.get());
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  // A negative offset from the beginning fails in fseeko, so it is turned into position 0,
  // matching the clamp at 0. Other failed seeks leave the position where it was.
  if (fseeko(FFile.get(), static_cast<off_t>(offset), whence) != 0 && origin == soBeginning && offset < 0)
    fseeko(FFile.get(), 0, SEEK_SET);
  const off_t p = ftello(FFile.get());
  // An ftello failure is reported as position 0.
  return p < 0 ? 0 : static_cast<std::int64_t>(p);
}

// TResourceStream

TResourceStream::TResourceStream(const std::string &name) {
  std::optional<TResourceBlock> block = FindResource(name);
  if (!block)
    throw Exception("Resource " + name + " not found");
  // Holding the Keeper keeps the bytes valid even if the provider is replaced or freed later.
  FKeeper = std::move(block->Keeper);
  FBytes = block->Bytes;
}

std::size_t TResourceStream::Read(void *buffer, std::size_t count) {
  if (FPosition >= FBytes.size() || count == 0)
    return 0;
  const std::size_t n = std::min(count, FBytes.size() - FPosition);
  std::memcpy(buffer, FBytes.data() + FPosition, n);
  FPosition += n;
  return n;
}

std::size_t TResourceStream::Write(const void *, std::size_t) { throw Exception("Stream write error"); }

std::int64_t TResourceStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  // Unlike the memory stream, this clamps to the size. A seek 10 past the end of a 4-byte block
  // lands at 4.
  FPosition = static_cast<std::size_t>(std::min<std::int64_t>(SeekIn(FBytes.size(), FPosition, offset, origin),
                                                              static_cast<std::int64_t>(FBytes.size())));
  return static_cast<std::int64_t>(FPosition);
}

} // namespace vesket
