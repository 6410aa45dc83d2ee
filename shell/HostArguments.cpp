#include "shell/HostArguments.h"

#include <string_view>

#include "runtime/dos/DosHost.h"
#include "shell/CommandTail.h"
#include "shell/Drivers.h"
#include "shell/NameParser.h"
#include "shell/Options.h"

namespace zaq {

namespace {

std::string JoinedTail(const std::vector<std::string>& args) {
  std::string tail;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += dos::HostTextToDos(args[i]);
  }
  return tail;
}

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// The last component's extension, "" when it has none.
std::string_view ExtensionOf(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = last.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : last.substr(dot + 1);
}

bool IsZaqExtension(std::string_view ext) {
  return ext.size() == 3 && UpperAscii(ext[0]) == 'Z' && UpperAscii(ext[1]) == 'A' && UpperAscii(ext[2]) == 'Q';
}

class TailBuilder {
 public:
  TailBuilder(dos::DosHost& host, char command) : host_(host), adds_(IsAddCommand(command)) {}

  std::string Word(const std::string& arg) {
    if (!optionsOff_ && arg.size() > 1 && arg[0] == '-') return OptionWord(arg);
    if (!archiveSeen_) {
      archiveSeen_ = true;
      return ArchiveName(arg);
    }
    if (adds_ && !HasWildcard(arg)) return HostName(arg, false);
    return dos::HostTextToDos(arg);
  }

 private:
  // The DOS path of a host name, or the word as it is.
  std::string HostName(const std::string& text, bool lastMayBeMissing) {
    std::string dos;
    if (!text.empty() && host_.DosPathOf(text, base_, lastMayBeMissing, dos)) return dos;
    return dos::HostTextToDos(text);
  }

  // The archive name: the file as typed when it exists (its extension is
  // replaced by ZAQ unless -a, so only a ZAQ file is meant then), the name
  // with .zaq added, or a new archive in an existing directory.
  std::string ArchiveName(const std::string& text) {
    const std::string_view ext = ExtensionOf(text);
    std::string dos;
    std::vector<std::string> tries;
    if (settings_.anyExtension || IsZaqExtension(ext)) tries.push_back(text);
    if (!settings_.anyExtension && ext.empty() && text.find('.', text.find_last_of("/\\") + 1) == std::string::npos) {
      tries.push_back(text + ".zaq");
      tries.push_back(text + ".ZAQ");
    }
    for (const std::string& t : tries)
      if (host_.DosPathOf(t, base_, false, dos)) return dos;
    // A new archive (or a typo): its directory by the host name, the file
    // name as typed.
    const size_t slash = text.find_last_of("/\\");
    if (slash != std::string::npos && host_.DosPathOf(text.substr(0, slash + 1), base_, false, dos))
      return dos + dos::HostTextToDos(text.substr(slash + 1));
    return dos::HostTextToDos(text);
  }

  // An option word: the names of -ha, -hw and -hu are host names; the
  // other options are passed over as the word reader will apply them.
  std::string OptionWord(const std::string& arg) {
    size_t pos = 0;
    while (pos + 1 < arg.size() && arg[pos] == '-') {
      const char letter = UpperAscii(arg[pos + 1]);
      if (letter == 'H' && pos + 2 < arg.size()) {
        const char h = UpperAscii(arg[pos + 2]);
        if (h == 'A' || h == 'W' || h == 'U') {
          const std::string name = arg.substr(pos + 3);
          const std::string shown = HostName(name, h != 'U');
          // Later relative names are looked up where -ha leads.
          std::string dir;
          if (h == 'A' && host_.HostDirectoryOf(name, base_, dir)) base_ = dir;
          return dos::HostTextToDos(arg.substr(0, pos + 3)) + shown;
        }
      }
      NoOptionActions none;
      const OptionStep step = ApplyOption(arg, pos + 1, settings_, none);
      if (step.action == WordAction::OptionsOff) optionsOff_ = true;
      pos = step.next;
    }
    // Characters after the options are a name, read as it stands.
    if (pos < arg.size() && !archiveSeen_) archiveSeen_ = true;
    return dos::HostTextToDos(arg);
  }

  dos::DosHost& host_;
  const bool adds_;
  Settings settings_;  // scratch: only -a and -- matter here
  std::string base_;   // where relative host names are looked up ("" = here)
  bool optionsOff_ = false;
  bool archiveSeen_ = false;
};

}  // namespace

std::string CommandTailOf(const std::vector<std::string>& args, dos::DosHost& host) {
  const std::string joined = JoinedTail(args);
  const TailStart start = ClassifyTail(joined);
  // Only a command word standing alone is followed by words to look at.
  if (start.kind != StartKind::Command || args[0].find(' ') != std::string::npos) return joined;
  std::string tail = dos::HostTextToDos(args[0]);
  TailBuilder builder(host, start.command);
  for (size_t i = 1; i < args.size(); ++i) {
    tail += ' ';
    tail += builder.Word(args[i]);
  }
  return tail;
}

}  // namespace zaq
