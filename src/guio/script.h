// The timeline script reader ("Version 2.0;" then commands, then GUIO_End(start)).
#pragma once

bool GUIO_Load(const char* path);
// Parses a script held in memory, as GUIO_Load does after reading the file.
bool GUIO_LoadText(const char* text, int size);
// Holds a text for the reader without parsing it (tests of the tokenizer).
void GUIO_SetText(const char* text, int size);
int GUIO_NextChar();
void GUIO_NextToken();
float GUIO_ParseNumber(const char* text);
// The command loop and end marker, from the current read position (GUIO_Load runs it after
// the header; a checker resumes it after a fatal report to find every malformed command).
bool GUIO_ParseCommands();
// Called for every command with its public-function name, before the lookup (tools).
typedef void (*GUIO_NameHook)(const char* command, const char* name);
void GUIO_SetNameHook(GUIO_NameHook hook);
// True once the end marker was read or the text is used up: nothing more to resume.
bool GUIO_ScriptFinished();
// The 1-based line and column of the fault just reported (a missing ";" is placed right after
// the token before it), else of the read position: for messages about the script.
int GUIO_ScriptLine();
int GUIO_ScriptColumn();
// The 1-based line and column where the last token read begins (tools).
int GUIO_TokenLine();
int GUIO_TokenColumn();
// Called for every number of a command with its text and the value read (tools). Seconds are
// read in single precision and turned into whole milliseconds as the timeline does.
enum GUIO_NumberKind { GUIO_NUMBER_SECONDS, GUIO_NUMBER_LAYER, GUIO_NUMBER_WHOLE_SECONDS };
typedef void (*GUIO_NumberHook)(const char* text, float value, GUIO_NumberKind kind);
void GUIO_SetNumberHook(GUIO_NumberHook hook);
// The current token (at most 199 characters).
const char* GUIO_Token();
