// The ISCAS reader and the input dispatcher: case folding, token layout,
// comments, messages with their line numbers, keyword names, the first
// definition of a name, and the fixed messages of files that cannot be read.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>

#include "BexoEval.h"
#include "ReaderRun.h"
#include "TestPaths.h"

namespace {
ReadOutcome readIscas(const std::string& text, bool solve = false) {
  ReadOptions opt;
  opt.solve = solve;
  opt.writeIscas = true;
  return readText(0, text, opt);
}

const char* const kUpper =
    "EXISTS(A, B)\nFORALL(C)\nOUTPUT(G)\nG = AND(A, H)\nH = OR(NOT_C, B)\nNOT_C = NOT(C)\n";
}  // namespace

TEST(IscasReader, LayoutsAndCaseReadAsTheSameCircuit) {
  ReadOutcome ref = readIscas(kUpper, true);
  ASSERT_TRUE(ref.ok) << ref.err;
  ASSERT_NE(ref.iscas, "");
  EXPECT_TRUE(ref.verdict);  // A = B = 1
  const char* variants[] = {
      "exists(a, b)\nforall(c)\noutput(g)\ng = and(a, h)\nh = or(not_c, b)\nnot_c = not(c)\n",
      "EXISTS(A,B)FORALL(C)OUTPUT(G)G=AND(A,H)H=OR(NOT_C,B)NOT_C=NOT(C)",
      "Exists (A ,B)#a comment\nForAll(C)# another\nOUTPUT(G#cut the word here\n)\n"
      "G=AND(A,H) H =\tOR(\r\nNOT_C,\fB)\vNOT_C = NOT(C)# no line feed",
      // Output and gates named before their definitions, in any order.
      "OUTPUT(G)\nNOT_C = NOT(C)\nH = OR(NOT_C, B)\nG = AND(A, H)\nEXISTS(A, B)\nFORALL(C)\n",
  };
  for (const char* v : variants) {
    ReadOutcome o = readIscas(v, true);
    ASSERT_TRUE(o.ok) << v << "\n" << o.err;
    EXPECT_EQ(o.err, "") << v;
    EXPECT_EQ(o.value, 3) << v;
    if (std::string(v).find("OUTPUT(G)\nNOT_C") != 0) {
      EXPECT_EQ(o.iscas, ref.iscas) << v;
    }
    EXPECT_TRUE(o.verdict) << v;
  }
}

TEST(IscasReader, ReportsWhatItExpectedWithTheLine) {
  struct Row {
    const char* text;
    const char* err;
  };
  const Row rows[] = {
      {"INPUT ( )\nOUTPUT(G)\n", "ERROR: Expected ,, received OUTPUT on line 2\n"},
      {"INPUT(A\n", "ERROR: unexpected end of file\nERROR: Expected ,, received  on line 2\n"},
      {"INPUT(",
       "ERROR: unexpected end of file\nERROR: unexpected end of file\n"
       "ERROR: Expected ,, received  on line 1\n"},
      {"G =", "ERROR: unexpected end of file\nERROR: Unknown gate type:  on line 1\n"},
      {"EXISTS(A)\nG = XOR(A)\n", "ERROR: Unknown gate type: XOR on line 2\n"},
      {"EXISTS(A)\nG = XOR\n(A)\n", "ERROR: Unknown gate type: XOR on line 3\n"},
      // A statement keyword followed by anything but "(" or "=".
      {"EXISTS(A)\nG = and(A)\nexists and(a)\n", "ERROR: Expected (, received AND on line 3\n"},
      {"Output\n,(A)", "ERROR: Expected (, received , on line 2\n"},
      // Only a quantifier list may be empty; what follows it starts a statement.
      {"EXISTS( ) G AND(X)", "ERROR: Expected =, received AND on line 1\n"},
      {"OUTPUT()\nEXISTS(X)\n", "ERROR: Expected ,, received EXISTS on line 2\n"},
      {"EXISTS(A)\nG = AND() OUTPUT(G)", "ERROR: Expected ,, received OUTPUT on line 2\n"},
      {"G AND(A)", "ERROR: Expected =, received AND on line 1\n"},
      {"EXISTS(A B)", "ERROR: Expected ,, received B on line 1\n"},
      {"G = AND(A\n B)", "ERROR: Expected ,, received B on line 2\n"},
      {"# one\n# two\nEXISTS A", "ERROR: Expected (, received A on line 3\n"},
      // "=" where a statement begins is a gate's name.
      {"EXISTS(A)\n# comment\nG = AND(A)#\n= OR(A)", "ERROR: Expected =, received OR on line 4\n"},
      // Brackets other than round ones belong to the word.
      {"FORALL[A]", "ERROR: unexpected end of file\nERROR: Expected =, received  on line 1\n"},
  };
  for (const Row& r : rows) {
    ReadOutcome o = readIscas(r.text);
    EXPECT_FALSE(o.ok) << r.text;
    EXPECT_EQ(o.err, r.err) << r.text;
  }
}

