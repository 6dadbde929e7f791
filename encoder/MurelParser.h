// The Murel formula reader: one text to a Formula, or to an error text.
#ifndef ENCODER_MURELPARSER_H
#define ENCODER_MURELPARSER_H

#include <string>

#include "Combinators.h"
#include "Formula.h"

// Either the formula or, when the text is not a Murel formula, the error
// text (position, unexpected and expecting lines).
struct MurelResult {
  FormulaPtr formula;
  std::string error;
  bool ok() const { return formula != nullptr; }
};

// The token settings of the language, built once.
const pc::LanguageDef& murelDef();

// The reader descends recursively through parentheses, quantifier bodies
// and then-parts; when that descent has used half of the stack that the
// process may have, it fails in order ("formula nested too deeply") instead
// of running out of stack.  Operator chains and negations of any length are
// read without descending.
MurelResult parseFormulaFromMurel(const std::string& sourceName, const std::string& input);

#endif
