#include "platform/file_mapping.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <thread>

namespace mirelo {

namespace {

// A slot of the registry goes Free → SetUp (being filled, unseen by the
// handler) → Active; the handler takes an Active slot to Busy while it looks
// at its lease and back; the owner takes it from Active to Closing and, once
// unmapped, to Free.
enum SlotState : int { kFree, kSetUp, kActive, kBusy, kClosing };

struct Slot {
  std::atomic<int> state{kFree};
  std::atomic<bool> detached{false};
  // Written while SetUp, read while Busy or Closing.
  int descriptor = -1;
  uint8_t* base = nullptr;
  size_t size = 0;
};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

// The registry of leased mappings, where the lease-break handler finds
// them: a fixed table of atomics, because a handler may neither lock nor
// allocate. More mappings than slots at once are refused (the caller reads).
constexpr int kSlots = 256;
Slot slots[kSlots];

struct sigaction previous_action {};

// Puts a private copy of the mapped bytes in place of the mapping, at the
// same address, so that pointers into it stay valid and the old bytes stay.
// Without memory for the copy, zero pages take the mapping's place: a black
// picture rather than a fault.
void CopyInPlace(uint8_t* base, size_t size) {
  void* copy = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (copy != MAP_FAILED) {
    std::memcpy(copy, base, size);
    ::mprotect(copy, size, PROT_READ);
    if (::mremap(copy, size, size, MREMAP_MAYMOVE | MREMAP_FIXED, base) != MAP_FAILED) return;
    ::munmap(copy, size);
  }
  ::mmap(base, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
}

// When the slot's lease is being broken (the lease then reads as F_UNLCK:
// the breaker waits for us), copies the mapping and gives the lease up.
// Runs in the handler, and once after a mapping is registered for a break
// that came while it was being set up; the Busy state keeps two runs apart.
void ReleaseIfBreaking(Slot& slot) {
  int expected = kActive;
  if (!slot.state.compare_exchange_strong(expected, kBusy)) return;
  if (!slot.detached.load() && ::fcntl(slot.descriptor, F_GETLEASE) == F_UNLCK) {
    CopyInPlace(slot.base, slot.size);
    ::fcntl(slot.descriptor, F_SETLEASE, F_UNLCK);
    slot.detached.store(true);
  }
  slot.state.store(kActive);
}

extern "C" void OnLeaseBreak(int signal_number, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  for (Slot& slot : slots) ReleaseIfBreaking(slot);
  errno = saved_errno;
  // SIGIO may also be someone else's: pass it on.
  if ((previous_action.sa_flags & SA_SIGINFO) != 0) {
    if (previous_action.sa_sigaction != nullptr) previous_action.sa_sigaction(signal_number, info, context);
  } else if (previous_action.sa_handler != SIG_DFL && previous_action.sa_handler != SIG_IGN) {
    previous_action.sa_handler(signal_number);
  }
}

// Lease breaks arrive as SIGIO (the lease's default signal), sent to the
// process: any thread that does not block it runs the handler.
void InstallLeaseBreakHandler() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = OnLeaseBreak;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGIO, &action, &previous_action) == 0;
  }();
  (void)installed;
}

int ClaimSlot() {
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (slots[i].state.compare_exchange_strong(expected, kSetUp)) return i;
  }
  return -1;
}

// Gives up a lease and the descriptor that holds it.
void Unlease(int descriptor) {
  ::fcntl(descriptor, F_SETLEASE, F_UNLCK);
  ::close(descriptor);
}

// Unmaps an Active slot's mapping, gives its lease up and frees the slot.
void FreeSlot(Slot& slot) {
  int expected = kActive;
  // Busy: a handler on another thread is copying it; that takes moments.
  while (!slot.state.compare_exchange_weak(expected, kClosing)) {
    expected = kActive;
    std::this_thread::yield();
  }
  ::munmap(slot.base, slot.size);
  Unlease(slot.descriptor);
  slot.descriptor = -1;
  slot.base = nullptr;
  slot.size = 0;
  slot.state.store(kFree);
}

}  // namespace

std::shared_ptr<const TFileMapping> TFileMapping::Map(int descriptor) {
  InstallLeaseBreakHandler();
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  // The mapping keeps the open file (and so its lease) beyond the caller's
  // descriptor.
  const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return nullptr;
  // Lease first, size second: from the lease on, the file cannot change
  // without this process hearing of it first.
  if (::fcntl(own, F_SETLEASE, F_RDLCK) != 0) {
    ::close(own);
    return nullptr;
  }
  if (::fstat(own, &info) != 0 || info.st_size <= 0 ||
      static_cast<uint64_t>(info.st_size) > std::numeric_limits<size_t>::max()) {
    Unlease(own);
    return nullptr;
  }
  const auto size = static_cast<size_t>(info.st_size);
  void* base = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, own, 0);
  if (base == MAP_FAILED) {
    Unlease(own);
    return nullptr;
  }
  const int index = ClaimSlot();
  if (index < 0) {
    ::munmap(base, size);
    Unlease(own);
    return nullptr;
  }
  Slot& slot = slots[index];
  slot.descriptor = own;
  slot.base = static_cast<uint8_t*>(base);
  slot.size = size;
  slot.detached.store(false);
  slot.state.store(kActive);
  TFileMapping* created = nullptr;
  try {
    created = new TFileMapping(static_cast<const uint8_t*>(base), size, index);
  } catch (...) {
    FreeSlot(slot);
    throw;
  }
  // Should this throw, it destroys `created`, which frees the slot.
  std::shared_ptr<const TFileMapping> mapping(created);
  // A break that came before the slot was registered found nothing to copy.
  ReleaseIfBreaking(slot);
  return mapping;
}

TFileMapping::~TFileMapping() { FreeSlot(slots[slot_]); }

bool TFileMapping::Detached() const { return slots[slot_].detached.load(); }

}  // namespace mirelo
