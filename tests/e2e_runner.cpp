// End-to-end runner: every row of every tests/e2e/*.cases file is one test
// that runs a built program and checks what it did.
//
// Format of a .cases file
// -----------------------
//   # comment                 (a line whose first character is '#', outside blocks)
//   === row_name              starts a row; the test is named <file>_<row_name>
//   key: value                a one-line value: one blank after the colon is dropped,
//                             the rest of the line (trailing blanks included) is the value
//   key: <<<                  a block value: the lines that follow, each with its line
//   line 1                    feed, up to a line that is exactly ">>>"; end the block with
//   line 2                    ">>>-" instead to drop the line feed after its last line
//   >>>
//   define NAME: <<<          a named text (block or one line), usable as the value
//   ...                       "@NAME" of any text key below it in the same file
//   >>>
//
// Row keys (all optional except status):
//   program: solver|encoder   which program runs (default solver)
//   args: -bexo 0 {input} 5   arguments, split at blanks; "a b" is one argument with a
//                             blank, "" an empty one (\" and \\ inside quotes)
//   stdin: TEXT               standard input (default: empty)
//   stdin-file: PATH          standard input from a file
//   input: TEXT               written to a fresh file whose path replaces {input} in args
//   input-gen: PIECES         like input, but the file is generated when the row runs
//   stdin-gen: PIECES         like stdin, generated when the row runs
//                             PIECES: "text" or "text"*N, separated by blanks; each
//                             piece is written N times (default 1). Inside the quotes
//                             \n \r \t \0 \\ \" and \xHH are escapes, and in a
//                             repeated piece {i}, {i+B}, {Ai+B} (A, B digits) stand
//                             for A*i+B, i counting the repetitions from 0. Serves big
//                             or deep inputs that are not worth keeping in the tree:
//                             "("*1000000 "x" ")"*1000000
//                             A one-line define of PIECES serves several rows as @NAME.
//   status: N                 the exit status that must be reported
//   time-limit: S             seconds of processor time the program may use (default 60):
//                             past them the kernel ends it (SIGXCPU, SIGKILL a second
//                             later) and the row fails, however busy the machine; a
//                             program that blocks without using the processor is killed
//                             by an elapsed-time backstop of 300 + 20 * S seconds
//   cpu-limit: S              the program ends within S seconds of processor time
//   memory-limit: BYTES       the program's address space is limited to BYTES (as by
//                             prlimit --as); skipped in the sanitized build, whose
//                             shadow memory alone takes terabytes of address space
//   file-size-limit: BYTES    no file the program writes may grow beyond BYTES (as by
//                             prlimit --fsize), with SIGXFSZ ignored as after the shell's
//                             trap '' XFSZ: a write beyond the limit then fails with EFBIG
//                             and reaches the program, which the default action of the
//                             signal would kill before it could say anything; the
//                             captured streams count too, so leave room for stderr
//   stdout-file: PATH         standard output goes to PATH (e.g. /dev/full) instead of
//                             being captured; the row then has no stdout checks
//   stdout: TEXT              the whole standard output, exactly; "stdout: empty" for none
//   stdout-line: TEXT         some line equals TEXT; successive -line/-like checks of
//   stdout-like: PATTERN      one stream must match lines in this order; in a PATTERN,
//                             matched against the whole line, each * stands for any
//                             run of characters (e.g. "parse time: *")
//   stdout-has: TEXT          TEXT occurs somewhere in standard output
//   stdout-lacks: TEXT        TEXT occurs nowhere in standard output
//   stderr..., the same five keys for the error stream
//   file NAME: TEXT           the program left {tmp}/NAME with exactly this content
//   file NAME has: TEXT       {tmp}/NAME exists and contains TEXT
//   no-file: NAME             {tmp}/NAME does not exist
//   proof-trace: PROBLEM PROOF  the proof checker (tests/support/ProofChecker) accepts
//                             the trace {tmp}/PROOF of {tmp}/PROBLEM with the row's status
//
// A one-line TEXT stands for that line and its line feed (so "stdout: x" means
// the output "x\n"); write a block for anything else. -line, -like, -has and
// -lacks values are never given a line feed.
//
// Placeholders in args and stdin-file: {input} (the input file), {tmp} (a fresh
// directory per row, also the program's working directory, so relative output
// names land there), {data} (tests/data).
//
// Every row also fails when the error stream shows a sanitizer report or the
// program ends on a signal. A failing row keeps its directory and names it.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ProcessorTime.h"
#include "ProofChecker.h"
#include "TestPaths.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

