/*
 * Defines the vocabulary the namespace code answers in: signed result codes, bit flags for
 * attributes, enumeration and names, special folder numbers and a split 64-bit timestamp.
 * Everything is constexpr, so the values can be used in constant expressions and need no source
 * file of their own. A result's sign tells success from failure, and a successful result may carry
 * more, as compareResult() packs an order into the low 16 bits for compareOrder() to unpack.
 * fileTimeFromUnix() and fileTimeTicks() likewise form a pair, one splitting a tick count into
 * halves and the other joining them again.
 */
#pragma once

#include <cstdint>

// Result codes and the numeric flags the namespace answers with. The values
// are the customary ones, so code written against them reads as usual.
namespace platform {

using HRESULT = std::int32_t;
using SFGAOF = std::uint32_t;
using SHCONTF = std::uint32_t;
using SHGDNF = std::uint32_t;

// Tests only the sign, so S_FALSE (1) and the results of compareResult() count as success too. A
// check against S_OK alone is stricter than this one.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
// The failure codes have the top bit set and do not fit a signed 32-bit literal; the cast makes
// them negative, which is what FAILED() relies on. 0x80004001 becomes -2147467263.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
// From here on the low 16 bits carry a system error number under the common prefix 0x8007:
// 0x80070002 holds 2, and 0x800700B7 holds 183.
constexpr HRESULT E_FILE_NOT_FOUND = static_cast<HRESULT>(0x80070002u);   // ERROR_FILE_NOT_FOUND
constexpr HRESULT E_ACCESS_DENIED = static_cast<HRESULT>(0x80070005u);    // ERROR_ACCESS_DENIED
constexpr HRESULT E_INVALID_NAME = static_cast<HRESULT>(0x8007007Bu);     // ERROR_INVALID_NAME
constexpr HRESULT E_ALREADY_EXISTS = static_cast<HRESULT>(0x800700B7u);   // ERROR_ALREADY_EXISTS
constexpr HRESULT E_NAME_TOO_LONG = static_cast<HRESULT>(0x800700CEu);    // ERROR_FILENAME_EXCED_RANGE

// A comparison's order as a successful result: the low 16 bits hold the
// signed order (negative, 0, positive).
constexpr HRESULT compareResult(int order)
{
    // Reducing the order to its sign first keeps a large difference from being cut to 16 bits:
    // 65536 would otherwise turn into 0, "equal". Going through uint16_t turns -1 into 0xFFFF, so
    // the result is 65535, still a success; compareOrder() reads those bits back as -1.
    return static_cast<HRESULT>(static_cast<std::uint16_t>(order < 0 ? -1 : (order > 0 ? 1 : 0)));
}
// The signed order held by a comparison's result.
constexpr int compareOrder(HRESULT hr) { return static_cast<std::int16_t>(hr & 0xFFFF); }

// Item attributes.
constexpr SFGAOF SFGAO_CANCOPY = 0x00000001;
constexpr SFGAOF SFGAO_CANMOVE = 0x00000002;
constexpr SFGAOF SFGAO_CANLINK = 0x00000004;
constexpr SFGAOF SFGAO_STORAGE = 0x00000008;
constexpr SFGAOF SFGAO_CANRENAME = 0x00000010;
constexpr SFGAOF SFGAO_CANDELETE = 0x00000020;
constexpr SFGAOF SFGAO_HASPROPSHEET = 0x00000040;
constexpr SFGAOF SFGAO_DROPTARGET = 0x00000100;
// The union of the copy, move, link, rename, delete, property sheet and drop target bits (0x7 +
// 0x70 + 0x100). SFGAO_STORAGE (0x8) lies among them but is not part of the mask.
constexpr SFGAOF SFGAO_CAPABILITYMASK = 0x00000177;
constexpr SFGAOF SFGAO_ENCRYPTED = 0x00002000;
constexpr SFGAOF SFGAO_ISSLOW = 0x00004000;
constexpr SFGAOF SFGAO_GHOSTED = 0x00008000;
constexpr SFGAOF SFGAO_LINK = 0x00010000;
constexpr SFGAOF SFGAO_SHARE = 0x00020000;
constexpr SFGAOF SFGAO_READONLY = 0x00040000;
constexpr SFGAOF SFGAO_HIDDEN = 0x00080000;
// Covers the six bits from SFGAO_ISSLOW to SFGAO_HIDDEN; SFGAO_ENCRYPTED (0x2000) falls just below
// it.
constexpr SFGAOF SFGAO_DISPLAYATTRMASK = 0x000FC000;
constexpr SFGAOF SFGAO_NONENUMERATED = 0x00100000;
constexpr SFGAOF SFGAO_NEWCONTENT = 0x00200000;
constexpr SFGAOF SFGAO_STREAM = 0x00400000;
constexpr SFGAOF SFGAO_STORAGEANCESTOR = 0x00800000;
constexpr SFGAOF SFGAO_VALIDATE = 0x01000000;
constexpr SFGAOF SFGAO_REMOVABLE = 0x02000000;
constexpr SFGAOF SFGAO_COMPRESSED = 0x04000000;
constexpr SFGAOF SFGAO_BROWSABLE = 0x08000000;
constexpr SFGAOF SFGAO_FILESYSANCESTOR = 0x10000000;
constexpr SFGAOF SFGAO_FOLDER = 0x20000000;
constexpr SFGAOF SFGAO_FILESYSTEM = 0x40000000;
constexpr SFGAOF SFGAO_HASSUBFOLDER = 0x80000000;
// The same single bit as SFGAO_HASSUBFOLDER. It is the top bit, which is why SFGAOF has to be
// unsigned.
constexpr SFGAOF SFGAO_CONTENTSMASK = 0x80000000;

// Enumeration flags.
constexpr SHCONTF SHCONTF_FOLDERS = 0x0020;
constexpr SHCONTF SHCONTF_NONFOLDERS = 0x0040;
constexpr SHCONTF SHCONTF_INCLUDEHIDDEN = 0x0080;

// Display name flags.
constexpr SHGDNF SHGDN_NORMAL = 0x0000;
// SHGDN_NORMAL is zero, so it is the absence of the other bits and cannot be found with a bitwise
// and.
constexpr SHGDNF SHGDN_INFOLDER = 0x0001;
constexpr SHGDNF SHGDN_FOREDITING = 0x1000;
constexpr SHGDNF SHGDN_FORADDRESSBAR = 0x4000;
constexpr SHGDNF SHGDN_FORPARSING = 0x8000;

// What a file-information question asks for (getFileInfo).
using SHGFIF = std::uint32_t;
constexpr SHGFIF SHGFI_ICON = 0x000000100;
constexpr SHGFIF SHGFI_DISPLAYNAME = 0x000000200;
constexpr SHGFIF SHGFI_TYPENAME = 0x000000400;
constexpr SHGFIF SHGFI_SYSICONINDEX = 0x000004000;
constexpr SHGFIF SHGFI_OPENICON = 0x000000002;
constexpr SHGFIF SHGFI_SMALLICON = 0x000000001;
constexpr SHGFIF SHGFI_PIDL = 0x000000008;

// Column formats and default column states of the details.
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
using SHCOLSTATEF = std::uint32_t;
constexpr SHCOLSTATEF SHCOLSTATE_TYPE_STR = 0x1;
constexpr SHCOLSTATEF SHCOLSTATE_TYPE_INT = 0x2;
// The types are numbers, not separate bits: 0x3 contains both 0x1 and 0x2. Testing a state for
// SHCOLSTATE_TYPE_STR with a bitwise and also matches a date column, so the low bits have to be
// compared as a whole.
constexpr SHCOLSTATEF SHCOLSTATE_TYPE_DATE = 0x3;
constexpr SHCOLSTATEF SHCOLSTATE_ONBYDEFAULT = 0x10;
constexpr SHCOLSTATEF SHCOLSTATE_SLOW = 0x20;
constexpr SHCOLSTATEF SHCOLSTATE_HIDDEN = 0x100;

// File attributes of the find data.
constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
constexpr std::uint32_t FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr std::uint32_t FILE_ATTRIBUTE_REPARSE_POINT = 0x400; // a symbolic link

// Image extraction flags.
constexpr std::uint32_t IEIFLAG_ASYNC = 0x0001;
constexpr std::uint32_t IEIFLAG_CACHE = 0x0002;
constexpr std::uint32_t IEIFLAG_ASPECT = 0x0004;
constexpr std::uint32_t IEIFLAG_OFFLINE = 0x0008;
constexpr std::uint32_t IEIFLAG_SCREEN = 0x0020;
constexpr std::uint32_t IEIFLAG_ORIGSIZE = 0x0040;

// A point in time as 100-nanosecond intervals since 1601-01-01 UTC, split
// in two 32-bit halves as it is customarily passed.
struct FILETIME {
    // The halves must be joined before doing arithmetic or comparing times; the low one wraps
    // about every 429 seconds.
    std::uint32_t dwLowDateTime = 0;
    std::uint32_t dwHighDateTime = 0;
};
// The FILETIME of a Unix time (seconds and nanoseconds since 1970).
constexpr FILETIME fileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds)
{
    // The constant is the number of seconds from 1601 to 1970. Earlier times would give a negative
    // count, which the unsigned halves cannot hold, so they become the zero FILETIME, the same
    // value that 1601-01-01 itself gives.
    if (seconds < -11644473600LL)
        return FILETIME{};
    // One second is 10,000,000 ticks and what is left below 100 ns is dropped: 0 s and 150 ns give
    // 116444736000000001. The product is formed in signed 64 bits, so seconds plus the offset must
    // stay below about 922 billion.
    const std::uint64_t ticks = static_cast<std::uint64_t>((seconds + 11644473600LL) * 10000000LL + nanoseconds / 100);
    return FILETIME{static_cast<std::uint32_t>(ticks & 0xFFFFFFFFu), static_cast<std::uint32_t>(ticks >> 32)};
}
constexpr std::uint64_t fileTimeTicks(FILETIME t)
{
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// Special folder identifiers.
constexpr int CSIDL_DESKTOP = 0;
// Zero is a valid identifier (CSIDL_DESKTOP), so it cannot stand for "no folder".
constexpr int CSIDL_INTERNET = 1;
constexpr int CSIDL_PROGRAMS = 2;
constexpr int CSIDL_CONTROLS = 3;
constexpr int CSIDL_PRINTERS = 4;
constexpr int CSIDL_PERSONAL = 5;
constexpr int CSIDL_FAVORITES = 6;
constexpr int CSIDL_STARTUP = 7;
constexpr int CSIDL_RECENT = 8;
constexpr int CSIDL_SENDTO = 9;
constexpr int CSIDL_BITBUCKET = 10;
constexpr int CSIDL_STARTMENU = 11;
// The numbering has gaps (12 to 15 here, later 41, 42 and 44), so the identifiers suit a map's
// keys, as in NamespacePlaces::specialFolders, better than array indexes.
constexpr int CSIDL_DESKTOPDIRECTORY = 16;
constexpr int CSIDL_DRIVES = 17;
constexpr int CSIDL_NETWORK = 18;
constexpr int CSIDL_NETHOOD = 19;
constexpr int CSIDL_FONTS = 20;
constexpr int CSIDL_TEMPLATES = 21;
constexpr int CSIDL_COMMON_STARTMENU = 22;
constexpr int CSIDL_COMMON_PROGRAMS = 23;
constexpr int CSIDL_COMMON_STARTUP = 24;
constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 25;
constexpr int CSIDL_APPDATA = 26;
constexpr int CSIDL_PRINTHOOD = 27;
constexpr int CSIDL_LOCAL_APPDATA = 28;
constexpr int CSIDL_ALTSTARTUP = 29;
constexpr int CSIDL_COMMON_ALTSTARTUP = 30;
constexpr int CSIDL_COMMON_FAVORITES = 31;
constexpr int CSIDL_INTERNET_CACHE = 32;
constexpr int CSIDL_COOKIES = 33;
constexpr int CSIDL_HISTORY = 34;
constexpr int CSIDL_COMMON_APPDATA = 35;
constexpr int CSIDL_WINDOWS = 36;
constexpr int CSIDL_SYSTEM = 37;
constexpr int CSIDL_PROGRAM_FILES = 38;
constexpr int CSIDL_MYPICTURES = 39;
constexpr int CSIDL_PROFILE = 40;
constexpr int CSIDL_PROGRAM_FILES_COMMON = 43;
constexpr int CSIDL_COMMON_TEMPLATES = 45;
constexpr int CSIDL_COMMON_DOCUMENTS = 46;

} // namespace platform
