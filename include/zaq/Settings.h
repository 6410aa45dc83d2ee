// Every option value of one run, with its default. One record per run;
// every layer reads the settings it needs from it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "zaq/DosTypes.h"

namespace zaq {

// One setting per condition letter, in the order 0 1 O N T A S L D E.
enum class CondIndex : uint8_t {
  Missing = 0,      // "0" destination does not exist
  Exists = 1,       // "1" destination exists
  Older = 2,        // "O" destination older than source
  Newer = 3,        // "N" destination same age or newer
  OtherDate = 4,    // "T" date and time differ
  SameDate = 5,     // "A" same date and time
  Shorter = 6,      // "S" destination shorter
  Longer = 7,       // "L" destination same length or longer
  OtherLength = 8,  // "D" lengths differ
  SameLength = 9,   // "E" same length
};
inline constexpr char kConditionLetters[11] = "01ONTASLDE";

inline constexpr uint8_t kCondSkip = 0;
inline constexpr uint8_t kCondQuery = 1;
inline constexpr uint8_t kCondAct = 255;

struct ConditionTable {
  std::array<uint8_t, 10> v{};
  uint8_t& operator[](CondIndex i) { return v[static_cast<size_t>(i)]; }
  uint8_t operator[](CondIndex i) const { return v[static_cast<size_t>(i)]; }
  static ConditionTable OverwriteDefault() {
    ConditionTable t;
    t.v.fill(kCondAct);
    t[CondIndex::Exists] = kCondQuery;
    return t;
  }
  static ConditionTable DeleteDefault() {
    ConditionTable t;
    t.v.fill(kCondAct);
    t[CondIndex::Missing] = kCondSkip;
    t[CondIndex::Exists] = kCondSkip;
    return t;
  }
  bool operator==(const ConditionTable&) const = default;
};

enum class BackupMode : uint8_t { None, Keep, KeepUntilNormalEnd };
enum class StreamVariant : uint8_t { Standard, Old0, V1, V2, V28 };

// A file named by an option (-f, -u, -hu, -ha, -hw): drive, 8.3 name and
// directory as the name parser produced them.
struct NamedFile {
  bool given = false;
  uint8_t drive = 0;
  ShortName name;
  DirPath dir;
};

// -ht not given: the name list takes every name offered.
inline constexpr uint32_t kTakeAllNames = UINT32_MAX;

struct Settings {
  // Selection.
  bool walkBase = false;       // -r / -rx: walk subdirectories for names without a directory
  bool walkSpecified = false;  // -s / -sx: walk subdirectories for names with a directory
  bool matchAnyDir = false;    // set by -r and -rx: archive side, names without a directory match every directory
  bool matchDeeper = false;    // set by -s and -sx: archive side, a pattern directory matches deeper ones
  uint8_t searchAttrs = kAttrSearchDefault;  // -w
  uint8_t attrMask = 0xFF;                   // -j
  bool keepDoubles = false;                  // -q
  uint32_t skipNames = 0;                    // -hs
  uint32_t takeNames = kTakeAllNames;        // -ht; the default takes every name
  bool fullPath = false;                     // -hf

  // Conditions.
  ConditionTable overwrite = ConditionTable::OverwriteDefault();  // -o
  ConditionTable del = ConditionTable::DeleteDefault();           // -d

  // Archive.
  bool anyExtension = false;  // -a
  bool keepDate = false;      // -k (wins over -l)
  bool latestDate = false;    // -l
  BackupMode backup = BackupMode::None;  // -hb, -hk (-hk wins)
  bool multiVolume = false;   // -v
  bool volumePrompt = false;  // -v?
  uint32_t volumeSize = 65280;
  bool ignoreDirs = false;    // -i
  std::string password;       // -g, case kept; empty = garbling off

  // Places.
  uint8_t tempDrive = 0;  // -b, -hw
  NamedFile workDir;      // -hw
  NamedFile listOutName;  // -f
  NamedFile dictionary;   // -hu
  bool solid = false;     // -ho

  // Interaction.
  bool noPathInNames = false;  // -n
  bool noProgress = false;     // -p
  bool noBeep = false;         // -!
  bool singleKey = false;      // -y
  bool assumeYes = false;      // -hy
  uint16_t pageSize = 23;      // -hp
  bool inhibitEnv = false;     // -+

  // Data range per file.
  uint32_t skipBytes = 0;           // -hn
  uint32_t takeBytes = 0xFFFFFFFF;  // -hl
  bool lengthsOnly = false;         // -hl!

  // Compression.
  bool store = false;               // -m0
  bool compressOnly = false;        // -c
  uint8_t mainSizeMinusOne = 4;     // -z, held as N - 1 in 8 bits
  uint8_t divisionLimit = 62;       // -t
  uint8_t tokenDivisionLimit = 62;  // -h4
  uint16_t chainBudget = 65535;     // -e
  uint16_t collapseLength = 512;    // -hc, CollapseLength
  uint16_t deltaLimit = 4;          // -hz, DeltaLimit
  uint16_t matchCost = 265;         // -h0, low byte used
  uint16_t runLimit = 255;          // -h3
  uint16_t elementSize = 1;         // -h5, ElementSize
  StreamVariant variant = StreamVariant::Standard;  // -0 -1 -2 -28
  std::array<uint16_t, 4> splitThreshold{22, 22, 22, 22};

  // Distance of the delta read filter: 3 for -2, 1 for -28, 0 otherwise.
  unsigned FilterDistance() const {
    return variant == StreamVariant::V2 ? 3 : variant == StreamVariant::V28 ? 1 : 0;
  }
};

}  // namespace zaq
