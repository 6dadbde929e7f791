// Every circuit node of a run is placed in the one node allocator and released
// only all at once: node destructors never run.
#ifndef QBF_NODE_FACTORY_H
#define QBF_NODE_FACTORY_H

#include <string>

class Allocator;
class Circuit;
class DagNode;
class LeafNode;

// None until initNodeFactory, none again after deleteAllNodes.
extern Allocator* node_allocator;

// Creates the node allocator with its first block. Call once per run (or, in
// tests, once between deleteAllNodes calls): a second call without
// deleteAllNodes in between is an internal error.
void initNodeFactory();

// Type 2 (AND) or 3 (OR): an AndOrGate of that type; type 4: a NotGate.
// Built in place in node_allocator; any other type is an internal error.
DagNode* createGate(int type, std::string& name, Circuit* circuit);
LeafNode* createLeafNode(std::string& name, Circuit* circuit);

// Releases every node at once; no-op when there is no node allocator.
void deleteAllNodes();

#endif