enum class Match { Exact, Line, Like, Has, Lacks };

struct StreamCheck {
  Match kind;
  std::string text;
};

enum class FileMatch { Exact, Has, Absent };

struct FileCheck {
  FileMatch kind;
  std::string name;
  std::string text;
};

// One piece of a generated input: text written `count` times.
struct GenPiece {
  std::string text;
  long long count = 1;
  bool counted = false;  // the text holds {Ai+B} fields
};

struct Row {
  std::string test_name;
  std::string where;  // file:line of the "===" line
  std::string program = "solver";
  std::vector<std::string> args;
  bool has_stdin = false;
  std::string stdin_text;
  std::string stdin_file;
  bool has_input = false;
  std::string input_text;
  std::vector<GenPiece> input_gen, stdin_gen;  // generated at run time when non-empty
  bool has_status = false;
  int status = 0;
  int time_limit = 60;
  double cpu_limit = 0;           // 0: none
  long long memory_limit = 0;     // 0: none
  long long file_size_limit = 0;  // 0: none
  std::string stdout_file;        // empty: captured
  std::vector<StreamCheck> out, err;
  std::vector<FileCheck> files;
  std::vector<std::string> proof_trace;  // empty, or the names of the problem and the trace
  std::string load_error;  // a malformed row or file fails as its own test
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.where; }

std::string sanitizeName(const std::string& s) {
  std::string r;
  for (char c : s) r += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return r.empty() ? "_" : r;
}

bool splitWords(const std::string& s, std::vector<std::string>& words, std::string& problem) {
  size_t i = 0;
  while (true) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i == s.size()) return true;
    std::string word;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') {
      if (s[i] != '"') {
        word += s[i++];
        continue;
      }
      ++i;
      while (true) {
        if (i == s.size()) {
          problem = "unterminated quote in args";
          return false;
        }
        if (s[i] == '"') {
          ++i;
          break;
        }
        if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\')) ++i;
        word += s[i++];
      }
    }
    words.push_back(word);
  }
}

// Parses the PIECES pattern of input-gen and stdin-gen.
bool parseGen(const std::string& pattern, std::vector<GenPiece>& pieces, std::string& problem) {
  size_t i = 0;
  long long total = 0;
  auto hex = [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
  };
  while (true) {
    while (i < pattern.size() && (pattern[i] == ' ' || pattern[i] == '\t')) ++i;
    if (i == pattern.size()) break;
    if (pattern[i] != '"') {
      problem = "generator pieces are quoted texts";
      return false;
    }
    GenPiece piece;
    for (++i;; ++i) {
      if (i >= pattern.size()) {
        problem = "unterminated quote in generator";
        return false;
      }
      char c = pattern[i];
      if (c == '"') break;
      if (c != '\\') {
        piece.text += c;
        continue;
      }
      if (++i == pattern.size()) continue;
      switch (pattern[i]) {
        case 'n': piece.text += '\n'; break;
        case 'r': piece.text += '\r'; break;
        case 't': piece.text += '\t'; break;
        case '0': piece.text += '\0'; break;
        case 'x':
          if (i + 2 < pattern.size() && std::isxdigit(static_cast<unsigned char>(pattern[i + 1])) &&
              std::isxdigit(static_cast<unsigned char>(pattern[i + 2]))) {
            piece.text += static_cast<char>(hex(pattern[i + 1]) * 16 + hex(pattern[i + 2]));
            i += 2;
          } else {
            problem = "\\x needs two hex digits";
            return false;
          }
          break;
        default: piece.text += pattern[i];
      }
    }
    ++i;
    if (i < pattern.size() && pattern[i] == '*') {
      size_t end = ++i;
      while (end < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[end]))) ++end;
      if (end == i || end - i > 10) {
        problem = "bad repetition count in generator";
        return false;
      }
      piece.count = std::stoll(pattern.substr(i, end - i));
      i = end;
    }
    piece.counted = piece.text.find('{') != std::string::npos;
    total += piece.count * static_cast<long long>(piece.text.size());
    pieces.push_back(piece);
  }
  if (total > (1LL << 30)) problem = "generated input beyond 1 GiB";
  return problem.empty();
}

