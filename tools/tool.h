// prismar-tool subcommands. Each tools/*.cpp registers its own with a static ToolCommand.
#pragma once

typedef int (*ToolMain)(int argc, char** argv);  // argv[0] is the subcommand's name

struct ToolCommand {
  ToolCommand(const char* name, const char* summary, ToolMain main);
  const char* name;
  const char* summary;
  ToolMain main;
  ToolCommand* next;
};
