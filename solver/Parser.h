// The solver's readers: the input dispatcher, the ISCAS gate-list reader with
// its tokenizer, and the bexo block reader.
#ifndef QBF_PARSER_H
#define QBF_PARSER_H

#include <fstream>
#include <istream>
#include <string>
#include <vector>

class Circuit;

// Tokenizer of the ISCAS reader over one input, file or in-memory text.
// Letters are read as upper case, comments as the line feed that ends them.
class Parser {
 public:
  // Opens the named file; isOpen() tells whether that worked (a directory
  // counts as a file that cannot be opened).
  explicit Parser(const char* fileName);
  // Reads from the given stream, which must outlive the parser.
  explicit Parser(std::istream& in);
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  bool isOpen() const { return buf != nullptr; }

  // The next character into `current` (0 at the end of the input); drops
  // comments and counts lines. Never called once the input has ended.
  void getChar();
  void skipWhite();
  // The next token, upper case; the empty text at the end of the input.
  std::string getToken();
  // Reads one token; false, after a message, unless it is `expected`.
  bool assertS(std::string expected);
  // Reads "(" name { "," name } ")" and appends the names; with mayBeEmpty
  // also "(" ")" where the ")" cannot be a name.
  bool getList(std::vector<std::string>& names, bool mayBeEmpty = false);

  std::ifstream infile;
  char current = ' ';
  int lineNum = 1;

 private:
  std::streambuf* buf = nullptr;
  bool ended = false;
};

// The input dispatcher: reads fileName (absent: null) with the reader that
// Common::bexo selects. True when the circuit has been filled and finished,
// or when the bexo tree pre-solver has decided the formula (Common::value 0 or
// 1). False after the reason has been written on the error stream.
//
// Formats 3 and 5 print the converted text on standard output. With
// printedOnly null the process then ends with status 0; otherwise
// *printedOnly becomes true and the result is true, and the caller ends the
// run with status 0. In every other case *printedOnly is left false.
bool parse(char* fileName, Circuit& circuit, bool* printedOnly = nullptr);

// The ISCAS reader: fills the circuit statement by statement and finishes it.
bool parse(Parser& parser, Circuit& circuit);

// The bexo reader: reads the block tree, simplifies it and, unless that
// decides the formula (Common::value 0 or 1, the circuit untouched), builds
// and finishes the circuit (Common::value 3). False after an input error.
bool parse_bexo1(std::istream& in, Circuit& circuit);

// The largest variable count that the bexo reader accepts: the pre-solver
// keeps flat tables of that size.
const int MAX_BEXO_VARIABLES = 100000000;

#endif
