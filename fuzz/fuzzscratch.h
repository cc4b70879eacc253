// Where the fuzz targets that read their input from a file keep it: in
// memory (/dev/shm) when the machine has it, so that writing, syncing and
// renaming the input thousands of times a second costs no disk work. Called
// from LLVMFuzzerInitialize, it points TMPDIR there, so that the target's
// own files and the temporary files of the code under test (which follow
// TMPDIR) share one file system and a rename between them stays possible.
#pragma once

#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fuzzscratch {

inline void useMemoryTmpdir()
{
    struct stat st {};
    if (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK | X_OK) == 0)
        ::setenv("TMPDIR", "/dev/shm", 1);
}

// The folder for scratch files: TMPDIR, else /tmp.
inline std::string dir()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

}  // namespace fuzzscratch
