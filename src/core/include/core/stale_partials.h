#pragma once

namespace Platform {
class FileSystem;
}

namespace Core {

// Removes what runs of the program that were killed or crashed left half written: the
// hidden copies, archives, expanded folders and converted files they had recorded as in
// flight and whose writer has gone. A partial that this or another running copy of the
// program is still writing stays, and nothing that was not recorded is touched. Blocks
// on the file system, so it belongs on a worker, once the window is up.
void removeStalePartials(Platform::FileSystem &fileSystem);

} // namespace Core
