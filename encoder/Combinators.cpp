/*
 * Turns recorded parse failures into a readable report and implements the token parsers that
 * record them. A token first looks ahead with available and peek, and calls advance only once all
 * of it has matched, so a failed token leaves the input unmoved and an ordered choice can try its
 * next alternative. On a mismatch it records what it expected at the current position, and
 * Input::report later renders the items kept for the failure position. Tokens skip the white space
 * behind them, not before them, so the caller must skip any leading white space once.
 */
#include "Combinators.h"

#include <cstring>

namespace pc {

namespace {

// Bytes outside printable ASCII without a short escape are written as a backslash and their
// decimal value: byte 127 becomes \127.
void appendEscaped(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\v': out += "\\v"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: break;
  }
  if (c >= 32 && c < 127) {
    out += static_cast<char>(c);
  } else {
    out += '\\';
    out += std::to_string(static_cast<unsigned>(c));
  }
}

std::string quoted(const char* text) {
  std::string out = "\"";
  for (const char* p = text; *p; ++p) appendEscaped(out, static_cast<unsigned char>(*p));
  out += '"';
  return out;
}

// Drops empty and repeated items, then joins with ", " and a final " or ".
std::string commasOr(const std::vector<std::string>& items) {
  // Pointers into items, which outlives them, so no text is copied. Order of first appearance is
  // kept: "a", "", "b", "a", "c" gives "a, b or c".
  std::vector<const std::string*> kept;
  for (const std::string& item : items) {
    if (item.empty()) continue;
    bool seen = false;
    for (const std::string* k : kept) seen = seen || *k == item;
    if (!seen) kept.push_back(&item);
  }
  std::string out;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += (i + 1 == kept.size()) ? " or " : ", ";
    out += *kept[i];
  }
  return out;
}

}  // namespace

// Only the Char form reads item.ch; its text is null, so it must not reach the other branches.
std::string Input::renderItem(const ReportItem& item) const {
  switch (item.form) {
    case ReportItem::Form::Plain: return item.text;
    case ReportItem::Form::Quoted: return quoted(item.text);
    case ReportItem::Form::EndOf: return "end of " + quoted(item.text);
    case ReportItem::Form::ReservedWord: return "reserved word " + quoted(item.text);
    case ReportItem::Form::Char: {
      std::string out = "\"";
      appendEscaped(out, item.ch);
      return out + '"';
    }
  }
  return std::string();
}

std::string Input::report() const {
  std::string out;
  if (!source_.empty()) out += "\"" + source_ + "\" ";
  out += "(line " + std::to_string(failPos_.line) + ", column " +
         std::to_string(failPos_.column) + "):";
  std::vector<std::string> unexpected, expected, messages;
  for (const ReportItem& item : items_) {
    switch (item.kind) {
      case ReportItem::Kind::Unexpected: unexpected.push_back(renderItem(item)); break;
      case ReportItem::Kind::Expected: expected.push_back(renderItem(item)); break;
      case ReportItem::Kind::Message: messages.push_back(renderItem(item)); break;
    }
  }
  std::string line = commasOr(unexpected);
  // After Input::fail only its message is left in the items, and the fatal flag keeps this
  // fallback from adding an unexpected line to it.
  if (line.empty() && !fatal_) {
    // Without explicit items the report names what stands at the position.
    if (failOffset_ >= text_.size()) {
      line = "end of input";
    } else {
      line = "\"";
      appendEscaped(line, static_cast<unsigned char>(text_[failOffset_]));
      line += '"';
    }
  }
  if (!line.empty()) out += "\nunexpected " + line;
  line = commasOr(expected);
  if (!line.empty()) out += "\nexpecting " + line;
  line = commasOr(messages);
  if (!line.empty()) out += "\n" + line;
  return out;
}

bool eof(Input& in) {
  if (in.atEnd()) return true;
  in.unexpectedChar(in.peek());
  in.expected(ReportItem::Form::Plain, "end of input");
  return false;
}

bool oneOf(Input& in, const CharSet& set, unsigned char& out) {
  if (in.atEnd() || !set.contains(in.peek())) {
    // Moves the failure position here without naming an expectation; otherwise the report could
    // still point at an earlier failure.
    in.mark();
    return false;
  }
  out = in.peek();
  in.advance();
  return true;
}

void TokenParser::whiteSpace(Input& in) const {
  while (!in.atEnd() && def_.whiteSpace.contains(in.peek())) in.advance();
}

// Returns the definition's own string rather than the caller's, because report items keep the bare
// pointer and the caller's name may be a local that dies first.
const char* TokenParser::reservedWord(const std::string& name) const {
  for (const std::string& word : def_.reservedNames) {
    if (word == name) return word.c_str();
  }
  return nullptr;
}

bool TokenParser::identifier(Input& in, std::string& name) const {
  if (in.atEnd() || !def_.identStart.contains(in.peek())) {
    in.expected(ReportItem::Form::Plain, "identifier");
    return false;
  }
  size_t length = 1;
  while (in.available(length) && def_.identLetter.contains(in.peek(length))) ++length;
  std::string text = in.ahead(length);
  // Tested on the longest run of name letters, so a name that merely starts with a reserved word
  // is still an identifier.
  if (const char* word = reservedWord(text)) {
    in.unexpected(ReportItem::Form::ReservedWord, word);
    in.expected(ReportItem::Form::Plain, "identifier");
    return false;
  }
  // Byte by byte, since advance also keeps line and column in step.
  for (size_t i = 0; i < length; ++i) in.advance();
  name = std::move(text);
  whiteSpace(in);
  return true;
}

bool TokenParser::keywordLike(Input& in, const char* word, const CharSet& forbiddenNext) const {
  const size_t length = std::strlen(word);
  assert(length > 0);
  for (size_t i = 0; i < length; ++i) {
    if (!in.available(i) || in.peek(i) != static_cast<unsigned char>(word[i])) {
      in.expected(ReportItem::Form::Quoted, word);
      return false;
    }
  }
  if (in.available(length) && forbiddenNext.contains(in.peek(length))) {
    // The input has not moved yet, so the offending character behind the word is reported at the
    // position where the word starts.
    in.unexpectedChar(in.peek(length));
    in.expected(ReportItem::Form::EndOf, word);
    return false;
  }
  for (size_t i = 0; i < length; ++i) in.advance();
  // Whatever fails right behind the word could also have been a longer word.
  in.expected(ReportItem::Form::EndOf, word);
  // Must follow the recording above: the item belongs right behind the word. If white space is
  // skipped here, a later failure lies further on and drops the item; if none is, both merge into
  // one report.
  whiteSpace(in);
  return true;
}

bool TokenParser::reserved(Input& in, const char* word) const {
  assert(reservedWord(word) != nullptr);
  return keywordLike(in, word, def_.identLetter);
}

bool TokenParser::reservedOp(Input& in, const char* op) const {
  return keywordLike(in, op, def_.opLetter);
}

bool TokenParser::symbol(Input& in, const char* text) const {
  const size_t length = std::strlen(text);
  for (size_t i = 0; i < length; ++i) {
    if (!in.available(i) || in.peek(i) != static_cast<unsigned char>(text[i])) {
      in.expected(ReportItem::Form::Quoted, text);
      return false;
    }
  }
  for (size_t i = 0; i < length; ++i) in.advance();
  whiteSpace(in);
  return true;
}

}  // namespace pc