// The text of a counted piece for repetition k: every {Ai+B} replaced.
std::string expandCounted(const std::string& text, long long k) {
  std::string r;
  for (size_t i = 0; i < text.size(); ++i) {
    size_t close = text[i] == '{' ? text.find('}', i) : std::string::npos;
    if (close != std::string::npos) {
      std::string field = text.substr(i + 1, close - i - 1);
      size_t at = field.find('i');
      bool ok = at != std::string::npos && field.find_first_not_of("0123456789i+") == std::string::npos;
      std::string a = ok ? field.substr(0, at) : "", b = ok ? field.substr(at + 1) : "";
      if (ok && (b.empty() || (b[0] == '+' && b.size() > 1 && b.find('+', 1) == std::string::npos)) &&
          a.find_first_not_of("0123456789") == std::string::npos) {
        long long av = a.empty() ? 1 : std::stoll(a), bv = b.empty() ? 0 : std::stoll(b.substr(1));
        r += std::to_string(av * k + bv);
        i = close;
        continue;
      }
    }
    r += text[i];
  }
  return r;
}

// Writes the generated input in chunks, never holding all of it.
bool writeGen(const fs::path& path, const std::vector<GenPiece>& pieces) {
  std::ofstream out(path, std::ios::binary);
  std::string chunk;
  for (const GenPiece& piece : pieces) {
    for (long long k = 0; k < piece.count; ++k) {
      chunk += piece.counted ? expandCounted(piece.text, k) : piece.text;
      if (chunk.size() >= (1 << 20)) {
        out << chunk;
        chunk.clear();
      }
    }
  }
  out << chunk;
  return static_cast<bool>(out);
}

template <class T>
bool parseNumber(const std::string& s, T& v) {
  std::istringstream in(s);
  in >> v;
  return !in.fail() && (in >> std::ws).eof();
}

bool parseInt(const std::string& s, int& v) { return parseNumber(s, v); }

class CasesFile {
 public:
  CasesFile(const fs::path& path, std::vector<Row>& rows) : path_(path), rows_(rows) {
    stem_ = sanitizeName(path.stem().string());
  }

  void load() {
    std::ifstream in(path_);
    if (!in) return fail(0, "cannot read file");
    // A malformed row fails as a test of its own; the rows after it still run.
    std::string l;
    while (std::getline(in, l)) lines_.push_back(l);
    size_t i = 0;
    while (i < lines_.size()) {
      const std::string& line = lines_[i];
      int lineno = static_cast<int>(i) + 1;
      ++i;
      if (line.empty() || line[0] == '#' || isBlank(line)) continue;
      if (line.compare(0, 3, "===") == 0) {
        finishRow();
        Row row;
        std::string name = trim(line.substr(3));
        if (name.empty()) {
          fail(lineno, "row without a name");
          continue;
        }
        row.test_name = stem_ + "_" + sanitizeName(name);
        row.where = path_.filename().string() + ":" + std::to_string(lineno) + " " + name;
        current_.reset(new Row(row));
        continue;
      }
      size_t colon = line.find(':');
      if (colon == std::string::npos) {
        fail(lineno, "expected 'key: value'");
        continue;
      }
      std::string key = trim(line.substr(0, colon));
      std::string value = line.substr(colon + 1);
      if (!value.empty() && value[0] == ' ') value.erase(0, 1);
      bool block = trim(value) == "<<<";
      if (block) {
        value.clear();
        bool closed = false;
        while (i < lines_.size()) {
          const std::string& b = lines_[i++];
          if (b == ">>>") {
            closed = true;
            break;
          }
          if (b == ">>>-") {
            if (!value.empty()) value.pop_back();
            closed = true;
            break;
          }
          value += b + "\n";
        }
        if (!closed) {
          fail(lineno, "block without a closing >>>");
          continue;
        }
      }
      if (current_ && !current_->load_error.empty()) continue;
      setKey(lineno, key, value, block);
    }
    finishRow();
  }

