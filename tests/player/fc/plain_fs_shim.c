// Preloaded into a test: the calls a plain file system lacks fail the way the
// FUSE daemon of a phone's shared storage answers them. Rename flags and
// syncfs give EINVAL, a second link EPERM, a folder's fsync EINVAL.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags) {
    if (flags != 0) {
        errno = EINVAL;
        return -1;
    }
    return renameat(olddirfd, oldpath, newdirfd, newpath);
}

int link(const char* from, const char* to) {
    (void)from;
    (void)to;
    errno = EPERM;
    return -1;
}

int linkat(int fromfd, const char* from, int tofd, const char* to, int flags) {
    (void)fromfd;
    (void)from;
    (void)tofd;
    (void)to;
    (void)flags;
    errno = EPERM;
    return -1;
}

int syncfs(int fd) {
    (void)fd;
    errno = EINVAL;
    return -1;
}

static int RefusedForFolders(int fd) {
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EINVAL;
        return 1;
    }
    return 0;
}

int fsync(int fd) {
    static int (*real)(int);
    if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    return RefusedForFolders(fd) ? -1 : real(fd);
}

int fdatasync(int fd) {
    static int (*real)(int);
    if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    return RefusedForFolders(fd) ? -1 : real(fd);
}
