#include "SharingCircuit.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "SeededRng.h"

namespace {

const int kAnd = QbfDescription::kAnd;
const int kOr = QbfDescription::kOr;
const int kNot = QbfDescription::kNot;

// Grows the circuit piece by piece; every piece builds on the gates made
// just before it, so that the pieces stack and share.
class SharingBuilder {
 public:
  explicit SharingBuilder(uint32_t seed) : rng_(seed * 2246822519u + 374761393u) {}

  QbfDescription build() {
    makePrefix();
    // One circuit in 300 starts with a ladder of thousands of rungs.
    if (rng_.below(300) == 0) ladder(rng_.range(2000, 4000));
    int target = static_cast<int>(d_.gates.size()) + (rng_.chance(30) ? rng_.range(6, 30) : rng_.range(30, 190));
    while (static_cast<int>(d_.gates.size()) < target) {
      int piece = rng_.below(100);
      if (piece < 30) ladder(rng_.range(2, rng_.chance(20) ? 40 : 12));
      else if (piece < 40) notChain();
      else if (piece < 55) complementPair();
      else if (piece < 70) sharedParents();
      else if (piece < 85) sameKindNest();
      else mixedGate();
    }
    chooseOutputs();
    return d_;
  }

 private:
  // Blocks of random kinds, a quarter of them of the kind before, half of
  // the time about as many as variables; every variable in a block that may
  // hold variables, the others stay empty.
  void makePrefix() {
    int numVars = rng_.range(2, 12);
    int blocks = rng_.range(rng_.chance(50) ? 1 : numVars, 12);
    std::vector<int> open;
    int kind = rng_.chance(50) ? QbfDescription::kExists : QbfDescription::kForall;
    for (int b = 0; b < blocks; ++b) {
      if (b > 0 && rng_.chance(75))
        kind = kind == QbfDescription::kExists ? QbfDescription::kForall : QbfDescription::kExists;
      d_.prefix.push_back({kind, {}});
      if (rng_.chance(80)) open.push_back(b);
    }
    if (open.empty()) open.push_back(rng_.below(blocks));
    for (int i = 0; i < numVars; ++i) vars_.push_back("v" + std::to_string(i));
    shuffle(vars_);
    for (const std::string& v : vars_) d_.prefix[open[rng_.below(static_cast<int>(open.size()))]].vars.push_back(v);
    hot_ = {variable(), variable()};
  }

  // g_i = OUTER(a_i, g_{i-1}) over a_i = INNER(g_{i-1}, y): every rung is
  // shared by the next rung and by the side gate beneath it.
  void ladder(int rungs) {
    // AND over OR mostly, else AND over AND, OR over OR, OR over AND.
    int p = rng_.below(100);
    int outer = p < 70 ? kAnd : kOr;
    int inner = p < 50 || (p >= 70 && p < 85) ? kOr : kAnd;
    std::string prev = rng_.chance(20) ? variable() : recent();
    std::string y = variable();
    std::string z = rng_.chance(30) ? (rng_.chance(40) ? y : variable()) : std::string();
    for (int r = 0; r < rungs; ++r) {
      if (rng_.chance(10)) y = variable();
      std::vector<std::string> side = {prev, y};
      if (!z.empty()) side.push_back(z);
      std::string a = gate(inner, side);
      std::vector<std::string> rung = {a, prev};
      if (rng_.chance(10)) rung.push_back(older());
      prev = gate(outer, rung);
    }
    tops_.push_back(prev);
  }

  // NOT over NOT, the end now and then used beside what it negates.
  void notChain() {
    std::string x = rng_.chance(40) ? variable() : recent();
    std::string end = gate(kNot, {x});
    if (rng_.chance(70)) end = gate(kNot, {end});
    if (rng_.chance(20)) end = gate(kNot, {end});
    if (rng_.chance(50)) end = gate(andOr(), {end, rng_.chance(50) ? x : recent()});
    tops_.push_back(end);
  }

  // x beside NOT x (or NOT NOT x beside NOT x) in one gate; now and then
  // the NOT is over a twin of x, a gate of its kind over its children.
  void complementPair() {
    std::string x = rng_.chance(30) ? variable() : recent();
    std::string under = x;
    auto kind = kinds_.find(x);
    if (kind != kinds_.end() && kind->second != kNot && rng_.chance(70)) {
      auto same = [&](const QbfDescription::Gate& g) { return g.name == x; };
      std::vector<std::string> twin = std::find_if(d_.gates.begin(), d_.gates.end(), same)->children;
      under = gate(kind->second, twin);
    }
    std::string nx = gate(kNot, {under});
    if (rng_.chance(30)) x = gate(kNot, {nx});
    std::vector<std::string> children = {x, nx};
    for (int extra = rng_.below(3); extra > 0; --extra) children.push_back(older());
    tops_.push_back(gate(andOr(), children));
  }

