#include "runtime/dos/HostTerminal.h"

#include <cerrno>
#include <termios.h>
#include <unistd.h>

#include "runtime/dos/Break.h"

namespace zaq::dos {

namespace {
constexpr size_t kFlushAt = 8192;
constexpr char kBackspace = 8;
constexpr char kDelete = 0x7F;
}  // namespace

struct HostTerminal::Saved {
  termios mode;
};

HostTerminal::HostTerminal(int inFd, int outFd)
    : in_(inFd), out_(outFd), inTty_(isatty(inFd) == 1), outTty_(isatty(outFd) == 1) {}

HostTerminal::~HostTerminal() {
  Flush();
  LeaveKeyMode();
  delete saved_;
}

void HostTerminal::Write(const char* data, size_t n) {
  pending_.append(data, n);
  // A screen shows each message at once, as DOS prints it; a file or pipe
  // gets larger pieces.
  if (outTty_ || pending_.size() >= kFlushAt) Flush();
}

void HostTerminal::Flush() {
  size_t done = 0;
  while (done < pending_.size()) {
    const ssize_t w = ::write(out_, pending_.data() + done, pending_.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;  // console output has no error path
    done += static_cast<size_t>(w);
  }
  pending_.clear();
}

void HostTerminal::DiscardTypeAhead() {
  if (inTty_) tcflush(in_, TCIFLUSH);
}

bool HostTerminal::EnterKeyMode() {
  if (!inTty_ || keyMode_) return keyMode_;
  if (saved_ == nullptr) saved_ = new Saved;
  if (tcgetattr(in_, &saved_->mode) != 0) return false;
  termios raw = saved_->mode;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(in_, TCSANOW, &raw) != 0) return false;
  keyMode_ = true;
  return true;
}

void HostTerminal::LeaveKeyMode() {
  if (!keyMode_) return;
  tcsetattr(in_, TCSANOW, &saved_->mode);
  keyMode_ = false;
}

int HostTerminal::ReadByte() {
  for (;;) {
    // A break that came between two reads ends the wait as one during it.
    if (BreakSignaled()) return -1;
    unsigned char c = 0;
    const ssize_t r = ::read(in_, &c, 1);
    if (r == 1) return c;
    if (r < 0 && errno == EINTR && !BreakSignaled()) continue;
    return -1;
  }
}

void HostTerminal::Echo(const char* s, size_t n) {
  Write(s, n);
  Flush();
}

int HostTerminal::ReadKey() {
  Flush();
  EnterKeyMode();
  const int c = ReadByte();
  LeaveKeyMode();
  if (c < 0) return -1;
  // Enter shows as a carriage return, as DOS echoes it.
  const char shown = c == '\n' ? '\r' : static_cast<char>(c);
  Echo(&shown, 1);
  return c;
}

int HostTerminal::ReadLine(char* buf, int max) {
  Flush();
  int count = 0;
  bool any = false;
  if (inTty_) {
    // Typed line with editing: characters beyond max are refused.
    EnterKeyMode();
    for (;;) {
      const int c = ReadByte();
      if (c < 0) break;
      any = true;
      if (c == '\n' || c == '\r') {
        Echo("\r", 1);
        LeaveKeyMode();
        return count;
      }
      if (c == kBackspace || c == kDelete) {
        if (count > 0) {
          --count;
          Echo("\b \b", 3);
        }
        continue;
      }
      if (count < max) {
        buf[count++] = static_cast<char>(c);
        const char ch = static_cast<char>(c);
        Echo(&ch, 1);
      }
    }
    LeaveKeyMode();
    // A break ends the answer however much was typed: the run ends.
    return any && !BreakSignaled() ? count : -1;
  }
  // Redirected input: the line up to LF; a CR before it is dropped.
  for (;;) {
    const int c = ReadByte();
    if (c < 0) break;
    any = true;
    if (c == '\n') break;
    if (count < max) buf[count++] = static_cast<char>(c);
  }
  if (!any || BreakSignaled()) return -1;
  if (count > 0 && buf[count - 1] == '\r') --count;
  Echo(buf, static_cast<size_t>(count));
  Echo("\r", 1);
  return count;
}

}  // namespace zaq::dos
