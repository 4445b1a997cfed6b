// Small file helpers shared by every store that must survive a crash.
//
//   std::string err = WriteFileAtomic(path, text);                         // readable by all
//   std::string err = WriteFileAtomic(path, sealed, FileAccess::OWNER_ONLY);   // a secret
//
//   AtomicFileWriter out(path);          // contents that arrive in parts (a download)
//   out.Write(part); ...
//   std::string err = out.Commit();      // or let it go: the temporary file goes with it
//
//   RemoveStaleTemporaryFiles(path);     // on load: what interrupted saves of `path` left behind
//
// A save writes a temporary file ".<name>.XXXXXX" (six letters or digits) in the folder of
// <name>, created 0600 and locked (flock) while it is written, and renames it over <name> when
// complete. A process killed in the middle leaves its temporary file behind; the lock tells a
// clean-up that such a file belongs to nobody any more, while a save still running keeps its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Who may read a saved file. OWNER_ONLY files are 0600 from their creation on, never wider.
enum class FileAccess { EVERYONE, OWNER_ONLY };

// Writes a file under a temporary name beside it and renames it into place when complete.
class AtomicFileWriter {
 public:
  // Creates the temporary file (its folder must exist); Error() says why when that failed.
  explicit AtomicFileWriter(std::string path, FileAccess access = FileAccess::EVERYONE);
  // Removes the temporary file unless it was committed.
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  const std::string& TemporaryPath() const { return temporary_; }
  // The first failure, or empty.
  const std::string& Error() const { return error_; }

  // Appends `data`; false (and Error() set) when it could not be written.
  bool Write(std::string_view data);
  // Flushes the contents to the disk and gives the file its final mode; false on failure.
  bool Sync();
  // Syncs, renames over Path() and syncs the folder: after a crash at any moment Path() holds
  // either its old or the new contents. Empty string on success, otherwise what failed.
  std::string Commit();
  // Drops the temporary file now.
  void Discard();

 private:
  std::string Fail(const char* what, const std::string& path);

  std::string path_, temporary_, error_;
  FileAccess access_;
  int fd_ = -1;
  bool synced_ = false;
};

// Replaces `path` with `data` so that after a crash at any moment the file holds either the old or
// the new contents (see AtomicFileWriter). Returns an empty string on success, otherwise what failed.
[[nodiscard]] std::string WriteFileAtomic(const std::string& path, std::string_view data,
                                          FileAccess access = FileAccess::EVERYONE);

// Removes the temporary files of interrupted saves of `path` (".<name>.XXXXXX" beside it) that
// no running save holds; nothing else is touched. Returns how many went.
int RemoveStaleTemporaryFiles(const std::string& path);

// The whole file, or nothing when it cannot be read.
[[nodiscard]] std::optional<std::string> ReadFile(const std::string& path);

// Creates the folder and its parents; true when it exists afterwards.
[[nodiscard]] bool MakeDirectories(const std::string& path);

}  // namespace engine
