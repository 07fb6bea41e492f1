// The C library's heap under an OpenGL driver that draws in software.
#include <malloc.h>

#include <mutex>

#include "platform/backend.h"

namespace ormex {

void KeepHeapForGL() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Mesa's software rasteriser allocates the binned triangles of a scene in small
        // blocks and frees them all when the scene is drawn, several times a frame for a
        // large structure. By default the C library hands freed memory at the top of the
        // heap back to the system at once, so every scene faulted tens of megabytes of
        // fresh pages in again (four fifths of a solid frame's time). Up to 128 MB of free
        // heap is kept for the next scene instead.
        mallopt(M_TRIM_THRESHOLD, 128 << 20);
        // Setting the trim threshold also fixes the C library's mmap threshold at its
        // starting 128 KiB (it no longer rises to the size of the mapped blocks freed), so
        // every block of 128 KiB or more would be mapped, faulted in page by page and
        // unmapped each time: the driver's vertex and scene buffers of every frame (a
        // quarter of a small frame's time). Blocks up to 32 MiB, the highest the library
        // would raise the threshold to itself, come from the kept heap.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
    });
}

} // namespace ormex
