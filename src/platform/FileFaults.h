// A test hook into the file operations that put an export on disk.
//
// Every write, flush, close and rename of the export's output and report
// passes FileOperationFails() first. Normally that only counts the
// operation. A test can arm it to make the N-th operation from then on fail,
// as a full or failing disk would, and so walk an export through a failure
// at every step it reaches. It lives in the library itself, always compiled
// in, so that the tests exercise exactly the code the host runs; unarmed it
// never fails anything.
#pragma once

#include <cstdint>

namespace platform {

// Counts one file operation; true when it is the one the test armed.
bool FileOperationFails();

// Makes the N-th file operation from now fail (N >= 1); 0 disarms the hook.
// Either way the count starts again at 0.
void ArmFileFault(int64_t n);

// The operations counted since the last ArmFileFault.
int64_t FileOperationsCounted();

}  // namespace platform
