#include "Parser.h"

#include <sys/stat.h>

#include <cassert>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <new>

#include "Circuit.h"
#include "Common.h"
#include "DummyTree.h"
#include "QdToBexo.h"

namespace {
bool isWhite(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// A directory opens like an empty file; it is a file that cannot be read.
bool isDirectory(const char* fileName) {
  struct stat st;
  return stat(fileName, &st) == 0 && S_ISDIR(st.st_mode);
}

bool openForReading(std::ifstream& file, const char* fileName) {
  if (fileName == nullptr || isDirectory(fileName)) return false;
  // Binary mode may leave carriage returns in the data; isWhite counts them as blanks.
  file.open(fileName, std::ios::in | std::ios::binary);
  return file.is_open();
}
}  // namespace

// ---------------------------------------------------------------- Parser

Parser::Parser(const char* fileName) {
  // On failure buf stays null, which isOpen reports, and getChar must not be called. current
  // starts as a blank, so the first skipWhite fetches the first character.
  if (openForReading(infile, fileName)) buf = infile.rdbuf();
}

Parser::Parser(std::istream& in) : buf(in.rdbuf()) {}

void Parser::getChar() {
  assert(!ended && buf != nullptr);
  int c = buf->sbumpc();
  if (c == std::char_traits<char>::eof()) {
    current = 0;
    ended = true;
    return;
  }
  if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
  current = static_cast<char>(c);
  if (current == '#') {
    size_t skipped = 0;
    do {
      c = buf->sbumpc();
      ++skipped;
    } while (c != std::char_traits<char>::eof() && c != '\n');
    Common::countWork(skipped / 16);
    if (c != '\n') {
      current = 0;
      ended = true;
      return;
    }
    current = '\n';
  }
  if (current == '\n') {
    ++lineNum;
    Common::countWork(1);
  }
}

// A zero byte in the input reads as its end: current is 0 either way, and no
// caller reads on once it has seen 0.
void Parser::skipWhite() {
  while (isWhite(static_cast<unsigned char>(current))) getChar();
}

namespace {
bool isOneCharToken(char c) { return c == '(' || c == ')' || c == ',' || c == '='; }
}  // namespace

std::string Parser::getToken() {
  skipWhite();
  if (current == 0) {
    error("unexpected end of file");
    return std::string();
  }
  if (isOneCharToken(current)) {
    std::string token(1, current);
    getChar();
    return token;
  }
  std::string token;
  while (current != 0 && !isWhite(static_cast<unsigned char>(current)) &&
         !isOneCharToken(current)) {
    token += current;
    getChar();
  }
  // The reader polls the time limit by the text it reads: per token, per
  // line and per stretch of comment.
  Common::countWork(1 + token.size() / 16);
  return token;
}

bool Parser::assertS(std::string expected) {
  std::string token = getToken();
  if (token == expected) return true;
  std::string msg = "Expected " + expected + ", received " + token + " on line " + toSt(lineNum);
  error(msg.c_str());
  return false;
}

bool Parser::getList(std::vector<std::string>& names, bool mayBeEmpty) {
  if (!assertS("(")) return false;
  // Any token passes as a name here. At the end of the input the empty text is appended, and the
  // loop below then fails on the missing comma.
  names.push_back(getToken());
  // As the first name, ")" followed by neither "," nor ")" would make the
  // list fail; it closes an empty list instead. A list that holds the name
  // ")" reads as before.
  if (mayBeEmpty && names.back() == ")") {
    skipWhite();
    if (current != ',' && current != ')') {
      names.pop_back();
      return true;
    }
  }
  for (;;) {
    skipWhite();
    if (current == ')') {
      getToken();
      return true;
    }
    if (!assertS(",")) return false;
    names.push_back(getToken());
  }
}

// ---------------------------------------------------------------- ISCAS

namespace {
// A statement keyword directly followed by "=" is the name of a gate: the
// bexo reader names its top gate "output", and the circuit's own ISCAS text
// has to read back.
bool startsStatement(Parser& parser, const std::string& token) {
  if (token != "EXISTS" && token != "FORALL" && token != "INPUT" && token != "OUTPUT") return false;
  parser.skipWhite();
  return parser.current != '=';
}
}  // namespace

bool parse(Parser& parser, Circuit& circuit) {
  std::vector<std::string> list;
  for (;;) {
    parser.skipWhite();
    // The input may end only between statements; finalize then supplies the result.
    if (parser.current == 0) return circuit.finalize();
    std::string token = parser.getToken();
    // getList appends, so names of the previous statement have to go first.
    list.clear();
    const bool statement = startsStatement(parser, token);
    if (statement && (token == "EXISTS" || token == "FORALL")) {
      // A block without variables (from an empty bexo quantifier line) is
      // written as "(  )". Like any quantifier statement it opens a block of
      // its own only when its kind differs from the block before it, and
      // joins that block otherwise; a written circuit never has two blocks
      // of one kind in a row, so the blocks after it keep their numbers.
      if (!parser.getList(list, true)) return false;
      circuit.addQuantifier(list, token == "EXISTS" ? 16 : 17);
    } else if (statement && token == "INPUT") {
      if (!parser.getList(list)) return false;
      circuit.addInputs(list);
    } else if (statement && token == "OUTPUT") {
      if (!parser.getList(list)) return false;
      circuit.addOutputs(list);
    } else {
      if (!parser.assertS("=")) return false;
      std::string type = parser.getToken();
      int kind;
      if (type == "NOT") {
        kind = 4;
      } else if (type == "AND") {
        kind = 2;
      } else if (type == "OR") {
        kind = 3;
      } else {
        std::string msg = "Unknown gate type: " + type + " on line " + toSt(parser.lineNum);
        error(msg.c_str());
        return false;
      }
      if (!parser.getList(list)) return false;
      // For "g = AND(a, b)" this passes G, kind 2 and the names A and B.
      circuit.addGate(token, kind, list);
    }
  }
}

// ---------------------------------------------------------------- dispatcher

namespace {
bool readBexo(std::istream& in, Circuit& circuit, const std::function<void()>& textRead);
}  // namespace

bool parse(char* fileName, Circuit& circuit, bool* printedOnly) {
  if (printedOnly != nullptr) *printedOnly = false;
  const int format = Common::bexo;
  // Formats 2 to 5 go through the converter, and 2 and 4 then read its text as blocks. Format 0 is
  // the gate list, 1 is block text straight from the file.
  if (format >= 2 && format <= 5) {
    if (fileName == nullptr || isDirectory(fileName)) {
      error(" can't open Qdimacs file");
      error("QdToBexo::init failed");
      return false;
    }
    // Held by pointer so that the callback passed to readBexo can destroy it in the middle of that
    // call.
    std::unique_ptr<QdToBexo> converter(new QdToBexo());
    if (!converter->init(fileName)) {
      error("QdToBexo::init failed");
      return false;
    }
    if (format == 3 || format == 5) {
      std::cout << converter->bexoText.str();
      std::cout.flush();
      // A text cut short (a full disk, a file size limit) must not pass for
      // the converted file.
      if (!std::cout) {
        error(" can't write standard output");
        return false;
      }
      if (printedOnly == nullptr) std::exit(0);
      *printedOnly = true;
      return true;
    }
    // The converter and its text go as soon as the block tree has been read.
    return readBexo(converter->bexoText, circuit, [&converter]() { converter.reset(); });
  }
  if (format == 0) {
    Parser parser(fileName);
    if (!parser.isOpen()) {
      error(" can't open file");
      return false;
    }
    return parse(parser, circuit);
  }
  assert(format == 1);
  std::ifstream file;
  if (!openForReading(file, fileName)) {
    error("Cannot open file");
    return false;
  }
  return parse_bexo1(file, circuit);
}

// ---------------------------------------------------------------- bexo

namespace {
const int END = std::char_traits<char>::eof();

std::string describe(int c) {
  if (c == END) return "end of file";
  return std::string(1, static_cast<char>(c));
}

// Digit text for a message; very long runs are cut.
std::string shortDigits(const std::string& digits) {
  if (digits.size() <= 24) return digits;
  return digits.substr(0, 24) + "...";
}

// Releases the block tree however the read ends; a time-out leaves it to the
// end of the process where the build allows.
struct TreeOwner {
  DummyTreeNode* top = nullptr;
  ~TreeOwner() {
    if (!Common::leaveToProcessEnd()) release();
  }
  void release() {
    deleteTree(top);
    top = nullptr;
  }
};

// Reads the header and one top block into a tree, then builds the circuit from it. An object
// serves a single read, because the stream pointer is given up on the way and is not restored.
// Helpers that return false have already written their message.
class BexoReader {
 public:
  // textRead, when given, runs once the top block has been read: the input
  // is not looked at after that.
  BexoReader(std::istream& in, const std::function<void()>& textRead)
      : sb(in.rdbuf()), textRead(textRead) {}

