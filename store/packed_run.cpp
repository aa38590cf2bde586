#include "store/packed_run.h"

#include <zlib.h>

#include <stdexcept>

namespace {

constexpr char kFormat = 1;
// More than any run gives (a million cards' lines are about 100 MB); a larger size read
// back means the bytes are not a pack.
constexpr std::uint64_t kLargestUnpacked = std::uint64_t{1} << 32;

DamagedPack Damaged() { return DamagedPack(); }

void PutNumber(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out += static_cast<char>((value & 0x7f) | 0x80);
    value >>= 7;
  }
  out += static_cast<char>(value);
}

// Zigzag: a small difference of either sign becomes a small number. Unsigned arithmetic
// wraps, so any two values have a difference that gives the value back.
std::uint64_t Difference(std::int64_t value, std::int64_t before) {
  const std::uint64_t difference =
      static_cast<std::uint64_t>(value) - static_cast<std::uint64_t>(before);
  const std::uint64_t sign = (difference >> 63) != 0 ? ~std::uint64_t{0} : 0;
  return (difference << 1) ^ sign;
}

std::int64_t FromDifference(std::uint64_t zigzag, std::int64_t before) {
  const std::uint64_t sign = (zigzag & 1) != 0 ? ~std::uint64_t{0} : 0;
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(before) + ((zigzag >> 1) ^ sign));
}

class Reader {
 public:
  explicit Reader(const std::string& bytes, std::size_t at = 0) : bytes_(bytes), at_(at) {}

  std::uint64_t Number() {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (at_ == bytes_.size()) throw Damaged();
      const auto byte = static_cast<unsigned char>(bytes_[at_++]);
      value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) return value;
    }
    throw Damaged();
  }
  std::int64_t After(std::int64_t before) { return FromDifference(Number(), before); }
  // A count of items that take at least one byte each: never more than the bytes left.
  std::size_t Count() {
    const std::uint64_t count = Number();
    if (count > bytes_.size() - at_) throw Damaged();
    return static_cast<std::size_t>(count);
  }
  std::string Text(std::size_t size) {
    if (size > bytes_.size() - at_) throw Damaged();
    std::string text = bytes_.substr(at_, size);
    at_ += size;
    return text;
  }
  std::size_t At() const { return at_; }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  const std::string& bytes_;
  std::size_t at_;
};

// The format byte, the raw size, then the raw bytes deflated.
std::string Compressed(const std::string& raw) {
  std::string packed(1, kFormat);
  PutNumber(packed, raw.size());
  const std::size_t head = packed.size();
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  packed.resize(head + size);
  const int result = compress2(reinterpret_cast<Bytef*>(packed.data() + head), &size,
                               reinterpret_cast<const Bytef*>(raw.data()),
                               static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION);
  if (result != Z_OK)
    throw std::runtime_error("не удалось сжать выгрузку (zlib " + std::to_string(result) + ")");
  packed.resize(head + size);
  return packed;
}

// Inflated piece by piece, so that a damaged size never makes a large allocation.
std::string Uncompressed(const std::string& packed) {
  if (packed.empty() || packed[0] != kFormat) throw Damaged();
  Reader head(packed, 1);
  const std::uint64_t size = head.Number();
  if (size > kLargestUnpacked) throw Damaged();
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw Damaged();
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data() + head.At()));
  stream.avail_in = static_cast<uInt>(packed.size() - head.At());
  std::string raw;
  char piece[65536];
  int result = Z_OK;
  while (result == Z_OK && raw.size() <= size) {
    stream.next_out = reinterpret_cast<Bytef*>(piece);
    stream.avail_out = sizeof piece;
    result = inflate(&stream, Z_NO_FLUSH);
    raw.append(piece, sizeof piece - stream.avail_out);
  }
  inflateEnd(&stream);
  if (result != Z_STREAM_END || raw.size() != size || stream.avail_in != 0) throw Damaged();
  return raw;
}

}  // namespace

// The count, then the card of every entry, then every entry's version code (0: no record,
// else 1 + the difference to the last version), then the moment of every record.
std::string PackEntries(const std::vector<RunEntry>& entries) {
  std::string raw;
  PutNumber(raw, entries.size());
  std::int64_t card = 0;
  for (const RunEntry& entry : entries) {
    PutNumber(raw, Difference(entry.card, card));
    card = entry.card;
  }
  std::int64_t version = 0;
  for (const RunEntry& entry : entries) {
    PutNumber(raw, entry.version == 0 ? 0 : Difference(entry.version, version) + 1);
    if (entry.version != 0) version = entry.version;
  }
  std::int64_t moment = 0;
  for (const RunEntry& entry : entries) {
    if (entry.version == 0) continue;
    PutNumber(raw, Difference(entry.fetchedAt, moment));
    moment = entry.fetchedAt;
  }
  return Compressed(raw);
}

std::vector<RunEntry> UnpackEntries(const std::string& packed) {
  const std::string raw = Uncompressed(packed);
  Reader in(raw);
  std::vector<RunEntry> entries(in.Count());
  std::int64_t card = 0;
  for (RunEntry& entry : entries) card = entry.card = in.After(card);
  std::int64_t version = 0;
  for (RunEntry& entry : entries) {
    const std::uint64_t code = in.Number();
    if (code == 0) continue;
    version = entry.version = FromDifference(code - 1, version);
    if (entry.version == 0) throw Damaged();
  }
  std::int64_t moment = 0;
  for (RunEntry& entry : entries) {
    if (entry.version != 0) moment = entry.fetchedAt = in.After(moment);
  }
  if (!in.AtEnd()) throw Damaged();
  return entries;
}

std::string PackLines(const std::vector<std::string>& lines) {
  std::string raw;
  PutNumber(raw, lines.size());
  for (const std::string& line : lines) {
    PutNumber(raw, line.size());
    raw += line;
  }
  return Compressed(raw);
}

std::vector<std::string> UnpackLines(const std::string& packed) {
  const std::string raw = Uncompressed(packed);
  Reader in(raw);
  std::vector<std::string> lines(in.Count());
  for (std::string& line : lines) line = in.Text(static_cast<std::size_t>(in.Number()));
  if (!in.AtEnd()) throw Damaged();
  return lines;
}
