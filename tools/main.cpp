#include <cstdio>
#include <cstring>

#include "base/memory.h"
#include "tool.h"

namespace {
// The head is a function-local static so that it exists on first use: ToolCommand constructors in
// other files may run before this file's own globals are set up.
ToolCommand*& Commands() {
  static ToolCommand* head = nullptr;
  return head;
}

void Usage(FILE* out) {
  fprintf(out,
          "usage: prismar-tool COMMAND [ARGS...]\n"
          "Builds and inspects the data of the Prismar show.\n\ncommands:\n");
  for (ToolCommand* c = Commands(); c; c = c->next) fprintf(out, "  %-8s %s\n", c->name, c->summary);
  fprintf(out, "\nprismar-tool COMMAND --help shows a command's own usage and exit statuses.\n"
               "Exit status: 0 done, 1 a failure (each command's help says which), 2 usage.\n");
}
}  // namespace

ToolCommand::ToolCommand(const char* n, const char* s, ToolMain m) : name(n), summary(s), main(m) {
  // Keep the list sorted by name so --help reads the same whatever the link order.
  ToolCommand** at = &Commands();
  while (*at && strcmp((*at)->name, n) < 0) at = &(*at)->next;
  // The list links the objects themselves, so a ToolCommand has to live as long as the program.
  next = *at;
  *at = this;
}

int main(int argc, char** argv) {
  SYSWIN_SetReportMode(SYSWIN_REPORT_STDERR);
  if (argc < 2 || !strcmp(argv[1], "--help") || !strcmp(argv[1], "-h")) {
    Usage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  if (!strcmp(argv[1], "--version")) {
    printf("prismar-tool %s\n", PRISMAR_VERSION);
    return 0;
  }
  for (ToolCommand* c = Commands(); c; c = c->next) {
    if (strcmp(c->name, argv[1]) != 0) continue;
    // --help anywhere after the command ("tdf list --help") asks for the command's usage,
    // never for a file of that name.
    for (int i = 2; i < argc; i++) {
      if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) {
        char* help[] = {argv[1], (char*)"--help", nullptr};
        return c->main(2, help);
      }
    }
    return c->main(argc - 1, argv + 1);
  }
  fprintf(stderr, "prismar-tool: unknown command '%s'\n", argv[1]);
  Usage(stderr);
  return 2;
}
