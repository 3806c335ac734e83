#pragma once
// The native unpacker "fc": unpacks a resource package (a zip file) into a folder.
//
// Entries are checked before anything is written: a name with "..", an absolute
// name, a backslash or a control character, and every entry that is not a plain
// file or folder (links, devices, pipes) are refused. Entry names are written
// as their UTF-8 bytes whatever the process locale.
//
// The install is all or nothing. A new tree is built beside the destination:
// the old tree's files hard-linked in, the package's entries written as new
// files (an old file is unlinked first, never written through). The tree is
// flushed to disk and swapped with the destination in one rename, then the old
// tree is removed. So a package that fails, or a process killed at any moment,
// leaves either the whole old version or the whole new one. What a killed run
// leaves beside the destination (a half-built tree, the swapped-out old tree)
// is removed by the next call (or by TOOLClearLeftovers). Blocks the calling thread until done.
//
// Tests only: the environment variable DUNMOSS_FC_FAULT="ACTION:POINT[:N]"
// makes a run fail (ACTION "fail") or kill itself with SIGKILL ("kill") at one
// point: "linked" (old tree linked in), "entry" (after N package entries),
// "synced" (new tree on disk), "exchange" (the swap itself, "fail" only),
// "exchanged" (swapped, not yet flushed), "committed" (before the old tree is
// removed), "removing" (after N entries of the old tree are removed).

#ifdef __cplusplus
extern "C" {
#endif

enum {
    FC_OK = 0,
    FC_ERR_ARGUMENT = -1,  // no package path or destination folder
    FC_ERR_OPEN = -2,      // the package file does not open
    FC_ERR_READ = -3,      // the package is damaged (not a zip, truncated, bad data, encrypted)
    FC_ERR_UNSAFE = -4,    // an entry was refused (see above)
    FC_ERR_WRITE = -5,     // the new tree could not be built (disk full, permissions)
    FC_ERR_COMMIT = -6,    // the new tree could not be swapped into place
    FC_ERR_INTERNAL = -7,  // anything else
};

// Returns FC_OK (0) on success, a negative FC_ERR_* code on failure.
__attribute__((visibility("default"))) int TOOLUnCompress(const char* package_path, const char* dest_folder);

// Removes what killed runs left beside dest_folder (the half-built tree, the
// swapped-out old tree), so their disk space comes back at start and not only
// at the next update. Leaves the destination alone. FC_OK, or a negative code
// when something could not be removed (it then stays for the next call).
__attribute__((visibility("default"))) int TOOLClearLeftovers(const char* dest_folder);

#ifdef __cplusplus
}
#endif