TEST(IscasReader, RejectedWhenFinished) {
  const char* texts[] = {
      "",
      "# comments only\n#",
      "EXISTS(A)\nG = AND(A)\n",            // no output
      "EXISTS(A)\nOUTPUT(G)\n",              // output names no node
      "EXISTS(A)\nOUTPUT(G)\nG = AND(A, H)\n",  // child names no node
      "EXISTS(A)\nOUTPUT(G)\nG = AND(A, G)\n",  // cycle
      "INPUT(A)\nOUTPUT(G)\nG = NOT(A)\n",      // input in no quantifier block
      "EXISTS(A, B)\nOUTPUT(G)\nG = NOT(A, B)\n",
  };
  for (const char* t : texts) {
    ReadOutcome o = readIscas(t);
    EXPECT_FALSE(o.ok) << t;
    EXPECT_NE(o.err, "") << t;
    EXPECT_EQ(o.err.find(" on line "), std::string::npos) << t;
  }
}

TEST(IscasReader, NamesAndTheirFirstDefinition) {
  struct Row {
    const char* text;
    bool verdict;
    const char* what;
  };
  const Row rows[] = {
      {"EXISTS(AND, OR)\nOUTPUT(NOT)\nNOT = OR(AND, OR)\n", true, "keyword texts as names"},
      {"exists(and)\nforall(or)\noutput(not)\nnot = and(and, or)\n", false, "in lower case too"},
      // A is an input first; the later gate definition has no effect.
      {"EXISTS(A)\nFORALL(B)\nOUTPUT(A)\nA = AND(B)\n", true, "input before gate"},
      // G is a gate first; the later INPUT statement leaves it.
      {"FORALL(B)\nG = AND(B)\nINPUT(G)\nOUTPUT(G)\n", false, "gate before input"},
      {"FORALL(B)\nEXISTS(C)\nOUTPUT(G)\nG = AND(B)\nG = OR(B, C)\n", false, "first gate counts"},
      {"INPUT())\nEXISTS(X)\nOUTPUT(X)\n", true, "an input named )"},
      {"EXISTS())\nFORALL(), X)\nOUTPUT(X)\n", false, "quantified inputs named )"},
      // Two EXISTS statements with an INPUT between them form one group.
      {"EXISTS(A)\nINPUT(B)\nEXISTS(B)\nOUTPUT(G)\nG = AND(A, B)\n", true, "merged groups"},
  };
  for (const Row& r : rows) {
    ReadOutcome o = readIscas(r.text, true);
    ASSERT_TRUE(o.ok) << r.what << "\n" << o.err;
    EXPECT_EQ(o.verdict, r.verdict) << r.what;
  }
  ReadOutcome merged = readIscas("EXISTS(A)\nINPUT(B)\nEXISTS(B)\nOUTPUT(G)\nG = AND(A, B)\n");
  ASSERT_TRUE(merged.ok);
  EXPECT_EQ(merged.iscas.substr(0, merged.iscas.find('\n')), "EXISTS( A, B )");
  ReadOutcome paren = readIscas("INPUT())\nEXISTS(X)\nOUTPUT(X)\n");
  ASSERT_TRUE(paren.ok);
  EXPECT_NE(paren.iscas.find("INPUT( ), X )"), std::string::npos) << paren.iscas;
  ReadOutcome quantified = readIscas("EXISTS())\nEXISTS(), X)\nOUTPUT(X)\n");
  ASSERT_TRUE(quantified.ok) << quantified.err;
  EXPECT_EQ(quantified.iscas.substr(0, quantified.iscas.find('\n')), "EXISTS( ), ), X )");
}

