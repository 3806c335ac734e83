#pragma once
// The native unpacker "fc": unpacks a resource package (a zip file) into a folder.
//
// Entries are checked before anything is written: a name with "..", an absolute
// name, a backslash or a control character, and every entry that is not a plain
// file or folder (links, devices, pipes) are refused. Entry names are written
// as their UTF-8 bytes whatever the process locale. Everything is unpacked
// into a staging folder beside the destination and moved into place only when
// the whole package unpacked, "Update.ver" last and flushed to disk. So a
// package that fails changes nothing in the destination, and "Update.ver"
// advances only once every other file is in place: an unpack cut short (even
// by a killed process) leaves the old version, and the next run applies the
// package again. Blocks the calling thread until done.

#ifdef __cplusplus
extern "C" {
#endif

enum {
    FC_OK = 0,
    FC_ERR_ARGUMENT = -1,  // no package path or destination folder
    FC_ERR_OPEN = -2,      // the package file does not open
    FC_ERR_READ = -3,      // the package is damaged (not a zip, truncated, bad data, encrypted)
    FC_ERR_UNSAFE = -4,    // an entry was refused (see above)
    FC_ERR_WRITE = -5,     // the staging folder could not be written (disk full, permissions)
    FC_ERR_COMMIT = -6,    // the files could not be moved into the destination
    FC_ERR_INTERNAL = -7,  // anything else
};

// Returns FC_OK (0) on success, a negative FC_ERR_* code on failure.
__attribute__((visibility("default"))) int TOOLUnCompress(const char* package_path, const char* dest_folder);

#ifdef __cplusplus
}
#endif
