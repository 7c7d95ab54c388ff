/*
 * Links and unlinks nodes in doubly linked lists. The list owns its nodes: removal frees the node,
 * so callers must read its next pointer first.
 */
#include "guio/lists.h"

#include <cstring>

#include "base/memory.h"

// The payload is copied byte by byte, so it must be a plain type without a destructor.
GUIO_Node* GUIO_NewNode(const void* payload, uint32_t size) {
  GUIO_Node* node = (GUIO_Node*)GetMem(sizeof(GUIO_Node) + size);
  if (!node) return nullptr;
  memcpy(node->Payload(), payload, size);
  return node;
}

void GUIO_ListAppend(GUIO_List* list, GUIO_Node* node) { GUIO_ListInsertBefore(list, nullptr, node); }

void GUIO_ListInsertBefore(GUIO_List* list, GUIO_Node* before, GUIO_Node* node) {
  // Both links are set first, because the neighbours are then reached through node->prev.
  node->next = before;
  node->prev = before ? before->prev : list->tail;
  if (node->prev)
    node->prev->next = node;
  else
    list->head = node;
  if (before)
    before->prev = node;
  else
    list->tail = node;
  list->count++;
}

void GUIO_ListRemove(GUIO_List* list, GUIO_Node* node) {
  if (node->prev)
    node->prev->next = node->next;
  else
    list->head = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    list->tail = node->prev;
  node->prev = node->next = nullptr;
  list->count--;
  FreeMem(node);
}

void GUIO_ListClear(GUIO_List* list) {
  while (list->head) GUIO_ListRemove(list, list->head);
}