TEST(IscasReader, KeywordFollowedByEqualsNamesAGate) {
  struct Row {
    const char* text;
    bool verdict;
    const char* gateLine;  // as the circuit's text writes it
  };
  const Row rows[] = {
      {"EXISTS(A)\nOUTPUT(OUTPUT)\nOUTPUT = NOT(A)\n", true, "OUTPUT = NOT( A )"},
      {"exists(a)\noutput(output)\noutput=not(a)\n", true, "OUTPUT = NOT( A )"},
      // Every statement keyword, with blanks, a line break or a comment
      // before the "=", and used as a child before its definition.
      {"FORALL(A) EXISTS(B) OUTPUT(INPUT)\ninput\t= AND(exists, forall)\nExists =OR(A, B)\n"
       "ForAll # comment\n= or(a, NB)\nNB = NOT(B)\n",
       false, "INPUT = AND( EXISTS, FORALL )"},
      {"OUTPUT(G)\nEXISTS(A)\nG = AND(OUTPUT, A)\nOUTPUT\n=\nNOT(A)", false, "G = AND( A, OUTPUT )"},
  };
  for (const Row& r : rows) {
    ReadOutcome o = readIscas(r.text, true);
    ASSERT_TRUE(o.ok) << r.text << "\n" << o.err;
    EXPECT_EQ(o.err, "") << r.text;
    EXPECT_EQ(o.verdict, r.verdict) << r.text;
    EXPECT_NE(o.iscas.find(std::string("\n") + r.gateLine + "\n"), std::string::npos) << o.iscas;
  }
}

TEST(IscasReader, EmptyQuantifierStatementKeepsItsBlock) {
  // G = A and B with both existential: true wherever the empty groups stand.
  const std::string gates = "OUTPUT(G)\nG = AND(A, B)\n";
  struct Row {
    const char* quantifiers;
    const char* written;  // the quantifier lines of the circuit's text
  };
  const Row rows[] = {
      {"EXISTS(A)\nFORALL()\nEXISTS(B)\n", "EXISTS( A )\nFORALL(  )\nEXISTS( B )\n"},
      {"forall ( \n )exists(a,b)", "FORALL(  )\nEXISTS( A, B )\n"},
      {"EXISTS(A, B)\nFORALL(#c\n)\n", "EXISTS( A, B )\nFORALL(  )\n"},
      // An empty statement of the block's own kind adds nothing to it.
      {"EXISTS(A)\nEXISTS( )\nEXISTS(B)\n", "EXISTS( A, B )\n"},
      {"EXISTS()EXISTS(A, B)", "EXISTS( A, B )\n"},
  };
  for (const Row& r : rows) {
    ReadOutcome o = readIscas(r.quantifiers + gates, true);
    ASSERT_TRUE(o.ok) << r.quantifiers << "\n" << o.err;
    EXPECT_TRUE(o.verdict) << r.quantifiers;
    EXPECT_EQ(o.iscas.substr(0, o.iscas.find("INPUT(")), r.written) << r.quantifiers;
  }
}

