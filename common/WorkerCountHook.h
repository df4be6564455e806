#pragma once

#include "common/CommonExport.h"

#include <atomic>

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

// One worker's place in the count, a member of the worker: counted in when its run ends,
// however it ends, and out once, by its clean-up or, when the worker is freed before its
// clean-up was delivered (an owner that waits for it and frees it at once), by its destructor.
class TELLORA_COMMON_EXPORT WorkerCountToken {
public:
    WorkerCountToken() = default;
    WorkerCountToken(const WorkerCountToken&) = delete;
    WorkerCountToken& operator=(const WorkerCountToken&) = delete;
    ~WorkerCountToken() { countOut(); }

    // On the worker's thread.
    void countIn();
    // Does nothing unless counted in since the last count-out.
    void countOut();

    // A local at the top of run(): counts in when the run ends.
    class AtEnd {
    public:
        explicit AtEnd(WorkerCountToken& token)
            : fToken(token)
        {
        }
        AtEnd(const AtEnd&) = delete;
        AtEnd& operator=(const AtEnd&) = delete;
        ~AtEnd() { fToken.countIn(); }

    private:
        WorkerCountToken& fToken;
    };
    AtEnd countInAtEnd() { return AtEnd(*this); }

private:
    std::atomic<bool> fCountedIn { false };
};

} // namespace tellora
