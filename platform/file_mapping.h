// A read-only view of a whole regular file that keeps the bytes the file
// had when it was mapped, for as long as the view is held.
//
// The file is mapped private and read-only, so its bytes come straight from
// the page cache without a copy into fresh memory. A bare mapping is not
// enough: once another program truncates the file, touching the mapped pages
// raises SIGBUS (even pages already read, and even with MAP_POPULATE), and
// once it rewrites the file the pages show the new bytes. So a file is mapped
// only under a read lease (fcntl F_SETLEASE): before anyone opens the file
// for writing or truncates it, the system signals this process (SIGIO) and
// holds that open back until the lease is given up. The handler copies every
// mapping whose lease is being broken into anonymous memory at the same
// address and then gives the lease up, so a reader never sees a change: the
// bytes are the old file's, first from the page cache, then from the copy.
//
// No lease, no mapping: a file of another user, a file open for writing
// anywhere, or a file system without leases (NFS) gives no view, and the
// caller reads the file instead.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace mirelo {

class TFileMapping {
 public:
  // Maps the whole file open as `descriptor` (opened read-only; the view
  // keeps a duplicate of it). Null when the file is not a regular file, is
  // empty, or cannot be leased or mapped.
  static std::shared_ptr<const TFileMapping> Map(int descriptor);

  ~TFileMapping();
  TFileMapping(const TFileMapping&) = delete;
  TFileMapping& operator=(const TFileMapping&) = delete;

  std::span<const uint8_t> Bytes() const { return {base_, size_}; }
  // Whether the file was about to change and the view now holds a private
  // copy of its old bytes.
  bool Detached() const;

 private:
  TFileMapping(const uint8_t* base, size_t size, int slot) : base_(base), size_(size), slot_(slot) {}

  const uint8_t* base_;
  size_t size_;
  int slot_;  // in the registry of leased mappings
};

}  // namespace mirelo
