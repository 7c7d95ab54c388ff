// Doubly linked lists whose nodes hold a copy of their payload in one GetMem block.
#pragma once
#include <cstdint>

struct GUIO_Node {
  GUIO_Node* prev;
  GUIO_Node* next;
  // the payload follows the node header in the same block
  void* Payload() { return this + 1; }
};

struct GUIO_List {
  uint32_t count;
  GUIO_Node* head;
  GUIO_Node* tail;
};

// Returns a new node holding a copy of size bytes of payload, or nullptr (reported) when no
// memory can be had.
GUIO_Node* GUIO_NewNode(const void* payload, uint32_t size);
void GUIO_ListAppend(GUIO_List* list, GUIO_Node* node);
// Inserts node before `before` (nullptr: at the tail).
void GUIO_ListInsertBefore(GUIO_List* list, GUIO_Node* before, GUIO_Node* node);
void GUIO_ListRemove(GUIO_List* list, GUIO_Node* node);
void GUIO_ListClear(GUIO_List* list);
