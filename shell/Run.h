// The run context: every object one run of the program works with, built
// once at start-up and handed by reference to the command driver.
#pragma once

#include "zaq/NameSource.h"
#include "zaq/Settings.h"

namespace zaq {

namespace dos {
class DosHost;
class Terminal;
}  // namespace dos
class Console;
class FileIo;
class WorkAreas;
class CommandLine;

struct Run {
  dos::DosHost& host;
  dos::Terminal& terminal;
  Console& console;
  Settings& settings;
  FileIo& io;  // the file records; the archive name is in io.arcIn / io.arcOut / io.archiveDir
  WorkAreas& areas;
  // The words after the archive name: names to select, with the options
  // among them applied as NextName reaches them.
  CommandLine& words;
  NameSource& names;  // the same reader, as the selection layer sees it
  char command = 0;   // the command letter, upper case (A D E F G L M N R S T U V X)
};

}  // namespace zaq
