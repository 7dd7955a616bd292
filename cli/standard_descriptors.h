// Descriptors 0, 1 and 2 are open before the command line opens any file.
#pragma once

namespace cli {

// Opens /dev/null on each of standard input, output and error that is
// closed, as cron and some daemons start programs. Otherwise the first file
// the program opens would get such a number and be taken for that stream.
// /dev/null is opened for the other direction (input for output and error,
// output for input), so that writing to a closed standard output still
// fails with a message instead of losing the results without one.
void OpenClosedStandardDescriptors();

// True for a standard descriptor that was closed at start and holds
// /dev/null in its place since OpenClosedStandardDescriptors().
bool WasClosedAtStart(int fd);

}  // namespace cli
