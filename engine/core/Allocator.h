#pragma once

namespace engine {

// How the program's heap gives memory back. The loader's threads share a few heaps rather than
// one each. Called before any thread starts (the loader's, the renderer's); calling it again
// does nothing.
void setUpAllocator();

// Big blocks (decoded pictures, texture copies, sound samples) are mapped apart from the heap,
// so freeing one returns it to the system at once. For a window, where memory is what counts:
// headless runs make and free big buffers for every screenshot, and a fresh mapping for each
// costs them more in page faults than it saves.
void mapBigBlocksApart();

// Returns the free pages of every heap to the system: after a load, whose files and buffers
// come and go in many small blocks that would otherwise keep their pages.
void returnFreedMemory();

} // namespace engine
