// The base of everything that can stand on a node's watch list: circuit
// nodes and learned sets. The clause view (getClauseSize, getClauseLiteral,
// printProofClause) lets a Reason enumerate the literals of its source.
#ifndef QBF_NOTIFIABLE_H
#define QBF_NOTIFIABLE_H

class DagNode;
class Literal;

class Notifiable {
 public:
  // `who` took `value` (0 or 1) on line `type`. Result 0 quiet, -1 clash on
  // line 1, +1 clash on line 0. The watcher sets *remove to ask to be taken
  // off the list being walked.
  virtual int notify(int value, short type, DagNode* who, bool* remove) = 0;
  // `who` became justified or don't care on line `type`.
  virtual int notifyJustified(DagNode* /*who*/, short /*type*/, bool* /*remove*/) { return 0; }
  virtual bool isLiteral() { return false; }
  virtual int getClauseSize(DagNode* /*child*/) { return 0; }
  virtual Literal* getClauseLiteral(DagNode* /*child*/, int /*i*/) { return nullptr; }
  virtual void printProofClause(DagNode* /*child*/) {}
  virtual ~Notifiable() {}
};

#endif