  bool read(Circuit& circuit);

 private:
  // One entry per block whose closing is still to come. A "q" block with an a line and an e line
  // is a chain of two nodes: node is the a line, last the e line, and the scope hangs below last.
  struct Open {
    char letter;
    DummyTreeNode* node;  // the block's node: a "q" block's first line
    DummyTreeNode* last;  // a "q" block's last line
    bool scopeDue;        // a "q" block whose scope has not been started
  };

  int peek() { return sb == nullptr ? END : sb->sgetc(); }
  int get() { return sb == nullptr ? END : sb->sbumpc(); }
  void skipWhite() {
    while (isWhite(peek())) get();
  }
  void readLine(std::string& line) {
    line.clear();
    for (int c = get(); c != END && c != '\n'; c = get()) line += static_cast<char>(c);
  }

  bool fail(const std::string& msg) {
    error(msg.c_str());
    return false;
  }
  bool readCount();
  bool readNumber(int& value);
  bool checkVar(const std::string& digits, int64_t value, int& out);
  bool parseBlock();
  bool startBlock();
  bool readClosing(char letter);
  bool readIntList(DummyTreeNode* node, const std::string& line, bool negate);
  bool checkLetterLine(char letter, const std::string& line);
  void attach(DummyTreeNode* node);

  std::streambuf* sb;
  // A reference, so the function object must outlive the reader.
  const std::function<void()>& textRead;
  int count = 0;
  TreeOwner tree;
  std::vector<Open> open;
  std::string line;
  std::string digits;
};

bool BexoReader::readCount() {
  skipWhite();
  bool negative = false;
  if (peek() == '+' || peek() == '-') negative = get() == '-';
  if (!isDigit(peek())) return fail("Invalid number of variables");
  int64_t value = 0;
  std::string text;
  bool tooLarge = false;
  while (isDigit(peek())) {
    char c = static_cast<char>(get());
    if (text.size() < 32) text += c;
    // Growth stops at the first value above INT_MAX, which is at most 2147483647 * 10 + 9, so
    // int64_t cannot overflow. The remaining digits are still consumed.
    if (!tooLarge) {
      value = value * 10 + (c - '0');
      if (value > INT_MAX) tooLarge = true;
    }
  }
  if (tooLarge || negative || value < 1) return fail("Invalid number of variables");
  // Reached by counts from 100000001 to 2147483647; larger ones were refused above.
  if (value > MAX_BEXO_VARIABLES)
    return fail("Expected a variable count of at most " + toSt(MAX_BEXO_VARIABLES) + ", got " +
                shortDigits(text));
  count = static_cast<int>(value);
  return true;
}

bool BexoReader::checkVar(const std::string& text, int64_t value, int& out) {
  if (value < 1 || value > count)
    return fail("Expected a variable number from 1 to " + toSt(count) + ", got " +
                shortDigits(text));
  out = static_cast<int>(value);
  return true;
}

// Reads the run of digits at the stream's position.
bool BexoReader::readNumber(int& out) {
  digits.clear();
  int64_t value = 0;
  while (isDigit(peek())) {
    char c = static_cast<char>(get());
    digits += c;
    // A value that has passed INT_MAX is left as it is: it already exceeds any count, so checkVar
    // rejects it.
    if (value <= INT_MAX) value = value * 10 + (c - '0');
  }
  return checkVar(digits, value, out);
}

bool BexoReader::readIntList(DummyTreeNode* node, const std::string& text, bool negate) {
  Common::countWork(1 + text.size() / 8);
  size_t i = 0, n = text.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (isWhite(c)) {
      ++i;
      continue;
    }
    if (!isDigit(c)) return fail("Not an integer: " + std::string(1, text[i]));
    size_t start = i;
    int64_t value = 0;
    while (i < n && isDigit(static_cast<unsigned char>(text[i]))) {
      if (value <= INT_MAX) value = value * 10 + (text[i] - '0');
      ++i;
    }
    int v;
    if (!checkVar(text.substr(start, i - start), value, v)) return false;
    node->leafs.push_back(negate ? -v : v);
  }
  return true;
}

// Only blanks may follow the block letter. The whole line is scanned before a number is reported,
// so "12 x" complains about x, while "12 7" complains about 12.
bool BexoReader::checkLetterLine(char letter, const std::string& text) {
  bool number = false;
  size_t first = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (isWhite(c)) continue;
    if (!isDigit(c)) return fail("Not an integer: " + std::string(1, text[i]));
    if (!number) first = i;
    number = true;
  }
  if (!number) return true;
  size_t end = first;
  while (end < text.size() && isDigit(static_cast<unsigned char>(text[end]))) ++end;
  return fail(std::string("Expected the end of the line after the block letter ") + letter +
              ", got " + shortDigits(text.substr(first, end - first)));
}