// The circuit that the bexo reader builds, its top gate named "output",
// written and read again: the same blocks, empty ones included, and the
// same verdict.
TEST(IscasReader, TextWrittenFromBexoReadsBack) {
  struct Row {
    const char* bexo;
    const char* quantifiers;  // as written
  };
  const Row rows[] = {
      // An empty universal line between two existential ones.
      {"QBF\n3\nq\ne 1\na\ne 2 3\nd\n 1\n\nc\n 2\n 1\n/c\nc\n 3\n 2\n/c\n/d\n/q\n",
       "EXISTS( 1 )\nFORALL(  )\nEXISTS( 3, 2 )\n"},
      // Empty lines first and last.
      {"QBF\n3\nq\ne\na 1\ne 2 3\na\nc\n\n\nd\n 1 2\n\n/d\nd\n 3\n 1\n/d\n/c\n/q\n",
       "EXISTS(  )\nFORALL( 1 )\nEXISTS( 3, 2 )\nFORALL(  )\n"},
      // Without empty lines: false.
      {"QBF\n2\nq\ne 1\na 2\nc\n\n\nd\n 1 2\n\n/d\nd\n 2\n 1\n/d\n/c\n/q\n",
       "EXISTS( 1 )\nFORALL( 2 )\n"},
  };
  auto upper = [](std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  };
  auto head = [](const std::string& text) { return text.substr(0, text.find(" )\n", text.find("OUTPUT("))); };
  for (const Row& r : rows) {
    ReadOptions opt;
    opt.solve = true;
    opt.writeIscas = true;
    ReadOutcome bexo = readText(1, r.bexo, opt);
    ASSERT_TRUE(bexo.ok) << r.bexo << bexo.err;
    ASSERT_EQ(bexo.value, 3) << r.bexo;  // a circuit was built
    EXPECT_EQ(bexo.iscas.substr(0, bexo.iscas.find("INPUT(")), r.quantifiers);
    ASSERT_NE(bexo.iscas.find("OUTPUT( output )\noutput = "), std::string::npos) << bexo.iscas;
    ReadOutcome back = readIscas(bexo.iscas, true);
    ASSERT_TRUE(back.ok) << bexo.iscas << back.err;
    EXPECT_EQ(back.verdict, bexo.verdict) << bexo.iscas;
    EXPECT_EQ(head(back.iscas), upper(head(bexo.iscas)));
  }
}

// The AND gate that joins several outputs is written under a name that no
// name of the circuit meets once the reader has put it in upper case: a
// clash would read back as another circuit, or as a cycle.
TEST(IscasReader, JoiningGateNameReadsBack) {
  struct Row {
    const char* text;
    const char* joined;  // the joining gate's name as written
  };
  const Row rows[] = {
      {"FORALL(root)\nEXISTS(b)\nOUTPUT(b, g)\ng = OR(b, root)\n", "Root0"},
      {"FORALL(root)\nEXISTS(b)\nOUTPUT(b, g)\ng = OR(b, root)\nroot0 = AND(b, root)\n", "Root00"},
      {"EXISTS(b, root00)\nOUTPUT(b, root0)\nroot0 = OR(b, root00)\nROOT = NOT(b)\n", "Root000"},
      {"EXISTS(rooT00, a)\nOUTPUT(a, rooT00)\n", "Root"},
      {"EXISTS(a, b)\nOUTPUT(a, b)\nroots = AND(a, b)\nr00t = OR(a, b)\n", "Root"},
  };
  auto upper = [](std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  };
  for (const Row& r : rows) {
    ReadOutcome first = readIscas(r.text, true);
    ASSERT_TRUE(first.ok) << r.text << first.err;
    EXPECT_NE(first.iscas.find(std::string("OUTPUT( ") + r.joined + " )\n" + r.joined + " = AND( "),
              std::string::npos)
        << first.iscas;
    ReadOutcome back = readIscas(first.iscas, true);
    ASSERT_TRUE(back.ok) << first.iscas << back.err;
    EXPECT_EQ(back.verdict, first.verdict) << first.iscas;
    EXPECT_EQ(back.iscas, upper(first.iscas));
  }
}