 private:
  static bool isBlank(const std::string& s) {
    return s.find_first_not_of(" \t\r") == std::string::npos;
  }
  static std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
  }

  // Inside a row, the row fails with the first problem; outside, a test of
  // its own reports it.
  void fail(int lineno, const std::string& msg) {
    std::string where = path_.filename().string() + ":" + std::to_string(lineno);
    if (current_) {
      if (current_->load_error.empty()) current_->load_error = where + ": " + msg;
      return;
    }
    Row row;
    row.test_name = stem_ + "_LOAD_ERROR_line" + std::to_string(lineno);
    row.where = where;
    row.load_error = where + ": " + msg;
    rows_.push_back(row);
  }

  void finishRow() {
    if (!current_) return;
    if (!current_->has_status && current_->load_error.empty())
      current_->load_error = current_->where + ": row has no status";
    if (!current_->stdout_file.empty() && !current_->out.empty() && current_->load_error.empty())
      current_->load_error = current_->where + ": stdout checks need the captured output";
    rows_.push_back(*current_);
    current_.reset();
  }

  // The text of a TEXT value: a named text, a block as written, or one line
  // with its line feed.
  bool text(int lineno, const std::string& value, bool block, bool add_newline,
            std::string& result) {
    if (!block && !value.empty() && value[0] == '@') {
      auto it = defines_.find(value.substr(1));
      if (it == defines_.end()) {
        fail(lineno, "unknown text " + value);
        return false;
      }
      result = it->second;
      return true;
    }
    result = block || !add_newline ? value : value + "\n";
    return true;
  }

  bool setKey(int lineno, const std::string& key, const std::string& value, bool block) {
    if (key.compare(0, 7, "define ") == 0) {
      std::string name = trim(key.substr(7));
      std::string t;
      if (!text(lineno, value, block, true, t)) return false;
      defines_[name] = t;
      return true;
    }
    if (!current_) {
      fail(lineno, "key '" + key + "' outside a row");
      return false;
    }
    Row& row = *current_;
    std::string problem;
    if (key == "program") {
      row.program = trim(value);
      if (row.program != "solver" && row.program != "encoder") problem = "program must be solver or encoder";
    } else if (key == "args") {
      if (block) problem = "args take one line";
      else splitWords(value, row.args, problem);
    } else if (key == "stdin") {
      row.has_stdin = true;
      if (!text(lineno, value, block, true, row.stdin_text)) return false;
    } else if (key == "input-gen" || key == "stdin-gen") {
      bool in = key == "input-gen";
      std::string pattern;
      if (block) {
        problem = key + " takes one line";
      } else {
        if (!text(lineno, value, false, false, pattern)) return false;
        // A define keeps the line feed of its line.
        if (!pattern.empty() && pattern.back() == '\n') pattern.pop_back();
        if (parseGen(pattern, in ? row.input_gen : row.stdin_gen, problem)) (in ? row.has_input : row.has_stdin) = true;
      }
    } else if (key == "stdin-file") {
      row.stdin_file = trim(value);
    } else if (key == "input") {
      row.has_input = true;
      if (!text(lineno, value, block, true, row.input_text)) return false;
    } else if (key == "status") {
      row.has_status = parseInt(value, row.status);
      if (!row.has_status) problem = "status must be a number";
    } else if (key == "time-limit") {
      if (!parseInt(value, row.time_limit) || row.time_limit <= 0) problem = "bad time-limit";
    } else if (key == "cpu-limit") {
      int seconds = 0;
      if (!parseInt(value, seconds) || seconds <= 0) problem = "bad cpu-limit";
      row.cpu_limit = seconds;
    } else if (key == "proof-trace") {
      splitWords(value, row.proof_trace, problem);
      if (row.proof_trace.size() != 2) problem = "expected 'proof-trace: PROBLEM PROOF'";
    } else if (key == "memory-limit" || key == "file-size-limit") {
      long long& limit = key[0] == 'm' ? row.memory_limit : row.file_size_limit;
      if (!parseNumber(value, limit) || limit <= 0) problem = "bad " + key;
    } else if (key == "stdout-file") {
      row.stdout_file = trim(value);
    } else if (key.compare(0, 6, "stdout") == 0 || key.compare(0, 6, "stderr") == 0) {
      std::vector<StreamCheck>& checks = key[3] == 'o' ? row.out : row.err;
      std::string kind = key.substr(6);
      StreamCheck check;
      if (kind.empty()) {
        check.kind = Match::Exact;
        if (!block && value == "empty") check.text.clear();
        else if (!text(lineno, value, block, true, check.text)) return false;
      } else {
        if (kind == "-line") check.kind = Match::Line;
        else if (kind == "-like") check.kind = Match::Like;
        else if (kind == "-has") check.kind = Match::Has;
        else if (kind == "-lacks") check.kind = Match::Lacks;
        else problem = "unknown key " + key;
        if (problem.empty() && !text(lineno, value, block, false, check.text)) return false;
      }
      checks.push_back(check);
    } else if (key == "no-file") {
      row.files.push_back({FileMatch::Absent, trim(value), ""});
    } else if (key.compare(0, 5, "file ") == 0) {
      std::vector<std::string> words;
      splitWords(key.substr(5), words, problem);
      FileCheck check{FileMatch::Exact, words.empty() ? "" : words[0], ""};
      if (words.size() == 2 && words[1] == "has") check.kind = FileMatch::Has;
      else if (words.size() != 1) problem = "expected 'file NAME:' or 'file NAME has:'";
      if (!text(lineno, value, block, check.kind == FileMatch::Exact, check.text)) return false;
      row.files.push_back(check);
    } else {
      problem = "unknown key '" + key + "'";
    }
    if (!problem.empty()) {
      fail(lineno, problem);
      return false;
    }
    return true;
  }

  fs::path path_;
  std::vector<Row>& rows_;
  std::string stem_;
  std::vector<std::string> lines_;
  std::unique_ptr<Row> current_;
  std::map<std::string, std::string> defines_;
};

