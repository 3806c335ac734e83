#pragma once
// The native unpacker "fc": unpacks a resource package (a zip file) into a folder.
//
// Entries are checked before anything is written: a name with "..", an absolute
// name, a backslash or a control character, and every entry that is not a plain
// file or folder (links, devices, pipes) are refused. Entry names are written
// as their UTF-8 bytes whatever the process locale.
//
// The install needs only mkdir, plain rename, unlink and fsync, and costs what
// the package costs, not what is installed. The package is unpacked into a
// staging folder inside the destination (".fc-staging", a name no entry may
// take) as the tree it installs, flushed, and then a commit record is flushed
// beside it: the point of no return. The staged tree is then moved in (a name
// the destination lacks takes the staged file or folder whole, a folder is
// merged into its namesake, "Update.ver" moves last) and the staging folder
// removed. After a failure or a kill at any moment, the next call (or
// TOOLClearLeftovers, at start) finishes the moves when the record is there
// and removes the staging folder when it is not, so the destination holds
// exactly the old version or exactly the new one. A destination reached
// through a link is installed inside its target. Blocks the calling thread.
//
// Tests only: the environment variable DUNMOSS_FC_FAULT="ACTION:POINT[:N]"
// makes a run fail (ACTION "fail") or kill itself with SIGKILL ("kill") at one
// point: "entry" (after N package entries staged), "staged" (staged files
// flushed), "recorded" (the record written, not yet in its place), "committed"
// (the record in place), "placed" (after N moves of a file or a whole folder),
// "installed" (every file in place), "flushed" (folders flushed, staging not yet removed).
// TOOLClearLeftovers reads it too, for the moves of an install it finishes.

#ifdef __cplusplus
extern "C" {
#endif

enum {
    FC_OK = 0,
    FC_ERR_ARGUMENT = -1,  // no package path or destination folder
    FC_ERR_OPEN = -2,      // the package file does not open
    FC_ERR_READ = -3,      // the package is damaged (not a zip, truncated, bad data, encrypted)
    FC_ERR_UNSAFE = -4,    // an entry was refused (see above)
    FC_ERR_WRITE = -5,     // the package could not be staged (disk full, permissions)
    FC_ERR_COMMIT = -6,    // committed, but not all in place yet: the next start finishes it
    FC_ERR_INTERNAL = -7,  // anything else
};

// Returns FC_OK (0) on success, a negative FC_ERR_* code on failure.
__attribute__((visibility("default"))) int TOOLUnCompress(const char* package_path, const char* dest_folder);

// The start's clean-up, before anything reads dest_folder: finishes a committed
// install that a killed run left, removes an uncommitted staging folder, and
// removes the trees of earlier releases (".Version.unpacking", "-N") beside
// the name given. Needs no package. FC_OK, or a negative code when something
// could not be finished or removed (it then stays for the next call).
__attribute__((visibility("default"))) int TOOLClearLeftovers(const char* dest_folder);

#ifdef __cplusplus
}
#endif
