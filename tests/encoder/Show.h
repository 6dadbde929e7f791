// Text forms of formulas and matrices for comparing them in tests.
#ifndef ENCODER_TESTS_SHOW_H
#define ENCODER_TESTS_SHOW_H

#include <string>

#include "Formula.h"
#include "Matrix.h"

// Top, Bot, a variable's name, Not(f), Or(l,r), And(l,r), Qfy(Ex|Fa,name,s).
std::string show(const FormulaPtr& f);
// Wahr, Falsch, Lit(2,+), Quant[2e 3u](scope), Und{+2 3;-4}[child,child].
std::string show(const MatrixPtr& m);

#endif