std::vector<Row> loadAllRows() {
  std::vector<Row> rows;
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(E2E_DIR, ec))
    if (entry.path().extension() == ".cases") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) CasesFile(f, rows).load();
  std::set<std::string> seen;
  for (Row& row : rows) {
    if (seen.insert(row.test_name).second) continue;
    std::string name = row.test_name;
    for (int k = 2; !seen.insert(name).second; ++k) name = row.test_name + "_dup" + std::to_string(k);
    row.load_error = row.where + ": a row of this name exists already";
    row.test_name = name;
  }
  if (rows.empty()) {
    Row row;
    row.test_name = "no_cases";
    row.where = E2E_DIR;
    row.load_error = std::string("no .cases files in ") + E2E_DIR;
    rows.push_back(row);
  }
  return rows;
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
  return s;
}

bool writeFile(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
  return static_cast<bool>(out);
}

bool readFile(const fs::path& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  content = s.str();
  return true;
}

std::vector<std::string> splitLines(const std::string& s) {
  std::vector<std::string> lines;
  std::istringstream in(s);
  std::string l;
  while (std::getline(in, l)) lines.push_back(l);
  return lines;
}

// Resource limits of the program's process; 0 leaves one as it is.
struct Limits {
  long long memory = 0;
  long long file_size = 0;
};

struct Outcome {
  bool started = false;
  bool timed_out = false;  // past its processor-time limit
  bool stalled = false;    // killed by the elapsed-time backstop
  bool exited = false;
  int status = -1;
  int signal = 0;
  double cpu_seconds = 0;  // user and system time of the program
  std::string out, err;
};

