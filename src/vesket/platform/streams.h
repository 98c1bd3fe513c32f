#pragma once
// A minimal stream family: memory, file and raw-data resource streams, all
// byte streams with a position.

#include "vesket/platform/sysutils.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vesket {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
  TStream() = default;
  TStream(const TStream &) = delete;
  TStream &operator=(const TStream &) = delete;
  virtual ~TStream() = default;

  // Reads up to count bytes at the position; returns how many were read.
  virtual std::size_t Read(void *buffer, std::size_t count) = 0;
  // Writes count bytes at the position; returns how many were written. A
  // stream that cannot be written raises.
  virtual std::size_t Write(const void *buffer, std::size_t count) = 0;
  // Moves the position; returns the new position. Positions are clamped at 0.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

  std::int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(std::int64_t position) { Seek(position, soBeginning); }
  std::int64_t Size();

  // Reads exactly count bytes or raises "Stream read error".
  void ReadBuffer(void *buffer, std::size_t count);
  // Writes exactly count bytes or raises "Stream write error".
  void WriteBuffer(const void *buffer, std::size_t count);
  // Copies count bytes from source's position; count 0 copies the whole of
  // source from its start. Returns the number of bytes copied.
  std::int64_t CopyFrom(TStream &source, std::int64_t count);
};

// Bytes in memory, growing as written.
class TMemoryStream : public TStream {
public:
  std::size_t Read(void *buffer, std::size_t count) override;
  std::size_t Write(const void *buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

  const std::vector<std::uint8_t> &Bytes() const { return *FBytes; }
  std::span<const std::uint8_t> Memory() const { return *FBytes; }
  // Takes other's content without copying it, position at the start: the two
  // streams share the bytes until either of them changes its content.
  void ShareBytes(const TMemoryStream &other);
  void SetSize(std::size_t size);
  void Clear();
  // Replaces the content with the whole of stream (from its start).
  void LoadFromStream(TStream &stream);
  void LoadFromFile(const std::string &fileName);
  // Replaces the content with the whole file when it holds at most maxBytes;
  // answers false and changes nothing when it holds more. The size is asked
  // before reading, and no more than maxBytes + 1 bytes are ever read, so a
  // huge file or one that grows while read costs no more. Only regular files
  // are read: a device, a pipe or a FIFO is refused unread (a FIFO nobody
  // writes would block for ever), raising as a file that cannot be opened
  // ("Cannot open file "F". Not a regular file"), as other opening failures do.
  bool LoadFromFileAtMost(const std::string &fileName, std::uint64_t maxBytes);
  void SaveToStream(TStream &stream) const;

private:
  // The bytes for writing: copied first when another stream shares them.
  std::vector<std::uint8_t> &OwnBytes();

  std::shared_ptr<std::vector<std::uint8_t>> FBytes = std::make_shared<std::vector<std::uint8_t>>();
  std::size_t FPosition = 0;
};

enum TFileMode { fmOpenRead, fmCreate };

// A file opened for reading (fmOpenRead) or created for writing (fmCreate).
// Opening failures raise:
//   "Cannot open file "<name>". <reason>"     "Cannot create file "<name>". <reason>"
class TFileStream : public TStream {
public:
  TFileStream(const std::string &fileName, TFileMode mode);
  ~TFileStream() override;
  std::size_t Read(void *buffer, std::size_t count) override;
  std::size_t Write(const void *buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

private:
  struct TCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, TCloser> FFile;
  TFileMode FMode;
};

// A read-only view of a named raw-data resource (see vesket/platform/resources.h).
// A missing name raises "Resource <name> not found".
class TResourceStream : public TStream {
public:
  explicit TResourceStream(const std::string &name);
  std::size_t Read(void *buffer, std::size_t count) override;
  std::size_t Write(const void *buffer, std::size_t count) override; // raises
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

private:
  std::shared_ptr<const void> FKeeper;
  std::span<const std::uint8_t> FBytes;
  std::size_t FPosition = 0;
};

} // namespace vesket
