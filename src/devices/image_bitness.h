// The bitness of a Windows program or DLL, read from its headers. Windows loads a DLL only into a
// program of the DLL's own bitness: a 32-bit (x86) AIOUSB.dll never into the 64-bit (x64) build of
// this program, nor a 64-bit one into the 32-bit build. Plain reading of the PE format's headers,
// so that it is tested on every platform.
#pragma once

#include <filesystem>
#include <istream>
#include <optional>

enum class Bitness { k32, k64 };

// This program's own.
inline constexpr Bitness kProgramBitness = sizeof(void*) == 8 ? Bitness::k64 : Bitness::k32;

// The other one.
constexpr Bitness Other(Bitness bitness) {
  return bitness == Bitness::k64 ? Bitness::k32 : Bitness::k64;
}

// The bitness of the image whose bytes `image` reads from its start: 32 for a PE image for x86,
// 64 for one for x64; nothing for any other processor, or for what is no PE image.
std::optional<Bitness> ImageBitness(std::istream& image);
// The same of a file; nothing where it cannot be read.
std::optional<Bitness> FileBitness(const std::filesystem::path& file);
