// The packaged-file reader: any app package either fails to open with
// PackageError or answers reads, each with bytes, none or PackageError.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/log.h"
#include "packaged/app_file_reader.h"

// An exception other than PackageError leaves this function uncaught, and the fuzzer reports it as
// a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once per process; the process id keeps parallel fuzz workers from writing over each
    // other's package.
    static const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                              ("dunmoss_fuzz_package_" + std::to_string(getpid()) + ".apk");
    static const bool quiet = (engine::Debug::SetStderrEnabled(false), true);
    (void)quiet;
    {
        // The block closes the stream, so the bytes are on file before Init opens the package.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    using packaged::AppFileReader;
    // The reader's state is static and would carry over from the previous input.
    AppFileReader::ResetForTesting();
    AppFileReader::SetPackage(file);
    try {
        AppFileReader::Init();
        for (const char* name :
             {"android/clr/eg1.bin", "android/clr/eg2.bin", "Version.txt", "", "a/", "../x"}) {
            // Caught per name, so a PackageError on one entry still lets the remaining names be
            // tried.
            try {
                (void)AppFileReader::Exists(name);
                (void)AppFileReader::ReadAllBytes(name);
            } catch (const packaged::PackageError&) {
            }
        }
    } catch (const packaged::PackageError&) {
    }
    AppFileReader::ResetForTesting();
    std::filesystem::remove(file);
    return 0;
}
