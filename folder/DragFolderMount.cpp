// A DragFolder served through FUSE.
// libfuse 3.12: the loop configuration object.
#define FUSE_USE_VERSION 312
#include "DragFolderMount.h"

#include <cerrno>
#include <fuse3/fuse.h>
#include <vector>

#include "DragFolder.h"
#include "FolderFailure.h"
#include "FuseSupport.h"
#include "UserText.h"

namespace airh::folder {

namespace {

// Names and attributes change only when a drag adds a folder, which has a name of its own.
constexpr double kAttributeSeconds = 1.0;

DragFolder& folder() { return *static_cast<DragFolder*>(fuse_get_context()->private_data); }

// "/N/name" -> "N/name", "/" -> "".
bool relativePath(const char* path, std::string& relative) {
    if (path[0] != '/') return false;
    relative = path + 1;
    return true;
}

#define AIRH_PATH(path, relative)           \
    std::string relative;                   \
    if (!relativePath(path, relative)) return -ENOENT

void* init(fuse_conn_info*, fuse_config* config) {
    // A read that waits for the handset is interrupted when its program gets a signal; a new
    // drag's folder is seen at once.
    configureRequests(*config, kAttributeSeconds);
    config->direct_io = 1;
    return fuse_get_context()->private_data;
}

int getattr(const char* path, struct stat* attributes, fuse_file_info*) {
    AIRH_PATH(path, relative);
    return folder().getattr(relative, *attributes);
}

int readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
    AIRH_PATH(path, relative);
    std::vector<std::string> names;
    if (int result = folder().readdir(relative, names); result < 0) return result;
    fillFolder(buffer, fill, names);
    return 0;
}

int open(const char* path, fuse_file_info* info) {
    AIRH_PATH(path, relative);
    DragFolder::Handle handle = 0;
    int result = folder().open(relative, info->flags, handle);
    info->fh = handle;
    info->direct_io = 1;
    info->keep_cache = 0;
    return result;
}

int read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info) {
    return static_cast<int>(folder().read(info->fh, buffer, size, offset));
}

int release(const char*, fuse_file_info* info) { return folder().release(info->fh); }

int statfs(const char*, struct statvfs* status) { return folder().statfs(*status); }

fuse_operations operations() {
    fuse_operations ops{};
    ops.init = init;
    ops.getattr = getattr;
    ops.readdir = readdir;
    ops.open = open;
    ops.read = read;
    ops.release = release;
    ops.statfs = statfs;
    return ops;
}

}  // namespace

DragFolderMount::DragFolderMount(DragFolder& dragFolder, const std::string& mountPoint)
    : folder_(dragFolder), mountPoint_(realPath(mountPoint)) {
    std::vector<std::string> arguments = {
        "airh", "-o", "fsname=ah-k3001v,subtype=airh-drag,default_permissions,auto_unmount,ro"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    fuse_args args = FUSE_ARGS_INIT(static_cast<int>(argv.size()), argv.data());
    fuse_operations ops = operations();
    fuse_ = fuse_new(&args, &ops, sizeof ops, &folder_);
    fuse_opt_free_args(&args);
    if (!fuse_) throw FolderFailure(translate("airh", "Couldn't set up the mount."));
    interruptSignal_ = std::make_unique<InterruptSignal>();
    if (fuse_mount(fuse_, mountPoint_.c_str()) != 0) {
        fuse_destroy(fuse_);
        throw FolderFailure(
            translate("airh", "Couldn't mount the AIR-EDGE PHONE on %1.").arg(mountPoint_));
    }
    serving_ = std::thread([this] {
        fuse_loop_config* config = fuse_loop_cfg_create();
        fuse_loop_cfg_set_clone_fd(config, 0);
        fuse_loop_mt(fuse_, config);
        fuse_loop_cfg_destroy(config);
    });
}

bool DragFolderMount::requestInterrupted() {
    const fuse_context* context = fuse_get_context();
    return context && context->fuse && fuse_interrupted();
}

DragFolderMount::~DragFolderMount() {
    // Reads waiting for the handset fail now, so that the workers are free to end.
    folder_.end();
    fuse_exit(fuse_);
    // Gone from the file system at once; the loop ends when the kernel lets go of the session.
    fuse_unmount(fuse_);
    serving_.join();
    fuse_destroy(fuse_);
}

}  // namespace airh::folder