TEST(InputDispatcher, FilesThatCannotBeRead) {
  std::string missing = testDataDir() + "/no_such_file";
  std::string dir = testDataDir();
  struct Row {
    int format;
    const char* file;
    const char* err;
  };
  const Row rows[] = {
      {0, nullptr, "ERROR:  can't open file\n"},
      {0, missing.c_str(), "ERROR:  can't open file\n"},
      {0, dir.c_str(), "ERROR:  can't open file\n"},
      {1, nullptr, "ERROR: Cannot open file\n"},
      {1, missing.c_str(), "ERROR: Cannot open file\n"},
      {1, dir.c_str(), "ERROR: Cannot open file\n"},
      {2, nullptr, "ERROR:  can't open Qdimacs file\nERROR: QdToBexo::init failed\n"},
      {3, missing.c_str(), "ERROR:  can't open Qdimacs file\nERROR: QdToBexo::init failed\n"},
      {4, dir.c_str(), "ERROR:  can't open Qdimacs file\nERROR: QdToBexo::init failed\n"},
      {5, nullptr, "ERROR:  can't open Qdimacs file\nERROR: QdToBexo::init failed\n"},
  };
  for (const Row& r : rows) {
    ReadOutcome o = readFile(r.format, r.file);
    EXPECT_FALSE(o.ok) << r.format;
    EXPECT_FALSE(o.printedOnly);
    EXPECT_EQ(o.err, r.err) << r.format << " " << (r.file ? r.file : "(none)");
    EXPECT_EQ(o.out, "");
  }
}

TEST(InputDispatcher, ReadsEveryFormat) {
  std::string dir = testDataDir();
  ReadOptions solve;
  solve.solve = true;
  ReadOutcome iscas = readFile(0, (dir + "/iscas_lower.iscas").c_str(), solve);
  ASSERT_TRUE(iscas.ok) << iscas.err;
  EXPECT_EQ(iscas.value, 3);
  EXPECT_TRUE(iscas.verdict);

  std::string qd = dir + "/qdimacs_small.qdimacs";
  const std::string text =
      "QBF\n3\nq\na 1\ne 2 3\nc\n\n\nd\n 1\n 2\n/d\nd\n 2 3\n 1\n/d\n/c\n/q\nQBF\n";
  for (int format : {3, 5}) {
    ReadOutcome o = readFile(format, qd.c_str());
    ASSERT_TRUE(o.ok) << o.err;
    EXPECT_TRUE(o.printedOnly);
    EXPECT_EQ(o.out, text);
    EXPECT_EQ(o.err, "");
    BexoEvalResult e = evalBexo(o.out);
    ASSERT_TRUE(e.ok) << e.error;
    EXPECT_TRUE(e.value);
  }
  for (int format : {2, 4}) {
    ReadOutcome o = readFile(format, qd.c_str(), solve);
    ASSERT_TRUE(o.ok) << o.err;
    EXPECT_FALSE(o.printedOnly);
    EXPECT_EQ(o.out, "");
    ASSERT_TRUE(o.solved);
    EXPECT_TRUE(o.verdict);
  }
}

TEST(IscasReader, DamagedFilesAreReadOrRejectedInOrder) {
  const std::string base = kUpper;
  const char alphabet[] = "(),=# \nABCGHXYZ_andornotexistsforall";
  int accepted = 0, rejected = 0;
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    std::mt19937 rng(seed);
    std::string text = base;
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      size_t at = rng() % text.size();
      switch (rng() % 3) {
        case 0:
          text.erase(at, 1 + rng() % 3);
          break;
        case 1:
          text.insert(at, 1, alphabet[rng() % (sizeof alphabet - 1)]);
          break;
        default:
          text[at] = alphabet[rng() % (sizeof alphabet - 1)];
          break;
      }
    }
    ReadOutcome o = readIscas(text, true);
    if (o.ok) {
      ++accepted;
      EXPECT_TRUE(o.solved) << text;
    } else {
      ++rejected;
      EXPECT_NE(o.err, "") << text;
    }
  }
  EXPECT_GT(accepted, 20);
  EXPECT_GT(rejected, 100);
}
