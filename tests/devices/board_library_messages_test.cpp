// A board library that the program cannot use: its bitness read from its headers, and what the box
// then says, for either build of the program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "board_library_messages.h"
#include "image_bitness.h"
#include "temporary_folder.h"

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr std::uint16_t kX86 = 0x014C;
constexpr std::uint16_t kX64 = 0x8664;
constexpr std::uint16_t kArm64 = 0xAA64;

void PutLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) {
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// The headers of a PE image as far as the machine, and as much of the COFF header as a real one
// has: "MZ", the PE signature's offset at 0x3C, the signature there, the machine after it.
std::string Image(std::uint16_t machine, std::uint32_t peOffset = 0x80,
                  std::string_view signature = std::string_view("PE\0\0", 4)) {
  std::string bytes(peOffset + 24, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  PutLittleEndian(bytes, 0x3C, peOffset, 4);
  bytes.replace(peOffset, signature.size(), signature);
  PutLittleEndian(bytes, peOffset + 4, machine, 2);
  return bytes;
}

std::optional<Bitness> BitnessOf(const std::string& bytes) {
  std::istringstream image(bytes);
  return ImageBitness(image);
}

TEST(ImageBitnessTest, ThirtyTwoOrSixtyFourBitFromTheMachineOfAPeImageAndNothingForAnythingElse) {
  std::string signatureOnly = Image(kX86);
  signatureOnly.resize(0x80 + 5);  // the image ends within the machine
  std::string offsetPastTheEnd = Image(kX64);
  PutLittleEndian(offsetPastTheEnd, 0x3C, 0x1000, 4);
  std::string offsetAtTheTop = Image(kX64);
  PutLittleEndian(offsetAtTheTop, 0x3C, 0xFFFFFFFF, 4);
  const struct {
    const char* name;
    std::string bytes;
    std::optional<Bitness> expected;
  } cases[] = {
      {"x86", Image(kX86), Bitness::k32},
      {"x64", Image(kX64), Bitness::k64},
      {"x86 with its PE header far into the file", Image(kX86, 0x12340), Bitness::k32},
      {"ARM64", Image(kArm64), std::nullopt},
      {"no PE signature where the MS-DOS header points",
       Image(kX86, 0x80, std::string_view("NE\0\0", 4)), std::nullopt},
      {"an ELF library",
       "\x7f"
       "ELF\2\1\1" +
           std::string(64, '\0'),
       std::nullopt},
      {"no MS-DOS header", "ZM" + Image(kX86).substr(2), std::nullopt},
      {"empty", "", std::nullopt},
      {"ends within the MS-DOS header", Image(kX86).substr(0, 0x3E), std::nullopt},
      {"ends within the machine", signatureOnly, std::nullopt},
      {"the PE header's offset past the end", offsetPastTheEnd, std::nullopt},
      {"the PE header's offset at the top of its range", offsetAtTheTop, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BitnessOf(c.bytes), c.expected);
  }
}

// This test program's own file: a PE image of the build's bitness on Windows, none on Linux.
std::filesystem::path OwnFile() {
#if defined(_WIN32)
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
#else
  return std::filesystem::read_symlink("/proc/self/exe");
#endif
}

TEST(ImageBitnessTest, ReadsAFileAndAnswersNothingForOneThatCannotBeRead) {
  const test_support::TemporaryFolder folder("brellix-bitness");
  std::ofstream(folder.Path() / "AIOUSB.dll", std::ios::binary) << Image(kX86);
  EXPECT_EQ(FileBitness(folder.Path() / "AIOUSB.dll"), Bitness::k32);
  EXPECT_EQ(FileBitness(folder.Path() / "Tervox.dll"), std::nullopt);
  EXPECT_EQ(FileBitness(folder.Path()), std::nullopt);
#if defined(_WIN32)
  EXPECT_EQ(FileBitness(OwnFile()), kProgramBitness);
#else
  EXPECT_EQ(FileBitness(OwnFile()), std::nullopt);
#endif
}

const std::wstring kBeside = L"C:\\Program Files\\Brellix Test\\AIOUSB.dll";

// Where the library is of the other bitness, the box names the file, its bitness, the program's,
// and the build to install; in each build.
TEST(BoardLibraryMessagesTest, ALibraryOfTheOtherBitnessIsNamedWithTheBuildThatLoadsIt) {
  const std::wstring reason = L"Bad EXE format for %1.";
  EXPECT_EQ(LoadFailureText(kBeside, Bitness::k32, reason, Bitness::k64),
            kBeside +
                L" is a 32-bit library, but this is the 64-bit build of Brellix Test, which can "
                L"load only 64-bit libraries.\n\nFor the board's 32-bit libraries, install the "
                L"32-bit build of Brellix Test (brellix-test-" BRELLIX_VERSION_WIDE
                L"-win32.msi, or the .zip of that name); it may be installed beside this one.");
  EXPECT_EQ(LoadFailureText(kBeside, Bitness::k64, reason, Bitness::k32),
            kBeside +
                L" is a 64-bit library, but this is the 32-bit build of Brellix Test, which can "
                L"load only 32-bit libraries.\n\nFor the board's 64-bit libraries, install the "
                L"64-bit build of Brellix Test (brellix-test-" BRELLIX_VERSION_WIDE
                L"-win64.msi, or the .zip of that name); it may be installed beside this one.");
}

// Of the program's own bitness, or of none known, the loader's reason stands, with the file in
// place of its insert.
TEST(BoardLibraryMessagesTest, OtherwiseTheLoadersReasonWithItsInsertFilledIn) {
  for (const std::optional<Bitness> bitness :
       {std::optional<Bitness>(Bitness::k64), std::optional<Bitness>(std::nullopt)}) {
    EXPECT_EQ(
        LoadFailureText(kBeside, bitness, L"%1 is not a valid Win32 application.", Bitness::k64),
        kBeside + L" could not be loaded: " + kBeside + L" is not a valid Win32 application.");
  }
}

TEST(BoardLibraryMessagesTest, FilledInsertsLeavesNoPlaceholder) {
  const struct {
    const wchar_t* text;
    const wchar_t* expected;
  } cases[] = {
      {L"Bad EXE format for %1.", L"Bad EXE format for F."},
      {L"%1 is not a valid Win32 application.", L"F is not a valid Win32 application."},
      {L"%1 and %2, then %12 and %99", L"F and F, then F and F"},
      {L"100%% sure, %0 and % alone", L"100% sure, %0 and % alone"},
      {L"ends in %", L"ends in %"},
      {L"no insert", L"no insert"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FilledInserts(c.text, L"F"), c.expected) << testing::PrintToString(c.text);
  }
}

const std::vector<std::wstring> kSearched = {L"C:\\Program Files\\Brellix Test",
                                             L"C:\\Windows\\system32"};
const std::wstring kNotFound =
    L"Brellix Test needs AIOUSB.dll, the board's device library, and found it in none of these "
    L"folders:\n    C:\\Program Files\\Brellix Test\n    C:\\Windows\\system32";

// Found nowhere it looks, but the vendor's library is in the other build's system folder: the box
// says so, and names the build that loads it.
TEST(BoardLibraryMessagesTest, NotFoundNamesTheOtherBuildsSystemFoldersLibraryOfTheOtherBitness) {
  const std::wstring wow64 = L"C:\\Windows\\SysWOW64\\AIOUSB.dll";
  EXPECT_EQ(
      NotFoundText(L"AIOUSB.dll", L"the board's device library", kSearched,
                   FoundLibrary{wow64, Bitness::k32}, Bitness::k64),
      kNotFound + L"\n\nThe system folder of 32-bit programs holds " + wow64 +
          L", a 32-bit library, but this is the 64-bit build of Brellix Test, which can load only "
          L"64-bit libraries.\n\nFor the board's 32-bit libraries, install the 32-bit build of "
          L"Brellix Test (brellix-test-" BRELLIX_VERSION_WIDE
          L"-win32.msi, or the .zip of that name); it may be installed beside this one.");
  const std::wstring native = L"C:\\Windows\\system32\\AIOUSB.dll";
  const std::wstring fromTheThirtyTwoBitBuild =
      NotFoundText(L"AIOUSB.dll", L"the board's device library", kSearched,
                   FoundLibrary{native, Bitness::k64}, Bitness::k32);
  EXPECT_THAT(fromTheThirtyTwoBitBuild,
              HasSubstr(L"The system folder of 64-bit programs holds " + native +
                        L", a 64-bit library, but this is the 32-bit build"));
  EXPECT_THAT(fromTheThirtyTwoBitBuild, HasSubstr(L"-win64.msi"));
}

// Nothing there, or a library there of the program's own bitness (which is not the vendor's for
// the other build): the plain advice.
TEST(BoardLibraryMessagesTest, NotFoundWithoutALibraryOfTheOtherBitnessGivesThePlainAdvice) {
  const std::wstring plain =
      kNotFound +
      L"\n\nInstall the vendor's libraries for the board, or the simulated board that comes with "
      L"Brellix Test.";
  EXPECT_EQ(NotFoundText(L"AIOUSB.dll", L"the board's device library", kSearched, std::nullopt,
                         Bitness::k64),
            plain);
  EXPECT_EQ(
      NotFoundText(L"AIOUSB.dll", L"the board's device library", kSearched,
                   FoundLibrary{L"C:\\Windows\\SysWOW64\\AIOUSB.dll", Bitness::k64}, Bitness::k64),
      plain);
}

TEST(BoardLibraryMessagesTest, AMissingCallIsNamedWithItsLibrary) {
  EXPECT_EQ(MissingCallText(kBeside, L"ResolveDeviceIndex"),
            kBeside + L" lacks the call ResolveDeviceIndex, which Brellix Test needs.");
}

}  // namespace