// Runs the program without a shell; stdout and stderr go to files so that no
// pipe can fill up and stall it.
Outcome runProgram(const std::string& program, const std::vector<std::string>& args,
                   const fs::path& stdin_path, const fs::path& work, const fs::path& out_path,
                   const fs::path& err_path, int time_limit, const Limits& limits) {
  Outcome o;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // Sanitizer reports get an exit status of their own, apart from the
  // program's statuses.
  std::vector<std::string> env_store;
  bool asan = false, ubsan = false;
  for (char** e = environ; *e; ++e) {
    env_store.push_back(*e);
    asan |= std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0;
    ubsan |= std::strncmp(*e, "UBSAN_OPTIONS=", 14) == 0;
  }
  if (!asan) env_store.push_back("ASAN_OPTIONS=exitcode=86");
  if (!ubsan) env_store.push_back("UBSAN_OPTIONS=exitcode=86:print_stacktrace=1");
  std::vector<char*> envp;
  for (std::string& e : env_store) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  std::string in_s = stdin_path.string(), out_s = out_path.string(), err_s = err_path.string(),
              work_s = work.string();
  pid_t pid = fork();
  if (pid < 0) return o;
  if (pid == 0) {
    int in_fd = open(in_s.c_str(), O_RDONLY);
    int out_fd = open(out_s.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err_fd = open(err_s.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 ||
        dup2(err_fd, 2) < 0 || chdir(work_s.c_str()) != 0)
      _exit(126);
    if (!limitProcessorTime(0, time_limit)) _exit(126);
    if (limits.memory > 0) {
      rlimit r{static_cast<rlim_t>(limits.memory), static_cast<rlim_t>(limits.memory)};
      if (setrlimit(RLIMIT_AS, &r) != 0) _exit(126);
    }
    if (limits.file_size > 0) {
      rlimit r{static_cast<rlim_t>(limits.file_size), static_cast<rlim_t>(limits.file_size)};
      if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(126);
      signal(SIGXFSZ, SIG_IGN);  // kept across execve
    }
    execve(argv[0], argv.data(), envp.data());
    const char msg[] = "e2e_runner: cannot execute the program\n";
    ssize_t ignored = write(2, msg, sizeof msg - 1);
    (void)ignored;
    _exit(127);
  }
  o.started = true;
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(elapsedBackstopSeconds(time_limit));
  int wstatus = 0;
  rusage usage{};
  while (true) {
    pid_t r = wait4(pid, &wstatus, WNOHANG, &usage);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) return o;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      wait4(pid, &wstatus, 0, &usage);
      o.stalled = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  o.cpu_seconds = processorSeconds(usage);
  // The kernel's signals of the limit, or an exit within its last tick.
  const int sig = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  o.timed_out = !o.stalled && (sig == SIGXCPU || (sig == SIGKILL && o.cpu_seconds >= time_limit) ||
                               o.cpu_seconds > time_limit);
  if (WIFEXITED(wstatus)) {
    o.exited = true;
    o.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    o.signal = WTERMSIG(wstatus);
  }
  readFile(err_path, o.err);
  // A device such as /dev/full reads as an endless text.
  if (fs::is_regular_file(out_path)) readFile(out_path, o.out);
  return o;
}

std::string quoted(const std::string& s) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '\n') r += "\\n";
    else if (c == '\t') r += "\\t";
    else if (c == '"' || c == '\\') r += std::string("\\") + c;
    else r += c;
  }
  return r + "\"";
}

