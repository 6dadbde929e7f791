// A small parser-combinator kit over a byte string: an input with source
// positions and failure reports, sequence through plain code, ordered choice
// that commits once an alternative has consumed input, repetition, the end
// test, and a token layer made from a language definition.
//
// Parsers are callables returning bool; results travel through the caller's
// variables.  A parser that fails without consuming input leaves the choice
// open; one that fails after consuming input fails the whole run.  Tokens are
// atomic: a token that fails consumes nothing.  Because nothing backtracks
// over consumed input, the failure report is the merge of every item recorded
// at the furthest position reached, which is where the run stopped.
#ifndef ENCODER_COMBINATORS_H
#define ENCODER_COMBINATORS_H

#include <bitset>
#include <cassert>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace pc {

struct SourcePos {
  long line = 1;
  long column = 1;
};

class CharSet {
 public:
  CharSet() = default;
  explicit CharSet(const std::string& chars) {
    for (unsigned char c : chars) bits_.set(c);
  }
  CharSet& add(unsigned char c) {
    bits_.set(c);
    return *this;
  }
  bool contains(unsigned char c) const { return bits_.test(c); }

 private:
  std::bitset<256> bits_;
};

// One item of a failure report.  Texts point at strings that outlive the run
// (the language definition's words or literals), so recording is cheap.
struct ReportItem {
  enum class Kind : unsigned char { Unexpected, Expected, Message };
  enum class Form : unsigned char {
    Plain,         // the text as it stands
    Quoted,        // the text in double quotes
    EndOf,         // "end of " and the quoted text
    Char,          // the quoted character
    ReservedWord,  // "reserved word " and the quoted text
  };
  Kind kind;
  Form form;
  unsigned char ch;
  const char* text;
};

class Input {
 public:
  Input(const std::string& sourceName, const std::string& text)
      : source_(sourceName), text_(text) {}

  bool atEnd() const { return offset_ >= text_.size(); }
  size_t offset() const { return offset_; }
  SourcePos pos() const { return pos_; }
  // The byte k places ahead; only valid when offset() + k is inside the text.
  unsigned char peek(size_t k = 0) const {
    return static_cast<unsigned char>(text_[offset_ + k]);
  }
  bool available(size_t k) const { return offset_ + k < text_.size(); }
  // The next k bytes as a text.
  std::string ahead(size_t k) const { return text_.substr(offset_, k); }

  // Consumes one byte: a line feed starts the next line, a tab moves to the
  // next column of the form 8k+1, anything else moves on by one column.
  void advance() {
    const unsigned char c = peek();
    ++offset_;
    if (c == '\n') {
      ++pos_.line;
      pos_.column = 1;
    } else if (c == '\t') {
      pos_.column += 8 - (pos_.column - 1) % 8;
    } else {
      ++pos_.column;
    }
  }

  // Records a report item at the current position.  Items at an earlier
  // position than the furthest one seen are stale and dropped.
  void record(ReportItem item) {
    if (mark()) items_.push_back(item);
  }
  // Notes a failure at the current position without an item of its own;
  // true when items recorded here count.
  bool mark() {
    if (fatal_) return false;
    if (offset_ > failOffset_ || !haveFailure_) {
      failOffset_ = offset_;
      failPos_ = pos_;
      items_.clear();
      haveFailure_ = true;
    }
    return offset_ == failOffset_;
  }
  void expected(ReportItem::Form form, const char* text) {
    record({ReportItem::Kind::Expected, form, 0, text});
  }
  void unexpectedChar(unsigned char c) {
    record({ReportItem::Kind::Unexpected, ReportItem::Form::Char, c, nullptr});
  }
  void unexpected(ReportItem::Form form, const char* text) {
    record({ReportItem::Kind::Unexpected, form, 0, text});
  }

  // Ends the run here with a message of its own, whatever was recorded.
  void fail(const char* message) {
    if (fatal_) return;
    failOffset_ = offset_;
    failPos_ = pos_;
    items_.clear();
    items_.push_back({ReportItem::Kind::Message, ReportItem::Form::Plain, 0, message});
    haveFailure_ = true;
    fatal_ = true;
  }
  bool failedFatally() const { return fatal_; }

  // The report of a failed run: the position, then the unexpected, the
  // expecting and the message lines, each after a line feed.
  std::string report() const;

 private:
  std::string renderItem(const ReportItem& item) const;

  const std::string& source_;
  const std::string& text_;
  size_t offset_ = 0;
  SourcePos pos_;
  bool haveFailure_ = false;
  bool fatal_ = false;
  size_t failOffset_ = 0;
  SourcePos failPos_;
  std::vector<ReportItem> items_;
};

namespace detail {
template <class P>
bool tryAlternative(Input& in, size_t start, P& parser, bool& result) {
  if (parser()) {
    result = true;
    return true;
  }
  if (in.offset() != start || in.failedFatally()) {
    result = false;
    return true;
  }
  return false;
}
}  // namespace detail

// Ordered choice: the first alternative that succeeds; an alternative is
// tried only when every one before it failed without consuming input.
template <class... Parsers>
bool choice(Input& in, Parsers&&... parsers) {
  const size_t start = in.offset();
  bool result = false;
  (void)(detail::tryAlternative(in, start, parsers, result) || ...);
  return result;
}

// Zero or more: repeats the parser until it fails; succeeds when that failure
// consumed nothing.
template <class Parser>
bool many(Input& in, Parser&& parser) {
  for (;;) {
    const size_t start = in.offset();
    if (parser()) {
      assert(in.offset() != start && "many over a parser that accepts the empty text");
      continue;
    }
    return in.offset() == start && !in.failedFatally();
  }
}

// The end of the text.
bool eof(Input& in);

// One byte out of a set, consumed.
bool oneOf(Input& in, const CharSet& set, unsigned char& out);

struct LanguageDef {
  std::string commentStart;
  std::string commentEnd;
  std::string commentLine;
  bool caseSensitive = true;
  CharSet whiteSpace;
  CharSet identStart;
  CharSet identLetter;
  CharSet opLetter;
  std::vector<std::string> reservedNames;
};

// The token layer: every token skips the white space behind it.  A token
// that fails leaves the input where it was, also when it failed only at its
// condition (a keyword followed by a name letter, an operator followed by an
// operator letter, a name that is a reserved word).
class TokenParser {
 public:
  explicit TokenParser(const LanguageDef& def) : def_(def) {
    // The layer reads neither comments nor case-blind words.
    assert(def.commentStart.empty() && def.commentEnd.empty() && def.commentLine.empty());
    assert(def.caseSensitive);
  }

  void whiteSpace(Input& in) const;
  // A name that is no reserved word.
  bool identifier(Input& in, std::string& name) const;
  // One of the definition's reserved names; `word` must be one of them.
  // `word` must outlive the run (a literal).
  bool reserved(Input& in, const char* word) const;
  // An operator not followed by an operator letter.
  bool reservedOp(Input& in, const char* op) const;
  // A bracket or other fixed symbol with no condition on what follows.
  bool symbol(Input& in, const char* text) const;

 private:
  bool keywordLike(Input& in, const char* word, const CharSet& forbiddenNext) const;
  const char* reservedWord(const std::string& name) const;

  const LanguageDef& def_;
};

}  // namespace pc

#endif
