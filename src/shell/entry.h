// The program's entry and its command line.
#pragma once

int ENTRY_Main(int argc, char** argv);
// Reads the command line alone, every option checked as the program checks it, without
// running anything: -1 when the run would go on, else the exit status its messages explain.
int ENTRY_ParseCommandLine(int argc, char** argv);
// Puts every option back as it is before any command line.
void ENTRY_ResetCommandLine();
