#pragma once

namespace engine {

// How the program's heap gives memory back. Big blocks (decoded pictures, texture copies, sound
// samples) are mapped apart from the heap, so freeing one returns it to the system at once, and
// the loader's threads share a few heaps rather than one each. Called before any thread starts
// (the loader's, the renderer's); calling it again does nothing.
void setUpAllocator();

// Returns the free pages of every heap to the system: after a load, whose files and buffers
// come and go in many small blocks that would otherwise keep their pages.
void returnFreedMemory();

} // namespace engine
