// The block reader on Windows: every file is read into the buffer.
#include <fcntl.h>
#include <io.h>

#include "blocks.h"
#include "blocks_platform.h"

bool examineOpened(FileBlocks&) { return true; }

void readStandardInputAsStored() { _setmode(_fileno(stdin), _O_BINARY); }

bool isRegularStream(std::FILE*) { return false; }

bool mapNextWindow(FileBlocks&, std::string_view&) { return false; }

void closeMapping(FileBlocks&) {}

// Nothing else is awaited here: POLL reads alone.
bool readsThroughDescriptor(const FileBlocks&) { return false; }

std::size_t readAwaiting(FileBlocks&) { return 0; }

// Files are not told regular here, so none is found cut short.
long long FileBlocks::sizeNow() const { return -1; }
