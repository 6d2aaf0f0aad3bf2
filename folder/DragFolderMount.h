#pragma once
// A DragFolder served through FUSE (libfuse 3) on a mount point, from threads of its own.
//
// Unlike airh mount, this runs inside a program that goes on doing other work: the requests are
// served by a thread of its own (and libfuse's workers), signals stay the program's, and the
// mount is read-only. Files are served with direct I/O: the kernel keeps none of their pages, and
// each read waits for the handset.
#include <memory>
#include <string>
#include <thread>

struct fuse;

namespace airh::folder {

class DragFolder;
class InterruptSignal;

class DragFolderMount {
public:
    // Mounts folder on mountPoint (an existing empty folder) and starts serving it. Raises
    // FolderFailure when it cannot mount.
    DragFolderMount(DragFolder& folder, const std::string& mountPoint);
    // Ends the folder's waiting reads, unmounts and waits for the serving to end.
    ~DragFolderMount();
    DragFolderMount(const DragFolderMount&) = delete;
    DragFolderMount& operator=(const DragFolderMount&) = delete;

    const std::string& mountPoint() const { return mountPoint_; }

    // Whether the program behind the request this thread serves has given the request up (a
    // signal interrupted it); false on any other thread.
    static bool requestInterrupted();

private:
    DragFolder& folder_;
    std::string mountPoint_;
    std::unique_ptr<InterruptSignal> interruptSignal_;
    struct fuse* fuse_ = nullptr;
    std::thread serving_;
};

}  // namespace airh::folder