  // One gate under several parents of its own kind, which a gate of that
  // kind may join again.
  void sharedParents() {
    std::string s = recent();
    auto known = kinds_.find(s);
    int kind = known != kinds_.end() && known->second != kNot && rng_.chance(80) ? known->second : andOr();
    std::vector<std::string> parents;
    for (int k = rng_.range(2, 4); k > 0; --k) {
      std::vector<std::string> children = {s, rng_.chance(50) ? variable() : older()};
      if (rng_.chance(20)) children.push_back(s);
      parents.push_back(gate(kind, children));
    }
    if (rng_.chance(60)) {
      if (rng_.chance(30)) parents.push_back(s);
      parents.push_back(gate(rng_.chance(70) ? kind : kind == kAnd ? kOr : kAnd, parents));
    }
    tops_.push_back(parents.back());
  }

  // A deep chain of one kind, each link over the one before and a variable
  // or an older gate.
  void sameKindNest() {
    int kind = andOr();
    std::string h = recent();
    for (int depth = rng_.range(3, 12); depth > 0; --depth) {
      std::vector<std::string> children = {h, rng_.chance(60) ? variable() : older()};
      if (rng_.chance(20)) children.push_back(variable());
      h = gate(kind, children);
    }
    tops_.push_back(h);
  }

  void mixedGate() {
    int k = rng_.below(10);
    int kind = k < 4 ? kAnd : k < 8 ? kOr : kNot;
    int arity = kind == kNot ? 1 : rng_.chance(8) ? 1 : rng_.range(2, 5);
    std::vector<std::string> children;
    for (int c = 0; c < arity; ++c) {
      int from = rng_.below(10);
      children.push_back(from < 5 ? recent() : from < 8 ? older() : variable());
    }
    gate(kind, children);
  }

  // The last gate and up to three more, mostly ends of pieces.
  void chooseOutputs() {
    d_.outputs.push_back(d_.gates.back().name);
    for (int extra = rng_.chance(50) ? 0 : rng_.range(1, 3); extra > 0; --extra) {
      int from = rng_.below(100);
      if (from < 10) d_.outputs.push_back(d_.outputs[rng_.below(static_cast<int>(d_.outputs.size()))]);
      else if (from < 15) d_.outputs.push_back(variable());
      else if (from < 70 && !tops_.empty()) d_.outputs.push_back(tops_[rng_.below(static_cast<int>(tops_.size()))]);
      else d_.outputs.push_back(d_.gates[rng_.below(static_cast<int>(d_.gates.size()))].name);
    }
    shuffle(d_.outputs);
  }

  // Adds a gate over `children` in random order, one of them now and then
  // listed twice, and returns its name: "g<number>", or a statement keyword
  // not taken yet.
  std::string gate(int kind, std::vector<std::string> children) {
    if (kind != kNot && rng_.chance(12)) {
      std::string again = children[rng_.below(static_cast<int>(children.size()))];
      children.push_back(again);
    }
    shuffle(children);
    std::string name = "g" + std::to_string(d_.gates.size() + 1);
    if (!keywords_.empty() && rng_.chance(6)) {
      size_t k = static_cast<size_t>(rng_.below(static_cast<int>(keywords_.size())));
      name = keywords_[k];
      keywords_.erase(keywords_.begin() + static_cast<long>(k));
    }
    d_.gates.push_back({name, kind, children});
    kinds_[name] = kind;
    return name;
  }

  // Mostly the last gate, else one of the five before it (a variable while
  // there is no gate).
  std::string recent() {
    int n = static_cast<int>(d_.gates.size());
    if (n == 0) return variable();
    return d_.gates[n - 1 - (rng_.chance(50) ? 0 : rng_.below(std::min(n, 6)))].name;
  }

  std::string older() {
    int n = static_cast<int>(d_.gates.size());
    int pick = rng_.below(n + static_cast<int>(vars_.size()));
    return pick < n ? d_.gates[pick].name : vars_[pick - n];
  }

  // Half of the time one of two variables that the whole circuit leans on.
  std::string variable() {
    if (!hot_.empty() && rng_.chance(50)) return hot_[rng_.below(2)];
    return vars_[rng_.below(static_cast<int>(vars_.size()))];
  }
  int andOr() { return rng_.chance(50) ? kAnd : kOr; }

  void shuffle(std::vector<std::string>& v) {
    for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[rng_.below(static_cast<int>(i))]);
  }

  SeededRng rng_;
  QbfDescription d_;
  std::vector<std::string> vars_;
  std::vector<std::string> hot_;
  std::map<std::string, int> kinds_;  // of every gate
  std::vector<std::string> tops_;     // ends of pieces
  std::vector<std::string> keywords_ = {"output", "exists", "forall", "input", "and", "or", "not"};
};

}  // namespace

QbfDescription sharingCircuit(uint32_t seed) { return SharingBuilder(seed).build(); }
