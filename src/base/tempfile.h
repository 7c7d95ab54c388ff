// Files that appear whole or not at all: written under a temporary name beside the final one,
// renamed over it once complete, removed on failure.
//
// The temporary is a new file, "DIR/.NAME.<pid>.<serial>.part", created with O_EXCL and mode
// 0666: whatever already stands at a name it tries (a file, a symbolic link planted there, the
// leftover of a killed run) is never opened, written through or reused; the next serial is
// tried instead. The process umask applies to the new file as to any other, so the finished
// file has the usual rights (0666 less the umask) without the umask being read or changed.
// Safe to use from several threads at once.
#pragma once
#include <cstddef>
#include <string>

struct TEMPFILE_File {
  std::string path;  // the final name
  std::string temp;  // the temporary's name; "" when there is none
  int fd = -1;       // open for writing until closed or committed
  int error = 0;     // the first write or close error (an errno value), 0 while all went well
};

// Creates the temporary beside path and opens it for writing. False, with errno set and
// nothing made, when it cannot (a folder that is missing or cannot be written; a name that
// ends in '/' or is a folder: EISDIR, before any work is spent on what would not be kept; a
// name that is a device, a pipe or a socket, which a rename would replace: EPERM).
bool TEMPFILE_Create(TEMPFILE_File* f, const char* path);
// Writes all size bytes at the end of the temporary. False (and f->error set) on any failure;
// a later commit then fails too.
bool TEMPFILE_Write(TEMPFILE_File* f, const void* data, size_t size);
// Closes the descriptor and keeps the file, for one written by name by someone else (the
// video muxer opens the temporary itself). Close errors are kept for the commit.
void TEMPFILE_CloseFd(TEMPFILE_File* f);
// Closes the temporary and renames it over the final name. False, with errno set, when a
// write, the close or the rename failed: the temporary is removed and the final name left as
// it was.
bool TEMPFILE_Commit(TEMPFILE_File* f);
// Closes and removes the temporary (nothing when there is none).
void TEMPFILE_Discard(TEMPFILE_File* f);

// Removes the temporaries of ours in dir ("" the current folder) that runs which ended left:
// plain files of this user named like one, over a day old, whose process is gone. Returns
// how many, their names in *removed (comma-separated). TEMPFILE_Create does this once per
// folder and process, and says so on stderr when it removed any.
int TEMPFILE_RemoveStale(const std::string& dir, std::string* removed);

// Removes every temporary this process has open and not yet committed or discarded, for a
// process that ends at once (a fatal report): nothing it was writing is left behind.
void TEMPFILE_DiscardAll();

// A folder this run made for what it writes (the --frames folder): a run that fails takes it
// away again with TEMPFILE_RemoveMadeFolders when nothing was written into it, so no empty
// folder is left under a name the user asked for. A folder that was there before is never
// registered, so never removed.
void TEMPFILE_FolderMade(const std::string& dir);
void TEMPFILE_RemoveMadeFolders();

// The temporary name the try numbered serial takes for path in this process (tests).
std::string TEMPFILE_Name(const std::string& path, unsigned serial);
// The serial the next try will take (tests: to plant something at the coming names).
unsigned TEMPFILE_NextSerial();
