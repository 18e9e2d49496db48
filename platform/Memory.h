// The process's heap as a whole. Any thread.
#pragma once

namespace platform {

// Hands the heap's free pages back to the system. After a big piece of work (a listing
// of many thousand entries) the allocator keeps what was freed resident, in the worker
// threads' arenas too; this gives it back. Takes each arena's lock in turn: a moment.
void releaseFreeMemory();

}  // namespace platform
