// The store's packs read back from any bytes: the input as a whole pack (its head and
// its compressed body) and, compressed here, as a pack's body. Reading either gives a
// DamagedPack or what packing it again gives back unchanged; nothing else.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "store/packed_run.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// `body` as the pack format holds it: the format byte, its size, then deflated.
std::string AsPack(const std::string& body) {
  std::string pack(1, '\1');
  for (std::uint64_t size = body.size(); ; size >>= 7) {
    pack += static_cast<char>((size & 0x7f) | (size >= 0x80 ? 0x80 : 0));
    if (size < 0x80) break;
  }
  uLongf bound = compressBound(static_cast<uLong>(body.size()));
  std::string deflated(bound, '\0');
  compress(reinterpret_cast<Bytef*>(deflated.data()), &bound,
           reinterpret_cast<const Bytef*>(body.data()), static_cast<uLong>(body.size()));
  deflated.resize(bound);
  return pack + deflated;
}

void ReadBack(const std::string& pack) {
  try {
    const std::vector<RunEntry> entries = UnpackEntries(pack);
    Check(UnpackEntries(PackEntries(entries)) == entries);
  } catch (const DamagedPack&) {
  }
  try {
    const std::vector<std::string> lines = UnpackLines(pack);
    Check(UnpackLines(PackLines(lines)) == lines);
  } catch (const DamagedPack&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ReadBack(bytes);
  ReadBack(AsPack(bytes));
  return 0;
}