// Whole-text match where each * in pattern stands for any run of characters.
bool wildcardMatch(const std::string& pattern, const std::string& text) {
  size_t p = 0, t = 0, star = std::string::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void checkStream(const char* stream, const std::string& actual,
                 const std::vector<StreamCheck>& checks) {
  std::vector<std::string> lines = splitLines(actual);
  size_t next_line = 0;
  for (const StreamCheck& c : checks) {
    switch (c.kind) {
      case Match::Exact:
        EXPECT_EQ(c.text, actual) << stream << " differs";
        break;
      case Match::Has:
        if (actual.find(c.text) == std::string::npos)
          ADD_FAILURE() << stream << " lacks " << quoted(c.text) << "; it is:\n" << actual;
        break;
      case Match::Lacks:
        if (actual.find(c.text) != std::string::npos)
          ADD_FAILURE() << stream << " contains " << quoted(c.text) << "; it is:\n" << actual;
        break;
      case Match::Line:
      case Match::Like: {
        size_t k = next_line;
        for (; k < lines.size(); ++k) {
          bool hit = c.kind == Match::Line ? lines[k] == c.text : wildcardMatch(c.text, lines[k]);
          if (hit) break;
        }
        if (k < lines.size()) {
          next_line = k + 1;
        } else {
          ADD_FAILURE() << stream << " has no line " << (c.kind == Match::Like ? "like " : "")
                        << quoted(c.text) << " (after line " << next_line << "); it is:\n"
                        << actual;
        }
        break;
      }
    }
  }
}

class E2E : public testing::TestWithParam<Row> {};

TEST_P(E2E, Run) {
  const Row& row = GetParam();
  ASSERT_TRUE(row.load_error.empty()) << row.load_error;

  std::string program = row.program == "encoder" ? ENCODER_PROGRAM : SOLVER_PROGRAM;
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << "program not built: " << program;
#ifdef QBF_SANITIZED_BUILD
  if (row.memory_limit > 0) GTEST_SKIP() << "no address-space limit under the sanitizers";
#endif

  std::string base_template = (fs::temp_directory_path() / "e2e_XXXXXX").string();
  std::vector<char> buf(base_template.begin(), base_template.end());
  buf.push_back('\0');
  ASSERT_NE(mkdtemp(buf.data()), nullptr) << "mkdtemp failed";
  fs::path base(buf.data());
  fs::path work = base / "tmp";
  fs::create_directory(work);
  fs::path input = base / "input";
  if (!row.input_gen.empty()) {
    ASSERT_TRUE(writeGen(input, row.input_gen));
  } else if (row.has_input) {
    ASSERT_TRUE(writeFile(input, row.input_text));
  }

  auto expand = [&](const std::string& s) {
    std::string r = replaceAll(s, "{input}", input.string());
    r = replaceAll(r, "{tmp}", work.string());
    return replaceAll(r, "{data}", testDataDir());
  };
  std::vector<std::string> args;
  for (const std::string& a : row.args) args.push_back(expand(a));
  fs::path stdin_path = "/dev/null";
  if (!row.stdin_file.empty()) {
    stdin_path = expand(row.stdin_file);
    ASSERT_TRUE(fs::exists(stdin_path)) << "no stdin file " << stdin_path;
  } else if (row.has_stdin) {
    stdin_path = base / "stdin";
    ASSERT_TRUE(row.stdin_gen.empty() ? writeFile(stdin_path, row.stdin_text)
                                      : writeGen(stdin_path, row.stdin_gen));
  }

  std::string command = row.program;
  for (const std::string& a : args) command += " " + quoted(a);
  SCOPED_TRACE(row.where + "\n  " + command + "\n  directory " + base.string());

  fs::path out_path = row.stdout_file.empty() ? base / "stdout" : fs::path(expand(row.stdout_file));
  Outcome o = runProgram(program, args, stdin_path, work, out_path, base / "stderr",
                         row.time_limit, Limits{row.memory_limit, row.file_size_limit});
  ASSERT_TRUE(o.started) << "fork failed";
  char used[32];
  std::snprintf(used, sizeof used, "%.1f", o.cpu_seconds);
  EXPECT_FALSE(o.timed_out) << "ended by its limit of " << row.time_limit << " s of processor time (" << used
                            << " s used)";
  EXPECT_FALSE(o.stalled) << "killed by the elapsed-time backstop after " << elapsedBackstopSeconds(row.time_limit)
                          << " s, having used " << used << " s of processor time";
  if (!o.timed_out && !o.stalled) {
    EXPECT_TRUE(o.exited) << "ended on signal " << o.signal << "; stderr:\n" << o.err;
  }
  if (o.exited) {
    EXPECT_EQ(row.status, o.status) << "exit status; stderr:\n" << o.err;
  }
  if (row.cpu_limit > 0) {
    EXPECT_LE(o.cpu_seconds, row.cpu_limit) << "seconds of processor time";
  }
  for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
    if (o.err.find(report) != std::string::npos) ADD_FAILURE() << "sanitizer report:\n" << o.err;
  checkStream("stdout", o.out, row.out);
  checkStream("stderr", o.err, row.err);
  for (const FileCheck& f : row.files) {
    fs::path p = work / f.name;
    std::string content;
    bool exists = readFile(p, content);
    if (f.kind == FileMatch::Absent) {
      EXPECT_FALSE(fs::exists(p)) << "file " << f.name << " was written";
    } else if (!exists) {
      ADD_FAILURE() << "file " << f.name << " was not written";
    } else if (f.kind == FileMatch::Exact) {
      EXPECT_EQ(f.text, content) << "file " << f.name << " differs";
    } else if (content.find(f.text) == std::string::npos) {
      ADD_FAILURE() << "file " << f.name << " lacks " << quoted(f.text) << "; it is:\n" << content;
    }
  }
  if (!row.proof_trace.empty()) {
    std::string error;
    EXPECT_TRUE(checkProofFiles((work / row.proof_trace[0]).string(), (work / row.proof_trace[1]).string(),
                                row.status, &error))
        << "the proof checker rejects " << row.proof_trace[1] << ": " << error;
  }
  if (!HasFailure()) {
    std::error_code ec;
    fs::remove_all(base, ec);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, E2E, testing::ValuesIn(loadAllRows()),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.test_name; });

}  // namespace
