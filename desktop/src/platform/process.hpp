// Ending the process while detached workers may still run.
//
// Returning from main runs the destructors of static objects, which a worker
// still computing may be using (the model, the index documents, the
// runtime's per-process tables). end_process flushes the standard streams
// and ends the process without running them.
//
// Contents:
//   end_process
#pragma once

namespace qv::platform {

[[noreturn]] void end_process(int status);

}  // namespace qv::platform
