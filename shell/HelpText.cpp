#include "shell/HelpText.h"

namespace zaq {

namespace {

constexpr std::string_view kHelp = R"ZAQHELP(
                           ZAQ file archiver, version 2.16m

Contents

  1. Synopsis
  2. Description
     2.1 Usage
     2.2 File names
     2.3 Using zaq on Linux
     2.4 Main defaults
     2.5 Answers at queries
  3. Commands
     3.1 Adding commands: A, M, U, F
     3.2 Extracting commands: E, X, T, S
     3.3 Modifying commands: D, G, R, N
     3.4 Listing commands: L, V
  4. Options
     4.1 Options for all commands
     4.2 Options for adding commands
     4.3 Options for extracting commands
     4.4 Options for adding and extracting commands
     4.5 Options for modifying and listing commands
     4.6 Compression options
  5. Exit status
  6. Environment
  7. Files
  8. Examples

1. Synopsis

  ZAQ <command> [-<option>...] <ArchiveName>[.ZAQ] [files...] [-uList] [-x...]

2. Description

  ZAQ packs files into one archive file with its own compression method,
  lists the archive, extracts, tests or shows its files, and deletes,
  renames, garbles or moves entries inside it.

2.1 Usage

  The command is the first word; only its first letter counts, so "a",
  "A" and "add" all name the add command. ZAQ alone, a command with
  nothing after it, or a first word that names no command shows three
  short usage pages. ZAQ ? prints this text; redirect it into a file to
  keep it: ZAQ ?>ZAQ.DOC

  Options begin with "-". They may stand before the archive name, after
  it among the file names, or in the environment variable ZAQ_SW.
  Options without a parameter may be written together without blanks,
  as in -c-t-l-hk-bd-e256. Upper and lower case make no difference,
  except in passwords. An option with a parameter takes the characters
  that follow it: -ct8 is option -c followed by the file name T8.
  The option -- makes every later word a file name, even one that
  begins with "-": ZAQ a arc -- -music adds the file -MUSIC.

  Settings take effect in this order, later ones overriding earlier:
  the defaults; options before the archive name; options in ZAQ_SW;
  the settings the command implies; options after the archive name,
  each from the place where it stands, so it governs the file names
  after it. The option -+ before the archive name keeps ZAQ_SW unread.
  When ZAQ_SW is used, its value is shown with any password as stars.

  A list file given with -u<file> holds one name per line; each line
  ends with CR LF and holds at most 126 characters; a blank ends the
  name, so the rest of the line may be a comment. A last line without
  CR LF is not read. -x-u<file> excludes every name of the list.

2.2 File names

  File names follow the 8.3 rules: up to 8 characters of name and 3 of
  extension; longer parts are cut. A name may begin with a drive (C:)
  and a directory (SUB\ or SUB/). The wildcards "?" (one character) and
  "*" (the rest of the name or of the extension) select several files.
  README names the file README without extension only, * every file
  without extension, *.* every file. Without file names a command
  works on all files (*.*); with only -x names, on all files but those.

  A name without a directory selects only the top-level entries (those
  stored without a directory), and files of the current directory; -r
  makes it reach every directory. A name with a directory selects that
  directory only; -s adds the directories below it. X and V set -r and
  -s themselves.

2.3 Using zaq on Linux

  The Linux file system is drive C:, its root "/" is C:\ and the
  current directory is that of the shell. Every file appears under an
  8.3 name: a name that is one already is used in upper case; any
  other gets an alias made of the first letters of its name that DOS
  allows, "~", a number and the first three letters of its extension
  ("Readme First.txt" is README~1.TXT). Questions and messages show
  such a file as README~1.TXT ("Readme First.txt").

  Where a file of the host is meant, its host name may be typed as it
  is: the archive name, the directories of -ha and -hw, the file of -hu,
  and the file names of the adding commands without wildcards
  (zaq a arch "Readme First.txt"). Wildcards match the 8.3 names, and
  the names given to the other commands select archive entries by the
  names they are stored under.

  Quote wildcards so that the shell leaves them to ZAQ: zaq x arch
  '*.txt'. A lone ? must be quoted too: zaq '?' prints this text. The
  console text ends its lines with CR LF; in a pipe, tr -d '\r' makes
  them Linux lines. A host call that fails adds its reason on standard
  error, as "zaq: NAME: reason".

2.4 Main defaults

