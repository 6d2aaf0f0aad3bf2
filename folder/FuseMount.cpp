// A HandsetFolder served through FUSE (libfuse 3) on a mount point.
// libfuse 3.12: the loop configuration object.
#define FUSE_USE_VERSION 312
#include "FuseMount.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fuse3/fuse.h>
#include <fuse3/fuse_lowlevel.h>
#include <linux/fs.h>
#include <poll.h>
#include <pthread.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "CallingProcess.h"
#include "FolderFailure.h"
#include "FuseSupport.h"
#include "UserText.h"

namespace airh::folder {

struct ServedFolder {
    HandsetFolder& folder;
    std::string mountPoint;
};

namespace {

constexpr char kHelper[] = "fusermount3";
// The kernel keeps names and attributes this long; they cost nothing to give again, and a
// file's size changes when it is written.
constexpr double kAttributeSeconds = 1.0;

ServedFolder& served() { return *static_cast<ServedFolder*>(fuse_get_context()->private_data); }
HandsetFolder& folder() { return served().folder; }

// The program behind the request being served, read from /proc by the request's thread id.
class RequestCaller : public Caller {
public:
    RequestCaller() : thread_(fuse_get_context()->pid), mountPoint_(served().mountPoint) {}

    std::optional<int> dyingOf() const override { return dyingOfSignal(thread_); }
    std::vector<std::string> stillWriting() const override {
        return namesOpenForWriting(thread_, mountPoint_);
    }
    // The interrupt signal is blocked in libfuse's threads, so it stays pending until ppoll lets
    // it in: one sent before the wait began ends the wait at once, none is lost.
    bool waitFor(int ready) const override {
        sigset_t interrupt, before;
        sigemptyset(&interrupt);
        sigaddset(&interrupt, kInterruptSignal);
        pthread_sigmask(SIG_BLOCK, &interrupt, &before);
        sigset_t during = before;
        sigdelset(&during, kInterruptSignal);
        bool done = false;
        while (!done && !fuse_interrupted()) {
            pollfd event{ready, POLLIN, 0};
            int count = ::ppoll(&event, 1, nullptr, &during);
            if (count < 0 && errno != EINTR) break;
            done = count > 0;
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return done;
    }

private:
    pid_t thread_;
    const std::string& mountPoint_;
};

// "/name" -> "name", "/" -> "". The handset has no sub-folders, so nothing deeper exists.
bool entryName(const char* path, std::string& name) {
    if (path[0] != '/') return false;
    name = path + 1;
    return name.find('/') == std::string::npos;
}

#define AIRH_ENTRY(path, name)            \
    std::string name;                     \
    if (!entryName(path, name)) return -ENOENT

void* init(fuse_conn_info* connection, fuse_config* config) {
    // A close that sends, above all, is interrupted when its program gets a signal; a file that
    // appears after a refresh is seen at once.
    configureRequests(*config, kAttributeSeconds);
    config->use_ino = 0;
    // Replacing a file: the open brings O_TRUNC, so the old contents are never copied out.
    if (connection->capable & FUSE_CAP_ATOMIC_O_TRUNC) connection->want |= FUSE_CAP_ATOMIC_O_TRUNC;
    return fuse_get_context()->private_data;
}

int getattr(const char* path, struct stat* attributes, fuse_file_info*) {
    AIRH_ENTRY(path, name);
    return folder().getattr(name, *attributes);
}

int readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
    AIRH_ENTRY(path, name);
    if (!name.empty()) return -ENOTDIR;
    std::vector<std::string> names;
    if (int result = folder().readdir(names); result < 0) return result;
    fillFolder(buffer, fill, names);
    return 0;
}

int open(const char* path, fuse_file_info* info) {
    AIRH_ENTRY(path, name);
    HandsetFolder::Handle handle = 0;
    int result = folder().open(name, info->flags, handle, RequestCaller());
    info->fh = handle;
    info->keep_cache = 0;  // the handset's file may have changed since the last open
    return result;
}

int create(const char* path, mode_t, fuse_file_info* info) {
    AIRH_ENTRY(path, name);
    HandsetFolder::Handle handle = 0;
    int result = folder().create(name, info->flags, handle, RequestCaller());
    info->fh = handle;
    return result;
}

int read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info) {
    return static_cast<int>(folder().read(info->fh, buffer, size, offset));
}

int write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* info) {
    return static_cast<int>(folder().write(info->fh, buffer, size, offset));
}

int truncate(const char* path, off_t size, fuse_file_info* info) {
    AIRH_ENTRY(path, name);
    HandsetFolder::Handle handle = info ? info->fh : 0;
    return folder().truncate(name, size, info ? &handle : nullptr, RequestCaller());
}

int flush(const char*, fuse_file_info* info) { return folder().flush(info->fh, RequestCaller()); }
int fsync(const char*, int, fuse_file_info* info) {
    return folder().fsync(info->fh, RequestCaller());
}
int release(const char*, fuse_file_info* info) { return folder().release(info->fh); }

int rename(const char* from, const char* to, unsigned int flags) {
    AIRH_ENTRY(from, fromName);
    AIRH_ENTRY(to, toName);
    if (flags & RENAME_EXCHANGE) return folder().refuse();
    if (flags & RENAME_NOREPLACE) {
        struct stat existing {};
        if (folder().getattr(toName, existing) == 0) return -EEXIST;
    }
    return folder().rename(fromName, toName);
}

int unlink(const char* path) {
    AIRH_ENTRY(path, name);
    return folder().unlink(name);
}

