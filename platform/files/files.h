#pragma once
// Files and folders on the device's file system (std::filesystem and POSIX
// underneath). Every failure is a FileError naming the path; the queries
// (FileExists, DirectoryExists, Exists) never throw and answer false instead.
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace files {

using Bytes = std::vector<std::uint8_t>;

class FileError : public std::runtime_error {
  public:
    FileError(const std::string& what, std::filesystem::path path, std::error_code code);
    const std::filesystem::path& path() const { return path_; }
    std::error_code code() const { return code_; }

  private:
    std::filesystem::path path_;
    std::error_code code_;
};

// A regular file, or a link to one (a folder of that name is not a file).
bool FileExists(const std::filesystem::path& path) noexcept;
bool DirectoryExists(const std::filesystem::path& path) noexcept;
// Anything at that path.
bool Exists(const std::filesystem::path& path) noexcept;

// The whole content. A missing file, a folder or no permission is a FileError.
Bytes ReadAllBytes(const std::filesystem::path& path);
std::string ReadAllText(const std::filesystem::path& path);
std::uintmax_t FileSize(const std::filesystem::path& path);

// Creates the file or truncates it, then writes everything. The parent folder must exist.
void WriteAllBytes(const std::filesystem::path& path, std::span<const std::uint8_t> data);
void WriteAllText(const std::filesystem::path& path, std::string_view text);
// Opens the file at its end (creating it when missing), writes, closes.
void AppendAllBytes(const std::filesystem::path& path, std::span<const std::uint8_t> data);

// Makes the folder and its missing parents; nothing when it exists.
// A file in the way is a FileError.
void CreateDirectory(const std::filesystem::path& path);
// Deletes the folder with everything in it; nothing when missing.
// A file at that path is a FileError (use DeleteFile).
void DeleteDirectory(const std::filesystem::path& path);
// Deletes one file; nothing when missing. A folder at that path is a FileError.
void DeleteFile(const std::filesystem::path& path);

}  // namespace files
