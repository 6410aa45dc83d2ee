#include "shell/Startup.h"

#include <optional>
#include <string>

#include "runtime/Console.h"
#include "runtime/FileIo.h"
#include "runtime/WorkAreas.h"
#include "runtime/dos/DosHost.h"
#include "runtime/dos/StandardStreams.h"
#include "shell/CommandLine.h"
#include "shell/CommandPresets.h"
#include "shell/CommandTail.h"
#include "shell/Drivers.h"
#include "shell/FileOptionActions.h"
#include "shell/HostArguments.h"
#include "shell/Run.h"
#include "shell/UsagePages.h"

namespace zaq {

namespace {

// The archive name goes into ArcIn and ArcOut; its directory into the
// archive DirPath both refer to.
void PlaceArchiveName(const NameArg& name, bool found, const Settings& s, FileIo& io) {
  if (found) {
    io.arcIn.drive = name.drive;
    io.arcIn.name = name.pattern;
    io.archiveDir = name.dir;
  }
  if (!s.anyExtension) {
    io.arcIn.name.c[8] = 'Z';
    io.arcIn.name.c[9] = 'A';
    io.arcIn.name.c[10] = 'Q';
  }
  io.arcIn.dir = &io.archiveDir;
  io.arcOut.dir = &io.archiveDir;
  io.arcOut.drive = io.arcIn.drive;
  io.arcOut.name = io.arcIn.name;
}

void ReadEnvironmentSwitches(dos::DosHost& host, Console& console, CommandLine& words) {
  std::optional<std::string> value = host.GetEnv("ZAQ_SW");
  if (!value) return;
  console.PrintText("\r\nUsing environment variable: ZAQ_SW=");
  // The value is CP437 like the command line; controls are shown as "?".
  console.PrintText(NameToConsole(WithoutPasswords(*value)));
  console.PrintText("\r\n");
  words.ReadOtherWords(*value);
}

int RunCommand(dos::DosHost& host, Console& console, Settings& settings, const TailStart& start) {
  // The host always reports a DOS version of at least 2, so directory work
  // stays on.
  (void)host.MajorVersion();

  // Start points Ctrl-Break to the break flag and reads the start-up
  // directory.
  FileIo io(host, console, settings);
  io.Start();
  io.createArchiveDirectory = IsAddCommand(start.command);

  FileOptionActions actions(io);
  CommandLine words(host.CommandTail().substr(start.words), settings, actions);
  NameArg archive;
  bool found = words.ReadUntilName(archive);
  PlaceArchiveName(archive, found, settings, io);

  if (!settings.inhibitEnv) ReadEnvironmentSwitches(host, console, words);

  WorkAreas areas(host.MemoryTop());
  if (!areas.LayoutSelection()) io.AbortRun("\r\nFree memory too small");

  ApplyCommandSettings(start.command, settings);

  Run run{host, host.terminal(), console, settings, io, areas, words, words, start.command};
  FindCommand(start.command)->driver(run);
  // Drivers end the run themselves; one that returns ends it normally.
  io.FinishRun("");
}

}  // namespace

int RunZaq(int argc, char** argv) {
  dos::OpenClosedStandardStreams();
  dos::DosHost host;
  host.SetArguments(argc, argv);
  host.SetCommandTail(CommandTailOf(host.Arguments(), host));
  return RunZaqOn(host);
}

int RunZaqOn(dos::DosHost& host) {
  Settings settings;
  Console console(host.terminal(), settings);

  PrintBanner(console);
  TailStart start = ClassifyTail(host.CommandTail());
  if (start.kind == StartKind::Command) return RunCommand(host, console, settings, start);
  if (start.kind == StartKind::Help) {
    ShowHelpText(console);
  } else {
    ShowUsagePages(console);
  }
  host.terminal().Flush();
  return kExitOk;
}

}  // namespace zaq