  - The archive extension is .ZAQ, whatever extension is typed (-a
    keeps the typed one).
  - Files are compressed with method 5, the best (-m).
  - A file that is not yet in the archive is added; one that is
    already there is replaced only after a question. Extracting creates
    missing files without asking and asks before overwriting (-o).
  - Source files are never deleted (-d).
  - Names are stored and extracted with the directory typed, but
    subdirectories are not searched (-r, -s).
  - Hidden and system files are found and stored with their attributes
    (-w, -j).
  - The archive gets the date and time of the moment it is written
    (-k, -l).
  - Temporary files are made in the current directory of the default
    drive and deleted at the end of the run (-hw, -b).
  - Duplicate names are dropped from the list of files (-q).

2.5 Answers at queries

  Before ZAQ overwrites, creates or deletes a file where the conditions
  of -o and -d ask, it prints the file name, the reason and the
  question (y/n/a/s/g/q)? The answers are:

    y  Yes: do it for this file.
    n  No: skip this file.
    a  Always: do it, and do so without asking for every later file
       with the same question (Overwrite, Create or Delete).
    s  always Skip: skip it, and every later file with the same question.
    g  Global yes: answer every question of the run with Always.
    q  Quit: end the run at once; what is done stays done.

  Each answer is ended with Enter, unless -y is given (one key alone).
  With -hy every question is answered Always without waiting. Any other
  answer repeats the question with a reminder of the answers. The end
  of the input counts as Quit; Ctrl-C ends the run at once.

  When a file cannot be opened, read, written or deleted, ZAQ asks
  "Retry, Ignore or Abort?": r tries again, i passes the file over,
  a ends the run. The end of the input counts as Abort, and so do g
  and -hy, which answer every question with Always.

3. Commands

3.1 Adding commands: A, M, U, F

  a  Add files to the archive, creating the archive when it does not
     exist. A file whose name is already in the archive replaces the
     entry after a question.
       ZAQ a texts *.txt              add the text files of this directory
       ZAQ a -r src *.c *.h           add C files here and in subdirectories
       ZAQ a -s backup \work\*.*      add \WORK and its subdirectories
       ZAQ a -m1 quick *.*            add quickly, compressing less
       ZAQ a docs -ulist.lst          add the files named in LIST.LST
       ZAQ a all *.* -x*.bak          add every file but the .BAK files
  m  Move files to the archive: as a, then delete each source file once
     it is stored.
       ZAQ m old *.log
  u  Update files in the archive: add new files, replace entries whose
     file on disk is newer, leave the others.
       ZAQ u texts *.txt
  f  Freshen files in the archive: replace entries whose file on disk is
     newer; add no new files.
       ZAQ f texts *.txt

3.2 Extracting commands: E, X, T, S

  e  Extract files from the archive into the directories stored with
     them (below the current directory), creating missing directories.
     Names without a directory select the entries stored without one;
     -r selects in every directory.
       ZAQ e texts                    extract the top-level entries
       ZAQ e -r texts                 extract every entry
       ZAQ e texts read*.* -oq        extract READ*.*, asking before each
       ZAQ e -i -r src *.c            extract all .C entries here
  x  eXtract files with full pathname: as e, but names without a
     directory select entries in every directory, and names with one
     select that directory and those below it.
       ZAQ x src                      extract every entry
       ZAQ x src *.c                  extract the .C entries of every directory
  t  Test the integrity of the archive: decode the selected entries and
     compare their check values, writing nothing. As with e, names
     without a directory select only the entries stored without one.
       ZAQ t texts                    test the top-level entries
       ZAQ t -r texts                 test every entry
  s  Sample files to the screen, a page at a time; answer n at the
     question to see another page. It selects as e does.
       ZAQ s texts readme.txt -hp20

  Each file is checked against its stored length and check value;
  "Lengths differ !!!" or "CRC fails !!!" tells that a file is damaged.

3.3 Modifying commands: D, G, R, N

  These commands are not available in this build.

  d  Delete files from the archive.
       ZAQ d texts old*.txt
  g  Garble (scramble) the selected entries with the password of -g, or
     ungarble garbled ones with the same password.
       ZAQ g -gSecret texts *.*
  r  Remove paths from filenames: move the selected entries to the top
     level of the archive.
       ZAQ r src *.*
  n  reName files in the archive: for each selected entry ZAQ asks for
     its new name; an empty answer keeps the old one.
       ZAQ n texts *.txt

3.4 Listing commands: L, V

  l  List the contents of the archive: for each entry its name, original
     and compressed length, ratio, date, time, check value, flags and
     attributes, grouped by directory, and the totals. Names without a
     directory select the entries stored without one; -r lists all.
       ZAQ l texts                    list the top-level entries
       ZAQ l -a backup.old            list an archive with another extension
  v  Verbosely list the contents of the archive: as l, but names select
     entries in every directory below them.
       ZAQ v src                      list every entry
       ZAQ v src *.c                  list the .C entries of every directory

4. Options

