#pragma once

#include "common/CommonExport.h"

namespace tellora {

// Worker threads end with a clean-up that runs on the main thread. Inside an office program the
// add-in has no event loop of its own that it can rely on to deliver those calls, so it counts
// each ending worker in (on the worker's thread, right before the worker queues its clean-up)
// and out again (first thing in the clean-up, on the main thread), and delivers the queued
// clean-ups itself while any worker is counted in.
//
// Only the add-in installs a hook; in the suite's own programs both calls do nothing.
class TELLORA_COMMON_EXPORT WorkerCountHook {
public:
    virtual ~WorkerCountHook() = default;
    // On the ending worker's thread.
    virtual void countIn() = 0;
    // On the main thread, in the worker's clean-up.
    virtual void countOut() = 0;
};

// Null removes the hook. The hook must outlive every worker that may still end.
TELLORA_COMMON_EXPORT void installWorkerCountHook(WorkerCountHook* hook);
TELLORA_COMMON_EXPORT WorkerCountHook* workerCountHook();

// What the workers call: on the worker thread after the work, and first in the clean-up.
TELLORA_COMMON_EXPORT void workerCountIn();
TELLORA_COMMON_EXPORT void workerCountOut();

// Counts the worker in when its run ends, however it ends: a local at the top of run().
class WorkerCountInAtEnd {
public:
    WorkerCountInAtEnd() = default;
    WorkerCountInAtEnd(const WorkerCountInAtEnd&) = delete;
    WorkerCountInAtEnd& operator=(const WorkerCountInAtEnd&) = delete;
    ~WorkerCountInAtEnd() { workerCountIn(); }
};

} // namespace tellora
