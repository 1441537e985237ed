#include "image_bitness.h"

#include <array>
#include <cstdint>
#include <fstream>

namespace {

// The MS-DOS header's "MZ", and where it keeps the offset of the PE signature.
constexpr std::streamoff kPeOffsetAt = 0x3C;
// The PE signature, "PE\0\0", followed by the COFF header, whose first field is the machine.
constexpr std::array<char, 4> kPeSignature = {'P', 'E', '\0', '\0'};
constexpr std::uint16_t kMachineX86 = 0x014C;
constexpr std::uint16_t kMachineX64 = 0x8664;

// A little-endian unsigned value of `Size` bytes at the reader's place; nothing where the image
// ends first.
template <std::size_t Size>
std::optional<std::uint32_t> ReadLittleEndian(std::istream& image) {
  std::array<char, Size> bytes{};
  if (!image.read(bytes.data(), Size)) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (std::size_t i = Size; i-- > 0;) {
    value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  }
  return value;
}

}  // namespace

std::optional<Bitness> ImageBitness(std::istream& image) {
  std::array<char, 2> mz{};
  if (!image.read(mz.data(), mz.size()) || mz[0] != 'M' || mz[1] != 'Z' ||
      !image.seekg(kPeOffsetAt)) {
    return std::nullopt;
  }
  const auto peOffset = ReadLittleEndian<4>(image);
  std::array<char, 4> signature{};
  if (!peOffset || !image.seekg(static_cast<std::streamoff>(*peOffset)) ||
      !image.read(signature.data(), signature.size()) || signature != kPeSignature) {
    return std::nullopt;
  }
  switch (ReadLittleEndian<2>(image).value_or(0)) {
    case kMachineX86:
      return Bitness::k32;
    case kMachineX64:
      return Bitness::k64;
    default:
      return std::nullopt;
  }
}

std::optional<Bitness> FileBitness(const std::filesystem::path& file) {
  std::ifstream image(file, std::ios::binary);
  if (!image) {
    return std::nullopt;
  }
  return ImageBitness(image);
}
