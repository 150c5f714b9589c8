// How orvexcheck reaches its files: it reads only what it can hold, never
// waits for a writer, and never lets an output of its own take the place of
// an input.
#pragma once

#include <cstdio>
#include <string>

namespace orvexcheck {

// The most a file may hold: the reader's offsets are 32-bit.
constexpr size_t LargestFile = 0xFFFFFFFEu;

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that no file opened later takes the place of a standard stream.
void OpenStandardStreams();

// The whole regular file at `path`; false with a reason ("is a directory",
// "is no regular file", "is larger than ...", the system's message) when it
// cannot be read. A FIFO or a device is refused at once, not read.
bool ReadFile(const std::string& path, std::string& text, std::string& error);

// All of a stream up to LargestFile bytes.
bool ReadStream(std::FILE* stream, std::string& text, std::string& error);

// True when the two names lead to one file: the same device and inode where
// both exist, otherwise the same absolute path.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace orvexcheck