// Blanks may stand before the slash and between it and the letter, so "/ q" closes a "q" block.
bool BexoReader::readClosing(char letter) {
  std::string expected = std::string("Expected closing /") + letter + ", got ";
  skipWhite();
  int c = get();
  if (c != '/') return fail(expected + describe(c));
  skipWhite();
  c = get();
  if (c == END) return fail(expected + "/ and then the end of the file");
  if (c != letter) return fail(expected + "/" + describe(c));
  return true;
}

// Must run before the new block is pushed on open, since the top entry is taken as the parent.
// Callers attach a node before filling it, so the tree owner also releases it when a later read
// fails.
void BexoReader::attach(DummyTreeNode* node) {
  if (open.empty()) {
    assert(tree.top == nullptr);
    tree.top = node;
    return;
  }
  Open& parent = open.back();
  DummyTreeNode* holder = parent.letter == 'q' ? parent.last : parent.node;
  holder->children.push_back(node);
  node->parent = holder;
}

// Reads a block's letter and everything up to its members, and opens it.
// The reader polls the time limit per block, line and number; every node is
// in the tree before the next poll, so that a time-out leaves all of them to
// the tree's owner.
bool BexoReader::startBlock() {
  Common::countWork(1);
  skipWhite();
  int letter = get();
  if (letter == 'q') {
    DummyTreeNode* first = nullptr;
    DummyTreeNode* last = nullptr;
    for (;;) {
      skipWhite();
      int c = peek();
      if (c != 'a' && c != 'e') {
        if (first == nullptr)
          return fail("Expected a quantifier line (a or e) after q, got " + describe(c));
        break;
      }
      get();
      DummyTreeNode* node =
          new DummyTreeNode(c == 'a' ? DummyTreeNode::FORALL : DummyTreeNode::EXISTS);
      if (first == nullptr) {
        attach(node);
        first = node;
      } else {
        last->children.push_back(node);
        node->parent = last;
      }
      last = node;
      for (;;) {
        skipWhite();
        if (!isDigit(peek())) break;
        int v;
        if (!readNumber(v)) return false;
        node->leafs.push_back(v);
        Common::countWork(1);
      }
    }
    open.push_back({'q', first, last, true});
    return true;
  }
  if (letter == 'c' || letter == 'd') {
    DummyTreeNode* node = new DummyTreeNode(letter == 'c' ? DummyTreeNode::AND : DummyTreeNode::OR);
    attach(node);
    readLine(line);
    if (!checkLetterLine(static_cast<char>(letter), line)) return false;
    readLine(line);
    if (!readIntList(node, line, false)) return false;
    readLine(line);
    if (!readIntList(node, line, true)) return false;
    open.push_back({static_cast<char>(letter), node, nullptr, false});
    return true;
  }
  return fail("Expected block start, got " + describe(letter));
}

