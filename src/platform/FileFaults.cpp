/*
 * One global counter is bumped by every file operation; FileOperationFails is true only when that
 * count equals the armed number.
 */
#include "platform/FileFaults.h"

namespace platform {
namespace {
int64_t g_Counted = 0;
int64_t g_FailAt = 0;
}  // namespace

bool FileOperationFails() { return ++g_Counted == g_FailAt; }

void ArmFileFault(int64_t n) {
    g_Counted = 0;
    g_FailAt = n > 0 ? n : 0;
}

int64_t FileOperationsCounted() { return g_Counted; }

}  // namespace platform
