/*
 * Names a reason in the proof trace, asking its source unless unit.
 */
#include "Reason.h"

#include "Common.h"
#include "Literal.h"
#include "Notifiable.h"

void Reason::printProofClause() {
  if (isUnit)
    Common::proof_file << "o";
  else
    source->printProofClause(node);
}