// Reads the top block through its closing, keeping the open blocks on a
// stack of their own.
bool BexoReader::parseBlock() {
  if (!startBlock()) return false;
  // Nesting depth costs entries in open rather than call stack, so deep input does not recurse
  // here.
  while (!open.empty()) {
    Open& b = open.back();
    if (b.letter == 'q') {
      if (b.scopeDue) {
        // Cleared before startBlock, whose push_back can move the stack's storage and leave b
        // dangling.
        b.scopeDue = false;
        if (!startBlock()) return false;
        continue;
      }
      // A "q" block holds exactly one scope block, so its closing must come next.
      if (!readClosing('q')) return false;
      open.pop_back();
      continue;
    }
    // An AND or OR block takes any number of inner blocks, none included, until a slash appears.
    skipWhite();
    int c = peek();
    if (c == '/') {
      if (!readClosing(b.letter)) return false;
      open.pop_back();
      continue;
    }
    if (c == END) return fail(std::string("Expected closing /") + b.letter + ", got end of file");
    if (!startBlock()) return false;
  }
  return true;
}

bool BexoReader::read(Circuit& circuit) {
  for (;;) {
    skipWhite();
    int c = peek();
    if (c == END) return fail("File ended with only comments!");
    if (c != 'c') break;
    while (c != END && c != '\n') c = get();
    Common::countWork(1);
  }
  std::string word;
  while (peek() != END && !isWhite(peek())) word += static_cast<char>(get());
  if (word != "QBF") return fail("Expected \"QBF\", got " + word);
  if (!readCount()) return false;
  if (!parseBlock()) return false;
  sb = nullptr;
  if (textRead) textRead();

  int allVars = -1;
  int result = dummyTreePreproc(tree.top, count + 1, &allVars);
  if (result == 0 || result == 1) {
    Common::value = result;
    return true;
  }
  assert(result == 3 && allVars > 0);
  {
    IntSet built;
    built.clear(static_cast<size_t>(allVars));
    tree.top->makeCircuit(circuit, "output", built);
  }
  tree.release();
  circuit.addOutput("output");
  bool ok = circuit.finalize();
  Common::value = 3;
  return ok;
}
}  // namespace

namespace {
bool readBexo(std::istream& in, Circuit& circuit, const std::function<void()>& textRead) {
  // Unwinding destroys the reader, and with it the partial tree, before the message is written.
  // Other exceptions pass through.
  try {
    BexoReader reader(in, textRead);
    return reader.read(circuit);
  } catch (const std::bad_alloc&) {
    error("Out of memory while reading the bexo input");
    return false;
  }
}
}  // namespace

// The null callback becomes an empty function, which read tests before calling.
bool parse_bexo1(std::istream& in, Circuit& circuit) { return readBexo(in, circuit, nullptr); }