  A number parameter is decimal; a "k" multiplies the digits before it
  by 1024 (-v1450k is 1,484,800 bytes). A number below the least value
  allowed is raised to it, one above the largest is lowered to it.

4.1 Options for all commands

  -a      Allow any archive extension: the archive keeps the extension
          as typed (none when none is typed).
  -b<d>   Create the temporary files and the list file on drive d.
  -f<file> Generate a list file of the selected names under this name in
          the work directory; it stays after the run and can be read
          back with -u.
  -g<password> Garble with this password when adding; ungarble when
          extracting, testing, sampling; the password of command g.
  -n      Don't print the path with file names.
  -q      Don't exclude doubled names from the list of files.
  -u<file> Use the names of this list file here (see Usage).
  -v[?][N] Multiple volumes: split the archive into volumes of N bytes
          (at least 65,280); with "?" ZAQ waits for Enter before each
          further volume. Not available in this build.
  -w<letters> Exclude from the search: h hidden, s system files; & adds
          volume labels, written &x (the host's file system has no
          volume label, so adding finds none). Also decides which
          entries can be selected in an archive.
  -x<file> Exclude this file (or, as -x-u<file>, the names of a list).
  -y      Accept a single key as the answer to a question.
  -z      See 4.6.
  -+      Inhibit ZAQ_SW (only before the archive name).
  -!      Don't beep on errors.
  --      Disable the option character: every later word is a name.
  -ha<path> Assign the base directory: change to this directory (making
          it when missing) before any file is touched.
  -hw<path> Assign the work directory for temporary and list files; its
          drive becomes the drive of the temporary files.
  -hf     Store and use the full drive and directory of every name.
  -hs<N>  Skip the first N selected files.
  -ht<N>  Take only N selected files.
  -hy     Assume Yes on all questions.

4.2 Options for adding commands

  -c      Don't optimize, compress only: faster, a little larger.
  -p      Don't show the progress indicator while compressing.
  -d[conditions] Delete the source file after it is stored; written
          alone, always. The conditions are those of -o.
  -l      Set the archive's date to that of the latest file added.
  -k      Keep the archive's original date (wins over -l).
  -m<0...5> Set the compression method: 0 stores files unchanged, 1 is
          the fastest, 5 (the default) the best.
  -r[x]   Recurse into the subdirectories of the current directory for
          names without a directory; -rx stops it for the names after it.
  -s[x]   Recurse into the subdirectories of the directory given with a
          name; -sx stops it for the names after it.
  -j<h,s,r> Mask attributes: store (and extract) files without the
          hidden, system or read-only attribute; x after a letter puts
          it back.
  -hb     Keep a backup of the archive before it is rewritten (.BAK).
  -hk     Keep the backup only until the run ends normally.
  -ho     Solid archive: each file is compressed with the files before it
          as dictionary.
  -hu<file> Use this file as dictionary for compression and extraction.
  -hn<N>  Skip the first N bytes of each file.
  -hl[!][N] Take only N bytes of each file; with "!" the entry keeps
          the file's whole length, so -hl! records names, dates and
          lengths without data.

4.3 Options for extracting commands

  -i      Ignore the directory structure: create every file in the
          current directory (when adding: store no directories).
  -o[conditions] Overwrite the destination file (DF) by the source file
          (SF). Written alone: always. Each condition letter after it
          makes ZAQ skip in that case; a letter followed by q asks
          instead; a q right after -o asks in every case:
            0  DF does not exist            1  DF exists
            O  DF is older than SF          N  DF is the same age or newer
            T  DF has another date, time    A  DF has the same date, time
            S  DF is shorter than SF        L  DF is as long or longer
            D  DF has another length        E  DF has the same length
          Examples: -oq asks always; -o1q asks only when DF exists;
          -o0n skips new files and files that are not older; -o01
          neither creates nor overwrites. The default asks before a
          file is overwritten.
  -d[conditions] Delete each entry from the archive once it has been
          extracted correctly (makes E a move out of the archive). Not
          available in this build: nothing is deleted.
  -hp<N>  Set the page size of command s to N lines (default 23).

4.4 Options for adding and extracting commands

  The conditions of -o and -d apply to both: when adding, DF is the
  entry in the archive and SF the file on disk; when extracting, DF is
  the file on disk and SF the entry. With -i, -j and -g see above.

4.5 Options for modifying and listing commands

  -g, -w, -hf, -r and -s select and change entries as described above;
  -k keeps the archive date when entries are deleted, renamed or
  garbled.

4.6 Compression options

  These change the compressed data itself. The archive does not record
  them: an entry made with -0, -1, -2, -28, -hc, -hz or -h5 is extracted
  correctly only when the same options are given again. When they are
  missing, ZAQ reports "The archive is broken..." and says so on
  standard error.

