// ThreadSanitizer suppressions for the window tests, built in when
// MIRELO_TSAN is on.
//
// Qt comes from Debian, not built with ThreadSanitizer: its hand-overs between
// its own threads go through futexes and atomics the checker cannot see. The
// window paints with Qt's Fusion style, whose pixmap conversions Qt spreads
// over its thread pool, so the C library and allocator calls Qt makes there
// look unordered to the checker. None of our code runs on those threads.
// Each line ignores only the calls the named Qt library makes itself into the
// C library and the allocator; our own code's accesses are still checked.
extern "C" const char* __tsan_default_suppressions() {
  return
      // QThreadPoolPrivate::enqueueTask and QRunnable::create hand a task to a
      // pool thread, which deletes it; QWaitCondition::~QWaitCondition at the
      // pool's end; the memmove of QArrayData's shared copies.
      "called_from_lib:libQt6Core.so.6\n"
      // The conversion task Qt's image code hands to the pool, and its delete.
      "called_from_lib:libQt6Gui.so.6\n";
}
