/*
 * Preprocesses a Circuit's graph in place with plain recursive passes and prints the resulting
 * graph as text for comparison. Equal gates are merged, repeated children and one-child gates
 * dropped and nested gates flattened, round after round, until flattening finds nothing to change;
 * then parent lists are cleaned, gates optionally split by quantifier level, and watches set up.
 * The passes share the visited set as their mark of nodes done, so it must be emptied before each
 * pass that fills it, while countParents needs it filled by the pass before.
 */
#include "ReferencePreprocess.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Circuit.h"
#include "Common.h"
#include "DagNode.h"
#include "NodeFactory.h"

namespace {

bool isAndOr(const DagNode* n) { return n->node_type == 2 || n->node_type == 3; }
bool bySeq(const DagNode* a, const DagNode* b) { return a->getSeq() < b->getSeq(); }

class Reference {
 public:
  Reference(Circuit& c, size_t max_list) : c(c), max_list(max_list) {}

  // Returns how many repeated children flattening wrote into the lists.
  size_t run(std::string& counts) {
    visited.clear();
    if (Common::preprocess) {
      bool changed;
      do {
        visited.clear();
        buckets.clear();
        hash(c.root_node);
        buckets.clear();
        visited.clear();
        removeDupes(c.root_node);
        visited.clear();
        changed = simplify(c.root_node);
      } while (changed);
      // Relies on the last simplify pass, which changed nothing and left visited holding the nodes
      // reachable from the root.
      countParents(c.root_node, true);
      visited.clear();
      removeDupes(c.root_node);
      if (Common::larify) {
        visited.clear();
        larify(c.root_node);
      }
    } else {
      removeDupes(c.root_node);
    }
    countParents(c.root_node, Common::preprocess && Common::larify);
    visited.clear();
    watches(c.root_node);
    std::ostringstream out;
    // Taken before the purge below, so the first number still counts names of nodes no longer
    // reachable, along with gates larify added.
    out << "num vars = " << c.name_map.size() << "\n"
        << "reduced to " << visited.size() << "\n";
    counts = out.str();
    for (auto it = c.name_map.begin(); it != c.name_map.end();) {
      if (visited.count(it->second) != 0) {
        ++it;
        continue;
      }
      // An input that dropped out of the graph is marked justified before its name goes.
      if (it->second->isLeaf()) it->second->forceJustified();
      it = c.name_map.erase(it);
    }
    return repeats;
  }

 private:
  static bool listsTwice(DagNode* n) {
    std::set<DagNode*> seen;
    for (int i = 0; i < n->num_children; i++)
      if (!seen.insert(n->children[i]).second) return true;
    return false;
  }

  // Compares children without regard to order: (x, y) equals (y, x). A gate that lists a child
  // twice equals nothing, not even a gate with the same list.
  static bool equal(DagNode* a, DagNode* b) {
    if (a->node_type != b->node_type || a->num_children != b->num_children) return false;
    if (listsTwice(a) || listsTwice(b)) return false;
    std::vector<DagNode*> open(a->children, a->children + a->num_children);
    for (int i = 0; i < b->num_children; i++) {
      auto it = std::find(open.begin(), open.end(), b->children[i]);
      if (it == open.end()) return false;
      open.erase(it);
    }
    return true;
  }

  // Puts keep in drop's place in all of drop's parents and takes drop off its children's parent
  // lists. A parent that listed drop twice may now be in keep's parents twice, until removeDupes
  // sorts that out.
  void merge(DagNode* keep, DagNode* drop) {
    if (keep == drop) return;
    std::vector<DagNode*> ps = drop->parents;
    for (DagNode* p : ps) {
      for (int j = 0; j < p->num_children; j++)
        if (p->children[j] == drop) p->children[j] = keep;
      keep->parents.push_back(p);
    }
    if (drop == c.root_node) c.root_node = keep;
    for (int i = 0; i < drop->num_children; i++) drop->children[i]->removeParent(drop);
  }