  -e<N>   Set the dictionary search effort (4 to 65535, default 65535).
  -t<N>   Set the division size (2 to 62, default 62).
  -z<N>   Set the main size (N below 6, default 5).
  -hc<N>  Change the word size (default 512).
  -hz<N>  Set the delta limit: a match closer than N makes the next
          literal a difference (default 4).
  -h0<N>  Set the match cost; its low byte counts (default 265).
  -h3<N>  Set the run limit for division boundaries (default 255).
  -h4<N>  Set the division size of the token stream (2 to 62, default 62).
  -h5<N>  Set the element size: lengths and distances count in units of
          N bytes (default 1).
  -0      Use the old compatible compression format of ZAQ 1.
  -1      Stream variant 1, with its own division and match parameters.
  -2      Stream variant 2, for data in 3-byte units such as 24-bit
          pictures (each byte is stored minus the byte 3 places before).
  -28     Stream variant 2 for 8-bit samples (each byte is stored minus
          the byte before it).

5. Exit status

  0  The run ended normally and nothing failed; also the usage pages
     and this text.
  1  The run ended normally, but something failed: an entry is
     damaged, a file was passed over, or the names typed selected
     nothing ("Nothing to do!" without names stays 0).
  2  The run was aborted: Abort, Quit, Ctrl-C, a broken archive, too
     little memory.

6. Environment

  ZAQ_SW          Further options, read after those before the archive
                  name (see Usage).
  ZAQ_MEMORY_TOP  The memory ZAQ may use for its work areas, in bytes or
                  with K in kilobytes (default 16 MB).

7. Files

  ZAQSTMP0.TMP to ZAQSTMP3.TMP and ZAQNAMES.LST are the temporary files
  and the list file, made in the work directory and deleted at the end
  of the run. Where a file of that name exists already, ZAQ leaves it
  alone and takes another extension (.T01, .L01 and so on). Backups
  of the archive are named .BAK, .BK1, .BK2 and so on.

8. Examples

  zaq a texts '*.txt'          add the .TXT files here to TEXTS.ZAQ
  zaq a arch "My Notes.txt"    add a file whose name is no 8.3 name
  zaq l -r texts               list every entry of TEXTS.ZAQ
  zaq x texts '*.txt'          extract the .TXT entries of every directory
  zaq x texts -hatarget        extract everything into the directory TARGET
  zaq t -r texts               test every entry
  zaq v texts | tr -d '\r'     list every entry with Linux line ends
)ZAQHELP";

// Escapes for troff: backslashes, and lines that would read as requests.
std::string ManLine(std::string_view line) {
  std::string out;
  if (!line.empty() && (line[0] == '.' || line[0] == '\'')) out += "\\&";
  for (char c : line) {
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
  }
  return out;
}

bool IsChapterHeading(std::string_view line) {
  return line.size() > 3 && line[0] >= '1' && line[0] <= '9' && line[1] == '.' && line[2] == ' ';
}

// "2.1 Usage": a section of a chapter.
bool IsSectionHeading(std::string_view line) {
  return line.size() > 4 && line[0] >= '1' && line[0] <= '9' && line[1] == '.' && line[2] >= '1' &&
         line[2] <= '9' && line[3] == ' ';
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

}  // namespace

std::string_view HelpText() { return kHelp.substr(1); }

std::string ManPageFromHelp(std::string_view help) {
  std::string out = ".\\\" Made from the text of \"zaq ?\"; do not edit by hand.\n"
                    ".TH ZAQ 1 \"\" \"ZAQ 2.16m\" \"User Commands\"\n"
                    ".SH NAME\nzaq \\- file archiver\n";
  // The title and the table of contents come before the first chapter;
  // a manual page has its sections instead. Chapters become sections
  // ("1. Synopsis" is SYNOPSIS), their parts subsections.
  size_t pos = help.find("\n1. ");
  pos = pos == std::string_view::npos ? help.size() : pos + 1;
  bool filled = true;
  while (pos < help.size()) {
    size_t end = help.find('\n', pos);
    if (end == std::string_view::npos) end = help.size();
    std::string_view line = help.substr(pos, end - pos);
    pos = end + 1;
    if (IsChapterHeading(line) || IsSectionHeading(line)) {
      const bool chapter = IsChapterHeading(line);
      const std::string_view title = line.substr(chapter ? 3 : 4);
      if (!filled) out += ".fi\n";
      out += (chapter ? ".SH \"" + ManLine(Upper(title)) : ".SS \"" + ManLine(title)) + "\"\n.nf\n";
      filled = false;
    } else {
      out += ManLine(line) + "\n";
    }
  }
  if (!filled) out += ".fi\n";
  return out;
}

}  // namespace zaq
