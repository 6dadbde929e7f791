#include "Reason.h"

#include "Common.h"
#include "Literal.h"
#include "Notifiable.h"

Reason::Reason(Notifiable* source, DagNode* node) : source(source), node(node), isUnit(false) {}

Reason::Reason(DagNode* node, int type)
    : literal(getLiteral(node, type == 1 ? 0 : 1)), node(node), isUnit(true) {}

int Reason::getSize() { return isUnit ? 1 : source->getClauseSize(node); }

Literal* Reason::litAt(int i) { return isUnit ? literal : source->getClauseLiteral(node, i); }

void Reason::printProofClause() {
  if (isUnit)
    Common::proof_file << "o";
  else
    source->printProofClause(node);
}