  void hash(DagNode* n) {
    if (!visited.insert(n).second) return;
    if (n->isLeaf()) return;
    // Children go first, so that equal children are already one node when their parents are
    // compared by pointer. A merge below may replace n->children[i] during this loop.
    for (int i = 0; i < n->num_children; i++) hash(n->children[i]);
    // A sum doesn't depend on child order, so equal gates share a bucket. Unequal ones may too,
    // which is why equal still decides.
    int64_t sum = 0;
    for (int i = 0; i < n->num_children; i++) sum += n->children[i]->getSeq();
    std::vector<DagNode*>& bucket = buckets[{n->node_type, static_cast<int>(sum % 1021)}];
    for (DagNode* p : bucket) {
      if (equal(n, p)) {
        merge(p, n);
        return;
      }
    }
    bucket.push_back(n);
  }

  void removeDupes(DagNode* n) {
    if (!visited.insert(n).second) return;
    if (n->num_children > 0) {
      auto* kids = new std::vector<DagNode*>(n->children, n->children + n->num_children);
      std::sort(kids->begin(), kids->end(), bySeq);
      kids->erase(std::unique(kids->begin(), kids->end()), kids->end());
      n->setChildren(kids);
    }
    std::sort(n->parents.begin(), n->parents.end(), bySeq);
    n->parents.erase(std::unique(n->parents.begin(), n->parents.end()), n->parents.end());
    // An AND or OR of one child has that child's value, so its parents are pointed straight at the
    // child. This can bring a repeat into a list already cleaned: AND(g, x) with g = OR(x) becomes
    // AND(x, x).
    if (n->num_children == 1 && isAndOr(n)) {
      DagNode* only = n->children[0];
      if (n == c.root_node) {
        c.root_node = only;
      } else {
        for (DagNode* p : n->parents) {
          bool held = false;
          for (int j = 0; j < p->num_children; j++) {
            if (p->children[j] == n) {
              p->children[j] = only;
              held = true;
            }
          }
          // A parent that lost the node earlier, or that this walk bypassed
          // already, is not handed on.
          if (held && !(visited.count(p) != 0 && p->num_children == 1 && isAndOr(p)))
            only->parents.push_back(p);
        }
      }
    }
    for (int i = 0; i < n->num_children; i++) removeDupes(n->children[i]);
  }

  bool simplify(DagNode* n) {
    // A shared node reports its change to the first caller only, which is enough for the result to
    // reach the root.
    if (!visited.insert(n).second) return false;
    if (n->num_children == 0) return false;
    bool changed = false;
    bool marked = false;
    std::vector<DagNode*> list;
    for (int i = 0; i < n->num_children; i++) {
      DagNode* child = n->children[i];
      if (simplify(child)) changed = true;
      if (child->node_type == 4 && n->node_type == 4) {
        // NOT(NOT(x)) is x, so n's parents take the inner node instead of n.
        merge(child->children[0], n);
        changed = true;
      } else if (child->node_type == n->node_type) {
        for (int j = 0; j < child->num_children; j++) {
          list.push_back(child->children[j]);
          child->children[j]->removeParent(child);
        }
        // Lists can grow fast through shared gates, as repeats stay in until the next removeDupes:
        // children with 8 and 5 entries give 13, then 13 and 8 give 21. The throw leaves the
        // circuit partly rewritten.
        if (list.size() > max_list) throw ReferenceTooBig();
        child->removeParent(n);
        changed = true;
        marked = true;
      } else {
        list.push_back(child);
      }
    }
    if (marked) {
      std::unordered_set<DagNode*> distinct(list.begin(), list.end());
      // The list (a, b, b, c) adds 1.
      repeats += list.size() - distinct.size();
      n->setChildren(new std::vector<DagNode*>(list));
    }
    return changed;
  }

  // Drops parents that are not in visited, or asserts that there are none when remove is false. A
  // node leaves the set only after its children are done, so a child still finds all its reachable
  // parents there when it is checked.
  void countParents(DagNode* n, bool remove) {
    if (visited.count(n) == 0) return;
    for (int i = 0; i < n->num_children; i++) countParents(n->children[i], remove);
    for (;;) {
      DagNode* stray = nullptr;
      for (DagNode* p : n->parents) {
        if (visited.count(p) == 0) {
          stray = p;
          break;
        }
      }
      if (stray == nullptr) break;
      assert(remove);
      // The scan starts over after a removal, because removeParent changes the list being walked.
      n->removeParent(stray);
    }
    visited.erase(n);
  }