int chmod(const char* path, mode_t mode, fuse_file_info*) {
    AIRH_ENTRY(path, name);
    return folder().chmod(name, mode);
}

int chown(const char* path, uid_t owner, gid_t group, fuse_file_info*) {
    AIRH_ENTRY(path, name);
    return folder().chown(name, owner, group);
}

int utimens(const char* path, const timespec*, fuse_file_info*) {
    AIRH_ENTRY(path, name);
    return folder().utimens(name);
}

int statfs(const char*, struct statvfs* status) { return folder().statfs(*status); }

int mkdir(const char*, mode_t) { return folder().refuse(); }
int rmdir(const char*) { return folder().refuse(); }
int symlink(const char*, const char*) { return folder().refuse(); }
int link(const char*, const char*) { return folder().refuse(); }
int mknod(const char*, mode_t, dev_t) { return folder().refuse(); }

fuse_operations operations() {
    fuse_operations ops{};
    ops.init = init;
    ops.getattr = getattr;
    ops.readdir = readdir;
    ops.open = open;
    ops.create = create;
    ops.read = read;
    ops.write = write;
    ops.truncate = truncate;
    ops.flush = flush;
    ops.fsync = fsync;
    ops.release = release;
    ops.rename = rename;
    ops.unlink = unlink;
    ops.chmod = chmod;
    ops.chown = chown;
    ops.utimens = utimens;
    ops.statfs = statfs;
    ops.mkdir = mkdir;
    ops.rmdir = rmdir;
    ops.symlink = symlink;
    ops.link = link;
    ops.mknod = mknod;
    return ops;
}

bool isExecutable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// Where libfuse will find its helper: its own folder first, then the PATH.
std::optional<std::string> findHelper(const FuseEnvironment& environment) {
    std::string inFolder = environment.helperFolder + "/" + kHelper;
    if (isExecutable(inFolder)) return inFolder;
    std::stringstream folders(environment.searchPath);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty()) continue;
        std::string candidate = folder + "/" + kHelper;
        if (isExecutable(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace

FuseEnvironment FuseEnvironment::system() {
    FuseEnvironment environment;
    const char* path = std::getenv("PATH");
    environment.searchPath = path ? path : "";
    environment.privileged = ::geteuid() == 0;
    return environment;
}

std::optional<std::string> fuseUnavailableReason(const FuseEnvironment& environment) {
    const std::string& device = environment.device;
    int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        if (error == ENOENT)
            return translate("airh", "%1 does not exist: the kernel's FUSE module is not loaded (modprobe fuse)").arg(device);
        if (error == EACCES || error == EPERM)
            return translate("airh", "%1: %2: this user may not use FUSE").arg(device, std::strerror(error));
        return device + ": " + std::strerror(error);
    }
    ::close(fd);
    // The mount is made through the helper even by root, so that it goes away with this program
    // however the program ends (auto_unmount).
    std::optional<std::string> helper = findHelper(environment);
    if (!helper) return translate("airh", "%1 was not found: install the fuse3 package").arg(kHelper);
    struct stat status {};
    if (!environment.privileged &&
        (::stat(helper->c_str(), &status) != 0 || status.st_uid != 0 ||
         !(status.st_mode & S_ISUID))) {
        return translate("airh", "%1 is not set-user-ID root, so only root can mount with it").arg(*helper);
    }
    return std::nullopt;
}

FuseMount::FuseMount(HandsetFolder& handsetFolder, const std::string& mountPoint, bool readOnly)
    : served_(std::make_unique<ServedFolder>(ServedFolder{handsetFolder, realPath(mountPoint)})) {
    std::string options = "fsname=ah-k3001v,subtype=airh,default_permissions,auto_unmount";
    if (readOnly) options += ",ro";
    std::vector<std::string> arguments = {"airh", "-o", options};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    fuse_args args = FUSE_ARGS_INIT(static_cast<int>(argv.size()), argv.data());
    fuse_operations ops = operations();
    fuse_ = fuse_new(&args, &ops, sizeof ops, served_.get());
    fuse_opt_free_args(&args);
    if (!fuse_) throw FolderFailure(translate("airh", "Couldn't set up the mount."));
    interruptSignal_ = std::make_unique<InterruptSignal>();
    // Taken before the mount exists: an interrupt that comes at any moment from here on ends the
    // serving at once, and the unmount follows.
    if (fuse_set_signal_handlers(fuse_get_session(fuse_)) != 0) {
        fuse_destroy(fuse_);
        throw FolderFailure(translate("airh", "Couldn't take the interrupt signals."));
    }
    if (fuse_mount(fuse_, mountPoint.c_str()) != 0) {
        fuse_remove_signal_handlers(fuse_get_session(fuse_));
        fuse_destroy(fuse_);
        throw FolderFailure(translate("airh", "Couldn't mount the AIR-EDGE PHONE on %1.").arg(mountPoint));
    }
}

FuseMount::~FuseMount() {
    fuse_unmount(fuse_);
    fuse_remove_signal_handlers(fuse_get_session(fuse_));
    fuse_destroy(fuse_);
}

bool FuseMount::ending() const { return fuse_session_exited(fuse_get_session(fuse_)) != 0; }

void FuseMount::serve() {
    fuse_loop_config* config = fuse_loop_cfg_create();
    fuse_loop_cfg_set_clone_fd(config, 0);
    int result = fuse_loop_mt(fuse_, config);
    fuse_loop_cfg_destroy(config);
    if (result < 0)
        throw FolderFailure(translate("airh", "The mount failed: %1").arg(std::strerror(-result)));
}

}  // namespace airh::folder
