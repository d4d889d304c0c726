// The locked list of painters that play an image. The image and its
// painters' threads share it; the lock is re-entrant so that the main
// thread may take it again while it already holds it.
#pragma once

#include <algorithm>
#include <mutex>
#include <vector>

namespace mirelo {

class TGIFPainter;

class TGIFPainterRegistry {
 public:
  using Lock = std::unique_lock<std::recursive_mutex>;

  // Holds the list locked for the caller's scope.
  [[nodiscard]] Lock Locked() { return Lock(mutex_); }

  void Add(TGIFPainter* painter) {
    Lock lock(mutex_);
    painters_.push_back(painter);
  }
  void Remove(TGIFPainter* painter) {
    Lock lock(mutex_);
    painters_.erase(std::remove(painters_.begin(), painters_.end(), painter), painters_.end());
  }
  int Count() {
    Lock lock(mutex_);
    return static_cast<int>(painters_.size());
  }
  // The painters, for a caller that holds the lock.
  const std::vector<TGIFPainter*>& Painters(const Lock&) const { return painters_; }

 private:
  std::recursive_mutex mutex_;
  std::vector<TGIFPainter*> painters_;  // not owned
};

}  // namespace mirelo