  // Splits a gate whose children lie on several quantifier levels into a chain, lowest level
  // innermost. With a and b in block 2 and d in block 4, level 1 becomes a new gate n[lvl 1] over
  // a and b, and n keeps d and that gate.
  void larify(DagNode* n) {
    if (!visited.insert(n).second) return;
    std::vector<std::vector<DagNode*>> levels(c.quantifiers.size() + 1);
    for (int i = 0; i < n->num_children; i++) {
      DagNode* child = n->children[i];
      larify(child);
      // Halving puts blocks 4 and 5 both on level 2; a level beyond the prefix makes at() throw.
      levels.at(static_cast<size_t>(child->getBlockNum() / 2)).push_back(child);
    }
    size_t last = levels.size();
    for (size_t l = 0; l < levels.size(); l++)
      if (!levels[l].empty()) last = l;
    DagNode* chain = nullptr;
    for (size_t l = 0; l < levels.size(); l++) {
      if (levels[l].empty()) continue;
      // A lone child on the lowest used level needs no gate of its own and passes straight into
      // the next level's list.
      if (levels[l].size() == 1 && chain == nullptr) {
        chain = levels[l][0];
        continue;
      }
      DagNode* target = n;
      // The highest used level stays in n itself, so n's own parents need no change.
      if (l != last) {
        std::string name = std::string(n->name) + "[lvl " + std::to_string(l) + "]";
        target = createGate(n->node_type, name, &c);
        c.name_map.emplace(name, target);
        // Without this mark countParents would skip the new gate and take it for a stray parent of
        // its children.
        visited.insert(target);
      }
      auto* kids = new std::vector<DagNode*>(levels[l]);
      if (chain != nullptr) kids->push_back(chain);
      for (DagNode* k : *kids) k->removeParent(n);
      target->setChildren(kids);
      target->setBlockNum(target == c.root_node, true);
      chain = target;
    }
  }

  // Leaves visited holding exactly the reachable nodes, which run then counts and uses to purge
  // the name map.
  void watches(DagNode* n) {
    if (!visited.insert(n).second) return;
    n->initializeAllWatches();
    for (int i = 0; i < n->num_children; i++) {
      assert(n->children[i]->containsParent(n));
      watches(n->children[i]);
    }
  }

  Circuit& c;
  size_t max_list;
  size_t repeats = 0;
  std::unordered_set<DagNode*> visited;
  std::map<std::pair<int, int>, std::vector<DagNode*>> buckets;
};

}  // namespace

size_t referencePreprocess(Circuit& c, std::string& counts, size_t max_list) {
  return Reference(c, max_list).run(counts);
}

std::string describePreprocessed(Circuit& c) {
  // Numbers nodes from the first one created, so circuits whose sequence numbers start elsewhere
  // can give the same text: with base 100, node 103 prints as 3.
  const uint32_t base = allNodes().empty() ? 0 : allNodes().front()->getSeq();
  auto id = [base](const DagNode* n) { return n->getSeq() - base; };
  std::ostringstream out;
  out << "root " << id(c.root_node) << "\n";
  std::unordered_set<DagNode*> seen;
  std::vector<DagNode*> stack{c.root_node};
  while (!stack.empty()) {
    DagNode* n = stack.back();
    stack.pop_back();
    if (!seen.insert(n).second) continue;
    out << id(n) << " " << n->name << " kind " << n->node_type << " block " << n->getBlockNum()
        << " children";
    for (int i = 0; i < n->num_children; i++) out << " " << id(n->children[i]);
    out << " parents";
    for (DagNode* p : n->parents) out << " " << id(p);
    out << "\n";
    // Pushed in reverse so that the first child is popped, and printed, first.
    for (int i = n->num_children - 1; i >= 0; i--) stack.push_back(n->children[i]);
  }
  out << "names";
  for (const auto& e : c.name_map) out << " " << e.first << ":" << id(e.second);
  out << "\ninputs";
  // An input's two marks stand for values 0 and 1: "j-" means justified for 0 but not for 1.
  for (LeafNode* l : c.leaf_nodes)
    out << " " << id(l) << (l->isJustified(0) ? "j" : "-") << (l->isJustified(1) ? "j" : "-");
  out << "\n";
  return out.str();
}
